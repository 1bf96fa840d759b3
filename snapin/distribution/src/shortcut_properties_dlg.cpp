/*
 * Edits one program-group item or shortcut in a modal dialog. SetItem copies the item's displayed
 * fields and its subtype in before the dialog runs. OnInitDialog fills the controls from them, and
 * the Create and Delete radios rewrite m_type while the dialog is open. Edit and click
 * notifications recheck the OK button, and OnOK writes every control back into m_item. GetItem
 * copies the result out, stamping kind 19 and the current m_type as subtype. IsShortcut picks the
 * group-item or the shortcut layout and which show-command codes are read and written.
 */
#include "snapin/distribution/shortcut_properties_dlg.h"

#include <cstdlib>

#include "snapin/core/snapin_utilities.h"
#include "snapin/distribution/distribution_resource.h"

namespace {

// Values of m_type: 1 and 3 mean add for a group item and for a shortcut; OnDelete stores one more
// than these, 2 and 4.
constexpr int kItemAdd = 1;
constexpr int kShortcutAdd = 3;
// Flags written only for add types: 8 when Overwrite is checked, 4 otherwise; OnInitDialog treats
// only 8 as checked.
constexpr int kOverwrite = 8;
constexpr int kKeepExisting = 4;
// Show-command codes differ by layout: group items use 0 and 1, shortcuts 1, 3 and 7, so a stored
// 1 means minimized for one and normal for the other.
constexpr int kItemNormal = 0;
constexpr int kItemMinimized = 1;
constexpr int kShortcutNormal = 1;
constexpr int kShortcutMaximized = 3;
constexpr int kShortcutMinimized = 7;
// Edit limits in characters; the group field gets the path limit only for shortcuts, where it
// holds a location.
constexpr int kTextLimit = 255;
constexpr int kPathLimit = 260;
constexpr int kIconIndexDigits = 3;
constexpr int IDHELP_BUTTON = 9;

// The fields the dialog shows and hands back: all but kind and link path.
void CopyFields(const CIconItem& from, CIconItem& to) {
    to.SetSubtype(from.GetSubtype());
    to.SetFlags(from.GetFlags());
    to.SetIconIndex(from.GetIconIndex());
    to.SetShowCommand(from.GetShowCommand());
    to.SetSeparateMemorySpace(from.GetSeparateMemorySpace());
    to.SetGroup(from.GetGroup());
    to.SetItemName(from.GetItemName());
    to.SetProgramPath(from.GetProgramPath());
    to.SetCommandLine(from.GetCommandLine());
    to.SetIconFile(from.GetIconFile());
    to.SetWorkingDirectory(from.GetWorkingDirectory());
}

}  // namespace

BEGIN_MESSAGE_MAP(CShortcutPropertiesDlg, CDialog)
ON_BN_CLICKED(IDC_SHORTCUT_CREATE, OnCreate)
ON_BN_CLICKED(IDC_SHORTCUT_DELETE, OnDelete)
ON_BN_CLICKED(IDHELP_BUTTON, OnHelp)
ON_WM_HELPINFO()
ON_EN_CHANGE(IDC_SHORTCUT_NAME, UpdateOk)
ON_EN_CHANGE(IDC_SHORTCUT_ICON_FILE, UpdateOk)
ON_EN_CHANGE(IDC_SHORTCUT_ICON_INDEX, UpdateOk)
ON_EN_CHANGE(IDC_SHORTCUT_GROUP, UpdateOk)
ON_EN_CHANGE(IDC_SHORTCUT_START_IN, UpdateOk)
ON_EN_CHANGE(IDC_SHORTCUT_TARGET, UpdateOk)
ON_EN_CHANGE(IDC_SHORTCUT_PARAMETERS, UpdateOk)
ON_BN_CLICKED(IDC_SHORTCUT_NORMAL, UpdateOk)
ON_BN_CLICKED(IDC_SHORTCUT_MINIMIZED, UpdateOk)
ON_BN_CLICKED(IDC_SHORTCUT_MAXIMIZED, UpdateOk)
ON_BN_CLICKED(IDC_SHORTCUT_SEPARATE, UpdateOk)
ON_BN_CLICKED(IDC_SHORTCUT_OVERWRITE, UpdateOk)
END_MESSAGE_MAP()

CShortcutPropertiesDlg::CShortcutPropertiesDlg(CWnd* pParent) : CDialog(IDD_SHORTCUT_PROPERTIES, pParent) {}

// m_type is kept apart because the radios change it while the dialog runs; GetItem overwrites the
// copied subtype with it.
void CShortcutPropertiesDlg::SetItem(const CIconItem& item) {
    CopyFields(item, m_item);
    m_type = item.GetSubtype();
}

void CShortcutPropertiesDlg::GetItem(CIconItem& item) const {
    CopyFields(m_item, item);
    item.SetKind(19);
    item.SetSubtype(m_type);
}

BOOL CShortcutPropertiesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Only 1 or 3 counts as add; any other value, including the delete types 2 and 4, checks
    // Delete and locks Overwrite.
    bool add = m_type == kItemAdd || m_type == kShortcutAdd;
    // An empty group is taken as a new item: no field is filled, Normal, Create and Overwrite are
    // checked, though a stored show command below can still move the show radio.
    if (!m_item.GetGroup().IsEmpty()) {
        SetDlgItemText(IDC_SHORTCUT_NAME, m_item.GetItemName());
        SetDlgItemText(IDC_SHORTCUT_ICON_FILE, m_item.GetIconFile());
        SetDlgItemText(IDC_SHORTCUT_GROUP, m_item.GetGroup());
        SetDlgItemText(IDC_SHORTCUT_START_IN, m_item.GetWorkingDirectory());
        SetDlgItemText(IDC_SHORTCUT_TARGET, m_item.GetProgramPath());
        SetDlgItemText(IDC_SHORTCUT_PARAMETERS, m_item.GetCommandLine());
        CheckDlgButton(IDC_SHORTCUT_SEPARATE, m_item.GetSeparateMemorySpace() == 1 ? BST_CHECKED : BST_UNCHECKED);
        if (add) {
            CheckDlgButton(IDC_SHORTCUT_OVERWRITE, m_item.GetFlags() == kOverwrite ? BST_CHECKED : BST_UNCHECKED);
            CheckRadioButton(IDC_SHORTCUT_CREATE, IDC_SHORTCUT_DELETE, IDC_SHORTCUT_CREATE);
        } else {
            CheckRadioButton(IDC_SHORTCUT_CREATE, IDC_SHORTCUT_DELETE, IDC_SHORTCUT_DELETE);
            CheckDlgButton(IDC_SHORTCUT_OVERWRITE, BST_UNCHECKED);
            GetDlgItem(IDC_SHORTCUT_OVERWRITE)->EnableWindow(FALSE);
        }
        // Index 0 leaves the field blank, which OnOK reads back as 0.
        if (m_item.GetIconIndex() != 0) {
            CString index;
            index.Format("%d", m_item.GetIconIndex());
            SetDlgItemText(IDC_SHORTCUT_ICON_INDEX, index);
        }
    } else {
        CheckRadioButton(IDC_SHORTCUT_NORMAL, IDC_SHORTCUT_MAXIMIZED, IDC_SHORTCUT_NORMAL);
        CheckRadioButton(IDC_SHORTCUT_CREATE, IDC_SHORTCUT_DELETE, IDC_SHORTCUT_CREATE);
        CheckDlgButton(IDC_SHORTCUT_OVERWRITE, BST_CHECKED);
    }
    int show = m_item.GetShowCommand();
    if (!IsShortcut()) {
        SetWindowText(ResourceText(IDS_GROUP_ITEM));
        GetDlgItem(IDC_SHORTCUT_MAXIMIZED)->ShowWindow(SW_HIDE);
        SetDlgItemText(IDC_SHORTCUT_GROUP_LABEL, ResourceText(IDS_PROGRAM_GROUP_LABEL));
        GetDlgItem(IDC_SHORTCUT_PARAMETERS_LABEL)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_SHORTCUT_PARAMETERS)->ShowWindow(SW_HIDE);
        if (show == kItemNormal) CheckRadioButton(IDC_SHORTCUT_NORMAL, IDC_SHORTCUT_MAXIMIZED, IDC_SHORTCUT_NORMAL);
        if (show == kItemMinimized)
            CheckRadioButton(IDC_SHORTCUT_NORMAL, IDC_SHORTCUT_MAXIMIZED, IDC_SHORTCUT_MINIMIZED);
    } else {
        SetWindowText(ResourceText(IDS_SHORTCUT));
        SetDlgItemText(IDC_SHORTCUT_GROUP_LABEL, ResourceText(IDS_SHORTCUT_LOCATION_LABEL));
        GetDlgItem(IDC_SHORTCUT_SEPARATE)->ShowWindow(SW_HIDE);
        // Codes outside 1, 3 and 7 leave the show radios untouched; a stored 5 in a filled-in item
        // leaves all three unchecked.
        int shown = show == kShortcutNormal      ? IDC_SHORTCUT_NORMAL
                    : show == kShortcutMinimized ? IDC_SHORTCUT_MINIMIZED
                    : show == kShortcutMaximized ? IDC_SHORTCUT_MAXIMIZED
                                                 : 0;
        if (shown) CheckRadioButton(IDC_SHORTCUT_NORMAL, IDC_SHORTCUT_MAXIMIZED, shown);
    }
    SendDlgItemMessage(IDC_SHORTCUT_NAME, EM_LIMITTEXT, kTextLimit, 0);
    SendDlgItemMessage(IDC_SHORTCUT_TARGET, EM_LIMITTEXT, kPathLimit, 0);
    SendDlgItemMessage(IDC_SHORTCUT_GROUP, EM_LIMITTEXT, IsShortcut() ? kPathLimit : kTextLimit, 0);
    SendDlgItemMessage(IDC_SHORTCUT_START_IN, EM_LIMITTEXT, kPathLimit, 0);
    SendDlgItemMessage(IDC_SHORTCUT_ICON_FILE, EM_LIMITTEXT, kPathLimit, 0);
    SendDlgItemMessage(IDC_SHORTCUT_ICON_INDEX, EM_LIMITTEXT, kIconIndexDigits, 0);
    // The SetDlgItemText calls above raise EN_CHANGE, which runs UpdateOk and may already enable
    // OK; disabling it last makes OK wait for an edit or click.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    return TRUE;
}

void CShortcutPropertiesDlg::UpdateOk() {
    CWnd* ok = GetDlgItem(IDOK);
    // Returns when GetDlgItem finds no OK button.
    if (!ok) return;
    // Parameters, start-in and icon fields may stay empty; only name, group and target are
    // required.
    ok->EnableWindow(GetDlgItem(IDC_SHORTCUT_NAME)->GetWindowTextLength() > 0 &&
                     GetDlgItem(IDC_SHORTCUT_GROUP)->GetWindowTextLength() > 0 &&
                     GetDlgItem(IDC_SHORTCUT_TARGET)->GetWindowTextLength() > 0);
}

void CShortcutPropertiesDlg::OnCreate() {
    m_type = IsShortcut() ? kShortcutAdd : kItemAdd;
    GetDlgItem(IDC_SHORTCUT_OVERWRITE)->EnableWindow(TRUE);
    UpdateOk();
}

void CShortcutPropertiesDlg::OnDelete() {
    // Delete stores add plus one, 4 for a shortcut and 2 for a group item, which OnInitDialog and
    // OnOK treat as not-add.
    m_type = IsShortcut() ? kShortcutAdd + 1 : kItemAdd + 1;
    GetDlgItem(IDC_SHORTCUT_OVERWRITE)->EnableWindow(FALSE);
    UpdateOk();
}

void CShortcutPropertiesDlg::OnHelp() { WinHelp(IsShortcut() ? HID_SHORTCUT : HID_GROUP_ITEM, HELP_CONTEXT); }
// F1 opens the same context help as the Help button; returning TRUE marks the message handled.
BOOL CShortcutPropertiesDlg::OnHelpInfo(HELPINFO*) {
    OnHelp();
    return TRUE;
}

void CShortcutPropertiesDlg::OnOK() {
    auto text = [this](int id) {
        CString value;
        GetDlgItemText(id, value);
        return value;
    };
    auto on = [this](int id) { return IsDlgButtonChecked(id) == BST_CHECKED; };
    // Reads every control back into m_item and closes through EndDialog without calling
    // CDialog::OnOK.
    m_item.SetSeparateMemorySpace(on(IDC_SHORTCUT_SEPARATE) ? 1 : 0);
    m_item.SetItemName(text(IDC_SHORTCUT_NAME));
    m_item.SetProgramPath(text(IDC_SHORTCUT_TARGET));
    m_item.SetGroup(text(IDC_SHORTCUT_GROUP));
    m_item.SetCommandLine(text(IDC_SHORTCUT_PARAMETERS));
    m_item.SetWorkingDirectory(text(IDC_SHORTCUT_START_IN));
    m_item.SetIconFile(text(IDC_SHORTCUT_ICON_FILE));
    // Digits only, at most three: an empty index is 0.
    m_item.SetIconIndex(std::atoi(text(IDC_SHORTCUT_ICON_INDEX)));
    // Minimized wins, then maximized; with neither checked a shortcut stores 1 and a group item 0.
    if (IsShortcut())
        m_item.SetShowCommand(on(IDC_SHORTCUT_MINIMIZED)   ? kShortcutMinimized
                              : on(IDC_SHORTCUT_MAXIMIZED) ? kShortcutMaximized
                                                           : kShortcutNormal);
    else
        m_item.SetShowCommand(on(IDC_SHORTCUT_MINIMIZED) ? kItemMinimized : kItemNormal);
    // For delete types the flags keep the value SetItem copied in.
    if (m_type == kItemAdd || m_type == kShortcutAdd) m_item.SetFlags(on(IDC_SHORTCUT_OVERWRITE) ? kOverwrite : kKeepExisting);
    EndDialog(IDOK);
}
