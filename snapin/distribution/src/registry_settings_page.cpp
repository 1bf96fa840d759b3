/*
 * Edits the registry keys and values a distribution carries, shown as a tree of keys under six
 * fixed roots beside a list of the selected key's values. Each tree item's data points to a
 * CRegistryKeyItem that owns that key's values; each list line's data points to one of those
 * values. Reading a stream calls BeginEntries, then AddEntry for each entry, then EndEntries;
 * during an indexed read, key paths and value names are looked up through m_keyIndex and
 * m_valueIndex rather than by walking the tree. WriteRows walks the tree back into key and value
 * entries whose paths WalkKeyPath can read again.
 */
#include "snapin/distribution/registry_settings_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "snapin/core/app_library.h"
#include "snapin/core/common_resource.h"
#include "snapin/core/schema_names.h"
#include "snapin/core/snapin_utilities.h"
#include "snapin/distribution/binary_value_dlg.h"
#include "snapin/distribution/distribution_resource.h"
#include "snapin/distribution/dword_value_dlg.h"
#include "snapin/distribution/string_value_dlg.h"

namespace {

// Entry kinds and value types as AddEntry and the writers use them; kCreate and kRemove are also
// tested as bits of a subtype.
constexpr int kValueKind = 5;
constexpr int kKeyKind = 6;
constexpr int kBinary = 1;
constexpr int kString = 2;
constexpr int kDword = 3;
constexpr int kDefault = 4;
constexpr int kLastRegistryType = 12;  // 5 to 12: kept byte for byte
constexpr int kCreate = 1;
constexpr int kRemove = 2;
constexpr int kRootCount = 6;
// DisplayText shows at most this many leading bytes of a binary value; editing still works on
// every byte.
constexpr int kShownBinaryBytes = 30;
// Indices into m_listImages, in the order OnInitDialog adds the icons.
constexpr int kTextImage = 0;    // icon 403
constexpr int kNumberImage = 1;  // icon 404

const CDistributionPage::Description kRegistry = {
    IDS_REGISTRY_SETTINGS, IDD_REGISTRY_SETTINGS, HID_REGISTRY_SETTINGS, snapin::kAttrRegistrySettings, IDC_KEY_TREE,
    IDS_LOADING_REGISTRY, IDS_IMPORTING_REGISTRY, true, IDS_REGISTRY_FILTER,
};

// The eight buttons that ApplyRights turns off.
constexpr int kEditingButtons[] = {IDC_KEY_ADD,    IDC_REGISTRY_CREATE, IDC_REGISTRY_REMOVE, IDC_KEY_DELETE,
                                   IDC_VALUE_DELETE, IDC_REGISTRY_IMPORT, IDC_KEY_MODIFY,    IDC_VALUE_MODIFY};

// Binary and DWORD values get the number icon in the list; all other types get the text icon.
bool IsNumberType(int type) { return type == kBinary || type == kDword; }

// The value index keeps a hash of each name (exact case); values of equal
// hashes are told apart by their names.
size_t NameHash(const CString& name) {
    return std::hash<std::string_view>()(std::string_view(name, static_cast<size_t>(name.GetLength())));
}

}  // namespace

// The tree notifications are the ANSI ones, matching the ANSI structures the handlers cast to.
BEGIN_MESSAGE_MAP(CRegistrySettingsPage, CDistributionPage)
ON_NOTIFY(TVN_SELCHANGEDA, IDC_KEY_TREE, OnSelChangedKey)
ON_NOTIFY(TVN_BEGINLABELEDITA, IDC_KEY_TREE, OnBeginLabelEdit)
ON_NOTIFY(TVN_ENDLABELEDITA, IDC_KEY_TREE, OnEndLabelEdit)
ON_NOTIFY(TVN_DELETEITEMA, IDC_KEY_TREE, OnDeleteKeyItem)
ON_NOTIFY(NM_SETFOCUS, IDC_KEY_TREE, OnTreeFocus)
ON_NOTIFY(NM_SETFOCUS, IDC_VALUE_LIST, OnListFocus)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_VALUE_LIST, OnValueStateChanged)
ON_NOTIFY(NM_DBLCLK, IDC_VALUE_LIST, OnValueDoubleClick)
ON_BN_CLICKED(IDC_KEY_ADD, OnAddKey)
ON_BN_CLICKED(IDC_KEY_MODIFY, OnModifyKey)
ON_BN_CLICKED(IDC_KEY_DELETE, OnDeleteKey)
ON_BN_CLICKED(IDC_REGISTRY_IMPORT, OnImportButton)
ON_BN_CLICKED(IDC_VALUE_ADD, OnAddValueButton)
ON_COMMAND(ID_ADD_TEXT_VALUE, OnAddTextValue)
ON_COMMAND(ID_ADD_BINARY_VALUE, OnAddBinaryValue)
ON_COMMAND(ID_ADD_DEFAULT_VALUE, OnAddDefaultValue)
ON_COMMAND(ID_ADD_DWORD_VALUE, OnAddDwordValue)
ON_BN_CLICKED(IDC_VALUE_MODIFY, OnModifyValue)
ON_BN_CLICKED(IDC_VALUE_DELETE, OnDeleteValue)
ON_BN_CLICKED(IDC_REGISTRY_CREATE, OnCreateButton)
ON_BN_CLICKED(IDC_REGISTRY_REMOVE, OnRemoveButton)
ON_CBN_SELCHANGE(IDC_REGISTRY_FLAGS, OnFlagsChanged)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CRegistrySettingsPage::CRegistrySettingsPage() : CDistributionPage(kRegistry) {}

CRegistrySettingsPage::~CRegistrySettingsPage() = default;

// Binary shows each shown byte as two hex digits and a space, so the bytes 0x01, 0xAB read "01 AB
// "; a DWORD of 255 reads "0x000000FF (255)"; every other type uses the value's own text.
CString CRegistrySettingsPage::DisplayText(const CRegistryValueItem& value) {
    const CAttributeValue* data = value.GetData();
    CString text;
    if (value.GetType() == kBinary) {
        char cell[8];
        for (DWORD i = 0; i < data->GetLength() && i < kShownBinaryBytes; ++i) {
            std::snprintf(cell, sizeof cell, "%02hX ", static_cast<unsigned short>(data->GetData()[i]));
            text += cell;
        }
    } else if (value.GetType() == kDword) {
        DWORD number = value.GetDwordData();
        text.Format("0x%08X (%lu)", static_cast<unsigned>(number), static_cast<unsigned long>(number));
    } else {
        text = value.GetDataAsText();
    }
    return text;
}

// The controls and images are set up before ReadStream, because reading fills the tree and the
// list.
BOOL CRegistrySettingsPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_tree.SubclassDlgItem(IDC_KEY_TREE, this);
    m_list.SubclassDlgItem(IDC_VALUE_LIST, this);
    m_flags.SubclassDlgItem(IDC_REGISTRY_FLAGS, this);
    HINSTANCE resources = AfxGetResourceHandle();
    m_treeImages.DeleteImageList();
    m_listImages.DeleteImageList();
    // Image 0 is the closed folder and image 1 the open one, so InsertItem(text, 0, 1) shows a key
    // closed and shows it open when selected.
    m_treeImages.Create(16, 16, ILC_MASK, 0, 2);
    m_treeImages.Add(LoadIconA(resources, MAKEINTRESOURCEA(IDI_CLOSED_FOLDER)));
    m_treeImages.Add(LoadIconA(resources, MAKEINTRESOURCEA(IDI_OPEN_FOLDER)));
    m_listImages.Create(16, 16, ILC_MASK, 0, 2);
    m_listImages.Add(LoadIconA(resources, MAKEINTRESOURCEA(IDI_TEXT)));
    m_listImages.Add(LoadIconA(resources, MAKEINTRESOURCEA(IDI_NUMBER_VALUE)));
    // The controls share the page's image lists, which go with the page.
    m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);
    // Roots get no item data here, so RowOf returns null for a root until a value or row is
    // attached to it.
    for (int i = 0; i < kRootCount; ++i) m_roots[i] = m_tree.InsertItem(ResourceText(IDS_HKEY_CLASSES_ROOT + i), 0, 1);
    m_list.InsertColumn(0, ResourceText(IDS_COLUMN_NAME), LVCFMT_LEFT, 130);
    m_list.InsertColumn(1, ResourceText(IDS_COLUMN_VALUE), LVCFMT_LEFT, 300);
    m_list.SetImageList(&m_listImages, LVSIL_SMALL);
    for (int id : {IDC_KEY_ADD, IDC_VALUE_ADD, IDC_VALUE_DELETE, IDC_VALUE_MODIFY, IDC_KEY_DELETE, IDC_KEY_MODIFY})
        GetDlgItem(id)->EnableWindow(FALSE);
    m_flags.ResetContent();
    // The three flag choices carry the item data 1, 2 and 4; SelectFlags and OnFlagsChanged map a
    // value's flags to and from these.
    for (int i = 0; i < 3; ++i) {
        int item = m_flags.AddString(ResourceText(IDS_CREATE_ALWAYS + i));
        m_flags.SetItemData(item, static_cast<DWORD_PTR>(1) << i);
    }
    for (int id : {IDC_REGISTRY_FLAGS, IDC_REGISTRY_CREATE, IDC_REGISTRY_REMOVE}) GetDlgItem(id)->EnableWindow(FALSE);
    ReadStream();
    m_valueMenu.DestroyMenu();
    m_valueMenu.LoadMenu(IDR_VALUE_MENU);
    // 0 means the value list has focus and 1 the tree; SetFocusedSubtype reads it to decide what
    // the create and remove choice applies to.
    m_focusSide = 0;
    return TRUE;
}

void CRegistrySettingsPage::OnDestroy() {
    CDistributionPage::OnDestroy();
    m_valueMenu.DestroyMenu();
}

LRESULT CRegistrySettingsPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Enter (the OK command) ends a label edit, never the sheet.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) return 0;
    return CDistributionPage::WindowProc(message, wParam, lParam);
}

// The item data is the key's row, or null for an item that has none yet.
CRegistryKeyItem* CRegistrySettingsPage::RowOf(HTREEITEM item) const {
    return item ? reinterpret_cast<CRegistryKeyItem*>(m_tree.GetItemData(item)) : nullptr;
}

bool CRegistrySettingsPage::IsRoot(HTREEITEM item) const { return item && !m_tree.GetParentItem(item); }

// Labels are joined from the item up to its root: a root "A" with child "B" and grandchild "C"
// gives "A\B\C" for the grandchild.
CString CRegistrySettingsPage::KeyPath(HTREEITEM item) const {
    CString path;
    for (; item; item = m_tree.GetParentItem(item)) path = path.IsEmpty() ? m_tree.GetItemText(item)
                                                                          : m_tree.GetItemText(item) + "\\" + path;
    return path;
}

// The new item owns its row; OnDeleteKeyItem deletes it when the item goes.
HTREEITEM CRegistrySettingsPage::AppendKey(HTREEITEM parent, const CString& text) {
    HTREEITEM item = m_tree.InsertItem(text, 0, 1, parent, TVI_LAST);
    if (item) m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(new CRegistryKeyItem));
    return item;
}

// The index is rebuilt from the tree as it stands, so keys added or renamed since the last read
// are found too.
void CRegistrySettingsPage::BeginEntries() {
    // The items by their key paths, first of equal siblings kept, as the
    // walk of InsertKeyPath finds them.
    m_keyIndex.clear();
    // The name indexes are built on m_indexMemory (see AddValueToKey), so they are emptied before
    // that memory is released.
    m_valueIndex.clear();
    m_indexMemory.release();
    std::vector<std::pair<HTREEITEM, std::string>> pending;
    for (HTREEITEM root = m_tree.GetRootItem(); root; root = m_tree.GetNextSiblingItem(root))
        pending.emplace_back(root, static_cast<const char*>(m_tree.GetItemText(root)));
    // A depth-first walk with an explicit stack: each item's whole subtree is indexed before its
    // next sibling. emplace keeps the first item for a path, so of two equal siblings the earlier
    // one and its descendants win.
    while (!pending.empty()) {
        auto [item, path] = pending.back();
        pending.pop_back();
        m_keyIndex.emplace(path, item);
        std::vector<std::pair<HTREEITEM, std::string>> children;
        for (HTREEITEM child = m_tree.GetChildItem(item); child; child = m_tree.GetNextSiblingItem(child))
            children.emplace_back(child, path + "\\" + static_cast<const char*>(m_tree.GetItemText(child)));
        // The first of equal siblings is indexed first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    ForgetLastKey();
}

// Drops the cached last key, so that the next InsertKeyPath walks the path again.
void CRegistrySettingsPage::ForgetLastKey() {
    m_lastPath.clear();
    m_lastSubtype = 0;
    m_lastKey = nullptr;
    m_lastRow = nullptr;
    m_lastNames = nullptr;
}

// The indexes hold tree items and rows only for the length of one read; after it, lookups go back
// to walking the tree.
void CRegistrySettingsPage::EndEntries() {
    ForgetLastKey();
    m_keyIndex.clear();
    m_valueIndex.clear();
    m_indexMemory.release();
}

// Consecutive entries of one key with the same path and subtype reuse the last lookup; outside an
// indexed read every call walks the tree.
HTREEITEM CRegistrySettingsPage::InsertKeyPath(std::string_view keyPath, int subtype) {
    if (IsIndexingRead() && m_lastKey && subtype == m_lastSubtype && keyPath == m_lastPath) return m_lastKey;
    std::string path(keyPath);
    HTREEITEM key = WalkKeyPath(path, subtype);
    if (IsIndexingRead()) {
        m_lastPath = std::move(path);
        m_lastSubtype = subtype;
        m_lastKey = key;
        m_lastRow = key ? RowOf(key) : nullptr;
        // A new key may have a different row, so its name index is found again on the next value.
        m_lastNames = nullptr;
    }
    return key;
}

// Returns null when the first component names no known root; otherwise the walk creates each
// missing key under its parent and returns the last one. A trailing backslash adds nothing: "A\B\"
// ends at B.
HTREEITEM CRegistrySettingsPage::WalkKeyPath(const std::string& path, int subtype) {
    size_t slash = path.find('\\');
    std::string rootText = path.substr(0, slash);
    HTREEITEM current = nullptr;
    if (IsIndexingRead()) {
        // A path without a backslash is a root's: labels hold none.
        auto it = m_keyIndex.find(rootText);
        if (it != m_keyIndex.end()) current = it->second;
    } else {
        // Outside an indexed read the roots are compared in m_roots order, and a later equal root
        // replaces an earlier match.
        for (HTREEITEM root : m_roots)
            if (root && std::string(static_cast<const char*>(m_tree.GetItemText(root))) == rootText) current = root;
    }
    if (!current || slash == std::string::npos) return current;
    std::string walked = rootText;
    std::string rest = path.substr(slash + 1);
    while (!rest.empty()) {
        // A remainder that starts with a backslash, or has none, is the last
        // component whole.
        size_t next = rest[0] == '\\' ? std::string::npos : rest.find('\\');
        std::string component = rest.substr(0, next);
        rest = next == std::string::npos ? std::string() : rest.substr(next + 1);
        if (component.empty()) break;
        walked += "\\" + component;
        HTREEITEM found = nullptr;
        if (IsIndexingRead()) {
            auto it = m_keyIndex.find(walked);
            if (it != m_keyIndex.end()) found = it->second;
        } else {
            for (HTREEITEM child = m_tree.GetChildItem(current); child && !found;
                 child = m_tree.GetNextSiblingItem(child))
                if (std::string(static_cast<const char*>(m_tree.GetItemText(child))) == component) found = child;
        }
        if (!found) {
            found = AppendKey(current, component.c_str());
            if (!found) return nullptr;
            // New keys enter the index at once, so a later path through them finds them without
            // walking.
            if (IsIndexingRead()) m_keyIndex.emplace(walked, found);
        }
        current = found;
    }
    // A root has no row until this point; a key reached here with children gets subtype 0, since
    // create and remove apply only to leaf keys.
    CRegistryKeyItem* row = RowOf(current);
    if (!row) {
        row = new CRegistryKeyItem;
        row->SetSubtype(subtype);
        m_tree.SetItemData(current, reinterpret_cast<DWORD_PTR>(row));
    } else {
        row->SetSubtype(m_tree.ItemHasChildren(current) ? 0 : subtype);
    }
    return current;
}

BOOL CRegistrySettingsPage::AddValueToKey(HTREEITEM key, const CString& name, DWORD length, const void* data,
                                          int subtype, int flags, int type) {
    // The cached row of the last key saves a RowOf lookup when values of one key come in a row.
    CRegistryKeyItem* row = IsIndexingRead() && key == m_lastKey && m_lastRow ? m_lastRow : RowOf(key);
    if (!row) {
        row = new CRegistryKeyItem;
        row->SetSubtype(kCreate);
        m_tree.SetItemData(key, reinterpret_cast<DWORD_PTR>(row));
    }
    // Returns 0, adding nothing, when the key already has a value with exactly this name (case
    // counts); otherwise appends the value and returns 1.
    auto nameOf = [](const CObject* value) { return static_cast<const CRegistryValueItem*>(value)->GetName(); };
    NameIndex* names = nullptr;
    size_t hash = NameHash(name);
    if (IsIndexingRead()) {
        names = row == m_lastRow ? m_lastNames : nullptr;
        if (!names) {
            // Each row's name index is made on first use from the values the row already has, and
            // is then kept up to date as values are added, so each later check only compares names
            // of equal hash.
            auto [found, fresh] = m_valueIndex.try_emplace(row, &m_indexMemory);
            names = &found->second;
            if (fresh)
                for (POSITION pos = row->GetValues().GetHeadPosition(); pos;) {
                    auto* value = static_cast<CRegistryValueItem*>(row->GetValues().GetNext(pos));
                    names->emplace(NameHash(value->GetName()), value);
                }
            if (row == m_lastRow) m_lastNames = names;
        }
        // Equal hashes may come from different names, so each candidate's name is compared in
        // full.
        for (auto [it, end] = names->equal_range(hash); it != end; ++it)
            if (nameOf(it->second) == name) return 0;
    } else {
        for (POSITION pos = row->GetValues().GetHeadPosition(); pos;)
            if (nameOf(row->GetValues().GetNext(pos)) == name) return 0;
    }
    auto* value = new CRegistryValueItem(name, length, data, subtype, flags, type);
    row->GetValues().AddTail(value);
    if (names) names->emplace(hash, value);
    return 1;
}

// Returns false for an entry it does not take; the value's key is created, if missing, with the
// create subtype regardless of the entry's subtype.
bool CRegistrySettingsPage::AddEntry(const TemplateEntry& entry) {
    int subtype = static_cast<int>(entry.subtype);
    // A key or value under no known root, or a value of no known type, is no line.
    if (entry.kind == kKeyKind) return InsertKeyPath(FieldTextBytes(entry.fields[0]), subtype) != nullptr;
    if (entry.kind != kValueKind) return false;
    int flags = static_cast<int>(entry.values[0]);
    int type = static_cast<int>(entry.values[1]);
    // Types outside 1 to 12 are refused before any key is created for them.
    if (type < kBinary || type > kLastRegistryType) return false;
    CString name = FieldText(entry.fields[1]);
    const TemplateField& data = entry.fields[2];
    HTREEITEM key = InsertKeyPath(FieldTextBytes(entry.fields[0]), kCreate);
    if (!key) return false;
    if (type == kDword) {
        // Bytes the data lacks count as 0; a removal carries no number.
        BYTE bytes[4] = {};
        if (subtype != kRemove && data.data) std::memcpy(bytes, data.data, std::min<DWORD>(data.length, 4));
        AddValueToKey(key, name, sizeof bytes, bytes, subtype, flags, type);
    } else if (type == kString || type == kDefault) {
        // The text's characters, without a terminator.
        if (type == kDefault) name = ResourceText(IDS_DEFAULT_VALUE_NAME);
        std::string_view text = FieldTextBytes(data);
        AddValueToKey(key, name, static_cast<DWORD>(text.size()), text.data(), subtype, flags, type);
    } else {
        // Binary and the other registry types: every byte, as stored.
        AddValueToKey(key, name, data.data ? data.length : 0, data.data, subtype, flags, type);
    }
    return true;
}

// Only the tree, the list and the import button come back in OnReadFinished; the other buttons
// wait for a selection handler.
void CRegistrySettingsPage::DisableForReading() {
    for (int id : {IDC_KEY_TREE, IDC_VALUE_LIST, IDC_VALUE_ADD, IDC_VALUE_DELETE, IDC_VALUE_MODIFY, IDC_KEY_ADD,
                   IDC_KEY_DELETE, IDC_KEY_MODIFY, IDC_REGISTRY_IMPORT, IDC_REGISTRY_CREATE})
        GetDlgItem(id)->EnableWindow(FALSE);
}

void CRegistrySettingsPage::OnReadFinished() {
    m_tree.Invalidate();
    m_list.Invalidate();
    m_tree.EnableWindow(TRUE);
    m_list.EnableWindow(TRUE);
    GetDlgItem(IDC_REGISTRY_IMPORT)->EnableWindow(MayEdit());
    // The shown key may have new values.
    if (HTREEITEM selected = m_tree.GetSelectedItem()) ShowValues(selected);
}

// Every editing button is turned off; the selection handlers turn them back on only when CanWrite
// allows.
void CRegistrySettingsPage::ApplyRights() {
    for (int id : kEditingButtons) GetDlgItem(id)->EnableWindow(FALSE);
}

// Roots are written in m_roots order; the first nonzero result from a writer stops the whole write
// and is returned.
LONG CRegistrySettingsPage::WriteRows(HFILE file) {
    for (HTREEITEM root : m_roots) {
        if (!root) continue;
        if (LONG result = WriteKeyTree(file, root, m_tree.GetItemText(root), true)) return result;
    }
    return 0;
}

// Children are written before the key's own entries. A key with values writes one value entry per
// value and no key entry; a key without values writes a key entry only when it is a leaf that is
// not a root.
LONG CRegistrySettingsPage::WriteKeyTree(HFILE file, HTREEITEM item, const CString& keyPath, bool isRoot) {
    for (HTREEITEM child = m_tree.GetChildItem(item); child; child = m_tree.GetNextSiblingItem(child))
        if (LONG result = WriteKeyTree(file, child, keyPath + "\\" + m_tree.GetItemText(child), false)) return result;
    const CRegistryKeyItem* row = RowOf(item);
    if (!row) return 0;
    if (row->GetValues().IsEmpty()) {
        if (!m_tree.ItemHasChildren(item) && !isRoot)
            return theAppLibrary.TemplateWriteKeyEntry(file, row->GetSubtype(), row->GetFlags(), keyPath);
        return 0;
    }
    for (POSITION pos = row->GetValues().GetHeadPosition(); pos;) {
        auto* value = static_cast<const CRegistryValueItem*>(row->GetValues().GetNext(pos));
        const CAttributeValue* data = value->GetData();
        if (LONG result = theAppLibrary.TemplateWriteValueEntry(file, value->GetSubtype(), value->GetFlags(), keyPath,
                                                                value->GetName(), value->GetType(), data->GetLength(),
                                                                data->GetData()))
            return result;
    }
    return 0;
}

// The line's data points to the value, which the row keeps owning; the line is appended at the end
// so the list follows the row's order.
void CRegistrySettingsPage::InsertValueLine(CRegistryValueItem* value) {
    int line = m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, m_list.GetItemCount(), value->GetName(), 0, 0,
                                 IsNumberType(value->GetType()) ? kNumberImage : kTextImage,
                                 reinterpret_cast<LPARAM>(value));
    if (line >= 0) m_list.SetItemText(line, 1, DisplayText(*value));
}

void CRegistrySettingsPage::RefreshValueLine(int line, const CRegistryValueItem* value) {
    m_list.SetItemText(line, 0, value->GetName());
    m_list.SetItemText(line, 1, DisplayText(*value));
}

void CRegistrySettingsPage::ShowValues(HTREEITEM item) {
    m_list.DeleteAllItems();
    CRegistryKeyItem* row = RowOf(item);
    if (!row) return;
    for (POSITION pos = row->GetValues().GetHeadPosition(); pos;)
        InsertValueLine(static_cast<CRegistryValueItem*>(row->GetValues().GetNext(pos)));
}

// Sets the buttons for the newly selected key, then lists its values. Roots never offer create,
// remove, delete or rename; keys with children have create and remove cleared, since WalkKeyPath
// gives such keys subtype 0.
void CRegistrySettingsPage::OnSelChangedKey(NMHDR* header, LRESULT* result) {
    *result = 0;
    HTREEITEM item = reinterpret_cast<NMTREEVIEWA*>(header)->itemNew.hItem;
    BOOL write = CanWrite();
    auto enable = [this](int id, BOOL on) { GetDlgItem(id)->EnableWindow(on); };
    auto check = [this](int id, bool on) { CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); };
    if (write) enable(IDC_KEY_ADD, TRUE);
    enable(IDC_REGISTRY_FLAGS, FALSE);
    m_flags.SetCurSel(-1);
    bool root = IsRoot(item);
    bool children = item && m_tree.ItemHasChildren(item);
    if (!root) {
        if (children) {
            check(IDC_REGISTRY_CREATE, false);
            check(IDC_REGISTRY_REMOVE, false);
            enable(IDC_REGISTRY_CREATE, FALSE);
            enable(IDC_REGISTRY_REMOVE, FALSE);
        } else if (write) {
            enable(IDC_REGISTRY_CREATE, TRUE);
            enable(IDC_REGISTRY_REMOVE, TRUE);
        }
        if (write) {
            enable(IDC_KEY_DELETE, TRUE);
            enable(IDC_KEY_MODIFY, TRUE);
        }
    } else {
        check(IDC_REGISTRY_CREATE, false);
        check(IDC_REGISTRY_REMOVE, false);
        for (int id : {IDC_REGISTRY_CREATE, IDC_REGISTRY_REMOVE, IDC_KEY_DELETE, IDC_KEY_MODIFY}) enable(id, FALSE);
    }
    m_list.DeleteAllItems();
    CRegistryKeyItem* row = RowOf(item);
    // A key without a row, such as a root before any value, may still take values and subkeys.
    if (!row) {
        if (write) {
            enable(IDC_VALUE_ADD, TRUE);
            enable(IDC_KEY_ADD, TRUE);
        }
        return;
    }
    bool values = !row->GetValues().IsEmpty();
    // A leaf key without values shows its own subtype; a key marked for removal takes no new keys
    // or values.
    if (!children && !values) {
        if (row->GetSubtype() & kRemove) {
            check(IDC_REGISTRY_REMOVE, true);
            check(IDC_REGISTRY_CREATE, false);
            enable(IDC_KEY_ADD, FALSE);
            enable(IDC_VALUE_ADD, FALSE);
            if (write && !root) {
                enable(IDC_REGISTRY_CREATE, TRUE);
                enable(IDC_REGISTRY_REMOVE, TRUE);
            }
        } else {
            check(IDC_REGISTRY_CREATE, (row->GetSubtype() & kCreate) != 0);
            if (!(row->GetSubtype() & kCreate)) check(IDC_REGISTRY_REMOVE, false);
            if (write) {
                if (!root) {
                    enable(IDC_REGISTRY_CREATE, TRUE);
                    enable(IDC_REGISTRY_REMOVE, TRUE);
                }
                enable(IDC_KEY_ADD, TRUE);
                enable(IDC_VALUE_ADD, TRUE);
            }
        }
    } else if (values && !children) {
        check(IDC_REGISTRY_CREATE, false);
        check(IDC_REGISTRY_REMOVE, false);
        enable(IDC_REGISTRY_CREATE, FALSE);
        enable(IDC_REGISTRY_REMOVE, FALSE);
        if (write) {
            enable(IDC_VALUE_ADD, TRUE);
            enable(IDC_KEY_ADD, TRUE);
        }
    } else if (write) {
        enable(IDC_VALUE_ADD, TRUE);
        enable(IDC_KEY_ADD, TRUE);
    }
    ShowValues(item);
}

// Compares exact text against every other child of the same parent, or against the other roots
// when the item is a root.
bool CRegistrySettingsPage::SiblingHasText(HTREEITEM item, const CString& text) const {
    HTREEITEM parent = m_tree.GetParentItem(item);
    for (HTREEITEM sibling = parent ? m_tree.GetChildItem(parent) : m_tree.GetRootItem(); sibling;
         sibling = m_tree.GetNextSiblingItem(sibling))
        if (sibling != item && std::string(static_cast<const char*>(m_tree.GetItemText(sibling))) ==
                                   static_cast<const char*>(text))
            return true;
    return false;
}

void CRegistrySettingsPage::OnAddKey() {
    HTREEITEM selected = m_tree.GetSelectedItem();
    if (!selected) return;
    // The selected key is about to have a child, and keys with children carry subtype 0.
    if (CRegistryKeyItem* row = RowOf(selected)) row->SetSubtype(0);
    // "New Item", "New Item 2", ...: unique among the new key's siblings.
    CString base = ResourceText(IDS_NEW_ITEM), name = base;
    // Names already taken among the children push the number up: if the base and base 2 both
    // exist, the new key gets base 3.
    for (int n = 2;; ++n) {
        bool taken = false;
        for (HTREEITEM child = m_tree.GetChildItem(selected); child && !taken; child = m_tree.GetNextSiblingItem(child))
            taken = std::string(static_cast<const char*>(m_tree.GetItemText(child))) == static_cast<const char*>(name);
        if (!taken) break;
        name.Format("%s %d", static_cast<const char*>(base), n);
    }
    HTREEITEM item = AppendKey(selected, name);
    if (!item) return;
    RowOf(item)->SetSubtype(kCreate);
    m_tree.SelectItem(item);
    m_tree.SetFocus();
    SetModified();
    // The label edit starts at once; OnEndLabelEdit may refuse the typed name, which leaves the
    // generated one.
    m_tree.SendMessage(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item));
}

void CRegistrySettingsPage::OnBeginLabelEdit(NMHDR* header, LRESULT* result) {
    HTREEITEM item = reinterpret_cast<NMTVDISPINFOA*>(header)->item.hItem;
    *result = IsRoot(item) || !CanWrite() ? TRUE : FALSE;  // non-zero refuses
}

// Setting the result to TRUE accepts the new label; every other return keeps the old one.
void CRegistrySettingsPage::OnEndLabelEdit(NMHDR* header, LRESULT* result) {
    auto* info = reinterpret_cast<NMTVDISPINFOA*>(header);
    *result = FALSE;
    if (!info->item.pszText) return;  // cancelled
    CString label = info->item.pszText;
    // A key path is its labels joined by backslashes: a label that is empty,
    // holds a backslash or repeats a sibling's would read back as another
    // tree. Such a label is refused and the old one stays.
    int bad = theSnapinUtilities.FindInvalidChar(label, "\\");
    if (bad >= 0) {
        CString message, caption;
        message.Format(ResourceText(IDS_INVALID_CHAR), '\\');
        caption.LoadString(IDS_DRAVIK_ERROR);
        ::MessageBoxA(m_hWnd, message, caption, MB_OK | MB_ICONSTOP);
        return;
    }
    if (label.IsEmpty() || SiblingHasText(info->item.hItem, label)) {
        MessageBeep(0);
        return;
    }
    *result = TRUE;
    SetModified();
}

// Validation happens in OnEndLabelEdit, as for a new key.
void CRegistrySettingsPage::OnModifyKey() {
    HTREEITEM selected = m_tree.GetSelectedItem();
    if (!selected) return;
    m_tree.SetFocus();
    m_tree.SendMessage(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(selected));
}

void CRegistrySettingsPage::OnDeleteKey() {
    HTREEITEM selected = m_tree.GetSelectedItem();
    // Roots are never deleted; the user is asked only when the key has subkeys or values to lose.
    if (selected && m_tree.GetParentItem(selected)) {
        CRegistryKeyItem* row = RowOf(selected);
        bool ask = m_tree.ItemHasChildren(selected) || (row && !row->GetValues().IsEmpty());
        bool remove = true;
        if (ask)
            remove = ::MessageBoxA(m_hWnd, ResourceText(IDS_DELETE_KEY_WARNING), ResourceText(IDS_DRAVIK_WARNING),
                                   MB_YESNO | MB_ICONQUESTION) == IDYES;
        if (remove) m_tree.DeleteItem(selected);  // the rows go in the deletion notifications
    }
    SetModified();
}

// Runs for every item the tree deletes, descendants included, and frees that item's row.
void CRegistrySettingsPage::OnDeleteKeyItem(NMHDR* header, LRESULT* result) {
    *result = 0;
    auto* row = reinterpret_cast<CRegistryKeyItem*>(reinterpret_cast<NMTREEVIEWA*>(header)->itemOld.lParam);
    if (!row) return;
    // The value list may show this key's values: it lets them go first.
    if (m_list.m_hWnd && ::IsWindow(m_list.m_hWnd)) {
        for (int line = 0; line < m_list.GetItemCount(); ++line) {
            auto* value = reinterpret_cast<CRegistryValueItem*>(m_list.GetItemData(line));
            for (POSITION pos = row->GetValues().GetHeadPosition(); pos;)
                if (row->GetValues().GetNext(pos) == value) {
                    m_list.DeleteAllItems();
                    line = m_list.GetItemCount();
                    break;
                }
        }
    }
    // The value index is keyed by row address; erasing it keeps a row later made at the same
    // address from finding stale names.
    m_valueIndex.erase(row);
    delete row;
}

void CRegistrySettingsPage::OnTreeFocus(NMHDR*, LRESULT* result) {
    *result = 0;
    m_focusSide = 1;
}

void CRegistrySettingsPage::OnListFocus(NMHDR*, LRESULT* result) {
    *result = 0;
    m_focusSide = 0;
}

// The default-value choice is greyed out when the key already has a default value, so a key holds
// at most one through this menu.
void CRegistrySettingsPage::OnAddValueButton() {
    HTREEITEM selected = m_tree.GetSelectedItem();
    if (!selected) return;
    CMenu* popup = m_valueMenu.GetSubMenu(0);
    if (!popup) return;
    bool hasDefault = false;
    if (CRegistryKeyItem* row = RowOf(selected))
        for (POSITION pos = row->GetValues().GetHeadPosition(); pos && !hasDefault;)
            hasDefault = static_cast<CRegistryValueItem*>(row->GetValues().GetNext(pos))->GetType() == kDefault;
    popup->EnableMenuItem(ID_ADD_DEFAULT_VALUE, MF_BYCOMMAND | (hasDefault ? MF_GRAYED : MF_ENABLED));
    CRect button;
    GetDlgItem(IDC_VALUE_ADD)->GetWindowRect(&button);
    // The menu opens below the button's left edge, and its commands reach OnAddTextValue and the
    // other add handlers.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, button.left, button.bottom, this);
}

void CRegistrySettingsPage::OnAddValue(AddKind kind) {
    HTREEITEM selected = m_tree.GetSelectedItem();
    if (!selected) return;
    // The editors are made once, outside the loop, so a name refused as a duplicate comes back
    // with what was entered.
    CStringValueDlg text;
    CDwordValueDlg number;
    CBinaryValueDlg binary;
    CByteArray bytes;
    text.SetDefault(kind == kAddDefault);
    binary.SetData(&bytes);
    CRegistryValueItem* value = nullptr;
    for (;;) {
        CString name;
        if (kind == kAddText || kind == kAddDefault) {
            if (text.DoModal() != IDOK) return;
            name = text.GetName();
        } else if (kind == kAddDword) {
            if (number.DoModal() != IDOK) return;
            name = number.GetName();
        } else {
            if (binary.DoModal() != IDOK) return;
            name = binary.GetName();
        }
        // A name is a duplicate when a line of the list, which shows the selected key's values,
        // has that exact name; new values get the create subtype and flags 1.
        if (!theSnapinUtilities.ListCtrlContains(&m_list, name, 0, nullptr, -1)) {
            if (kind == kAddText || kind == kAddDefault)
                value = new CRegistryValueItem(name, static_cast<LPCSTR>(text.GetValue()), kCreate, 1,
                                               kind == kAddText ? kString : kDefault);
            else if (kind == kAddDword)
                value = new CRegistryValueItem(name, number.GetValue(), kCreate, 1, kDword);
            else
                value = new CRegistryValueItem(name, static_cast<DWORD>(bytes.GetSize()), bytes.GetData(), kCreate,
                                               1, kBinary);
            break;
        }
        CString message, caption;
        message.Format(ResourceText(IDS_DUPLICATE_VALUE), static_cast<const char*>(name));
        caption.LoadString(IDS_DRAVIK_ERROR);
        MessageBeep(0);
        ::MessageBoxA(m_hWnd, message, caption, MB_OK | MB_ICONEXCLAMATION);
        // The editor runs again, with what was entered.
    }
    // The selected key may be a root with no row yet; the row is made here and owned by the tree
    // item.
    CRegistryKeyItem* row = RowOf(selected);
    if (!row) {
        row = new CRegistryKeyItem;
        m_tree.SetItemData(selected, reinterpret_cast<DWORD_PTR>(row));
    }
    row->GetValues().AddTail(value);
    InsertValueLine(value);
    SetModified();
}

// Returns the lowest selected line's value, and that line's index through line when asked, or null
// when nothing is selected.
CRegistryValueItem* CRegistrySettingsPage::FirstSelectedValue(int* line) const {
    int first = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (line) *line = first;
    return first < 0 ? nullptr : reinterpret_cast<CRegistryValueItem*>(m_list.GetItemData(first));
}

// Works only on a single selection. String values are edited through their shown text; binary ones
// through a copy of all their bytes, not only the shown ones.
void CRegistrySettingsPage::OnModifyValue() {
    if (m_list.GetSelectedCount() > 1) {
        MessageBeep(0);
        return;
    }
    int line = -1;
    CRegistryValueItem* value = FirstSelectedValue(&line);
    if (!value) return;
    switch (value->GetType()) {
    case kString:
    case kDefault: {
        CStringValueDlg dialog;
        dialog.SetName(value->GetName());
        dialog.SetValue(DisplayText(*value));
        dialog.SetDefault(value->GetType() == kDefault);
        if (dialog.DoModal() != IDOK) return;
        value->SetName(dialog.GetName());
        value->SetStringData(dialog.GetValue());
        break;
    }
    case kBinary: {
        CByteArray bytes;
        const CAttributeValue* data = value->GetData();
        for (DWORD i = 0; i < data->GetLength(); ++i) bytes.Add(data->GetData()[i]);
        CBinaryValueDlg dialog;
        dialog.SetName(value->GetName());
        dialog.SetData(&bytes);
        if (dialog.DoModal() != IDOK) return;
        value->SetName(dialog.GetName());
        value->SetData(CAttributeValue(static_cast<DWORD>(bytes.GetSize()), bytes.GetData()));
        break;
    }
    case kDword: {
        CDwordValueDlg dialog;
        dialog.SetName(value->GetName());
        dialog.SetValue(value->GetDwordData());
        if (dialog.DoModal() != IDOK) return;
        value->SetName(dialog.GetName());
        value->SetDwordData(dialog.GetValue());
        break;
    }
    default: return;  // the other registry types are kept as they are
    }
    RefreshValueLine(line, value);
    SetModified();
}

void CRegistrySettingsPage::OnValueDoubleClick(NMHDR*, LRESULT* result) {
    *result = 0;
    if (CanWrite()) OnModifyValue();
}

void CRegistrySettingsPage::OnDeleteValue() {
    CRegistryKeyItem* row = RowOf(m_tree.GetSelectedItem());
    for (int line = m_list.GetNextItem(-1, LVNI_SELECTED); line >= 0;
         line = m_list.GetNextItem(line - 1, LVNI_SELECTED)) {
        auto* value = reinterpret_cast<CRegistryValueItem*>(m_list.GetItemData(line));
        // The line is removed before the value is deleted, so no line is left pointing at freed
        // memory.
        m_list.DeleteItem(line);
        if (row && value) {
            if (POSITION pos = row->GetValues().Find(value)) row->GetValues().RemoveAt(pos);
            delete value;
        }
    }
    SetModified();
}

// Picks the choice whose data equals flags exactly; any other flags, such as 0 or 3, leave no
// choice selected.
void CRegistrySettingsPage::SelectFlags(int flags) {
    int chosen = -1;
    for (int item = 0; item < m_flags.GetCount(); ++item)
        if (static_cast<int>(m_flags.GetItemData(item)) == flags) chosen = item;
    m_flags.SetCurSel(chosen);
}

// The create and remove checks are loaded from the value only when exactly one line is selected
// and this change selected it, so other state changes leave the user's checks as they are.
void CRegistrySettingsPage::OnValueStateChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    BOOL write = CanWrite();
    UINT selected = m_list.GetSelectedCount();
    if (selected == 1) {
        bool becameSelected = (change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
                              !(change->uOldState & LVIS_SELECTED);
        CRegistryValueItem* value = FirstSelectedValue();
        if (becameSelected && value) {
            if (value->GetSubtype() & kCreate) {
                CheckDlgButton(IDC_REGISTRY_CREATE, BST_CHECKED);
                CheckDlgButton(IDC_REGISTRY_REMOVE, BST_UNCHECKED);
                for (int id : {IDC_REGISTRY_FLAGS, IDC_REGISTRY_CREATE, IDC_REGISTRY_REMOVE})
                    GetDlgItem(id)->EnableWindow(write);
                SelectFlags(value->GetFlags());
            } else if (value->GetSubtype() & kRemove) {
                CheckDlgButton(IDC_REGISTRY_REMOVE, BST_CHECKED);
                CheckDlgButton(IDC_REGISTRY_CREATE, BST_UNCHECKED);
                m_flags.EnableWindow(FALSE);
                GetDlgItem(IDC_REGISTRY_CREATE)->EnableWindow(write);
                GetDlgItem(IDC_REGISTRY_REMOVE)->EnableWindow(write);
                m_flags.SetCurSel(-1);
            }
        }
        // Modify is offered only for a single selection; delete, below, for any.
        GetDlgItem(IDC_VALUE_MODIFY)->EnableWindow(write);
    } else {
        CheckDlgButton(IDC_REGISTRY_CREATE, BST_UNCHECKED);
        CheckDlgButton(IDC_REGISTRY_REMOVE, BST_UNCHECKED);
        for (int id : {IDC_REGISTRY_FLAGS, IDC_REGISTRY_CREATE, IDC_REGISTRY_REMOVE, IDC_VALUE_MODIFY})
            GetDlgItem(id)->EnableWindow(FALSE);
        m_flags.SetCurSel(-1);
    }
    GetDlgItem(IDC_VALUE_DELETE)->EnableWindow(write && selected > 0);
}

// Applies create or remove to the selected key when the tree last had focus, otherwise to the
// first selected value. A removed key takes no new keys or values.
void CRegistrySettingsPage::SetFocusedSubtype(int subtype) {
    bool create = subtype == kCreate;
    if (m_focusSide == 1) {
        HTREEITEM selected = m_tree.GetSelectedItem();
        CRegistryKeyItem* row = RowOf(selected);
        if (!row) return;
        row->SetSubtype(subtype);
        CheckDlgButton(IDC_REGISTRY_CREATE, create ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_REGISTRY_REMOVE, create ? BST_UNCHECKED : BST_CHECKED);
        m_flags.EnableWindow(FALSE);
        m_flags.SetCurSel(-1);
        GetDlgItem(IDC_KEY_ADD)->EnableWindow(create);
        GetDlgItem(IDC_VALUE_ADD)->EnableWindow(create);
    } else {
        CRegistryValueItem* value = FirstSelectedValue();
        if (!value) return;
        value->SetSubtype(subtype);
        CheckDlgButton(IDC_REGISTRY_CREATE, create ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_REGISTRY_REMOVE, create ? BST_UNCHECKED : BST_CHECKED);
        m_flags.EnableWindow(create);
        if (create) {
            // A created value always has flags: 0 becomes 1, the first of the three choices, and a
            // removed value's flags are reset to 0.
            if (value->GetFlags() == 0) value->SetFlags(1);
            SelectFlags(value->GetFlags());
        } else {
            value->SetFlags(0);
            m_flags.SetCurSel(-1);
        }
    }
    SetModified();
}

// Stores the chosen item's data (1, 2 or 4) as the flags of the first selected value.
void CRegistrySettingsPage::OnFlagsChanged() {
    int item = m_flags.GetCurSel();
    CRegistryValueItem* value = FirstSelectedValue();
    if (item < 0 || !value) return;
    value->SetFlags(static_cast<int>(m_flags.GetItemData(item)));
    SetModified();
}
