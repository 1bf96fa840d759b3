/*
 * Edits a distribution's INI settings as a three-level model: a list box of file names, where each
 * line owns a CIniSectionList of CIniSectionItem sections, and each section holds CIniValueItem
 * values. The tree shows only the selected file, and its nodes point at rows they do not own, so
 * every button changes the model and the tree together. Stream entries arrive through AddEntry.
 * During an indexing read, BeginEntries seeds hash indexes of files, sections and values, plus a
 * cache of the last file, section and value index found, and EndEntries drops them. WriteRows
 * turns the model back into entries, and FileText turns one file into INI text for viewing.
 */
#include "snapin/distribution/ini_files_page.h"

#include <string_view>

#include "snapin/core/app_library.h"
#include "snapin/core/common_resource.h"
#include "snapin/core/schema_names.h"
#include "snapin/core/snapin_utilities.h"
#include "snapin/distribution/distribution_resource.h"
#include "snapin/distribution/string_edit_dlg.h"
#include "snapin/distribution/string_value_dlg.h"
#include "snapin/distribution/view_ini_file_dlg.h"
#include "vpr/locale/locale.h"

namespace {

// Identifier entries carry values, and section entries carry whole sections. AddEntry returns
// false for any other kind.
constexpr int kIdentifierKind = 3;
constexpr int kSectionKind = 4;
// These are value subtypes. ShowNodeState tests them as bits and checks kCreate first.
constexpr int kCreate = 1;
constexpr int kDelete = 2;
// WriteRows uses it for each section that holds no values.
constexpr int kSectionDelete = 1;        // the subtype of a section entry
// It equals the IDS_CREATE_IF_NOT_EXISTS line of kFlagLines, so the combo can show it.
constexpr int kCreateIfNotExists = 0x4;  // the flags of a value added here
// Each is a position in m_images, in the order OnInitDialog loads the three icons.
constexpr int kSectionImage = 0;         // icon 401
constexpr int kSelectedSectionImage = 1; // icon 402
constexpr int kValueImage = 2;           // icon 403

// Given to CDistributionPage; among other things it names this page's dialog, its file list and
// its attribute.
const CDistributionPage::Description kIniFiles = {
    IDS_INI_FILES, IDD_INI_FILES, HID_INI_FILES, snapin::kAttrIniSettings, IDC_INI_FILE_LIST,
    IDS_LOADING_INI, IDS_IMPORTING_INI, false, IDS_QMT_FILTER,
};

// The flags lines: their texts and flag values.
constexpr struct {
    // Each combo line keeps its flags as item data, and OnFlagsChanged copies them into the
    // selected value.
    UINT text;
    int flags;
} kFlagLines[] = {{IDS_CREATE_ALWAYS, 0x1}, {IDS_CREATE_IF_EXISTS, 0x2}, {IDS_CREATE_IF_NOT_EXISTS, 0x4},
                  {IDS_CREATE_OR_ADD, 0x40}};

// Everything reading and Import disable, Delete File too.
constexpr int kReadingControls[] = {IDC_INI_MODIFY,      IDC_INI_DELETE,      IDC_INI_ADD_SECTION, IDC_INI_ADD_VALUE,
                                    IDC_INI_MODIFY_FILE, IDC_INI_DELETE_FILE, IDC_INI_SHOW_FILE,   IDC_INI_CREATE_ITEM,
                                    IDC_INI_DELETE_ITEM, IDC_INI_FLAGS,       IDC_INI_FILE_LIST,   IDC_INI_TREE,
                                    IDC_INI_IMPORT,      IDC_INI_NEW_FILE};

// Copies the text up to its first NUL into a std::string, which keys the section index.
std::string Bytes(const CString& text) { return static_cast<const char*>(text); }

// The view covers the CString's buffer over its full length, so it is valid only while that
// CString stays unchanged.
std::string_view View(const CString& text) {
    return std::string_view(text, static_cast<size_t>(text.GetLength()));
}

// Makes a copy and passes it in place through KMLstrupr. m_fileIndex keys file names in this form.
std::string Folded(const CString& text) {
    std::string folded = Bytes(text);
    KMLstrupr(folded.data());
    return folded;
}

// The index keeps only a hash of a value's identifier and text; rows of
// equal hashes are told apart by their own texts.
size_t ValueHash(const CString& identifier, const CString& value) {
    // The first hash also enters through its shifts, so the two texts are not combined
    // symmetrically.
    std::hash<std::string_view> hash;
    size_t first = hash(View(identifier));
    size_t second = hash(View(value));
    return first ^ (second + 0x9e3779b97f4a7c15ull + (first << 6) + (first >> 2));
}

}  // namespace

// A file's list owns its sections and deletes each one it still holds.
CIniSectionList::~CIniSectionList() {
    while (!IsEmpty()) delete static_cast<CIniSectionItem*>(RemoveHead());
}

BEGIN_MESSAGE_MAP(CIniFilesPage, CDistributionPage)
ON_BN_CLICKED(IDC_INI_IMPORT, OnImportButton)
ON_LBN_SELCHANGE(IDC_INI_FILE_LIST, OnFileSelected)
ON_LBN_DBLCLK(IDC_INI_FILE_LIST, OnShowFile)
ON_BN_CLICKED(IDC_INI_SHOW_FILE, OnShowFile)
ON_BN_CLICKED(IDC_INI_NEW_FILE, OnNewFile)
ON_BN_CLICKED(IDC_INI_MODIFY_FILE, OnModifyFile)
ON_BN_CLICKED(IDC_INI_DELETE_FILE, OnDeleteFile)
ON_BN_CLICKED(IDC_INI_ADD_SECTION, OnAddSection)
ON_BN_CLICKED(IDC_INI_ADD_VALUE, OnAddValue)
ON_BN_CLICKED(IDC_INI_MODIFY, OnModify)
ON_BN_CLICKED(IDC_INI_DELETE, OnDelete)
ON_BN_CLICKED(IDC_INI_CREATE_ITEM, OnCreateItem)
ON_BN_CLICKED(IDC_INI_DELETE_ITEM, OnDeleteItem)
ON_CBN_SELCHANGE(IDC_INI_FLAGS, OnFlagsChanged)
ON_NOTIFY(TVN_SELCHANGEDA, IDC_INI_TREE, OnNodeSelected)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CIniFilesPage::CIniFilesPage() : CDistributionPage(kIniFiles) {}

CIniFilesPage::~CIniFilesPage() = default;

BOOL CIniFilesPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_files.SubclassDlgItem(IDC_INI_FILE_LIST, this);
    m_tree.SubclassDlgItem(IDC_INI_TREE, this);
    m_flags.SubclassDlgItem(IDC_INI_FLAGS, this);
    // Built only once, so a dialog created again reuses it.
    if (!m_images.GetSafeHandle()) {
        HINSTANCE resources = AfxGetResourceHandle();
        m_images.Create(16, 16, ILC_MASK, 0, 3);
        for (UINT icon : {IDI_CLOSED_FOLDER, IDI_OPEN_FOLDER, IDI_TEXT})
            m_images.Add(LoadIconA(resources, MAKEINTRESOURCEA(icon)));
    }
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    // Emptied first so that a second initialization does not add the four lines again.
    m_flags.ResetContent();
    // The combo sorts its lines: the flags are always taken from the data.
    for (const auto& line : kFlagLines) m_flags.SetItemData(m_flags.AddString(ResourceText(line.text)), line.flags);
    ReadStream();
    // Delete Item waits for a node, and ShowNodeState turns it on.
    GetDlgItem(IDC_INI_DELETE_ITEM)->EnableWindow(FALSE);
    return TRUE;
}

void CIniFilesPage::OnDestroy() {
    CDistributionPage::OnDestroy();
    // The tree is emptied before the lists go, so no node points at a freed row. Each line's data
    // is then set to null, so FileOf gives null afterwards.
    m_tree.DeleteAllItems();
    for (int line = m_files.GetCount() - 1; line >= 0; --line) {
        delete FileOf(line);
        m_files.SetItemDataPtr(line, nullptr);
    }
}

// ---- the model

CIniSectionList* CIniFilesPage::FileOf(int line) const {
    // A negative line, such as GetCurSel's answer when nothing is selected, gives null.
    return line < 0 ? nullptr : static_cast<CIniSectionList*>(m_files.GetItemDataPtr(line));
}

CIniSectionList* CIniFilesPage::SelectedFile() const { return FileOf(m_files.GetCurSel()); }

// Returns the file list for a name, making the line and the list as needed. An existing line is
// reused, so a repeated name makes no second line.
CIniSectionList* CIniFilesPage::AddFile(const CString& name) {
    if (IsIndexingRead()) {
        // During an indexing read the folded name is looked up first. A hit becomes the cached
        // last file that AddEntry compares against.
        auto found = m_fileIndex.find(Folded(name));
        if (found != m_fileIndex.end()) {
            m_lastFileName = name;
            m_lastFile = found->second;
            return found->second;
        }
    }
    // FindStringExact ignores case, so "win.ini" finds a line "WIN.INI".
    int line = m_files.FindStringExact(-1, name);
    if (line < 0) line = m_files.AddString(name);
    // Null comes back when the list box cannot add the line.
    if (line < 0) return nullptr;
    CIniSectionList* file = FileOf(line);
    // A line with no list yet gets a new one, owned through its item data until OnDeleteFile or
    // OnDestroy deletes it.
    if (!file) {
        file = new CIniSectionList;
        m_files.SetItemDataPtr(line, file);
    }
    if (IsIndexingRead()) {
        m_fileIndex.emplace(Folded(name), file);
        m_lastFileName = name;
        m_lastFile = file;
    }
    return file;
}

// Section names compare exactly, case included, in both branches. A name already in the file
// returns that section; otherwise a new section is appended at the end.
CIniSectionItem* CIniFilesPage::FindOrAddSection(CIniSectionList* file, const CString& name) {
    std::unordered_map<std::string, CIniSectionItem*>* index = nullptr;
    if (IsIndexingRead()) {
        // A file's section index is built from its current sections the first time the file is met
        // in this read. After that it is kept up to date as sections are added.
        auto [entry, fresh] = m_sectionIndex.try_emplace(file);
        index = &entry->second;
        if (fresh)
            for (POSITION pos = file->GetHeadPosition(); pos;) {
                auto* section = static_cast<CIniSectionItem*>(file->GetNext(pos));
                // emplace keeps the first of two equal names, as the linear scan also returns the
                // first.
                index->emplace(Bytes(section->GetName()), section);
            }
        auto found = index->find(Bytes(name));
        if (found != index->end()) {
            m_lastSectionFile = file;
            m_lastSectionName = name;
            m_lastSection = found->second;
            return found->second;
        }
    } else {
        for (POSITION pos = file->GetHeadPosition(); pos;) {
            auto* section = static_cast<CIniSectionItem*>(file->GetNext(pos));
            if (section->GetName() == name) return section;
        }
    }
    auto* section = new CIniSectionItem(name);
    file->AddTail(section);
    // Only the indexed path caches the new section as the last one found.
    if (index) {
        index->emplace(Bytes(name), section);
        m_lastSectionFile = file;
        m_lastSectionName = name;
        m_lastSection = section;
    }
    return section;
}

// A value is known by its identifier and text together. An equal pair already in the section gets
// the new subtype and flags, and any other pair is appended; added, when given, reports which
// happened. For example, with "Path = C:\x" present, a delete entry for that pair turns the row
// into a delete, while "Path = C:\y" adds a second row.
CIniValueItem* CIniFilesPage::AddOrUpdateValue(CIniSectionItem* section, const CString& identifier,
                                               const CString& value, int subtype, int flags, bool* added) {
    CIniValueItem* found = nullptr;
    ValueIndex* index = nullptr;
    size_t key = 0;
    if (IsIndexingRead()) {
        // Values of one section in a row reuse the index found last, which skips the map lookup.
        if (section == m_lastValueSection) {
            index = m_lastValues;
        } else {
            // Each section's multimap takes its memory from m_indexMemory, and it is filled from
            // the section's values on first use.
            auto [entry, fresh] = m_valueIndex.try_emplace(section, &m_indexMemory);
            index = &entry->second;
            if (fresh)
                for (POSITION pos = section->GetValues().GetHeadPosition(); pos;) {
                    auto* row = static_cast<CIniValueItem*>(section->GetValues().GetNext(pos));
                    index->emplace(ValueHash(row->GetIdentifier(), row->GetValue()), row);
                }
            m_lastValueSection = section;
            m_lastValues = index;
        }
        key = ValueHash(identifier, value);
        // Rows with an equal hash are checked one by one against both texts, and the first full
        // match wins.
        for (auto [it, end] = index->equal_range(key); it != end && !found; ++it)
            if (it->second->GetIdentifier() == identifier && it->second->GetValue() == value) found = it->second;
    } else {
        for (POSITION pos = section->GetValues().GetHeadPosition(); pos && !found;) {
            auto* row = static_cast<CIniValueItem*>(section->GetValues().GetNext(pos));
            if (row->GetIdentifier() == identifier && row->GetValue() == value) found = row;
        }
    }
    if (added) *added = !found;
    if (found) {
        found->SetSubtype(subtype);
        found->SetFlags(flags);
        return found;
    }
    auto* row = new CIniValueItem(identifier, value, subtype, flags);
    section->GetValues().AddTail(row);
    // The new row joins the index under its key, so a repeat later in the same read updates it.
    if (index) index->emplace(key, row);
    return row;
}

// Clears every index before releasing m_indexMemory, because the value indexes allocate from it.
// It then seeds the file index from the lines the list already holds, so entries for a shown file
// add to that file.
void CIniFilesPage::BeginEntries() {
    m_fileIndex.clear();
    m_sectionIndex.clear();
    m_valueIndex.clear();
    m_indexMemory.release();
    for (int line = 0; line < m_files.GetCount(); ++line) {
        CString name;
        m_files.GetText(line, name);
        if (CIniSectionList* file = FileOf(line)) m_fileIndex.emplace(Folded(name), file);
    }
    ForgetLastFound();
}

// m_lastValues points into m_valueIndex, so the cache is dropped whenever the indexes are.
void CIniFilesPage::ForgetLastFound() {
    m_lastFileName.Empty();
    m_lastFile = nullptr;
    m_lastSectionFile = nullptr;
    m_lastSectionName.Empty();
    m_lastSection = nullptr;
    m_lastValueSection = nullptr;
    m_lastValues = nullptr;
}

// Drops the cache and the indexes in the same order as BeginEntries, releasing the pooled memory
// last.
void CIniFilesPage::EndEntries() {
    ForgetLastFound();
    m_fileIndex.clear();
    m_sectionIndex.clear();
    m_valueIndex.clear();
    m_indexMemory.release();
}

// Returns false for an entry this page does not take, and when true comes back the entry's file
// and section exist. For identifiers, fields[2] and fields[3] are the identifier and text, and
// values[0] holds the flags.
bool CIniFilesPage::AddEntry(const TemplateEntry& entry) {
    // An identifier is created or deleted; any other subtype is no line.
    bool identifier = entry.kind == kIdentifierKind && (entry.subtype == kCreate || entry.subtype == kDelete);
    if (!identifier && entry.kind != kSectionKind) return false;
    // A stream lists a section's identifiers one after another: the file and
    // section found last are compared first, before their texts are made.
    std::string_view fileName = FieldTextBytes(entry.fields[0]), sectionName = FieldTextBytes(entry.fields[1]);
    // The file cache is filled only during an indexing read, so otherwise every entry goes through
    // AddFile. A name that differs from the cache only in case misses it and is then found by
    // AddFile's folded lookup.
    CIniSectionList* file = m_lastFile && fileName == View(m_lastFileName) ? m_lastFile : AddFile(FieldText(entry.fields[0]));
    if (!file) return false;
    // The section cache applies only to the same file and the exact same name.
    CIniSectionItem* section = m_lastSection && file == m_lastSectionFile && sectionName == View(m_lastSectionName)
                                   ? m_lastSection
                                   : FindOrAddSection(file, FieldText(entry.fields[1]));
    // A section entry brings no value: it stands for the section's deletion.
    if (identifier)
        AddOrUpdateValue(section, FieldText(entry.fields[2]), FieldText(entry.fields[3]),
                         static_cast<int>(entry.subtype), static_cast<int>(entry.values[0]));
    return true;
}

// Files, sections and values are written in the order they are held. The first nonzero result is
// returned at once, and 0 means everything was written.
LONG CIniFilesPage::WriteRows(HFILE file) {
    for (int line = 0; line < m_files.GetCount(); ++line) {
        CIniSectionList* sections = FileOf(line);
        if (!sections) continue;
        CString fileName;
        m_files.GetText(line, fileName);
        for (POSITION pos = sections->GetHeadPosition(); pos;) {
            auto* section = static_cast<CIniSectionItem*>(sections->GetNext(pos));
            LONG result = 0;
            // A section without values becomes a section entry with kSectionDelete. A section with
            // values writes only its identifier entries.
            if (section->GetValues().IsEmpty()) {
                result = theAppLibrary.TemplateWriteSectionEntry(file, kSectionDelete, fileName, section->GetName());
                if (result != 0) return result;
                continue;
            }
            for (POSITION at = section->GetValues().GetHeadPosition(); at;) {
                auto* value = static_cast<CIniValueItem*>(section->GetValues().GetNext(at));
                result = theAppLibrary.TemplateWriteIdentEntry(file, value->GetSubtype(), value->GetFlags(), fileName,
                                                               section->GetName(), value->GetIdentifier(),
                                                               value->GetValue());
                if (result != 0) return result;
            }
        }
    }
    return 0;
}

// Renders one file as INI text with CRLF line ends. For example, a section "Boot" holding Path and
// "C:\x" gives "[Boot]", "Path = C:\x" and a blank line. A negative line, or a line with no list,
// gives an empty text.
CString CIniFilesPage::FileText(int line) const {
    CString text;
    CIniSectionList* sections = FileOf(line);
    if (!sections) return text;
    for (POSITION pos = sections->GetHeadPosition(); pos;) {
        auto* section = static_cast<CIniSectionItem*>(sections->GetNext(pos));
        text += "[" + section->GetName() + "]\r\n";
        for (POSITION at = section->GetValues().GetHeadPosition(); at;)
            text += NodeText(*static_cast<CIniValueItem*>(section->GetValues().GetNext(at))) + "\r\n";
        text += "\r\n";
    }
    return text;
}

// ---- reading and rights

void CIniFilesPage::ClearRadios() {
    // Unchecks both radios and empties the flags combo, without enabling or disabling anything.
    CheckDlgButton(IDC_INI_CREATE_ITEM, BST_UNCHECKED);
    CheckDlgButton(IDC_INI_DELETE_ITEM, BST_UNCHECKED);
    m_flags.SetCurSel(-1);
}

// Turns off every control in kReadingControls while the stream is read.
void CIniFilesPage::DisableForReading() {
    for (int id : kReadingControls) GetDlgItem(id)->EnableWindow(FALSE);
    ClearRadios();
}

// The file list and tree come back, with Import and New File only when MayEdit allows. The other
// buttons wait for a selection.
void CIniFilesPage::OnReadFinished() {
    m_files.EnableWindow(TRUE);
    m_tree.EnableWindow(TRUE);
    GetDlgItem(IDC_INI_IMPORT)->EnableWindow(MayEdit());
    GetDlgItem(IDC_INI_NEW_FILE)->EnableWindow(MayEdit());
}

void CIniFilesPage::ApplyRights() {
    // The files, the tree and Show File stay usable for browsing.
    for (int id : {IDC_INI_ADD_SECTION, IDC_INI_DELETE_FILE, IDC_INI_DELETE, IDC_INI_IMPORT, IDC_INI_ADD_VALUE,
                   IDC_INI_DELETE_ITEM, IDC_INI_MODIFY, IDC_INI_MODIFY_FILE, IDC_INI_NEW_FILE, IDC_INI_CREATE_ITEM})
        GetDlgItem(id)->EnableWindow(FALSE);
}

// ---- the tree

CIniSectionItem* CIniFilesPage::SectionOf(HTREEITEM node) const {
    // A null node or a value node gives null; otherwise the node's data is taken as its section.
    return node && !IsValueNode(node) ? reinterpret_cast<CIniSectionItem*>(m_tree.GetItemData(node)) : nullptr;
}

CIniValueItem* CIniFilesPage::ValueOf(HTREEITEM node) const {
    return IsValueNode(node) ? reinterpret_cast<CIniValueItem*>(m_tree.GetItemData(node)) : nullptr;
}

CString CIniFilesPage::NodeText(const CIniValueItem& value) { return value.GetIdentifier() + " = " + value.GetValue(); }

// Appends the node as the last child. Its data points at the value, which the node does not own.
HTREEITEM CIniFilesPage::AppendValueNode(HTREEITEM sectionNode, CIniValueItem* value) {
    HTREEITEM node = m_tree.InsertItem(NodeText(*value), kValueImage, kValueImage, sectionNode, TVI_LAST);
    if (node) m_tree.SetItemData(node, reinterpret_cast<DWORD_PTR>(value));
    return node;
}

// Shows only the selected file: each section becomes a root node in list order, with its values as
// children. A section whose node cannot be made is skipped together with its values.
void CIniFilesPage::BuildTree() {
    m_tree.DeleteAllItems();
    CIniSectionList* sections = SelectedFile();
    if (!sections) return;
    for (POSITION pos = sections->GetHeadPosition(); pos;) {
        auto* section = static_cast<CIniSectionItem*>(sections->GetNext(pos));
        HTREEITEM node = m_tree.InsertItem(section->GetName(), kSectionImage, kSelectedSectionImage);
        if (!node) continue;
        m_tree.SetItemData(node, reinterpret_cast<DWORD_PTR>(section));
        for (POSITION at = section->GetValues().GetHeadPosition(); at;)
            AppendValueNode(node, static_cast<CIniValueItem*>(section->GetValues().GetNext(at)));
    }
}

// Looks only among the direct children of parent, or among the root nodes when parent is null, and
// compares each node's item data with row.
HTREEITEM CIniFilesPage::FindNode(HTREEITEM parent, const CObject* row) const {
    for (HTREEITEM node = parent ? m_tree.GetChildItem(parent) : m_tree.GetRootItem(); node;
         node = m_tree.GetNextSiblingItem(node))
        if (reinterpret_cast<const CObject*>(m_tree.GetItemData(node)) == row) return node;
    return nullptr;
}

// Compares the exact flags value with each line's item data.
void CIniFilesPage::SelectFlags(int flags) {
    // A value whose flags no line has leaves the selection as it was.
    for (int item = 0; item < m_flags.GetCount(); ++item)
        if (static_cast<int>(m_flags.GetItemData(item)) == flags) m_flags.SetCurSel(item);
}

// Sets the radios, flags and buttons for the node. Without write access, Modify and Delete stay as
// they were and the radios only show the state.
void CIniFilesPage::ShowNodeState(HTREEITEM node) {
    if (!node) return;
    BOOL write = CanWrite();
    if (write) {
        GetDlgItem(IDC_INI_MODIFY)->EnableWindow(TRUE);
        GetDlgItem(IDC_INI_DELETE)->EnableWindow(TRUE);
    }
    if (CIniValueItem* value = ValueOf(node)) {
        GetDlgItem(IDC_INI_ADD_VALUE)->EnableWindow(FALSE);
        // The create bit is tested first, so a subtype holding both bits shows as create.
        if (value->GetSubtype() & kCreate) {
            CheckDlgButton(IDC_INI_CREATE_ITEM, BST_CHECKED);
            CheckDlgButton(IDC_INI_DELETE_ITEM, BST_UNCHECKED);
            if (write)
                for (int id : {IDC_INI_CREATE_ITEM, IDC_INI_FLAGS, IDC_INI_DELETE_ITEM}) GetDlgItem(id)->EnableWindow(TRUE);
            SelectFlags(value->GetFlags());
        } else if (value->GetSubtype() & kDelete) {
            CheckDlgButton(IDC_INI_CREATE_ITEM, BST_UNCHECKED);
            m_flags.SetCurSel(-1);
            m_flags.EnableWindow(FALSE);
            if (write) {
                GetDlgItem(IDC_INI_DELETE_ITEM)->EnableWindow(TRUE);
                GetDlgItem(IDC_INI_CREATE_ITEM)->EnableWindow(TRUE);
                // The Delete radio is checked only with write access.
                CheckDlgButton(IDC_INI_DELETE_ITEM, BST_CHECKED);
            }
        }
        return;
    }
    // A section: Delete Item on, usable only while it has no values.
    if (write) GetDlgItem(IDC_INI_ADD_VALUE)->EnableWindow(TRUE);
    CheckDlgButton(IDC_INI_DELETE_ITEM, BST_UNCHECKED);
    // ItemHasChildren sees the value nodes made by BuildTree or OnAddValue.
    GetDlgItem(IDC_INI_DELETE_ITEM)->EnableWindow(write && !m_tree.ItemHasChildren(node));
    GetDlgItem(IDC_INI_CREATE_ITEM)->EnableWindow(FALSE);
    CheckDlgButton(IDC_INI_CREATE_ITEM, BST_UNCHECKED);
    m_flags.SetCurSel(-1);
    m_flags.EnableWindow(FALSE);
    if (write) CheckDlgButton(IDC_INI_DELETE_ITEM, BST_CHECKED);
}

void CIniFilesPage::OnNodeSelected(NMHDR* header, LRESULT* result) {
    *result = 0;
    // itemNew is null when the selection goes away, and ShowNodeState then does nothing.
    ShowNodeState(reinterpret_cast<NMTREEVIEWA*>(header)->itemNew.hItem);
}

// The node buttons and radios are reset before the tree is rebuilt for the new file, since no node
// is selected yet.
void CIniFilesPage::OnFileSelected() {
    m_tree.DeleteAllItems();
    for (int id : {IDC_INI_MODIFY, IDC_INI_DELETE, IDC_INI_ADD_VALUE}) GetDlgItem(id)->EnableWindow(FALSE);
    GetDlgItem(IDC_INI_SHOW_FILE)->EnableWindow(TRUE);
    if (CanWrite())
        for (int id : {IDC_INI_ADD_SECTION, IDC_INI_MODIFY_FILE, IDC_INI_DELETE_FILE}) GetDlgItem(id)->EnableWindow(TRUE);
    ClearRadios();
    for (int id : {IDC_INI_CREATE_ITEM, IDC_INI_FLAGS, IDC_INI_DELETE_ITEM}) GetDlgItem(id)->EnableWindow(FALSE);
    BuildTree();
}

// ---- the buttons

bool CIniFilesPage::IsValidName(const CString& text) {
    // The character at the index FindInvalidChar reports is named in an error box, and false is
    // returned. A negative index means there is no such character.
    CString invalid = ResourceText(IDS_INI_INVALID_CHARS);
    int at = theSnapinUtilities.FindInvalidChar(text, invalid);
    if (at < 0) return true;
    CString message;
    message.Format(ResourceText(IDS_INVALID_CHAR), static_cast<const char*>(text)[at]);
    ::MessageBoxA(m_hWnd, message, ResourceText(IDS_DRAVIK_ERROR), MB_OK | MB_ICONSTOP);
    return false;
}

// Shows the dialog until it is cancelled or gives a text that passes, and with test false any text
// passes. When Cancel ends the loop, text may already hold an input that was refused.
bool CIniFilesPage::EditName(CString& text, UINT labelId, bool test) {
    CStringEditDlg dialog(this);
    dialog.SetCaption(ResourceText(IDS_EDIT_INI_FILE));
    dialog.SetLabel(ResourceText(labelId));
    dialog.SetText(text);
    for (;;) {
        if (dialog.DoModal() != IDOK) return false;
        text = dialog.GetText();
        if (!test || IsValidName(text)) return true;
        dialog.SetText(text);  // again, with what was typed
    }
}

// Both texts are tested before the results are combined, so an invalid identifier and an invalid
// value each show their own message. The dialog comes back until both pass or Cancel is pressed.
bool CIniFilesPage::EditValue(CString& identifier, CString& value) {
    CStringValueDlg dialog(this);
    dialog.SetName(identifier);
    dialog.SetValue(value);
    for (;;) {
        if (dialog.DoModal() != IDOK) return false;
        identifier = dialog.GetName();
        value = dialog.GetValue();
        bool identifierValid = IsValidName(identifier);
        bool valueValid = IsValidName(value);
        if (identifierValid && valueValid) return true;
    }
}

// Works with no file selected too, and the dialog then gets an empty name and text.
void CIniFilesPage::OnShowFile() {
    int line = m_files.GetCurSel();
    CString name;
    if (line >= 0) m_files.GetText(line, name);
    CViewIniFileDlg dialog(this);
    dialog.SetText(FileText(line));
    dialog.SetFileName(name);
    dialog.DoModal();
}

void CIniFilesPage::OnNewFile() {
    CString name;
    // A file name is not tested: the workstation names its files.
    if (!EditName(name, IDS_INI_FILE_NAME, false)) return;
    // AddFile reuses a line whose name matches ignoring case, so an existing name adds nothing.
    AddFile(name);
    SetModified();
}

void CIniFilesPage::OnModifyFile() {
    int line = m_files.GetCurSel();
    if (line < 0) return;
    CString name;
    m_files.GetText(line, name);
    if (EditName(name, IDS_INI_FILE_NAME, false)) {
        // The line keeps its place (and its sections) until the page opens again.
        void* sections = m_files.GetItemDataPtr(line);
        m_files.DeleteString(line);
        m_files.InsertString(line, name);
        m_files.SetItemDataPtr(line, sections);
        m_files.SetCurSel(line);
    }
    // The page is marked modified even when the dialog was cancelled.
    SetModified();
}

void CIniFilesPage::OnDeleteFile() {
    int line = m_files.GetCurSel();
    if (line < 0) return;
    for (int id : {IDC_INI_ADD_SECTION, IDC_INI_MODIFY_FILE, IDC_INI_DELETE_FILE, IDC_INI_SHOW_FILE, IDC_INI_CREATE_ITEM,
                   IDC_INI_FLAGS, IDC_INI_DELETE_ITEM, IDC_INI_MODIFY, IDC_INI_DELETE, IDC_INI_ADD_VALUE})
        GetDlgItem(id)->EnableWindow(FALSE);
    ClearRadios();
    // The tree is emptied before the file's sections are freed, so no node points at them.
    m_tree.DeleteAllItems();
    delete FileOf(line);
    m_files.DeleteString(line);
    SetModified();
}

void CIniFilesPage::OnAddSection() {
    CIniSectionList* file = SelectedFile();
    if (!file) return;
    CString name;
    if (!EditName(name, IDS_INI_SECTION_NAME, true)) return;
    // An exact name already in the file returns that section, and nothing is added then.
    CIniSectionItem* section = FindOrAddSection(file, name);
    // Built anew, so that a name differing only in case from another
    // section's has a node of its own.
    BuildTree();
    if (HTREEITEM node = FindNode(nullptr, section)) {
        m_tree.SelectItem(node);
        ShowNodeState(node);
    }
    SetModified();
}

void CIniFilesPage::OnAddValue() {
    // Marked modified before any test, so this also happens when no section is selected or the
    // dialog is cancelled.
    SetModified();
    HTREEITEM sectionNode = m_tree.GetSelectedItem();
    // Only a section node qualifies; with a value node selected, nothing is added.
    CIniSectionItem* section = SectionOf(sectionNode);
    if (!section) return;
    CString identifier, value;
    if (!EditValue(identifier, value)) return;
    bool added = false;
    CIniValueItem* row = AddOrUpdateValue(section, identifier, value, kCreate, kCreateIfNotExists, &added);
    if (added) {
        AppendValueNode(sectionNode, row);
        m_tree.Expand(sectionNode, TVE_EXPAND);
        // The section now has a value node, so Delete Item, usable only for an empty section, goes
        // off.
        GetDlgItem(IDC_INI_DELETE_ITEM)->EnableWindow(FALSE);
        return;
    }
    // A value the section holds already keeps its one node, which is
    // selected to show it is now Create "if does not exist".
    HTREEITEM node = FindNode(sectionNode, row);
    if (!node) return;
    m_tree.Expand(sectionNode, TVE_EXPAND);
    m_tree.SelectItem(node);
    ShowNodeState(node);
}

void CIniFilesPage::OnModify() {
    HTREEITEM node = m_tree.GetSelectedItem();
    if (!node) return;
    // The identifier and text are edited together, and the node text is refreshed from the row.
    if (CIniValueItem* value = ValueOf(node)) {
        CString identifier = value->GetIdentifier(), text = value->GetValue();
        if (EditValue(identifier, text)) {
            value->SetIdentifier(identifier);
            value->SetValue(text);
            m_tree.SetItemText(node, NodeText(*value));
        }
    } else if (CIniSectionItem* section = SectionOf(node); section && m_files.GetCurSel() >= 0) {
        CString name = section->GetName();
        // With test false, any characters are taken as the section name.
        if (EditName(name, IDS_INI_SECTION_NAME, false)) {
            section->SetName(name);
            m_tree.SetItemText(node, name);
        }
    }
    SetModified();
}

void CIniFilesPage::OnDelete() {
    HTREEITEM node = m_tree.GetSelectedItem();
    if (!node) return;
    // The previous sibling is selected next, or the parent when the node comes first. The first
    // root section leaves nothing to select, and the buttons then go off.
    HTREEITEM next = m_tree.GetPrevSiblingItem(node);
    if (!next) next = m_tree.GetParentItem(node);
    CIniValueItem* value = ValueOf(node);
    // A value's section is the row of its parent node, while a section node stands for its own
    // section.
    CIniSectionItem* section = value ? SectionOf(m_tree.GetParentItem(node)) : SectionOf(node);
    CIniSectionList* file = SelectedFile();
    // The node goes first, so that no node refers to a deleted row.
    m_tree.DeleteItem(node);
    if (value && section) {
        if (POSITION pos = section->GetValues().Find(value)) section->GetValues().RemoveAt(pos);
        delete value;
    } else if (section && file) {
        // Deleting a section node has already removed its value nodes from the tree.
        if (POSITION pos = file->Find(section)) file->RemoveAt(pos);
        delete section;
    }
    if (next) {
        m_tree.SelectItem(next);
        ShowNodeState(next);
    } else {
        for (int id : {IDC_INI_DELETE, IDC_INI_MODIFY, IDC_INI_ADD_VALUE}) GetDlgItem(id)->EnableWindow(FALSE);
    }
    SetModified();
}

// A value becomes create with the if-not-exists flags, the same as a new value. With a section
// selected nothing changes, but the page is still marked modified.
void CIniFilesPage::OnCreateItem() {
    if (CIniValueItem* value = ValueOf(m_tree.GetSelectedItem())) {
        value->SetSubtype(kCreate);
        value->SetFlags(kCreateIfNotExists);
        m_flags.EnableWindow(TRUE);
        SelectFlags(kCreateIfNotExists);
    }
    SetModified();
}

// A value set to delete keeps no flags, and the flags combo goes off. For a section, nothing
// changes, since WriteRows already writes a section without values as its deletion.
void CIniFilesPage::OnDeleteItem() {
    if (CIniValueItem* value = ValueOf(m_tree.GetSelectedItem())) {
        value->SetSubtype(kDelete);
        value->SetFlags(0);
        m_flags.SetCurSel(-1);
        m_flags.EnableWindow(FALSE);
    }
    SetModified();
}

// The flags come from the line's item data, because the combo sorts its lines. For example, the
// "create or add" line stores 0x40.
void CIniFilesPage::OnFlagsChanged() {
    int item = m_flags.GetCurSel();
    CIniValueItem* value = ValueOf(m_tree.GetSelectedItem());
    if (item < 0 || !value) return;
    value->SetFlags(static_cast<int>(m_flags.GetItemData(item)));
    SetModified();
}
