// Window geometry, visibility and invalidation; the rectangle helpers.
#include <algorithm>
#include <functional>

#include "window_manager.h"
#include "vpr/win/error.h"

namespace vpr::user {

namespace {

// Fixed frame metrics of the emulated screen, in pixels.
constexpr int kThickFrame = 4;
constexpr int kDialogFrame = 3;
constexpr int kBorder = 1;
constexpr int kCaption = 18;
constexpr int kToolCaption = 15;
constexpr int kClientEdge = 2;
constexpr int kScrollBar = 16;
constexpr int kMenuBar = 19;

// Extra bits that SetWindowPos adds to WINDOWPOS.flags before WM_WINDOWPOSCHANGED, telling the
// handler that the size or the position did not change.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// Gives the outer top-left corner on screen. The stored rect is relative to the parent's client
// area, so the parent's client origin is added. Top-level rects are already in screen coordinates.
// Example: rect.left 10 under a parent client origin of (100, 50) gives x 110.
POINT WindowOriginOnScreen(const Window& window) {
    POINT origin{window.rect.left, window.rect.top};
    if (window.parent) {
        POINT parent = ClientOriginOnScreen(window.parent);
        origin.x += parent.x;
        origin.y += parent.y;
    }
    return origin;
}

// Walks up the parent links and stops at the first window without WS_VISIBLE. The walk ends where
// a handle resolves to no window object.
bool VisibleChain(HWND hwnd) {
    for (auto window = FindWindowObject(hwnd); window; window = FindWindowObject(window->parent))
        if (!(window->style & WS_VISIBLE)) return false;
    return true;
}

// Index 0 of the sibling list (the parent's children, or the top-level list) is the top of the
// z-order. Top, topmost and not-topmost all put the window first and bottom puts it last.
// Otherwise it goes right after the named sibling, or at the end if that sibling is absent.
void Reorder(Window& window, HWND after) {
    std::vector<HWND>* siblings = &TopLevelWindows();
    if (window.parent) siblings = &FindWindowObject(window.parent)->children;
    if (window.messageOnly) return;
    // Erasing before inserting keeps each handle in the list once.
    std::erase(*siblings, window.handle);
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        siblings->insert(siblings->begin(), window.handle);
    } else if (after == HWND_BOTTOM) {
        siblings->push_back(window.handle);
    } else {
        auto it = std::find(siblings->begin(), siblings->end(), after);
        // Example: [A, B, C] with C placed after A: erasing gives [A, B], A is found at index 0,
        // and inserting at index 1 gives [A, C, B].
        siblings->insert(it == siblings->end() ? it : it + 1, window.handle);
    }
}

// Moves activation away from a window that is being hidden.
void HandOffActivation(HWND hwnd) {
    auto window = FindWindowObject(hwnd);
    // Acts only when the window is its queue's active window.
    if (!window || !window->queue || window->queue->active != hwnd) return;
    // A live, visible owner takes activation, and nothing else is done here.
    if (window->owner && IsWindow(window->owner) && IsWindowVisible(window->owner)) {
        SetActiveWindow(window->owner);
        return;
    }
    auto& queue = *window->queue;
    // Cleared before WM_ACTIVATE is sent so the handler already sees no active window.
    queue.active = nullptr;
    SendMessageA(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    // Focus is dropped only when it is the hidden window or one of its descendants. The field is
    // cleared before WM_KILLFOCUS is sent.
    if (queue.focus && (queue.focus == hwnd || IsChild(hwnd, queue.focus))) {
        HWND focus = queue.focus;
        queue.focus = nullptr;
        SendMessageA(focus, WM_KILLFOCUS, 0, 0);
    }
}

}  // namespace

// Only one frame counts: thick 4, else dialog 3, else border 1. Example: thick frame, full
// caption, WS_EX_CLIENTEDGE and WS_VSCROLL give left 6, top 24, right 22, bottom 6.
RECT NonClientInsets(DWORD style, DWORD exStyle) {
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = kThickFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = kDialogFrame;
    else if (style & WS_BORDER)
        frame = kBorder;
    RECT insets{frame, frame, frame, frame};
    // WS_CAPTION is two bits, so both must be set; WS_BORDER alone adds no caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        insets.top += (exStyle & WS_EX_TOOLWINDOW) ? kToolCaption : kCaption;
    // A client edge takes precedence over a static edge, and the chosen edge is added to all four
    // sides.
    int edge = (exStyle & WS_EX_CLIENTEDGE) ? kClientEdge : (exStyle & WS_EX_STATICEDGE) ? 1 : 0;
    insets.left += edge;
    insets.top += edge;
    insets.right += edge;
    insets.bottom += edge;
    if (style & WS_VSCROLL) insets.right += kScrollBar;
    if (style & WS_HSCROLL) insets.bottom += kScrollBar;
    return insets;
}

// Adds the left and top insets to the window's screen origin. A handle with no window object, or
// the desktop, yields (0, 0), so coordinates relative to it are screen coordinates.
POINT ClientOriginOnScreen(HWND hwnd) {
    Lock lock(WindowLock());
    auto window = FindWindowObject(hwnd);
    if (!window || hwnd == DesktopHandle()) return POINT{0, 0};
    POINT origin = WindowOriginOnScreen(*window);
    RECT insets = NonClientInsets(window->style, window->exStyle);
    return POINT{origin.x + insets.left, origin.y + insets.top};
}

// Sends WM_SIZE with the client width and height packed into lParam. Then sends WM_MOVE with the
// client origin in the parent's client coordinates, or in screen coordinates for a top-level
// window.
void SendSizeAndMove(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    HWND parent = nullptr;
    if (auto window = FindWindowObject(hwnd)) parent = window->parent;
    POINT origin{0, 0};
    // Mapping the client's (0, 0) into the parent gives the client origin relative to the parent's
    // client area.
    MapWindowPoints(hwnd, parent, &origin, 1);
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
}

}  // namespace vpr::user

using namespace vpr::user;

extern "C" {

BOOL WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r) return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}
BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
// Null counts as empty, and so does any rect with zero or negative width or height.
BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// The right and bottom edges are exclusive: (10,10,20,20) holds (19,19) but not (20,10).
BOOL WINAPI PtInRect(const RECT* r, POINT pt) {
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}
// An empty overlap zeroes dst and returns FALSE. Example: (0,0,10,10) and (5,5,20,20) give
// (5,5,10,10).
BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
// The result is the bounding box of the non-empty inputs only. dst may be the same object as a, as
// in InvalidateRect; each branch reads its inputs before writing dst.
BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    if (IsRectEmpty(a)) {
        *dst = IsRectEmpty(b) ? RECT{} : *b;
    } else if (IsRectEmpty(b)) {
        *dst = *a;
    } else {
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                    std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(dst);
}
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
           a->bottom == b->bottom;
}

// The stored rect is shifted by the parent's client origin to give screen coordinates.
BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    Lock lock(WindowLock());
    auto window = WindowOrError(hwnd);
    if (!window || !rect) return FALSE;
    POINT origin{0, 0};
    if (window->parent) origin = vpr::user::ClientOriginOnScreen(window->parent);
    *rect = window->rect;
    OffsetRect(rect, origin.x, origin.y);
    return TRUE;
}

// The client size is the outer size minus the insets, floored at 0, with origin (0,0); the desktop
// has no insets. Example: a 200x100 window with insets (6,24,22,6) gives (0,0,172,70).
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    Lock lock(WindowLock());
    auto window = WindowOrError(hwnd);
    if (!window || !rect) return FALSE;
    RECT insets = NonClientInsets(window->style, window->exStyle);
    if (hwnd == DesktopHandle()) insets = RECT{};
    LONG width = window->rect.right - window->rect.left - insets.left - insets.right;
    LONG height = window->rect.bottom - window->rect.top - insets.top - insets.bottom;
    *rect = RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
    return TRUE;
}

// The update runs in order: fill in the kept values, let WM_WINDOWPOSCHANGING edit pos, apply the
// change under the lock, invalidate, send WM_WINDOWPOSCHANGED, then fix activation. The lock is
// not held across SendMessageA, and IsWindow is rechecked afterwards because a handler may destroy
// the window.
BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    auto window = WindowOrError(hwnd);
    if (!window || hwnd == DesktopHandle()) return FALSE;
    WINDOWPOS pos{hwnd, after, x, y, std::max(cx, 0), std::max(cy, 0), flags};
    RECT old;
    {
        Lock lock(WindowLock());
        old = window->rect;
    }
    // Filled in before WM_WINDOWPOSCHANGING so the handler sees the kept values rather than the
    // ignored arguments.
    if (flags & SWP_NOMOVE) {
        pos.x = old.left;
        pos.y = old.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = old.right - old.left;
        pos.cy = old.bottom - old.top;
    }
    SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!IsWindow(hwnd)) return FALSE;
    bool moved, sized, shown = false, hidden = false;
    {
        Lock lock(WindowLock());
        // Clamped again because the handler may have written any values into pos.
        pos.x = ClampCoordinate(pos.x);
        pos.y = ClampCoordinate(pos.y);
        pos.cx = ClampCoordinate(std::max(pos.cx, 0));
        pos.cy = ClampCoordinate(std::max(pos.cy, 0));
        window->rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
        // Example: old rect (10,10,110,60) and new pos 10, 10, 120x50 give not moved but sized,
        // since 120 differs from 100.
        moved = pos.x != old.left || pos.y != old.top;
        sized = pos.cx != old.right - old.left || pos.cy != old.bottom - old.top;
        // Visibility changes only when the style actually flips. The flags come from pos, so a
        // WM_WINDOWPOSCHANGING handler can add or drop them.
        if ((pos.flags & SWP_SHOWWINDOW) && !(window->style & WS_VISIBLE)) {
            window->style |= WS_VISIBLE;
            shown = true;
        }
        if ((pos.flags & SWP_HIDEWINDOW) && (window->style & WS_VISIBLE)) {
            window->style &= ~static_cast<DWORD>(WS_VISIBLE);
            hidden = true;
        }
        if (!(pos.flags & SWP_NOZORDER)) Reorder(*window, pos.hwndInsertAfter);
    }
    if (!sized) pos.flags |= kNoClientSize;
    if (!moved) pos.flags |= kNoClientMove;
    // Invalidation happens only on a size change or on showing; a pure move does not invalidate.
    if ((sized || shown) && !(pos.flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
    SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // If the handler destroyed the window, the call still returns TRUE but skips the activation
    // steps.
    if (!IsWindow(hwnd)) return TRUE;
    if (hidden) HandOffActivation(hwnd);
    // Activation goes only to a newly shown top-level window whose queue is CurrentQueue().
    if (shown && !window->parent && !(pos.flags & SWP_NOACTIVATE) &&
        window->queue.get() == &CurrentQueue())
        SetActiveWindow(hwnd);
    return TRUE;
}

// Never changes z-order or activation. repaint FALSE suppresses the invalidation.
BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Adds the difference between the two client origins to each point. The return value packs dx and
// dy, each truncated to 16 bits. Example: going from origin (110,74) to (100,50) adds (10,24).
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a = vpr::user::ClientOriginOnScreen(from);
    POINT b = vpr::user::ClientOriginOnScreen(to);
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
    if (!WindowOrError(hwnd) || !point) return FALSE;
    MapWindowPoints(nullptr, hwnd, point, 1);
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
    if (!WindowOrError(hwnd) || !point) return FALSE;
    MapWindowPoints(hwnd, nullptr, point, 1);
    return TRUE;
}

// pt is in the parent's client coordinates, as are the children's stored rects. The result is null
// outside the client area, else the first listed child holding the point (visibility is not
// checked), else the parent itself.
HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) {
    Lock lock(WindowLock());
    auto window = WindowOrError(parent);
    if (!window) return nullptr;
    RECT client;
    GetClientRect(parent, &client);
    if (!PtInRect(&client, pt)) return nullptr;
    for (HWND child : window->children) {
        auto c = FindWindowObject(child);
        if (c && PtInRect(&c->rect, pt)) return child;
    }
    return parent;
}

HWND WINAPI WindowFromPoint(POINT pt) {
    Lock lock(WindowLock());
    // The deepest visible, enabled window under the point, top of z-order first.
    std::function<HWND(const std::vector<HWND>&)> search = [&](const std::vector<HWND>& windows) -> HWND {
        for (HWND hwnd : windows) {
            auto window = FindWindowObject(hwnd);
            if (!window || !(window->style & WS_VISIBLE)) continue;
            RECT rect;
            GetWindowRect(hwnd, &rect);
            if (!PtInRect(&rect, pt)) continue;
            // A disabled window under the point ends the search and is reported as its parent, or
            // as itself when top-level.
            if (window->style & WS_DISABLED) return window->parent ? window->parent : hwnd;
            // Screen rects from GetWindowRect are used at every level, so pt is never converted.
            // The window itself answers when none of its children holds the point.
            HWND inner = search(window->children);
            return inner ? inner : hwnd;
        }
        return nullptr;
    };
    HWND found = search(TopLevelWindows());
    return found ? found : DesktopHandle();
}

// Grows a client rect into the outer rect using the same insets as GetClientRect, plus kMenuBar on
// top if menu is set. Example: (0,0,172,70) with insets (6,24,22,6) becomes (-6,-24,194,76), which
// is 200x100.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    RECT insets = NonClientInsets(style, exStyle);
    rect->left -= insets.left;
    rect->top -= insets.top + (menu ? kMenuBar : 0);
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

// Returns the previous visibility, not success.
BOOL WINAPI ShowWindow(HWND hwnd, int command) {
    auto window = WindowOrError(hwnd);
    if (!window) return FALSE;
    bool was = window->style & WS_VISIBLE;
    bool show = command != SW_HIDE;
    // Child windows and the no-activate commands never activate.
    bool activate = show && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                    command != SW_SHOWMINNOACTIVE && !(window->style & WS_CHILD);
    // When visibility would not change, no messages are sent, though a top-level window may still
    // be activated.
    if (show == was) {
        if (activate && window->queue.get() == &CurrentQueue()) SetActiveWindow(hwnd);
        return was;
    }
    // Sent before the style changes, so the handler still sees the old visibility.
    SendMessageA(hwnd, WM_SHOWWINDOW, show, 0);
    if (!IsWindow(hwnd)) return was;
    UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    if (!activate) flags |= SWP_NOACTIVATE;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags);
    // The pending WM_SIZE and WM_MOVE are sent once, on a show. The flag is cleared before sending
    // so those handlers cannot trigger the pair again.
    if (show && window->sizeAndMovePending && IsWindow(hwnd)) {
        window->sizeAndMovePending = false;
        SendSizeAndMove(hwnd);
    }
    return was;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Lock lock(WindowLock());
    return VisibleChain(hwnd);
}

// A null handle invalidates every top-level window in full. The list is copied under the lock and
// the recursive calls run without holding it.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        std::vector<HWND> all;
        {
            Lock lock(WindowLock());
            all = TopLevelWindows();
        }
        for (HWND top : all) InvalidateRect(top, nullptr, erase);
        return TRUE;
    }
    Lock lock(WindowLock());
    auto window = WindowOrError(hwnd);
    if (!window) return FALSE;
    RECT client;
    GetClientRect(hwnd, &client);
    RECT part = client;
    // A rect outside the client area, or an empty client area, leaves the update area unchanged
    // and still returns TRUE.
    if (rect && !IntersectRect(&part, rect, &client)) return TRUE;
    if (IsRectEmpty(&part)) return TRUE;
    // The update area is a single bounding rectangle. Example: invalidating (0,0,10,10) and then
    // (50,50,60,60) gives (0,0,60,60).
    UnionRect(&window->update, &window->update, &part);
    window->hasUpdate = true;
    if (erase) window->eraseUpdate = true;
    MarkPaintPending(*window);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
    Lock lock(WindowLock());
    auto window = WindowOrError(hwnd);
    if (!window) return FALSE;
    // The update area is kept as one rectangle; a part that covers it clears it.
    RECT covered;
    // Only null or a rect covering the whole update area clears it. Example: with an update area
    // of (0,0,60,60), the rect (0,0,30,60) leaves it unchanged.
    if (!rect || (IntersectRect(&covered, rect, &window->update) && EqualRect(&covered, &window->update))) {
        window->hasUpdate = false;
        window->eraseUpdate = false;
        window->update = RECT{};
    }
    return TRUE;
}

// The erase argument is ignored, and the rect is returned as stored, in client coordinates.
BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL /*erase*/) {
    Lock lock(WindowLock());
    auto window = WindowOrError(hwnd);
    if (!window) return FALSE;
    if (rect) *rect = window->hasUpdate ? window->update : RECT{};
    return window->hasUpdate;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    auto window = WindowOrError(hwnd);
    if (!window) return FALSE;
    // WM_PAINT is sent directly, and only when an update area is pending and the whole ancestor
    // chain is visible.
    if (window->hasUpdate && IsWindowVisible(hwnd)) SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

}  // extern "C"
