/*
 * A base class for host menu items. The constructor loads the item's text and hint from resources,
 * and Register hands them and the callback pointers to the host, which returns the item's id in
 * m_nMenuId. The host's validity and action callbacks arrive at DispatchMenuValid and
 * DispatchMenuAction, which forward to the virtual QueryState and Execute. OneSelectedOfClass is a
 * ready-made QueryState rule built on SelectedObject.
 */
#include "snapin/core/snapin_menu.h"

CSnapinMenu::CSnapinMenu(LPCSTR menuName, UINT textId, UINT hintId) : m_strMenuName(menuName) {
    m_strText.LoadString(textId);
    m_strHint.LoadString(hintId);
}

CSnapinMenu::~CSnapinMenu() = default;

void CSnapinMenu::Execute() {}

unsigned CSnapinMenu::QueryState() { return SNAPIN_MENU_ENABLED; }

LONG CSnapinMenu::Register() {
    BindExports();
    return HostRegisterMenu(m_strMenuName, 0, 0, 0, &m_nMenuId, m_strText, m_strHint, m_pfnMenuAction,
                            m_pfnMenuValid, SNAPIN_INTERFACE_VERSION);
}

void DispatchMenuValid(CSnapinMenu* menu, unsigned* state) {
    // A null menu reports grayed, and a null state pointer is ignored.
    if (state) *state = menu ? menu->QueryState() : SNAPIN_MENU_GRAYED;
}

void DispatchMenuAction(CSnapinMenu* menu) {
    if (menu) menu->Execute();
}

bool SelectedObject(DWORD index, std::string* className, std::string* name) {
    SnapinObjectRecord record{};
    // A nonzero host result means there is no object at that index, and both outputs are left
    // untouched.
    if (HostGetSelectedObject(index, &record)) return false;
    if (className) *className = record.bytes + SNAPIN_RECORD_CLASS;
    if (name) *name = record.bytes + SNAPIN_RECORD_NAME;
    return true;
}

unsigned OneSelectedOfClass(const char* wanted) {
    DWORD count = 0;
    HostGetSelectionCount(&count);
    // More than one selected object grays the item. If the count call fails, count stays 0 and the
    // index-0 lookup decides. The class comparison is case-sensitive.
    if (count > 1) return SNAPIN_MENU_GRAYED;
    std::string className;
    if (!SelectedObject(0, &className, nullptr)) return SNAPIN_MENU_GRAYED;
    return className == wanted ? SNAPIN_MENU_ENABLED : SNAPIN_MENU_GRAYED;
}
