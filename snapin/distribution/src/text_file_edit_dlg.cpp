/*
 * Edits one text-file change held through m_pItem: adding a line at the beginning or end of a
 * file, or finding a string and then replacing or deleting it. OnInitDialog loads the item into
 * the controls. The Find, Add and Delete handlers enable or clear the dependent controls so that
 * only valid combinations can be chosen. UpdateOk enables OK once the path and every needed text
 * and choice are present. OnOK writes the choice into the same item in place, as kind 11 for an
 * add or 12 for a find.
 */
#include "snapin/distribution/text_file_edit_dlg.h"

#include "commdlg.h"
#include "snapin/core/common_resource.h"
#include "snapin/core/snapin_utilities.h"
#include "snapin/distribution/distribution_resource.h"

namespace {

// Subtypes are read by kind, so 1 means at-beginning for an add but replace for a find.
constexpr int kTextAddKind = 11;
constexpr int kTextFindKind = 12;
constexpr int kAtBeginning = 1;
constexpr int kAtEnd = 2;
constexpr int kReplace = 1;
constexpr int kDeleteString = 2;
// On load, any flag value other than 0x80 selects substring.
constexpr int kExactMatch = 0x80;
constexpr int kSubstringMatch = 0x100;
constexpr int kPathLimit = 260;
constexpr int IDHELP_BUTTON = 9;

}  // namespace

BEGIN_MESSAGE_MAP(CTextFileEditDlg, CDialog)
ON_BN_CLICKED(IDC_TEXT_FIND_STRING, OnFindString)
ON_BN_CLICKED(IDC_TEXT_DELETE_STRING, OnDeleteString)
ON_BN_CLICKED(IDC_TEXT_ADD_STRING, OnAddString)
ON_BN_CLICKED(IDC_TEXT_BROWSE, OnBrowse)
ON_BN_CLICKED(IDHELP_BUTTON, OnHelp)
ON_WM_HELPINFO()
ON_BN_CLICKED(IDC_TEXT_AT_BEGINNING, UpdateOk)
ON_BN_CLICKED(IDC_TEXT_AT_END, UpdateOk)
ON_BN_CLICKED(IDC_TEXT_EXACT, UpdateOk)
ON_BN_CLICKED(IDC_TEXT_SUBSTRING, UpdateOk)
ON_EN_CHANGE(IDC_TEXT_PATH, UpdateOk)
ON_EN_CHANGE(IDC_TEXT_FIND_TEXT, UpdateOk)
ON_EN_CHANGE(IDC_TEXT_ADD_TEXT, UpdateOk)
END_MESSAGE_MAP()

CTextFileEditDlg::CTextFileEditDlg(CWnd* pParent) : CDialog(IDD_TEXT_FILE_EDIT, pParent) {}

BOOL CTextFileEditDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_TEXT_PATH, EM_LIMITTEXT, kPathLimit, 0);
    // Match, AND, delete and position controls start disabled; the load below enables those the
    // stored item uses.
    for (int id : {IDC_TEXT_EXACT, IDC_TEXT_SUBSTRING, IDC_TEXT_AND, IDC_TEXT_DELETE_STRING, IDC_TEXT_AT_BEGINNING,
                   IDC_TEXT_AT_END})
        Enable(id, false);
    // No item or kind 0 leaves a blank form; any nonzero kind other than 11 is loaded as a find.
    if (m_pItem && m_pItem->GetKind() != 0) {
        SetDlgItemText(IDC_TEXT_PATH, m_pItem->GetFileName());
        if (m_pItem->GetKind() == kTextAddKind) {
            SetDlgItemText(IDC_TEXT_ADD_TEXT, m_pItem->GetText());
            SetOn(IDC_TEXT_ADD_STRING, true);
            Enable(IDC_TEXT_AT_BEGINNING, true);
            Enable(IDC_TEXT_AT_END, true);
            // Any subtype other than 1 shows as at-end.
            SetOn(m_pItem->GetSubtype() == kAtBeginning ? IDC_TEXT_AT_BEGINNING : IDC_TEXT_AT_END, true);
        } else {
            Enable(IDC_TEXT_EXACT, true);
            Enable(IDC_TEXT_SUBSTRING, true);
            SetDlgItemText(IDC_TEXT_FIND_TEXT, m_pItem->GetFindText());
            SetOn(IDC_TEXT_FIND_STRING, true);
            Enable(IDC_TEXT_AND, true);
            if (m_pItem->GetSubtype() == kReplace) {
                SetDlgItemText(IDC_TEXT_ADD_TEXT, m_pItem->GetText());
                SetOn(IDC_TEXT_ADD_STRING, true);
            } else {
                // A find without replace is loaded as a delete; disabling Add keeps the two from
                // both being checked.
                Enable(IDC_TEXT_ADD_STRING, false);
                Enable(IDC_TEXT_DELETE_STRING, true);
                SetOn(IDC_TEXT_DELETE_STRING, true);
            }
            SetOn(m_pItem->GetFlags() == kExactMatch ? IDC_TEXT_EXACT : IDC_TEXT_SUBSTRING, true);
        }
    }
    LabelAddString();
    if (!IsOn(IDC_TEXT_FIND_STRING)) Enable(IDC_TEXT_FIND_TEXT, false);
    if (!IsOn(IDC_TEXT_ADD_STRING)) Enable(IDC_TEXT_ADD_TEXT, false);
    // Setting the texts above told UpdateOk; OK waits for the person.
    Enable(IDOK, false);
    return TRUE;
}

void CTextFileEditDlg::LabelAddString() {
    // With Find checked the Add box is labelled as modify, since its text then replaces the found
    // string.
    SetDlgItemText(IDC_TEXT_ADD_STRING, ResourceText(IsOn(IDC_TEXT_FIND_STRING) ? IDS_MODIFY_STRING : IDS_ADD_STRING));
}

void CTextFileEditDlg::OnFindString() {
    bool find = IsOn(IDC_TEXT_FIND_STRING);
    bool add = IsOn(IDC_TEXT_ADD_STRING);
    LabelAddString();
    Enable(IDC_TEXT_AND, find);
    if (find) {
        if (!add) Enable(IDC_TEXT_DELETE_STRING, true);
        // Insert position applies only to a plain add, so it is cleared and disabled once Find is
        // checked.
        for (int id : {IDC_TEXT_AT_BEGINNING, IDC_TEXT_AT_END}) {
            SetOn(id, false);
            Enable(id, false);
        }
    } else {
        Enable(IDC_TEXT_ADD_STRING, true);
        Enable(IDC_TEXT_DELETE_STRING, false);
        SetOn(IDC_TEXT_DELETE_STRING, false);
        Enable(IDC_TEXT_AT_BEGINNING, add);
        Enable(IDC_TEXT_AT_END, add);
        SetOn(IDC_TEXT_EXACT, false);
        SetOn(IDC_TEXT_SUBSTRING, false);
    }
    Enable(IDC_TEXT_EXACT, find);
    Enable(IDC_TEXT_SUBSTRING, find);
    Enable(IDC_TEXT_FIND_TEXT, find);
    UpdateOk();
}

void CTextFileEditDlg::OnDeleteString() {
    // Checking Delete disables Add, and OnAddString disables Delete in turn, so at most one is
    // checked under Find.
    Enable(IDC_TEXT_ADD_STRING, !IsOn(IDC_TEXT_DELETE_STRING));
    UpdateOk();
}

void CTextFileEditDlg::OnAddString() {
    bool add = IsOn(IDC_TEXT_ADD_STRING);
    bool find = IsOn(IDC_TEXT_FIND_STRING);
    if (add) {
        Enable(IDC_TEXT_DELETE_STRING, false);
        // Positions come back only for an add without Find.
        Enable(IDC_TEXT_AT_BEGINNING, !find);
        Enable(IDC_TEXT_AT_END, !find);
    } else {
        if (find) Enable(IDC_TEXT_DELETE_STRING, true);
        for (int id : {IDC_TEXT_AT_BEGINNING, IDC_TEXT_AT_END}) {
            Enable(id, false);
            SetOn(id, false);
        }
    }
    Enable(IDC_TEXT_ADD_TEXT, add);
    UpdateOk();
}

void CTextFileEditDlg::UpdateOk() {
    if (!GetDlgItem(IDOK)) return;
    bool find = IsOn(IDC_TEXT_FIND_STRING);
    bool add = IsOn(IDC_TEXT_ADD_STRING);
    // Path and Find-or-Add are needed first. A find then needs find text, Delete or Add, and a
    // match type. An add needs add text plus Find or a position. For example, path, find text,
    // Delete and Exact enable OK.
    bool ok = HasText(IDC_TEXT_PATH) && (find || add);
    if (ok && find)
        ok = HasText(IDC_TEXT_FIND_TEXT) && (IsOn(IDC_TEXT_DELETE_STRING) || add) &&
             (IsOn(IDC_TEXT_EXACT) || IsOn(IDC_TEXT_SUBSTRING));
    if (ok && add)
        ok = HasText(IDC_TEXT_ADD_TEXT) && (find || IsOn(IDC_TEXT_AT_BEGINNING) || IsOn(IDC_TEXT_AT_END));
    Enable(IDOK, ok);
}

void CTextFileEditDlg::OnBrowse() {
    CString filter = ResourceText(IDS_TEXT_FILE_FILTER), extension = ResourceText(IDS_ALL_FILES_EXTENSION);
    // The file need not exist yet.
    CFileDialog dialog(TRUE, extension, nullptr, OFN_HIDEREADONLY, filter, nullptr);
    // Setting the path raises EN_CHANGE, which reruns UpdateOk.
    if (dialog.DoModal() == IDOK) SetDlgItemText(IDC_TEXT_PATH, dialog.GetPathName());
}

void CTextFileEditDlg::OnHelp() { WinHelp(HID_TEXT_FILE_EDIT, HELP_CONTEXT); }
BOOL CTextFileEditDlg::OnHelpInfo(HELPINFO*) {
    OnHelp();
    return TRUE;
}

void CTextFileEditDlg::OnOK() {
    // Without an item the dialog stays open.
    if (!m_pItem) return;
    CString path, find, add;
    GetDlgItemText(IDC_TEXT_PATH, path);
    GetDlgItemText(IDC_TEXT_FIND_TEXT, find);
    GetDlgItemText(IDC_TEXT_ADD_TEXT, add);
    if (IsOn(IDC_TEXT_FIND_STRING)) {
        int subtype = 0;
        CString text;
        if (IsOn(IDC_TEXT_DELETE_STRING)) {
            subtype = kDeleteString;
        } else if (IsOn(IDC_TEXT_ADD_STRING)) {
            subtype = kReplace;
            text = add;
        } else {
            ::MessageBoxA(m_hWnd, ResourceText(IDS_CHOOSE_DELETE_OR_MODIFY), ResourceText(IDS_DRAVIK_WARNING),
                          MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        m_pItem->SetKind(kTextFindKind);
        m_pItem->SetSubtype(subtype);
        m_pItem->SetFindText(find);
        m_pItem->SetText(text);
        m_pItem->SetFlags(IsOn(IDC_TEXT_EXACT) ? kExactMatch : kSubstringMatch);
    } else if (IsOn(IDC_TEXT_ADD_STRING)) {
        m_pItem->SetKind(kTextAddKind);
        m_pItem->SetSubtype(IsOn(IDC_TEXT_AT_BEGINNING) ? kAtBeginning : kAtEnd);
        // An add clears the find text but leaves the flags as they were.
        m_pItem->SetFindText(CString());
        m_pItem->SetText(add);
    } else {
        return;  // OK is disabled in this state
    }
    // The path is stored for both kinds just before closing.
    m_pItem->SetFileName(path);
    EndDialog(IDOK);
}
