/*
 * Lets the user pair each selected old application object with a new name and then migrate them.
 * Two owner-drawn list boxes run side by side, and row i of the new list holds the new name for
 * row i of the old list. Selection, removal and rebuilds keep the two lists in step. A new name
 * puts the modifier text before the first dot of the old name, and each change of modifier
 * rebuilds the whole new list. OK hands both lists and the two check boxes to the migration
 * progress dialog.
 */
#include "snapin/core/migrate_apps_dlg.h"

#include "snapin/core/migrate_progress_dlg.h"
#include "snapin/core/snapin_utilities.h"
#include "vpr/adminhost/qradm32.h"
#include "vpr/locale/locale.h"

BEGIN_MESSAGE_MAP(CMigrateAppsDlg, CDialog)
ON_WM_DRAWITEM()
ON_LBN_SELCHANGE(IDC_MIGRATE_OLD_NAMES, OnOldSelChange)
ON_LBN_SELCHANGE(IDC_MIGRATE_NEW_NAMES, OnNewSelChange)
ON_BN_CLICKED(IDC_MIGRATE_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_MIGRATE_CUSTOMIZE, OnCustomize)
ON_EN_CHANGE(IDC_MIGRATE_MODIFIER, OnModifierChange)
ON_BN_CLICKED(IDHELP, OnHelp)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

namespace {

// Used whenever customising is turned off; with it, "Word.Sales" becomes "Word-20.Sales".
constexpr char kDefaultModifier[] = "-20";
constexpr int kListExtent = 1024;
constexpr int kFocusIndent = 18;

}  // namespace

CMigrateAppsDlg::CMigrateAppsDlg(CWnd* pParent) : CDialog(IDD_MIGRATE_APPS, pParent) {}

BOOL CMigrateAppsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_oldNames.SubclassDlgItem(IDC_MIGRATE_OLD_NAMES, this);
    m_newNames.SubclassDlgItem(IDC_MIGRATE_NEW_NAMES, this);
    SetDlgItemText(IDC_MIGRATE_MODIFIER, m_strModifier);
    // The modifier box stays disabled until the customise check box is set; OnCustomize turns it
    // on and off.
    GetDlgItem(IDC_MIGRATE_MODIFIER)->EnableWindow(FALSE);
    CheckDlgButton(IDC_MIGRATE_DELETE_OLD, BST_CHECKED);
    CheckDlgButton(IDC_MIGRATE_ASSOCIATIONS, BST_CHECKED);
    GetDlgItem(IDC_MIGRATE_REMOVE)->EnableWindow(FALSE);
    m_oldNames.SetHorizontalExtent(kListExtent);
    m_newNames.SetHorizontalExtent(kListExtent);
    DWORD count = 0;
    HostGetSelectionCount(&count);
    // Selected objects whose record cannot be read are skipped, and a new name is listed here only
    // for a name that contains a dot.
    for (DWORD i = 0; i < count; ++i) {
        SnapinObjectRecord record{};
        if (HostGetSelectedObject(i, &record)) continue;
        CString name = record.bytes + SNAPIN_RECORD_NAME;
        m_oldNames.AddString(name);
        if (name.Find('.') >= 0) m_newNames.AddString(NewName(name));
    }
    return TRUE;
}

// Steps with KMNextChar to the first dot, or to the end if there is none, and inserts the modifier
// there. With "-20", "Word.Sales" gives "Word-20.Sales" and "Word" gives "Word-20".
CString CMigrateAppsDlg::NewName(const CString& oldName) const {
    LPCSTR text = oldName;
    LPCSTR dot = text;
    while (*dot && *dot != '.') dot = KMNextChar(dot);
    return CString(oldName.Left(static_cast<int>(dot - text))) + m_strModifier + dot;
}

// Rebuilds every new name from the old list so the rows line up again, and moves the new list's
// selection to the old list's selected row.
void CMigrateAppsDlg::RebuildNewNames() {
    m_newNames.ResetContent();
    for (int i = 0, count = m_oldNames.GetCount(); i < count; ++i) {
        CString name;
        m_oldNames.GetText(i, name);
        m_newNames.AddString(NewName(name));
    }
    m_newNames.SetCurSel(m_oldNames.GetCurSel());
}

// The old name with its class bitmap; the new name with the bitmap of the
// class it will have. A change of selection only paints the row again.
void CMigrateAppsDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT item) {
    if (static_cast<int>(item->itemID) < 0) return;
    bool selected = item->itemState & ODS_SELECTED;
    HBRUSH brush = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    FillRect(item->hDC, &item->rcItem, brush);
    // Colours are set before the branch below, so the text drawn on any path uses the selected or
    // the normal pair.
    SetBkColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (item->itemAction == ODA_SELECT) {
        theSnapinUtilities.DrawListItemText(m_hWnd, item, 1);
    } else if (nIDCtl == IDC_MIGRATE_OLD_NAMES) {
        theSnapinUtilities.DrawListItemIcon(m_hWnd, item);
    } else {
        DrawNewName(item);
    }
    if (item->itemState & ODS_FOCUS) {
        RECT focus = item->rcItem;
        focus.left += kFocusIndent;
        DrawFocusRect(item->hDC, &focus);
    }
}

void CMigrateAppsDlg::DrawNewName(LPDRAWITEMSTRUCT item) {
    HBITMAP bitmap = nullptr;
    // A non-zero return or a null bitmap falls back to text alone at the row's left edge.
    if (HostGetClassBitmap("App:Application", &bitmap) || !bitmap) {
        theSnapinUtilities.DrawListItemText(m_hWnd, item, 0);
        return;
    }
    theSnapinUtilities.DrawTransparentBitmap(item->hDC, bitmap, item->rcItem.left, item->rcItem.top);
    BITMAP size{};
    GetObjectA(bitmap, sizeof size, &size);
    DRAWITEMSTRUCT shifted = *item;
    // Text starts three pixels past the bitmap, so a 16-pixel-wide bitmap moves it 19 pixels
    // right. A copy is shifted so the caller's rectangle is unchanged.
    shifted.rcItem.left += size.bmWidth + 3;
    theSnapinUtilities.DrawListItemText(m_hWnd, &shifted, 0);
}

void CMigrateAppsDlg::SelectAlike(CListBox& from, CListBox& to) {
    // Copies the row index across to the other list. Remove is enabled only when the other list
    // accepts that index; LB_ERR leaves the button as it was.
    if (to.SetCurSel(from.GetCurSel()) != LB_ERR) GetDlgItem(IDC_MIGRATE_REMOVE)->EnableWindow(TRUE);
}

void CMigrateAppsDlg::OnOldSelChange() { SelectAlike(m_oldNames, m_newNames); }

void CMigrateAppsDlg::OnNewSelChange() { SelectAlike(m_newNames, m_oldNames); }

void CMigrateAppsDlg::OnRemove() {
    int row = m_oldNames.GetCurSel();
    // Row numbers match in both lists, so the same row is deleted from each. With no rows left
    // there is nothing to migrate, and OK is disabled.
    if (row < 0) return;
    m_oldNames.DeleteString(row);
    m_newNames.DeleteString(row);
    GetDlgItem(IDC_MIGRATE_REMOVE)->EnableWindow(FALSE);
    if (m_oldNames.GetCount() == 0) GetDlgItem(IDOK)->EnableWindow(FALSE);
}

void CMigrateAppsDlg::OnCustomize() {
    bool custom = IsDlgButtonChecked(IDC_MIGRATE_CUSTOMIZE);
    GetDlgItem(IDC_MIGRATE_MODIFIER)->EnableWindow(custom);
    // Turning customising off restores the default modifier and rebuilds the new names from it.
    if (custom) return;
    SetDlgItemText(IDC_MIGRATE_MODIFIER, kDefaultModifier);
    m_strModifier = kDefaultModifier;
    RebuildNewNames();
}

void CMigrateAppsDlg::OnModifierChange() {
    GetDlgItemText(IDC_MIGRATE_MODIFIER, m_strModifier);
    // An empty modifier disables OK. A character that FindInvalidChar rejects is named in a
    // message, and the new names are then not rebuilt.
    GetDlgItem(IDOK)->EnableWindow(!m_strModifier.IsEmpty());
    int at = theSnapinUtilities.FindInvalidChar(m_strModifier);
    if (at >= 0) {
        ShowMessage(m_hWnd, IDS_DRAVIK_ERROR, MB_OK | MB_ICONSTOP, IDS_MIGRATE_BAD_MODIFIER, m_strModifier[at]);
        return;
    }
    RebuildNewNames();
}

void CMigrateAppsDlg::OnOK() {
    CMigrateProgressDlg progress(this);
    progress.SetLists(&m_oldNames, &m_newNames, IsDlgButtonChecked(IDC_MIGRATE_DELETE_OLD),
                      IsDlgButtonChecked(IDC_MIGRATE_ASSOCIATIONS));
    // Only a result of 1 closes this dialog, after telling the user to refresh; any other result
    // leaves the dialog open.
    if (progress.DoModal() != 1) return;
    ShowMessage(m_hWnd, IDS_DRAVIK, MB_OK | MB_ICONINFORMATION, IDS_MIGRATE_REFRESH);
    EndDialog(IDOK);
}

void CMigrateAppsDlg::OnHelp() { WinHelp(HID_MIGRATE_APPS, HELP_CONTEXT); }
BOOL CMigrateAppsDlg::OnHelpInfo(HELPINFO*) {
    OnHelp();
    return TRUE;
}
