/*
 * Offers the migrate command and opens the migrate dialog. QueryState grays the command unless the
 * whole selection can be migrated by the current user.
 */
#include "snapin/core/migrate_apps_menu.h"

#include <string>

#include "afxwin.h"
#include "snapin/core/directory_helper.h"
#include "snapin/core/migrate_apps_dlg.h"
#include "snapin/core/module_resource.h"
#include "snapin/core/schema_names.h"
#include "snapin/core/snapin_interface.h"
#include "vpr/directory/client.h"

namespace {

// True only for an exact string match with one of the four old application classes.
bool IsOldApplicationClass(const std::string& className) {
    for (const char* old : {snapin::kClassApplicationNT, snapin::kClassApplication95, snapin::kClassApplication3x,
                            snapin::kClassApplicationDOS})
        if (className == old) return true;
    return false;
}

}  // namespace

CMigrateAppsMenu::CMigrateAppsMenu() : CSnapinMenu("ListMenu", IDS_MIGRATE_TEXT, IDS_MIGRATE_HINT) {}

unsigned CMigrateAppsMenu::QueryState() {
    DWORD count = 0;
    if (HostGetSelectionCount(&count) || count == 0) return SNAPIN_MENU_GRAYED;
    std::string name;
    if (!SelectedObject(0, nullptr, &name)) return SNAPIN_MENU_GRAYED;
    // The container is everything after the first dot, so "Word.Sales.Acme" gives "Sales.Acme". A
    // name without a dot grays the command.
    size_t dot = name.find('.');
    if (dot == std::string::npos) return SNAPIN_MENU_GRAYED;
    std::string container = name.substr(dot + 1);
    DIR_CONTEXT context = CDirectoryHelper().CreateContext();
    if (context < 0) return SNAPIN_MENU_GRAYED;
    char user[DIR_MAX_NAME] = {};
    uint32_t rights = 0;
    // The current user needs both the add and the delete entry rights on the first selected
    // object's container; any failing call counts as no rights.
    bool allowed = DirGetCurrentUserName(context, user) == 0 &&
                   DirGetEffectiveRights(context, user, container.c_str(), DIR_ENTRY_RIGHTS, &rights) == 0 &&
                   (rights & DIR_ENTRY_ADD) && (rights & DIR_ENTRY_DELETE);
    DirFreeContext(context);
    if (!allowed) return SNAPIN_MENU_GRAYED;
    for (DWORD i = 0; i < count; ++i) {
        std::string className;
        // A single unreadable object, or one that is not of an old class, grays the whole command.
        if (!SelectedObject(i, &className, nullptr) || !IsOldApplicationClass(className)) return SNAPIN_MENU_GRAYED;
    }
    return SNAPIN_MENU_ENABLED;
}

void CMigrateAppsMenu::Execute() {
    CMigrateAppsDlg dialog;
    dialog.DoModal();
}

SNAPIN_MENU_EXPORTS(CMigrateAppsMenu, m_pMigrateAppsMenu)
