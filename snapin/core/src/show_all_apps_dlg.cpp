/*
 * Builds a tree for the one selected directory object, listing every folder that the launcher
 * library returns for it. Each folder gets five category nodes, with that folder's applications
 * filed under every category whose flag they carry. OnInitDialog reads the object's launcher
 * record, switching to the container's record when the record asks for it, and takes the levels
 * word from that record to request the folders. LoadImages fills the image list in kIcons order,
 * and ImageOf turns an icon id into its position in that list. The directory context is created at
 * the start and freed at the end, whether or not a selection was found.
 */
#include "snapin/core/show_all_apps_dlg.h"

#include <cstring>

#include "snapin/core/app_library.h"
#include "snapin/core/common_resource.h"
#include "snapin/core/directory_helper.h"
#include "snapin/core/schema_names.h"
#include "vpr/adminhost/qradm32.h"

BEGIN_MESSAGE_MAP(CShowAllAppsDlg, CDialog)
ON_BN_CLICKED(IDHELP, OnHelp)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

namespace {

// The icons in the image list's order, and each one's index there.
constexpr int kIcons[] = {IDI_CATEGORY_LAUNCHER,   IDI_CATEGORY_START_MENU, IDI_CATEGORY_DESKTOP,
                          IDI_CATEGORY_SYSTEM_TRAY, IDI_CATEGORY_FORCE_RUN,  IDI_ASSOCIATED_APPLICATION,
                          IDI_CLASS_USER,          IDI_CLASS_GROUP,         IDI_CLASS_ORGANIZATION,
                          IDI_CLASS_UNIT,          IDI_OPEN_FOLDER,  IDI_CLOSED_FOLDER};
// Finds the icon by linear search. IDI_CLASS_USER is at position 6 and so yields image 6. An icon
// that is not listed yields 0, which is the launcher image.
int ImageOf(int icon) {
    for (int i = 0; i < static_cast<int>(sizeof kIcons / sizeof kIcons[0]); ++i)
        if (kIcons[i] == icon) return i;
    return 0;
}

// The five category nodes, in the order shown.
struct Category {
    int text;
    int icon;
    DWORD flag;
};
// An application is inserted once under each category whose flag it carries. Categories are tested
// in kFlagOrder: start menu, desktop, system tray, force run, and launcher last.
constexpr Category kCategories[] = {
    {IDS_CATEGORY_LAUNCHER, IDI_CATEGORY_LAUNCHER, snapin::kAssocLauncher},
    {IDS_CATEGORY_START_MENU, IDI_CATEGORY_START_MENU, snapin::kAssocStartMenu},
    {IDS_CATEGORY_DESKTOP, IDI_CATEGORY_DESKTOP, snapin::kAssocDesktop},
    {IDS_CATEGORY_SYSTEM_TRAY, IDI_CATEGORY_SYSTEM_TRAY, snapin::kAssocSystemTray},
    {IDS_CATEGORY_FORCE_RUN, IDI_CATEGORY_FORCE_RUN, snapin::kAssocForceRun},
};
// The order in which an application's flags are tested: index into kCategories.
constexpr int kFlagOrder[] = {1, 2, 3, 4, 0};

struct ClassIcon {
    const char* className;
    int icon;
};
// Class names are matched against the object's base class with a case-sensitive strcmp.
constexpr ClassIcon kClassIcons[] = {
    {"User", IDI_CLASS_USER},
    {"Group", IDI_CLASS_GROUP},
    {"Organization", IDI_CLASS_ORGANIZATION},
    {"Organizational Unit", IDI_CLASS_UNIT},
};

constexpr DWORD kConfigFlagsTopByte = 7;
constexpr BYTE kUseContainerConfig = 0x80;
constexpr DWORD kAllAssociations = 0x2F;
constexpr DWORD kFolderOptions = 8;

}  // namespace

CShowAllAppsDlg::CShowAllAppsDlg(CWnd* pParent) : CDialog(IDD_SHOW_ALL_APPS, pParent) {}

void CShowAllAppsDlg::LoadImages() {
    // The list is created only if it has no handle yet. It holds 16x16 masked images, starts empty
    // and grows by 30 at a time.
    if (!m_images.GetSafeHandle()) m_images.Create(16, 16, ILC_MASK, 0, 30);
    for (int icon : kIcons) {
        HICON handle = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(icon));
        // Add keeps its own copy of the icon, so the loaded handle can be destroyed immediately.
        m_images.Add(handle);
        DestroyIcon(handle);
    }
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
}

// Reads the object's own record under its name with a leading dot. If the flag in byte 7 is set
// and the name contains a dot, the container's record is read over the same buffer. Mid keeps the
// dot, so "jo.sales" becomes ".sales".
void CShowAllAppsDlg::ReadConfiguration(DIR_CONTEXT context, const CString& fullName, BYTE* record) const {
    theDirectoryHelper.ReadLauncherConfig(context, "." + fullName, record);
    int dot = fullName.Find('.');
    if ((record[kConfigFlagsTopByte] & kUseContainerConfig) && dot >= 0)
        theDirectoryHelper.ReadLauncherConfig(context, fullName.Mid(dot), record);
}

BOOL CShowAllAppsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_tree.SubclassDlgItem(IDC_SHOW_ALL_TREE, this);
    DIR_CONTEXT context = theDirectoryHelper.CreateContext();
    SnapinObjectRecord selected{};
    // A nonzero result means no object is selected. The dialog then opens with an empty tree and
    // its resource caption.
    if (HostGetSelectedObject(0, &selected) == 0) {
        LoadImages();
        CString fullName = selected.bytes + SNAPIN_RECORD_NAME;
        CString format, caption;
        format.LoadString(IDS_INHERITED_CAPTION);
        caption.Format(format, static_cast<LPCSTR>(fullName));
        SetWindowText(caption);

        BYTE record[kLauncherConfigSize] = {};
        ReadConfiguration(context, fullName, record);
        DWORD levels;
        // memcpy reads the word without assuming the offset is aligned.
        std::memcpy(&levels, record + KMAPP_CONFIG_OFFSET_LEVELS, sizeof levels);
        KmappFolder* folders = theAppLibrary.GetFoldersEx(context, "." + fullName, levels, kAllAssociations,
                                                          kFolderOptions);
        for (KmappFolder* folder = folders; folder; folder = folder->next) {
            int image = ImageOf(IDI_CLOSED_FOLDER), selectedImage = ImageOf(IDI_OPEN_FOLDER);
            DirObjectInfo info{};
            // Folder images remain when the object cannot be read or its class is not in
            // kClassIcons. A known class uses the same image for both the selected and unselected
            // states.
            if (DirReadObjectInfo(context, folder->name, nullptr, &info) == 0)
                for (const ClassIcon& known : kClassIcons)
                    if (std::strcmp(info.baseClass, known.className) == 0) image = selectedImage = ImageOf(known.icon);
            HTREEITEM object = m_tree.InsertItem(folder->name, image, selectedImage, TVI_ROOT, TVI_LAST);
            // Holds one node per entry of kCategories, so application inserts can reach their
            // category node by index.
            HTREEITEM categories[5];
            for (int i = 0; i < 5; ++i) {
                CString text;
                text.LoadString(kCategories[i].text);
                int categoryImage = ImageOf(kCategories[i].icon);
                categories[i] = m_tree.InsertItem(text, categoryImage, categoryImage, object, TVI_LAST);
            }
            int application = ImageOf(IDI_ASSOCIATED_APPLICATION);
            for (KmappApplication* app = folder->applications; app; app = app->next)
                for (int i : kFlagOrder)
                    if (app->flags & kCategories[i].flag)
                        m_tree.InsertItem(app->name, application, application, categories[i], TVI_LAST);
        }
        // The whole folder chain, with its applications, is released in one call after the tree
        // has copied their names.
        theAppLibrary.FreeGetFoldersEx(folders);
    }
    if (context > 0) DirFreeContext(context);
    return TRUE;
}

void CShowAllAppsDlg::OnHelp() { WinHelp(HID_SHOW_ALL_APPS, HELP_CONTEXT); }
BOOL CShowAllAppsDlg::OnHelpInfo(HELPINFO*) {
    OnHelp();
    return TRUE;
}
