/*
 * A menu item that is grayed when more than one object is selected and is otherwise enabled only
 * for a selected User. Choosing it opens the show-all-applications dialog as a modal window.
 */
#include "snapin/core/show_all_apps_menu.h"

#include "afxwin.h"
#include "snapin/core/module_resource.h"
#include "snapin/core/show_all_apps_dlg.h"
#include "snapin/core/snapin_interface.h"

CShowAllAppsMenu::CShowAllAppsMenu() : CSnapinMenu("ListMenu", IDS_SHOW_ALL_TEXT, IDS_SHOW_ALL_HINT) {}

unsigned CShowAllAppsMenu::QueryState() { return OneSelectedOfClass("User"); }

void CShowAllAppsMenu::Execute() {
    CShowAllAppsDlg dialog;
    dialog.DoModal();
}

SNAPIN_MENU_EXPORTS(CShowAllAppsMenu, m_pShowAllAppsMenu)
