/*
 * Keeps a hidden tool window that shows one notification-area icon for each application the cache
 * associates with the tray mask, each icon's uID being its index in m_keys. The constructor
 * registers the two window messages and creates the window, and OnCreate starts a timer whose
 * ticks, or a WM_TIMER posted through PostCheck, let the cache check schedules and broadcast a
 * refill. The refill message notifies open views, refreshes or rebuilds the icons and updates the
 * desktop shortcuts. CBusy counts running handlers so that a WM_CLOSE arriving meanwhile is
 * deferred and posted again, and PostNcDestroy deletes the object.
 */
#include "tray/tray_wnd.h"

#include <cstring>

#include "cache/app_cache.h"
#include "items/folder_item.h"
#include "module/shell_app_library.h"
#include "module/shell_ext_app.h"
#include "shellapi.h"
#include "tray/link_manager.h"

namespace {

constexpr DWORD kTrayMask = 0x20;      // System Tray association
constexpr DWORD kLauncherMask = 0x1;   // launcher window association
constexpr UINT kTipSize = 64;          // tip bytes, terminator included
constexpr UINT kSmallIconSize = 16;

// Registered message ids shared by every tray window; they are zero until the first constructor
// runs, and the message map reads the variables when a message is dispatched.
UINT s_notifyMessage = 0;
UINT s_refillMessage = 0;

CAppCache* Cache() {
    CShellExtApp* app = GetShellExtApp();
    return app ? app->m_pCache : nullptr;
}

// The cache's item for the key (one reference the caller releases), or null.
CFolderItem* LookUp(const CString& key) {
    CAppCache* cache = Cache();
    return cache ? cache->GetItem(key, kNoContext) : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTrayWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_NCDESTROY()
    ON_REGISTERED_MESSAGE(s_notifyMessage, OnTrayNotify)
    ON_REGISTERED_MESSAGE(s_refillMessage, OnRefill)
END_MESSAGE_MAP()

UINT CTrayWnd::GetNotifyMessage() { return s_notifyMessage; }

CTrayWnd::CTrayWnd() {
    // The notify id is registered only once; registering the same name always yields the same id,
    // so every later window shares it.
    if (!s_notifyMessage) s_notifyMessage = RegisterWindowMessageA("TrayNotifyMessage");
    s_refillMessage = RegisterWindowMessageA("RefillViewMessage");
    LPCSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS | CS_PARENTDC);
    // Icons are added only after the window exists, because each icon carries m_hWnd.
    if (CreateEx(WS_EX_TOOLWINDOW, windowClass, kTrayWindowText, 0, 0, 0, 10, 10, nullptr, nullptr)) UpdateIcons();
}

CTrayWnd::~CTrayWnd() = default;

int CTrayWnd::OnCreate(LPCREATESTRUCTA) {
    // The id is kept so OnNcDestroy can kill the timer; zero means no timer was set.
    m_nTimer = SetTimer(kTrayTimerId, kTrayTimerMs);
    return 0;
}

void CTrayWnd::OnNcDestroy() {
    // Icons are removed while the handle is still valid, since the shell identifies each one by
    // m_hWnd and its index.
    RemoveIcons();
    if (m_nTimer) KillTimer(m_nTimer);
    m_nTimer = 0;
    CWnd::OnNcDestroy();
}

void CTrayWnd::PostNcDestroy() {
    // A window that went without the module's CloseTray (its thread ended)
    // is no longer the module's.
    CShellExtApp* app = GetShellExtApp();
    if (app && app->m_pTrayWnd == this) app->m_pTrayWnd = nullptr;
    // The object owns itself and is freed after the window's last message, so no pointer to it may
    // be used afterwards.
    delete this;
}

// Scope guard for handlers: while m_nBusy is above zero, OnClose only records the request.
CTrayWnd::CBusy::CBusy(CTrayWnd* tray) : m_pTray(tray) { ++m_pTray->m_nBusy; }

CTrayWnd::CBusy::~CBusy() {
    // The last guard to leave posts the deferred close again, so it runs only after the handler
    // has fully returned.
    if (--m_pTray->m_nBusy == 0 && m_pTray->m_bCloseAsked) m_pTray->PostMessage(WM_CLOSE);
}

void CTrayWnd::OnClose() {
    // A close that arrives during a handler, for example while the pop-up menu's loop runs, is
    // deferred until CBusy's destructor posts it again.
    if (m_nBusy > 0) {
        m_bCloseAsked = TRUE;
        return;
    }
    // The module tears down the shortcut manager and this window together,
    // here on the window's own thread; a window the module no longer holds
    // just goes.
    CShellExtApp* app = GetShellExtApp();
    if (app && app->m_pTrayWnd == this)
        app->CloseTray();
    else
        DestroyWindow();
}

void CTrayWnd::BuildKeys(CStringArray& keys) {
    keys.RemoveAll();
    CAppCache* cache = Cache();
    if (!cache) return;
    CStringArray nodes, found;
    cache->CountFolders(kTrayMask, &nodes);
    // ListNodeApps appends to `found` for every node, so one key may appear once for each node
    // that reaches it.
    for (int i = 0; i < nodes.GetSize(); ++i) cache->ListNodeApps(kTrayMask, nodes[i], &found);
    // An application reachable through several folders gets one icon.
    for (int i = 0; i < found.GetSize(); ++i) {
        BOOL seen = FALSE;
        for (int j = 0; j < keys.GetSize() && !seen; ++j) seen = keys[j] == found[i];
        if (!seen) keys.Add(found[i]);
    }
}

void CTrayWnd::UpdateIcons() {
    CStringArray keys;
    BuildKeys(keys);
    // The icons are kept only when the keys match in number and order; in that case just the
    // images and tips are refreshed.
    BOOL same = keys.GetSize() == m_keys.GetSize();
    for (int i = 0; i < keys.GetSize() && same; ++i) same = keys[i] == m_keys[i];
    if (same) {
        for (int i = 0; i < m_keys.GetSize(); ++i) NotifyIcon(NIM_MODIFY, i, NIF_ICON | NIF_TIP);
        return;
    }
    // Otherwise every icon is removed and added again, because the uIDs are positions and would no
    // longer match the keys.
    RemoveIcons();
    AddIcons(keys);
}

void CTrayWnd::AddIcons(const CStringArray& keys) {
    // m_keys must be set before the icons are added, because NotifyIcon looks up each key by its
    // index.
    m_keys.Copy(keys);
    for (int i = 0; i < m_keys.GetSize(); ++i) NotifyIcon(NIM_ADD, i, NIF_MESSAGE | NIF_ICON | NIF_TIP);
}

void CTrayWnd::RemoveIcons() {
    // Deleting an icon needs only the window and the uID, so this also works for keys the cache no
    // longer resolves.
    for (int i = 0; i < m_keys.GetSize(); ++i) {
        NOTIFYICONDATAA data = {};
        data.cbSize = sizeof data;
        data.hWnd = m_hWnd;
        data.uID = static_cast<UINT>(i);
        Shell_NotifyIconA(NIM_DELETE, &data);
    }
    m_keys.RemoveAll();
}

void CTrayWnd::NotifyIcon(DWORD message, int index, UINT flags) {
    // A key the cache no longer resolves is neither added nor modified, yet OnTrayNotify still
    // maps its id to that key.
    CFolderItem* item = LookUp(m_keys[index]);
    if (!item) return;
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof data;
    data.hWnd = m_hWnd;
    data.uID = static_cast<UINT>(index);
    data.uFlags = flags;
    // Each mouse event on the icon comes back as this message, with wParam set to the uID (the
    // index) and lParam to the mouse message.
    data.uCallbackMessage = s_notifyMessage;
    IExtractIconA* extract = nullptr;
    if (SUCCEEDED(item->QueryInterface(IID_IExtractIconA, reinterpret_cast<void**>(&extract))) && extract) {
        // Asks for no large icon and a small one of 16 pixels, the small size going in the high
        // word of the last argument.
        extract->Extract("", 0, nullptr, &data.hIcon, MAKELONG(0, kSmallIconSize));
        extract->Release();
    }
    // The tip holds at most 63 bytes and its terminator, cut before a
    // character that does not fit whole.
    item->GetDisplayName(0, data.szTip, kTipSize);
    Shell_NotifyIconA(message, &data);
    // The shell keeps its own copy of the icon, so the handle made here is destroyed after the
    // call.
    if (data.hIcon) DestroyIcon(data.hIcon);
    item->Release();
}

void CTrayWnd::RequestCheck() { PostCheck(m_hWnd); }

void CTrayWnd::PostCheck(HWND tray) {
    // A posted WM_TIMER with the tray's id runs the same check as a real tick and can be sent from
    // any thread, but only while the handle still names a window.
    if (tray && ::IsWindow(tray)) PostMessageA(tray, WM_TIMER, kTrayTimerId, 0);
}

void CTrayWnd::OnTimer(UINT_PTR id) {
    if (id != kTrayTimerId) return;
    CBusy busy(this);
    CShellExtApp* app = GetShellExtApp();
    CAppCache* cache = Cache();
    // A refill is broadcast only when the cache's schedule check returns TRUE.
    if (cache && cache->CheckSchedules() && app) app->BroadcastRefill(FALSE);
}

LRESULT CTrayWnd::OnTrayNotify(WPARAM id, LPARAM mouse) {
    // Ids at or beyond the current key count belong to icons that were already removed, so they
    // are dropped.
    if (id >= static_cast<WPARAM>(m_keys.GetSize())) return 0;
    // The key is stored for ShowMenu and for OnCommand, which runs after the menu has closed.
    m_strMenuKey = m_keys[static_cast<int>(id)];
    CBusy busy(this);
    // The left button opens the item at once and the right button shows the menu; any other mouse
    // message does nothing.
    if (mouse == WM_LBUTTONDOWN) {
        if (CFolderItem* item = LookUp(m_strMenuKey)) {
            item->Open(kOpenShow);
            item->Release();
        }
    } else if (mouse == WM_RBUTTONDOWN) {
        ShowMenu();
    }
    return 0;
}

void CTrayWnd::ShowMenu() {
    CFolderItem* item = LookUp(m_strMenuKey);
    // The lookup only checks that the key still resolves; building the menu needs only the key.
    if (!item) return;
    item->Release();
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    CString text;
    GetItemCommandText(kCmdOpen, FALSE, text);
    AppendMenuA(menu, MF_STRING, kCmdOpen, text);
    SetMenuDefaultItem(menu, kCmdOpen, FALSE);
    CShellExtApp* app = GetShellExtApp();
    // The verify entry appears only for keys the library reports as installed.
    if (app && app->m_pLibrary && app->m_pLibrary->IsInstalled(m_strMenuKey)) {
        GetItemCommandText(kCmdVerify, FALSE, text);
        AppendMenuA(menu, MF_STRING, kCmdVerify, text);
    }
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    GetItemCommandText(kCmdProperties, FALSE, text);
    AppendMenuA(menu, MF_STRING, kCmdProperties, text);
    // The menu opens under the pointer that clicked the icon.
    POINT at = {0, 0};
    GetCursorPos(&at);
    // Without TPM_RETURNCMD the chosen command reaches OnCommand as a WM_COMMAND sent to this
    // window.
    TrackPopupMenu(menu, TPM_CENTERALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
    PostMessage(WM_USER);
}

BOOL CTrayWnd::OnCommand(WPARAM wParam, LPARAM) {
    CBusy busy(this);
    // m_strMenuKey holds the key that was last clicked; if its item has gone since then, the
    // command is dropped.
    CFolderItem* item = LookUp(m_strMenuKey);
    if (!item) return TRUE;
    item->OnCommand(LOWORD(wParam), m_hWnd);
    item->Release();
    return TRUE;
}

LRESULT CTrayWnd::OnRefill(WPARAM, LPARAM) {
    CBusy busy(this);
    // Views are notified first, then the icons and the desktop shortcuts follow the same cache
    // state.
    NotifyViews();
    UpdateIcons();
    CShellExtApp* app = GetShellExtApp();
    if (app && app->m_pLinkManager) app->m_pLinkManager->UpdateLinks();
    return 0;
}

void CTrayWnd::NotifyViews() {
    CShellExtApp* app = GetShellExtApp();
    if (!app) return;
    app->NotifyAll(SHCNE_UPDATEDIR, nullptr);
    CAppCache* cache = Cache();
    if (!cache) return;
    CStringArray nodes;
    cache->CountFolders(kLauncherMask, &nodes);
    for (int i = 0; i < nodes.GetSize(); ++i) {
        CFolderItem* item = LookUp(nodes[i]);
        if (!item) continue;
        app->NotifyAll(SHCNE_UPDATEDIR, item->GetOwnIdList());
        item->Release();
    }
}
