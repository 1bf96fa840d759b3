// Window objects: handle maps, subclassing, creation and message dispatch.
#include "vpr/mfc/wnd.h"

#include <vector>

#include "handle_map.h"
#include "vpr/mfc/dc.h"
#include "vpr/mfc/menu.h"

namespace {

// Process-wide map from a handle to the object bound to it by Attach, shared by all threads.
// FromHandlePermanent, Attach and Detach use it, and the destructor and AfxWndProc check it to
// tell whether an object still owns its handle.
vpr::mfc::PermanentMap<CWnd, HWND>& Permanent() {
    static auto* map = new vpr::mfc::PermanentMap<CWnd, HWND>;  // outlives module destructors
    return *map;
}

// FromHandle puts a wrapper here for each handle that has no bound object. It is thread_local, so
// a thread never gets a wrapper made by another thread.
thread_local vpr::mfc::TemporaryMap<CWnd, HWND> temporaries;

// The object whose window the thread is creating with a class of ours; the
// window binds it at its first message.
thread_local CWnd* pendingCreate = nullptr;

// The message the thread's innermost window procedure is handling, for Default.
struct CurrentMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
// AfxWndProc saves and restores this around each WindowProc call. A handler that sends a message
// to another of our windows therefore still finds its own message when it later calls Default.
thread_local CurrentMessage currentMessage;

// CreateEx registers this class on first use, when it is given no class name.
const char kDefaultClass[] = "VprAfxWnd";

// Looks in the module's classes first, then in the system classes (null instance). It is true only
// when the class's procedure is AfxWndProc: such a window binds itself during creation through
// pendingCreate and is not subclassed afterwards.
bool UsesAfxWndProc(HINSTANCE instance, LPCSTR className) {
    WNDCLASSA wc{};
    if (!GetClassInfoA(instance, className, &wc) && !GetClassInfoA(nullptr, className, &wc)) return false;
    return wc.lpfnWndProc == AfxWndProc;
}

}  // namespace

// --- CCmdTarget -------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The terminator entry (null pfn) stands alone and there is no base map, so FindEntry ends at
    // once for a plain CCmdTarget.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks from the most derived map through each pfnGetBaseMap; each entry array ends at a null pfn,
// and the first match wins. A registered message is read through its pointer at lookup time. An
// entry with nID and nLastID both 0 matches any id; otherwise the range is inclusive, e.g.
// 100..105 matches 103 but not 106.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            UINT entryMessage = e->pRegisteredMessage ? *e->pRegisteredMessage : e->nMessage;
            if (entryMessage != message || e->nCode != code) continue;
            if ((e->nID == 0 && e->nLastID == 0) || (id >= e->nID && id <= e->nLastID)) return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode) {
    const AFX_MSGMAP_ENTRY* entry = FindEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
    // An id of 0 is never dispatched, even when a catch-all entry was found.
    if (!entry || nID == 0) return FALSE;
    LRESULT ignored = 0;
    // The handler sees wParam rebuilt from id and code, an lParam of 0, and a result that is
    // thrown away.
    entry->pfn(this, MAKEWPARAM(nID, nCode), 0, &ignored);
    return TRUE;
}

// --- CWnd: maps, binding ---------------------------------------------------------

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::CWnd() : m_pModuleState(AfxGetModuleState()) {}

CWnd::~CWnd() {
    // A wrapper made by FromHandle is not in the permanent map, so destroying it leaves the window
    // untouched. Only the bound owner unbinds and destroys.
    if (!m_hWnd || FromHandlePermanent(m_hWnd) != this) return;
    // Unbind first, so that the window's last messages never reach an object
    // that is half destroyed; a window the object made goes with it, a window
    // of someone else stays with its previous procedure.
    HWND hwnd = created_ ? Detach() : UnsubclassWindow();
    if (created_ && hwnd) {
        // The procedure is swapped back before DestroyWindow, so WM_DESTROY and WM_NCDESTROY go to
        // the class's own procedure or DefWindowProcA. A procedure installed by someone after us
        // is left in place.
        if (GetWindowLongPtrA(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(AfxWndProc))
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper ? m_pfnSuper : DefWindowProcA));
        ::DestroyWindow(hwnd);
    }
}

// A null handle gives null without a map lookup.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? Permanent().Find(hWnd) : nullptr; }

// A bound object wins. Otherwise the first lambda tests the handle with IsWindow and the second
// builds a wrapper by setting m_hWnd directly, not by Attach. The wrapper therefore never enters
// the permanent map and fails the destructor's ownership check.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    if (CWnd* bound = FromHandlePermanent(hWnd)) return bound;
    return temporaries.Get(
        hWnd, [](HWND h) { return ::IsWindow(h) != FALSE; },
        [](HWND h) {
            auto wrapper = std::make_unique<CWnd>();
            wrapper->m_hWnd = h;
            return wrapper;
        });
}

BOOL CWnd::Attach(HWND hWnd) {
    // Refuses a null or dead handle, and an object that is already bound.
    if (!hWnd || m_hWnd || !::IsWindow(hWnd)) return FALSE;
    if (!Permanent().Add(hWnd, this)) return FALSE;
    // m_hWnd is set only after the map accepted the pair, so any failure leaves the object
    // unbound.
    m_hWnd = hWnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    // Removes the (handle, object) pair. The window procedure is not touched here;
    // UnsubclassWindow and the destructor restore it themselves.
    if (hwnd) Permanent().Remove(hwnd, this);
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    // Attach comes first, so a refused handle keeps its procedure unchanged.
    if (!Attach(hWnd)) return FALSE;
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
    // A window that already ran our procedure keeps the one it falls back to.
    if (previous != AfxWndProc) m_pfnSuper = previous;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    // Without a parent, or when the parent has no child with that id, nothing changes and FALSE is
    // returned.
    if (!pParent) return FALSE;
    HWND item = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    if (!m_hWnd) return nullptr;
    // Only a saved procedure is put back. A window that already ran AfxWndProc keeps it, and after
    // Detach that procedure finds no object and passes its messages to DefWindowProcA.
    if (m_pfnSuper) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

// --- CWnd: creation --------------------------------------------------------------

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    // One class per combination; the name says which.
    static std::mutex mutex;
    // The name encodes style, cursor, brush and icon, so a repeated combination returns the
    // earlier name without registering again. For example, style 3 gives a name starting
    // "VprAfx:3:".
    static std::vector<CString>* names = new std::vector<CString>;
    CString name;
    name.Format("VprAfx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor), static_cast<void*>(hbrBackground),
                static_cast<void*>(hIcon));
    // The lock covers both the search and the registration, so two threads asking for the same
    // combination register it once.
    std::lock_guard<std::mutex> lock(mutex);
    for (const CString& known : *names)
        if (known == name) return known;
    WNDCLASSA wc{};
    // hInstance stays null and the class is global to the process.
    wc.style = nClassStyle | CS_GLOBALCLASS;
    wc.lpfnWndProc = AfxWndProc;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name;
    // A failed registration records nothing, so a later call with the same arguments tries again.
    if (!RegisterClassA(&wc)) return nullptr;
    names->push_back(name);
    return names->back();
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, LPVOID lpParam) {
    // WS_CHILD is always added, and the rect becomes a position and size: {10,20,110,70} gives x
    // 10, y 20, width 100, height 50. The id travels in the menu argument, which for a child
    // window is its control id.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    // An object that already has a window refuses to create another.
    if (m_hWnd) return FALSE;
    if (!lpszClassName || !*lpszClassName) {
        // The default class is registered once per process, on the first call without a class
        // name.
        static LPCSTR defaultClass = [] {
            WNDCLASSA wc{};
            wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
            wc.lpfnWndProc = AfxWndProc;
            wc.lpszClassName = kDefaultClass;
            RegisterClassA(&wc);
            return kDefaultClass;
        }();
        lpszClassName = defaultClass;
    }
    HINSTANCE instance = m_pModuleState->m_hCurrentInstanceHandle;
    // Chooses the binding path. A class using AfxWndProc binds during creation, so its WM_NCCREATE
    // and WM_CREATE reach the object's handlers. Any other class is subclassed after
    // CreateWindowExA returns, so its creation messages reach only its own procedure.
    bool ours = UsesAfxWndProc(instance, lpszClassName);
    // The outer value is restored after the call, so a creation started from inside another one
    // leaves the thread's state as it found it.
    CWnd* outer = pendingCreate;
    if (ours) pendingCreate = this;
    HWND hwnd = ::CreateWindowExA(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight,
                                  hWndParent, nIDorHMenu, instance, lpParam);
    pendingCreate = outer;
    if (!hwnd) {
        if (ours && m_hWnd) Detach();  // bound, then refused by its WM_NCCREATE or WM_CREATE
        return FALSE;
    }
    // If subclassing fails, the new window is destroyed so that no window is left without its
    // object.
    if (!ours && !SubclassWindow(hwnd)) {
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    // Marks the window as made by this object, so the destructor destroys it instead of only
    // unsubclassing it.
    created_ = true;
    return TRUE;
}

// The object is unbound later, by AfxWndProc on WM_NCDESTROY, not here.
BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

// --- CWnd: the message path --------------------------------------------------------

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    // The first message of a window of ours binds the pending object. The pointer is cleared at
    // once, so a window created later by the same handler does not bind to it.
    if (!wnd && pendingCreate && !pendingCreate->m_hWnd) {
        wnd = pendingCreate;
        pendingCreate = nullptr;
        wnd->Attach(hWnd);
    }
    // Windows with no object, including those that a bound object has detached, get the system
    // default.
    if (!wnd) return DefWindowProcA(hWnd, message, wParam, lParam);

    // The object's module state is in force for the whole dispatch.
    AFX_MANAGE_STATE(wnd->m_pModuleState);
    CurrentMessage outer = currentMessage;
    currentMessage = {message, wParam, lParam};
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    currentMessage = outer;
    // The check that the same object is still bound skips cleanup when a handler has detached it.
    // The fields are cleared before PostNcDestroy, and the object is not touched after it.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == wnd) {
        // The window is gone: unbind the object and let it clean up.
        wnd->m_pfnSuper = nullptr;
        wnd->Detach();
        wnd->PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Message map handlers come first; anything they do not take goes to the saved or default
    // procedure.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // For a subclassed window this is the procedure it had before; otherwise it is DefWindowProcA.
    if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Replays the message AfxWndProc is dispatching on this thread. Outside a dispatch all three
// fields are 0.
LRESULT CWnd::Default() {
    return DefWindowProc(currentMessage.message, currentMessage.wParam, currentMessage.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // WM_COMMAND and WM_NOTIFY take their own paths because their entries are keyed by id and
    // code. A handled command answers 0.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT result = 0;
        if (!OnNotify(wParam, lParam, &result)) return FALSE;
        *pResult = result;
        return TRUE;
    }
    // Other messages match only entries with code 0, looked up with id 0.
    const AFX_MSGMAP_ENTRY* entry = FindEntry(message, 0, 0);
    if (!entry) return FALSE;
    LRESULT result = 0;
    entry->pfn(this, wParam, lParam, &result);
    *pResult = result;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    LRESULT ignored = 0;
    // lParam holds the control's handle (null for menus and accelerators), and a bound control
    // gets the first chance. Otherwise a button with id 1001 sending code 0 arrives as
    // OnCmdMsg(1001, 0).
    if (ReflectToChild(reinterpret_cast<HWND>(lParam), WM_COMMAND, wParam, lParam, &ignored)) return TRUE;
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) return FALSE;
    if (ReflectToChild(header->hwndFrom, WM_NOTIFY, header->idFrom, lParam, pResult)) return TRUE;
    // Entries are keyed by the NMHDR code and idFrom. The handler gets idFrom as wParam, and
    // pResult is zeroed first.
    const AFX_MSGMAP_ENTRY* entry = FindEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
    if (!entry) return FALSE;
    *pResult = 0;
    entry->pfn(this, header->idFrom, lParam, pResult);
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // The reflected code is the high word of wParam for WM_COMMAND, the NMHDR code for WM_NOTIFY,
    // and 0 for anything else; the id is always 0.
    UINT code = 0;
    if (message == WM_COMMAND) code = HIWORD(wParam);
    else if (message == WM_NOTIFY) code = reinterpret_cast<NMHDR*>(lParam)->code;
    const AFX_MSGMAP_ENTRY* entry = FindEntry(WM_REFLECT_BASE + message, code, 0);
    if (!entry) return FALSE;
    LRESULT result = 0;
    entry->pfn(this, wParam, lParam, &result);
    // pResult may be null.
    if (pResult) *pResult = result;
    return TRUE;
}

BOOL CWnd::ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Only a control of this window has its notifications reflected.
    if (!child || ::GetParent(child) != m_hWnd) return FALSE;
    // Only a child bound to an object can take a reflected message; temporary wrappers are not in
    // the permanent map.
    CWnd* object = FromHandlePermanent(child);
    return object && object->OnChildNotify(message, wParam, lParam, pResult);
}

// Runs after the window is unbound; the base does nothing.
void CWnd::PostNcDestroy() {}

// --- CWnd: default handlers --------------------------------------------------------

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_WM_COMPAREITEM()
ON_WM_DELETEITEM()
END_MESSAGE_MAP()

int CWnd::OnCreate(LPCREATESTRUCTA) { return static_cast<int>(Default()); }
// Each of these defaults replays the message being dispatched, not its own arguments, so changing
// an argument here never changes what the default procedure receives.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }

void CWnd::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    LRESULT result = 0;
    // Menu items are skipped because their hwndItem is not a control window.
    if (lpDrawItemStruct->CtlType != ODT_MENU &&
        ReflectToChild(lpDrawItemStruct->hwndItem, WM_DRAWITEM, static_cast<WPARAM>(nIDCtl),
                       reinterpret_cast<LPARAM>(lpDrawItemStruct), &result))
        return;
    Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    LRESULT result = 0;
    // MEASUREITEMSTRUCT carries no window handle, so the control is found by its id.
    if (lpMeasureItemStruct->CtlType != ODT_MENU &&
        ReflectToChild(::GetDlgItem(m_hWnd, nIDCtl), WM_MEASUREITEM, static_cast<WPARAM>(nIDCtl),
                       reinterpret_cast<LPARAM>(lpMeasureItemStruct), &result))
        return;
    Default();
}

int CWnd::OnCompareItem(int nIDCtl, LPCOMPAREITEMSTRUCT lpCompareItemStruct) {
    LRESULT result = 0;
    // The child's comparison result becomes this window's answer.
    if (ReflectToChild(lpCompareItemStruct->hwndItem, WM_COMPAREITEM, static_cast<WPARAM>(nIDCtl),
                       reinterpret_cast<LPARAM>(lpCompareItemStruct), &result))
        return static_cast<int>(result);
    return static_cast<int>(Default());
}

void CWnd::OnDeleteItem(int nIDCtl, LPDELETEITEMSTRUCT lpDeleteItemStruct) {
    LRESULT result = 0;
    if (ReflectToChild(lpDeleteItemStruct->hwndItem, WM_DELETEITEM, static_cast<WPARAM>(nIDCtl),
                       reinterpret_cast<LPARAM>(lpDeleteItemStruct), &result))
        return;
    Default();
}

// --- CWnd: wrappers ---------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}
LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}
// An unbound control comes back as a temporary wrapper, and a missing one as null.
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
void CWnd::SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPSTR lpszString, int nMaxCount) const {
    return ::GetWindowTextA(m_hWnd, lpszString, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const {
    // The buffer is sized to the current length, and length + 1 leaves room for the terminator.
    int length = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, rString.GetBufferSetLength(length), length + 1);
    rString.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }
int CWnd::GetDlgItemText(int nID, CString& rString) const {
    HWND item = ::GetDlgItem(m_hWnd, nID);
    // A missing item gives an empty string and 0.
    rString.Empty();
    if (!item) return 0;
    FromHandle(item)->GetWindowText(rString);
    return rString.GetLength();
}
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD style = GetStyle();
    // Style 0x50000000 with WS_VISIBLE (0x10000000) removed gives 0x40000000. An unchanged style
    // returns FALSE and skips SetWindowPos.
    DWORD changed = (style & ~dwRemove) | dwAdd;
    if (changed == style) return FALSE;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
    // The flags passed in are added to the no-move, no-size mask, so a caller can request a frame
    // change without moving the window.
    if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
// A RECT's left/top and right/bottom pairs have the layout of two POINTs, so each corner is
// converted as a point.
void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    ::CenterWindow(m_hWnd, pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr);
}
void CWnd::SetFont(HFONT hFont, BOOL bRedraw) {
    ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), bRedraw);
}
HFONT CWnd::GetFont() const { return reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)); }
BOOL CWnd::IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    // With no caption given, the application name is used.
    CString caption = lpszCaption ? CString(lpszCaption) : AfxGetAppName();
    return ::MessageBoxA(m_hWnd, lpszText, caption, nType);
}
void CWnd::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    // Without an application object the call does nothing.
    if (CWinApp* app = AfxGetApp()) app->WinHelp(dwData, nCmd);
}
