// CMigrateAppsDlg ("Migrate Application Objects", dialog 393) lists the old
// application objects selected in the host beside the names of the new
// objects and takes the options; CMigrateProgressDlg converts them.
#pragma once

#include "afxwin.h"
#include "snapin/core/migration_resource.h"

class CMigrateAppsDlg : public CDialog {
public:
    explicit CMigrateAppsDlg(CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT item);
    afx_msg void OnOldSelChange();
    afx_msg void OnNewSelChange();
    afx_msg void OnRemove();
    afx_msg void OnCustomize();
    afx_msg void OnModifierChange();
    afx_msg void OnHelp();
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);  // F1: as the Help button
    DECLARE_MESSAGE_MAP()

private:
    // CN.OU.O with the modifier -20 gives CN-20.OU.O; a name without a
    // period has no new name.
    CString NewName(const CString& oldName) const;
    void RebuildNewNames();
    void SelectAlike(CListBox& from, CListBox& to);
    void DrawNewName(LPDRAWITEMSTRUCT item);

    CString m_strModifier = "-20";
    CListBox m_oldNames;
    CListBox m_newNames;
};
