/*
 * A modal dialog lists the trees that carry neither kTreeSchemaExtended nor kTreeNotToExtend and
 * lets the user choose the ones whose schema should be extended. OnInitDialog fills the list and
 * stores each row's pointer with its entry, and it leaves OK disabled. OnSelChange enables OK as
 * soon as anything is selected. OnOK writes each entry's answer back into its row's level bits.
 * Cancel ends with 0, so the rows keep the levels they had before the dialog opened.
 */
#include "snapin/core/schema_update_dlg.h"

BEGIN_MESSAGE_MAP(CSchemaUpdateDlg, CDialog)
ON_LBN_SELCHANGE(IDC_SCHEMA_TREES, OnSelChange)
ON_BN_CLICKED(IDHELP, OnHelp)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CSchemaUpdateDlg::CSchemaUpdateDlg(CWnd* pParent) : CDialog(IDD_SCHEMA_UPDATE, pParent) {}

// A row is offered only when both bits are clear. For example, level 0 is offered, and a level
// with kTreeSchemaExtended set is not.
bool CSchemaUpdateDlg::Offered(const CRefItem* row) {
    return (row->GetLevel() & (kTreeSchemaExtended | kTreeNotToExtend)) == 0;
}

BOOL CSchemaUpdateDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Subclassing needs the child controls to exist, so it must come after CDialog::OnInitDialog.
    m_trees.SubclassDlgItem(IDC_SCHEMA_TREES, this);
    m_modify.SubclassDlgItem(IDOK, this);
    // Each entry keeps its row, so that the answer goes to that very row
    // whatever the list's sorting made of the order.
    if (m_pTrees)
        for (POSITION pos = m_pTrees->GetHeadPosition(); pos;) {
            auto* row = static_cast<CRefItem*>(m_pTrees->GetNext(pos));
            if (!Offered(row)) continue;
            int entry = m_trees.AddString(row->GetName());
            // A negative AddString result means no entry was made, so there is nothing to attach
            // the row to.
            if (entry >= 0) m_trees.SetItemDataPtr(entry, row);
        }
    m_modify.EnableWindow(FALSE);
    return TRUE;
}

void CSchemaUpdateDlg::OnSelChange() {
    // This handler only ever enables OK, so the button stays enabled even if the selection is
    // later emptied.
    if (m_trees.GetSelCount() > 0) m_modify.EnableWindow(TRUE);
}

void CSchemaUpdateDlg::OnOK() {
    for (int entry = 0, count = m_trees.GetCount(); entry < count; ++entry) {
        auto* row = static_cast<CRefItem*>(m_trees.GetItemDataPtr(entry));
        // A selected row loses kTreeNotToExtend and an unselected row gains it. CheckTreeSchemas
        // then extends exactly the rows that have both bits clear.
        if (m_trees.GetSel(entry) > 0)
            row->SetLevel(row->GetLevel() & ~kTreeNotToExtend);
        else
            row->SetLevel(row->GetLevel() | kTreeNotToExtend);
    }
    EndDialog(IDOK);
}

void CSchemaUpdateDlg::OnCancel() { EndDialog(0); }

void CSchemaUpdateDlg::OnHelp() { WinHelp(HID_SCHEMA_UPDATE, HELP_CONTEXT); }
// F1 opens the same help context as the Help button, and returning TRUE marks the request as
// handled.
BOOL CSchemaUpdateDlg::OnHelpInfo(HELPINFO*) {
    OnHelp();
    return TRUE;
}
