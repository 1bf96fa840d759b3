/*
 * Runs the Text Files page, whose list view shows one line per CTextFileItem with file name,
 * search text and new text columns. Each line's item data owns its row: rows enter through
 * InsertRow, from AddEntry (template entries) or the edit dialog in OnAdd and OnModify, and are
 * freed only in OnDeleteItem when their line goes. WriteRows writes the lines back in list order
 * through theAppLibrary and stops at the first nonzero result. Duplicate tests use the ReadKeys
 * set while IsIndexingRead holds, and a scan of the list otherwise; both give the same answer.
 */
#include "snapin/distribution/text_files_page.h"

#include <memory>

#include "snapin/core/app_library.h"
#include "snapin/core/common_resource.h"
#include "snapin/core/schema_names.h"
#include "snapin/core/snapin_utilities.h"
#include "snapin/distribution/distribution_resource.h"
#include "snapin/distribution/text_file_edit_dlg.h"

namespace {

// Entry kinds that AddEntry and WriteRows tell apart. Kind 11 carries a file name and text in
// fields 0 and 1. Kind 12 carries flags in values[0] and the file, find text and new text in
// fields 0 to 2.
constexpr int kTextAddKind = 11;
constexpr int kTextFindKind = 12;

const CDistributionPage::Description kTextFiles = {
    IDS_TEXT_FILES, IDD_TEXT_FILES, HID_TEXT_FILES, snapin::kAttrTextFiles, IDC_TEXT_LIST,
    0, IDS_IMPORTING_TEXT_FILES, false, IDS_QMT_FILTER,
};

}  // namespace

// LVN_DELETEITEM is the handler that frees a line's row, so every way a line leaves the list goes
// through it.
BEGIN_MESSAGE_MAP(CTextFilesPage, CDistributionPage)
ON_BN_CLICKED(IDC_TEXT_IMPORT, OnImportButton)
ON_BN_CLICKED(IDC_TEXT_ADD, OnAdd)
ON_BN_CLICKED(IDC_TEXT_MODIFY, OnModify)
ON_BN_CLICKED(IDC_TEXT_DELETE, OnDelete)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_TEXT_LIST, OnItemChanged)
ON_NOTIFY(LVN_DELETEITEM, IDC_TEXT_LIST, OnDeleteItem)
ON_NOTIFY(NM_DBLCLK, IDC_TEXT_LIST, OnDoubleClick)
END_MESSAGE_MAP()

CTextFilesPage::CTextFilesPage() : CDistributionPage(kTextFiles) {}

CTextFilesPage::~CTextFilesPage() = default;

BOOL CTextFilesPage::OnInitDialog() {
    CDialog::OnInitDialog();
    // m_list must wrap the dialog's list before columns are added and ReadStream inserts rows into
    // it.
    m_list.SubclassDlgItem(IDC_TEXT_LIST, this);
    m_list.InsertColumn(0, ResourceText(IDS_COLUMN_FILE_NAME), LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, ResourceText(IDS_COLUMN_SEARCH_TEXT), LVCFMT_LEFT, 150);
    m_list.InsertColumn(2, ResourceText(IDS_COLUMN_NEW_TEXT), LVCFMT_LEFT, 150);
    // Columns exist before the read, because InsertRow sets text in columns 1 and 2; Delete and
    // Modify start disabled until OnItemChanged sees a selection.
    ReadStream();
    GetDlgItem(IDC_TEXT_DELETE)->EnableWindow(FALSE);
    GetDlgItem(IDC_TEXT_MODIFY)->EnableWindow(FALSE);
    return TRUE;
}

// The item data is the owning pointer, or 0 while OnModify moves a line, so every caller tests for
// null.
CTextFileItem* CTextFilesPage::RowOf(int line) const {
    return reinterpret_cast<CTextFileItem*>(m_list.GetItemData(line));
}

// Stores a shown row in ReadKeys under both key forms. IsDuplicateRow's lookup asks with the
// two-text key when the find text is empty, so it matches every row of that file and text, exactly
// as its list scan would.
void CTextFilesPage::IndexRow(const CTextFileItem& row) {
    // File and text, and file, text and find text: keys of two and of three
    // texts, which never meet.
    ReadKeys().Add(LineKeyOf({View(row.GetFileName()), View(row.GetText())}, false), true);
    ReadKeys().Add(LineKeyOf({View(row.GetFileName()), View(row.GetText()), View(row.GetFindText())}, false), true);
}

// Lines whose data is null are skipped, so only rows the list owns get keys.
void CTextFilesPage::IndexShownLines() {
    for (int line = 0; line < m_list.GetItemCount(); ++line)
        if (const CTextFileItem* row = RowOf(line)) IndexRow(*row);
}

// For example, if the list holds (A, x, f), then (A, x, "") is a duplicate through either branch,
// while (A, x, g) is not.
BOOL CTextFilesPage::IsDuplicateRow(const CString& file, const CString& text, const CString& findText) const {
    // The key set answers in one lookup where the scan below visits every line for each entry
    // added during an indexing read.
    if (IsIndexingRead())
        return ReadKeys().Contains(findText.IsEmpty() ? LineKeyOf({View(file), View(text)}, false)
                                                      : LineKeyOf({View(file), View(text), View(findText)}, false));
    for (int line = 0; line < m_list.GetItemCount(); ++line) {
        const CTextFileItem* row = RowOf(line);
        if (!row || row->GetFileName() != file || row->GetText() != text) continue;
        if (findText.IsEmpty() || row->GetFindText() == findText) return TRUE;
    }
    return FALSE;
}

// Takes ownership of row. If the list refuses the line, the row is deleted and -1 comes back, so a
// caller must not touch it after a negative result.
int CTextFilesPage::InsertRow(CTextFileItem* row) {
    int line = m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, 0, row->GetFileName(), 0, 0, 0, reinterpret_cast<LPARAM>(row));
    if (line < 0) {
        delete row;
        return -1;
    }
    m_list.SetItemText(line, 1, row->GetFindText());
    m_list.SetItemText(line, 2, row->GetText());
    // Keys are added at once, so later entries of the same read already see this row as a
    // duplicate.
    if (IsIndexingRead()) IndexRow(*row);
    return line;
}

// Returns false only for an entry it cannot show: another kind, or kind 12 with a subtype other
// than 1 or 2. Both an added row and a skipped duplicate return true; in either case the
// unique_ptr frees any row that is not inserted.
bool CTextFilesPage::AddEntry(const TemplateEntry& entry) {
    auto row = std::make_unique<CTextFileItem>();
    row->SetKind(static_cast<int>(entry.kind));
    row->SetSubtype(static_cast<int>(entry.subtype));
    row->SetFileName(FieldText(entry.fields[0]));
    if (entry.kind == kTextAddKind) {
        row->SetText(FieldText(entry.fields[1]));
    } else if (entry.kind == kTextFindKind && entry.subtype >= 1 && entry.subtype <= 2) {
        row->SetFlags(static_cast<int>(entry.values[0]));
        row->SetFindText(FieldText(entry.fields[1]));
        row->SetText(FieldText(entry.fields[2]));
    } else {
        return false;  // another kind, or a find of no known subtype
    }
    // A kind 11 row has an empty find text, so it counts as a duplicate of any row with the same
    // file and text, including a kind 12 row.
    if (IsDuplicateRow(row->GetFileName(), row->GetText(), row->GetFindText())) return true;
    // Ownership passes to the list here; InsertRow frees the row itself if the insert fails.
    InsertRow(row.release());
    return true;
}

// Disables the list as well as every button. OnReadFinished enables the list, Add and Import
// again, and leaves Delete and Modify to OnItemChanged.
void CTextFilesPage::DisableForReading() {
    for (int id : {IDC_TEXT_DELETE, IDC_TEXT_MODIFY, IDC_TEXT_ADD, IDC_TEXT_IMPORT, IDC_TEXT_LIST})
        GetDlgItem(id)->EnableWindow(FALSE);
}

void CTextFilesPage::OnReadFinished() {
    m_list.EnableWindow(TRUE);
    // Add and Import come back only if MayEdit allows it.
    GetDlgItem(IDC_TEXT_ADD)->EnableWindow(MayEdit());
    GetDlgItem(IDC_TEXT_IMPORT)->EnableWindow(MayEdit());
    m_list.Invalidate();
}

// Only the four buttons are disabled; the list stays usable for viewing.
void CTextFilesPage::ApplyRights() {
    for (int id : {IDC_TEXT_ADD, IDC_TEXT_DELETE, IDC_TEXT_IMPORT, IDC_TEXT_MODIFY}) GetDlgItem(id)->EnableWindow(FALSE);
}

// A kind 11 line goes to the add writer, and any other kind to the find writer with its flags. The
// first nonzero result is returned and the lines after it are not written; an empty list returns
// 0.
LONG CTextFilesPage::WriteRows(HFILE file) {
    for (int line = 0; line < m_list.GetItemCount(); ++line) {
        const CTextFileItem* row = RowOf(line);
        if (!row) continue;
        LONG result = 0;
        if (row->GetKind() == kTextAddKind)
            result = theAppLibrary.TemplateWriteTextAddEntry(file, row->GetSubtype(), row->GetFileName(), row->GetText());
        else
            result = theAppLibrary.TemplateWriteTextFindEntry(file, row->GetSubtype(), row->GetFlags(),
                                                              row->GetFileName(), row->GetFindText(), row->GetText());
        if (result != 0) return result;
    }
    return 0;
}

void CTextFilesPage::OnAdd() {
    // The unique_ptr frees the row if the dialog is cancelled.
    auto row = std::make_unique<CTextFileItem>();
    CTextFileEditDlg dialog(this);
    dialog.SetItem(row.get());
    if (dialog.DoModal() != IDOK) return;
    // No duplicate test: two equal edits made here are both kept.
    InsertRow(row.release());
    SetModified();
}

void CTextFilesPage::OnModify() {
    // Editing needs exactly one line; with several lines selected, only a beep follows.
    if (m_list.GetSelectedCount() > 1) {
        MessageBeep(0);
        return;
    }
    int line = m_list.GetNextItem(-1, LVNI_SELECTED);
    CTextFileItem* row = line < 0 ? nullptr : RowOf(line);
    if (!row) return;
    CTextFileEditDlg dialog(this);
    dialog.SetItem(row);
    if (dialog.DoModal() != IDOK) return;
    // Inserted again, so that the line takes its place among the files; the
    // row moves with it.
    m_list.SetItemData(line, 0);
    m_list.DeleteItem(line);
    // If this insert fails, InsertRow has already freed the row and nothing is reselected.
    line = InsertRow(row);
    if (line >= 0) m_list.SetItemState(line, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetModified();
}

void CTextFilesPage::OnDelete() {
    // From the start each time: the line after a removed one takes its index.
    for (int line = m_list.GetNextItem(-1, LVNI_SELECTED); line >= 0; line = m_list.GetNextItem(-1, LVNI_SELECTED))
        m_list.DeleteItem(line);  // the row goes with its line
    SetModified();
}

// Without write rights the buttons are left as they are. For example, two selected lines turn
// Modify off and Delete on.
void CTextFilesPage::OnItemChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    if (!CanWrite()) return;
    UINT selected = m_list.GetSelectedCount();
    GetDlgItem(IDC_TEXT_MODIFY)->EnableWindow(selected == 1);
    GetDlgItem(IDC_TEXT_DELETE)->EnableWindow(selected >= 1);
}

void CTextFilesPage::OnDeleteItem(NMHDR* header, LRESULT* result) {
    *result = 0;
    // Lines removed by OnDelete, or during OnModify with data cleared to 0, all end here; deleting
    // a null pointer does nothing.
    delete reinterpret_cast<CTextFileItem*>(reinterpret_cast<NMLISTVIEW*>(header)->lParam);
}

void CTextFilesPage::OnDoubleClick(NMHDR*, LRESULT* result) {
    *result = 0;
    // A double click edits only when the page may write.
    if (CanWrite()) OnModify();
}
