/*
 * Shows a distribution's program groups, group items and shortcuts as lines of a list control, and
 * each line owns a heap CIconItem through its item data. Rows come in through AddEntry while the
 * stream is read, or from the dialogs behind the Add menu. Each row passes AddIconRow's duplicate
 * test before InsertRow places it, and WriteRows sends every line back to the app library in list
 * order. During an indexing read, ReadKeys holds a group key and a group-and-name key per line, so
 * the duplicate test needs no scan. Only the list's delete notification frees a row, so code that
 * keeps a row past its line first clears the line's data.
 */
#include "snapin/distribution/icons_page.h"


#include "snapin/core/app_library.h"
#include "snapin/core/common_resource.h"
#include "snapin/core/schema_names.h"
#include "snapin/core/snapin_utilities.h"
#include "snapin/distribution/distribution_resource.h"
#include "snapin/distribution/program_group_dlg.h"
#include "snapin/distribution/shortcut_properties_dlg.h"
#include "vpr/locale/locale.h"

namespace {

// These are the entry kinds this page takes, and AddEntry returns false for any other kind.
constexpr int kGroupKind = 18;
constexpr int kIconKind = 19;
// These are the subtypes of a group row, chosen by the Create choice of the program group dialog.
constexpr int kCreate = 1;
constexpr int kDelete = 2;
// These are subtypes of an icon row. AddEntry takes every subtype from kItemAdd to
// kShortcutDelete, and IsShortcut treats only the last two as shortcuts.
constexpr int kItemAdd = 1;
constexpr int kShortcutAdd = 3;
constexpr int kShortcutDelete = 4;
// Each is a position in m_images, in the order OnInitDialog loads the three icons.
constexpr int kGroupImage = 0;     // icon 377
constexpr int kItemImage = 1;      // icon 379
constexpr int kShortcutImage = 2;  // icon 378

// Passed to CDistributionPage; among other things it names this page's dialog, its list control
// and its attribute.
const CDistributionPage::Description kIcons = {
    IDS_ICONS, IDD_ICONS, HID_ICONS, snapin::kAttrProgramGroups, IDC_ICON_LIST,
    0, IDS_IMPORTING_ICONS, false, IDS_QMT_FILTER,
};

// An icon-kind row with subtype 1 or 2 is a group item. Only the shortcut subtypes make this true.
bool IsShortcut(const CIconItem& row) {
    return row.GetKind() == kIconKind && (row.GetSubtype() == kShortcutAdd || row.GetSubtype() == kShortcutDelete);
}

}  // namespace

// Commands from the Add popup arrive through this map, because OnAddButton tracks the popup with
// this page as its owner.
BEGIN_MESSAGE_MAP(CIconsPage, CDistributionPage)
ON_BN_CLICKED(IDC_ICON_IMPORT, OnImportButton)
ON_BN_CLICKED(IDC_ICON_ADD, OnAddButton)
ON_COMMAND(ID_ADD_PROGRAM_GROUP, OnAddProgramGroup)
ON_COMMAND(ID_ADD_GROUP_ITEM, OnAddGroupItem)
ON_COMMAND(ID_ADD_SHORTCUT, OnAddShortcut)
ON_BN_CLICKED(IDC_ICON_MODIFY, OnModify)
ON_BN_CLICKED(IDC_ICON_DELETE, OnDelete)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_ICON_LIST, OnItemChanged)
ON_NOTIFY(LVN_DELETEITEM, IDC_ICON_LIST, OnDeleteItem)
ON_NOTIFY(NM_DBLCLK, IDC_ICON_LIST, OnDoubleClick)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CIconsPage::CIconsPage() : CDistributionPage(kIcons) {}

CIconsPage::~CIconsPage() = default;

BOOL CIconsPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_ICON_LIST, this);
    m_list.InsertColumn(0, ResourceText(IDS_COLUMN_NAME), LVCFMT_LEFT, 150);
    m_list.InsertColumn(1, ResourceText(IDS_COLUMN_TYPE), LVCFMT_LEFT, 170);
    // The image list is built only once, so a dialog created again reuses it. Add copies each icon
    // into the list, which is why the handle is destroyed right after.
    if (!m_images.GetSafeHandle()) {
        HINSTANCE resources = AfxGetResourceHandle();
        m_images.Create(16, 16, ILC_MASK, 0, 2);
        for (UINT icon : {IDI_PROGRAM_GROUP, IDI_GROUP_ITEM, IDI_SHORTCUT}) {
            HICON handle = LoadIconA(resources, MAKEINTRESOURCEA(icon));
            m_images.Add(handle);
            DestroyIcon(handle);
        }
    }
    m_list.SetImageList(&m_images, LVSIL_SMALL);
    // Starts from a single selection, so the first multiple selection seen in OnItemChanged
    // switches the buttons.
    m_bMultipleSelection = FALSE;
    ReadStream();
    // Destroyed first so that a second initialization can load the menu into the same CMenu.
    m_addMenu.DestroyMenu();
    m_addMenu.LoadMenu(IDR_ICON_MENU);
    // Modify and Delete wait for a selection, and OnItemChanged turns them on.
    GetDlgItem(IDC_ICON_MODIFY)->EnableWindow(FALSE);
    GetDlgItem(IDC_ICON_DELETE)->EnableWindow(FALSE);
    return TRUE;
}

void CIconsPage::OnDestroy() {
    CDistributionPage::OnDestroy();
    m_addMenu.DestroyMenu();
}

// The item data is the row pointer InsertRow stored. A line whose data was cleared gives null.
CIconItem* CIconsPage::RowOf(int line) const { return reinterpret_cast<CIconItem*>(m_list.GetItemData(line)); }

void CIconsPage::Index(const CIconItem& row) {
    // The group, and the group and item name: keys of one and of two texts,
    // which never meet.
    ReadKeys().Add(LineKeyOf({View(row.GetGroup())}, false), true);
    ReadKeys().Add(LineKeyOf({View(row.GetGroup()), View(row.GetItemName())}, false), true);
}

// Keys every line the list holds now. Lines whose data is null are skipped.
void CIconsPage::IndexShownLines() {
    for (int line = 0; line < m_list.GetItemCount(); ++line)
        if (const CIconItem* row = RowOf(line)) Index(*row);
}

// With the read index on, ReadKeys answers; otherwise every line is scanned. When anyItem is set,
// any line of the group matches whatever its item name. For example, group "Tools" with anyItem
// matches a line Tools/Editor as well as the group line itself.
BOOL CIconsPage::IsDuplicateRow(const CString& group, const CString& itemName, bool anyItem) const {
    if (IsIndexingRead())
        return ReadKeys().Contains(anyItem ? LineKeyOf({View(group)}, false)
                                           : LineKeyOf({View(group), View(itemName)}, false));
    for (int line = 0; line < m_list.GetItemCount(); ++line) {
        const CIconItem* row = RowOf(line);
        if (!row || row->GetGroup() != group) continue;
        if (anyItem || row->GetItemName() == itemName) return TRUE;
    }
    return FALSE;
}

int CIconsPage::InsertRow(CIconItem* row) {
    // Group rows show the group name with the group image. Other rows show their item name, and
    // they get the shortcut image and type only when IsShortcut holds.
    int image = row->GetKind() == kGroupKind ? kGroupImage : IsShortcut(*row) ? kShortcutImage : kItemImage;
    UINT type = row->GetKind() == kGroupKind ? IDS_PROGRAM_GROUP : IsShortcut(*row) ? IDS_SHORTCUT : IDS_GROUP_ITEM;
    CString name = row->GetKind() == kGroupKind ? row->GetGroup() : row->GetItemName();
    // The line is asked for at position 0 with the row pointer as item data, and from then on the
    // line owns the row.
    int line = m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, 0, name, 0, 0, image,
                                 reinterpret_cast<LPARAM>(row));
    // The row is freed on a failed insert, so a caller never keeps the pointer it passed in.
    if (line < 0) {
        delete row;
        return -1;
    }
    m_list.SetItemText(line, 1, ResourceText(type));
    // The new line is keyed at once, so a later entry of the same read sees it as a duplicate.
    if (IsIndexingRead()) Index(*row);
    return line;
}

// Takes ownership of row in every case: a duplicate is deleted and FALSE returned, and a failed
// insert also gives FALSE. For example, an item with group "Tools" and no item name is refused
// while any line of group "Tools" exists, the group line included.
BOOL CIconsPage::AddIconRow(CIconItem* row) {
    // A group duplicates a line with its group and no item name; an item or
    // shortcut one with its group and item name, or, without an item name,
    // any line of its group.
    bool duplicate = row->GetKind() == kGroupKind
                         ? IsDuplicateRow(row->GetGroup(), CString(), false)
                         : IsDuplicateRow(row->GetGroup(), row->GetItemName(), row->GetItemName().IsEmpty());
    if (duplicate) {
        delete row;
        return FALSE;
    }
    return InsertRow(row) >= 0;
}

bool CIconsPage::AddEntry(const TemplateEntry& entry) {
    // A group entry carries its name in fields[0]. True is returned even when the row is refused
    // as a duplicate.
    if (entry.kind == kGroupKind) {
        AddIconRow(new CIconItem(FieldText(entry.fields[0]), static_cast<int>(entry.subtype)));
        return true;
    }
    int subtype = static_cast<int>(entry.subtype);
    // Items and shortcuts, each added or deleted; any other subtype is no line.
    if (entry.kind != kIconKind || subtype < kItemAdd || subtype > kShortcutDelete) return false;
    CString group, itemName, commandLine, linkPath;
    if (subtype == kShortcutAdd || subtype == kShortcutDelete) {
        // The link file's folder, and its name without the last extension.
        linkPath = FieldText(entry.fields[0]);
        // For example, "Menu\Tools\Edit.lnk" gives group "Menu\Tools" and item name "Edit". A path
        // with no backslash leaves both empty.
        int slash = LocFindLastChar(linkPath, '\\');
        if (slash >= 0) {
            group = linkPath.Left(slash);
            CString fileName = linkPath.Mid(slash + 1);
            int dot = LocFindLastChar(fileName, '.');
            itemName = dot >= 0 ? fileName.Left(dot) : fileName;
        }
        commandLine = FieldText(entry.fields[3]);
    } else {
        // A group item carries group and item name in fields of their own, and its command line
        // stays empty.
        group = FieldText(entry.fields[0]);
        itemName = FieldText(entry.fields[1]);
    }
    auto* row = new CIconItem(group, itemName, FieldText(entry.fields[2]), commandLine, FieldText(entry.fields[4]),
                              FieldText(entry.fields[5]), subtype, static_cast<int>(entry.values[0]),
                              static_cast<int>(entry.values[1]), static_cast<int>(entry.values[2]),
                              static_cast<int>(entry.values[3]));
    // Written back as read until the row is edited.
    row->SetLinkPath(linkPath);
    AddIconRow(row);
    return true;
}

// Every button and the list itself stay off while the stream is read.
void CIconsPage::DisableForReading() {
    for (int id : {IDC_ICON_DELETE, IDC_ICON_MODIFY, IDC_ICON_ADD, IDC_ICON_IMPORT, IDC_ICON_LIST})
        GetDlgItem(id)->EnableWindow(FALSE);
}

// Only Add and Import come back, and only when MayEdit allows it. Modify and Delete wait for a
// selection.
void CIconsPage::OnReadFinished() {
    m_list.EnableWindow(TRUE);
    GetDlgItem(IDC_ICON_ADD)->EnableWindow(MayEdit());
    GetDlgItem(IDC_ICON_IMPORT)->EnableWindow(MayEdit());
    m_list.Invalidate();
}

// Turns off all four editing buttons and leaves the list enabled for browsing.
void CIconsPage::ApplyRights() {
    for (int id : {IDC_ICON_ADD, IDC_ICON_DELETE, IDC_ICON_IMPORT, IDC_ICON_MODIFY}) GetDlgItem(id)->EnableWindow(FALSE);
}

// A link path read from the stream is written back unchanged. Otherwise the path is built from
// group and name, so "Tools" and "Edit" give "Tools\Edit.lnk".
CString CIconsPage::LinkPath(const CIconItem& row) {
    if (!row.GetLinkPath().IsEmpty()) return row.GetLinkPath();
    return row.GetGroup() + "\\" + row.GetItemName() + ".lnk";
}

// Writes one entry per line in list order and returns the first nonzero result at once, leaving
// the later lines unwritten. Zero means every line was written.
LONG CIconsPage::WriteRows(HFILE file) {
    for (int line = 0; line < m_list.GetItemCount(); ++line) {
        const CIconItem* row = RowOf(line);
        if (!row) continue;
        LONG result = 0;
        // A group goes out by name alone. A shortcut goes out by its link path with an empty item
        // name, and a group item by its group and item name.
        if (row->GetKind() == kGroupKind)
            result = theAppLibrary.TemplateWritePMGroupEntry(file, row->GetSubtype(), row->GetGroup());
        else if (IsShortcut(*row))
            result = theAppLibrary.TemplateWriteUserIconEntry(
                file, row->GetSubtype(), LinkPath(*row), "", row->GetProgramPath(), row->GetCommandLine(),
                row->GetIconFile(), row->GetWorkingDirectory(), row->GetFlags(), row->GetIconIndex(),
                row->GetShowCommand(), row->GetSeparateMemorySpace());
        else
            // A program group item has no command line.
            result = theAppLibrary.TemplateWriteUserIconEntry(
                file, row->GetSubtype(), row->GetGroup(), row->GetItemName(), row->GetProgramPath(), "",
                row->GetIconFile(), row->GetWorkingDirectory(), row->GetFlags(), row->GetIconIndex(),
                row->GetShowCommand(), row->GetSeparateMemorySpace());
        if (result != 0) return result;
    }
    return 0;
}

// Opens the first popup of the Add menu under the button's left edge.
void CIconsPage::OnAddButton() {
    CMenu* popup = m_addMenu.GetSubMenu(0);
    if (!popup) return;
    CRect button;
    GetDlgItem(IDC_ICON_ADD)->GetWindowRect(&button);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, button.left, button.bottom, this);
}

void CIconsPage::OnAddCommand(UINT command) {
    // The group dialog starts with Create chosen, and its choice becomes kCreate or kDelete.
    if (command == ID_PROGRAM_GROUP_COMMAND) {
        CProgramGroupDlg dialog(this);
        dialog.SetCreate(TRUE);
        if (dialog.DoModal() != IDOK) return;
        AddIconRow(new CIconItem(dialog.GetName(), dialog.GetCreate() ? kCreate : kDelete));
    } else {
        CShortcutPropertiesDlg dialog(this);
        // Any command other than the shortcut command opens the dialog as a group item add.
        dialog.SetType(command == ID_SHORTCUT_COMMAND ? kShortcutAdd : kItemAdd);
        if (dialog.DoModal() != IDOK) return;
        auto* row = new CIconItem;
        dialog.GetItem(*row);
        AddIconRow(row);
    }
    // Also when the line was refused as a duplicate.
    SetModified();
}

void CIconsPage::OnModify() {
    // Only one line can be edited at a time, so a multiple selection just beeps.
    if (m_list.GetSelectedCount() > 1) {
        MessageBeep(0);
        return;
    }
    int line = m_list.GetNextItem(-1, LVNI_SELECTED);
    CIconItem* row = line < 0 ? nullptr : RowOf(line);
    if (!row) return;
    // Group rows use the group dialog. Every other row uses the shortcut dialog, which reads the
    // row and writes the edits back into it.
    if (row->GetKind() == kGroupKind) {
        CProgramGroupDlg dialog(this);
        dialog.SetCreate(row->GetSubtype() == kCreate);
        dialog.SetName(row->GetGroup());
        if (dialog.DoModal() != IDOK) return;
        row->SetGroup(dialog.GetName());
        row->SetSubtype(dialog.GetCreate() ? kCreate : kDelete);
    } else {
        CShortcutPropertiesDlg dialog(this);
        dialog.SetItem(*row);
        if (dialog.DoModal() != IDOK) return;
        dialog.GetItem(*row);
        // An edited shortcut writes the link path of its group and name.
        row->SetLinkPath(CString());
    }
    // Inserted again, so that the line takes its place among the names; the
    // row moves with it.
    m_list.SetItemData(line, 0);
    // Because the data was cleared first, OnDeleteItem frees nothing here. InsertRow then owns the
    // row again, and it frees the row if the insert fails.
    m_list.DeleteItem(line);
    line = InsertRow(row);
    // Selecting the new line sends the item-changed notification, which sets Modify and Delete.
    if (line >= 0) m_list.SetItemState(line, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetModified();
}

void CIconsPage::OnDelete() {
    bool any = false;
    // From the start each time: the line after a removed one takes its index.
    for (int line = m_list.GetNextItem(-1, LVNI_SELECTED); line >= 0; line = m_list.GetNextItem(-1, LVNI_SELECTED)) {
        m_list.DeleteItem(line);  // the row goes with its line
        any = true;
    }
    // The page is marked modified only when at least one line was removed.
    if (any) SetModified();
}

void CIconsPage::OnItemChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    // Without write access the buttons are left as they are.
    if (!CanWrite()) return;
    UINT selected = m_list.GetSelectedCount();
    // With two or more lines selected, Modify goes off and Delete on. This happens once per entry
    // into multiple selection, which the flag records.
    if (selected >= 2) {
        if (!m_bMultipleSelection) {
            GetDlgItem(IDC_ICON_MODIFY)->EnableWindow(FALSE);
            GetDlgItem(IDC_ICON_DELETE)->EnableWindow(TRUE);
            m_bMultipleSelection = TRUE;
        }
    } else {
        m_bMultipleSelection = FALSE;
        // One selected line enables both buttons, and none disables both.
        GetDlgItem(IDC_ICON_MODIFY)->EnableWindow(selected == 1);
        GetDlgItem(IDC_ICON_DELETE)->EnableWindow(selected == 1);
    }
}

// Frees the row of the line being removed. A line whose data was cleared frees nothing, since
// deleting null does nothing.
void CIconsPage::OnDeleteItem(NMHDR* header, LRESULT* result) {
    *result = 0;
    delete reinterpret_cast<CIconItem*>(reinterpret_cast<NMLISTVIEW*>(header)->lParam);
}

void CIconsPage::OnDoubleClick(NMHDR*, LRESULT* result) {
    *result = 0;
    // A double-click edits only with write access.
    if (CanWrite()) OnModify();
}
