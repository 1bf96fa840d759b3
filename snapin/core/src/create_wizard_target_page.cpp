/*
 * For a chosen template, asks for the target and source directories, prefilled from the template's
 * macros. Next is enabled only while both edits hold text. Leave records in m_nNextState which
 * page comes next before the dialog ends with IDOK.
 */
#include "snapin/core/create_wizard_pages.h"
#include "snapin/core/select_directory_dlg.h"
#include "snapin/core/snapin_utilities.h"

BEGIN_MESSAGE_MAP(CCreateWizardTargetPage, CDialog)
ON_EN_CHANGE(IDC_WIZARD_TARGET, OnTextChange)
ON_EN_CHANGE(IDC_WIZARD_SOURCE, OnTextChange)
ON_BN_CLICKED(IDC_WIZARD_TARGET_BROWSE, OnTargetBrowse)
ON_BN_CLICKED(IDC_WIZARD_SOURCE_BROWSE, OnSourceBrowse)
ON_BN_CLICKED(IDC_WIZARD_TARGET_BACK, OnBack)
ON_BN_CLICKED(IDC_WIZARD_TARGET_NEXT, OnNext)
ON_BN_CLICKED(IDHELP, OnHelp)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CCreateWizardTargetPage::CCreateWizardTargetPage(RECT* windowRect)
    : CCreateWizardPage(IDD_CREATE_WIZARD_TARGET, windowRect) {}

// The template's TARGET_PATH and SOURCE_PATH macros are read anew each time,
// so values typed before going back are replaced. A value the template does
// not use shows string 197 in a disabled edit.
BOOL CCreateWizardTargetPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_strTarget.Empty();
    m_strSource.Empty();
    m_bTargetUsed = TRUE;
    m_bSourceUsed = TRUE;
    theSnapinUtilities.ReadTemplatePathMacros(m_strTemplatePath, m_strTarget, m_strSource);
    CString notUsed;
    notUsed.LoadString(IDS_VALUE_NOT_USED);
    // Holding references lets the loop set the members: writing field.used sets m_bTargetUsed or
    // m_bSourceUsed.
    struct Field {
        const CString& value;
        int edit, browse;
        BOOL& used;
    };
    for (Field field : {Field{m_strTarget, IDC_WIZARD_TARGET, IDC_WIZARD_TARGET_BROWSE, m_bTargetUsed},
                        Field{m_strSource, IDC_WIZARD_SOURCE, IDC_WIZARD_SOURCE_BROWSE, m_bSourceUsed}}) {
        if (!field.value.IsEmpty()) {
            SetDlgItemText(field.edit, field.value);
            continue;
        }
        SetDlgItemText(field.edit, notUsed);
        GetDlgItem(field.edit)->EnableWindow(FALSE);
        GetDlgItem(field.browse)->EnableWindow(FALSE);
        field.used = FALSE;
    }
    // An unused field shows the not-used text, which counts as filled. For a template that sets
    // only TARGET_PATH, Next therefore depends on the target edit alone.
    OnTextChange();
    // m_nNextState stays 0 until Back or Next leaves, so a close by any other path sets no next
    // state.
    m_nNextState = 0;
    MoveToStoredPosition();
    return TRUE;
}

void CCreateWizardTargetPage::OnTextChange() {
    CString target, source;
    GetDlgItemText(IDC_WIZARD_TARGET, target);
    GetDlgItemText(IDC_WIZARD_SOURCE, source);
    GetDlgItem(IDC_WIZARD_TARGET_NEXT)->EnableWindow(!target.IsEmpty() && !source.IsEmpty());
}

void CCreateWizardTargetPage::OnTargetBrowse() {
    CSelectDirectoryDlg dialog(this);
    // 1 is IDOK; on cancel the edit keeps its text.
    if (dialog.DoModal() == 1) SetDlgItemText(IDC_WIZARD_TARGET, dialog.GetPath());
}

void CCreateWizardTargetPage::OnSourceBrowse() {
    CString path, context;
    if (theSnapinUtilities.BrowseDirectory(m_hWnd, path, context)) SetDlgItemText(IDC_WIZARD_SOURCE, path);
}

// A value the template does not use leaves the page empty.
void CCreateWizardTargetPage::Leave(int nextState) {
    m_nNextState = nextState;
    // Back stores the edited values too, though OnInitDialog replaces them from the template when
    // the page opens again.
    StorePosition();
    m_strTarget.Empty();
    m_strSource.Empty();
    if (m_bTargetUsed) GetDlgItemText(IDC_WIZARD_TARGET, m_strTarget);
    if (m_bSourceUsed) GetDlgItemText(IDC_WIZARD_SOURCE, m_strSource);
    EndDialog(IDOK);
}

void CCreateWizardTargetPage::OnNext() { Leave(kWizardStateReview); }

void CCreateWizardTargetPage::OnBack() { Leave(kWizardStateTemplate); }

void CCreateWizardTargetPage::OnHelp() { WinHelp(HID_CREATE_WIZARD, HELP_CONTEXT); }
BOOL CCreateWizardTargetPage::OnHelpInfo(HELPINFO*) {
    OnHelp();
    return TRUE;
}
