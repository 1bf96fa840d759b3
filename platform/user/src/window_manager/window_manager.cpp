/*
 * Implements the window-class registry, the atom table, window look-up by handle and the
 * per-thread message queues, all behind one recursive window lock. Class names and registered
 * message names share one case-insensitive atom table, and FindClass resolves a name or atom
 * through module, global and system classes in that order. Each thread gets a ThreadQueue on first
 * use, owned by a thread-local holder and listed weakly in a registry keyed by thread id. At
 * thread exit the holder destroys the thread's root windows, releases every sender still waiting
 * on it and removes the registry entry. HandleSentMessages runs messages that other threads
 * queued, on the owning thread.
 */
#include "window_manager.h"

#include <algorithm>
#include <typeinfo>

#include "vpr/win/error.h"
#include "vpr/win/thread.h"

namespace vpr::user {

using vpr::win::HandleTable;

// Only ASCII letters are folded, so bytes of 128 and above compare by raw value; "Edit" and "EDIT"
// are equal, but accented letters of different case are not.
bool CaseLess::operator()(const std::string& a, const std::string& b) const {
    // Names are folded as the C library's default locale folds them: 'A' to
    // 'Z' only. Properties are looked up on every message a page gets, so
    // the fold is done here rather than through the locale.
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](unsigned char x, unsigned char y) { return fold(x) < fold(y); });
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    // The size test is a shortcut: folding never changes length, so strings of different sizes can
    // never be equal.
    return a.size() == b.size() && !CaseLess()(a, b) && !CaseLess()(b, a);
}

std::recursive_mutex& WindowLock() {
    // Allocated and never freed, so the lock outlives static destruction; QueueHolder's
    // destructor, which runs at thread exit, still takes it.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

std::shared_ptr<Window> FindWindowObject(HWND hwnd) {
    if (!hwnd) return nullptr;
    uintptr_t raw = reinterpret_cast<uintptr_t>(hwnd);
    // Handles are keyed in the handle table by 32-bit numbers, so any wider value cannot name a
    // window.
    if (raw > 0xFFFFFFFFu) return nullptr;
    // Every message looks its window up, often several times: the exact
    // type is compared rather than cast to (a window is never a base).
    std::shared_ptr<vpr::win::KernelObject> object = HandleTable::Instance().Get(static_cast<uint32_t>(raw));
    if (!object || typeid(*object) != typeid(Window)) return nullptr;
    return std::static_pointer_cast<Window>(std::move(object));
}

std::shared_ptr<Window> WindowOrError(HWND hwnd) {
    auto window = FindWindowObject(hwnd);
    if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

std::vector<HWND>& TopLevelWindows() {
    static auto* list = new std::vector<HWND>;
    return *list;
}

namespace {

struct ClassTable {
    // Module classes by (module, name); global and system classes by name.
    std::map<std::pair<HINSTANCE, std::string>, std::shared_ptr<WindowClass>> local;
    std::map<std::string, std::shared_ptr<WindowClass>, CaseLess> global;
    std::map<std::string, std::shared_ptr<WindowClass>, CaseLess> system;
    std::map<std::string, ATOM, CaseLess> atoms;
    std::map<ATOM, std::string> atomNames;
};

ClassTable& Classes() {
    static auto* table = new ClassTable;
    return *table;
}

std::string ClassKey(LPCSTR name) {
    if (IS_INTRESOURCE(name)) {
        auto& names = Classes().atomNames;
        auto it = names.find(static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)));
        return it == names.end() ? std::string() : it->second;
    }
    return name;
}

}  // namespace

ATOM AddAtom(const std::string& name) {
    Lock lock(WindowLock());
    auto& table = Classes();
    auto it = table.atoms.find(name);
    if (it != table.atoms.end()) return it->second;
    // New atoms count up from 0xC000 by one per distinct name: the first name gets 0xC000, the
    // second 0xC001. Atoms are never removed, so the count stays in step with the map.
    ATOM atom = static_cast<ATOM>(0xC000 + table.atoms.size());
    table.atoms.emplace(name, atom);
    table.atomNames.emplace(atom, name);
    return atom;
}

std::shared_ptr<WindowClass> FindClass(LPCSTR name, HINSTANCE instance) {
    EnsureSystemClasses();
    Lock lock(WindowLock());
    std::string key = ClassKey(name);
    // An empty key means an integer atom the table does not know (or an empty name), which names
    // no class.
    if (key.empty()) return nullptr;
    auto& table = Classes();
    // A linear scan, because the local map orders its pair keys with the plain case-sensitive
    // string compare and cannot find a name of another case.
    for (auto& [k, cls] : table.local)
        if (k.first == instance && EqualNoCase(k.second, key)) return cls;
    if (auto it = table.global.find(key); it != table.global.end()) return it->second;
    if (auto it = table.system.find(key); it != table.system.end()) return it->second;
    // A class of another module is still found when the caller names no module.
    if (!instance)
        for (auto& [k, cls] : table.local)
            if (EqualNoCase(k.second, key)) return cls;
    return nullptr;
}

void RegisterSystemClass(const char* name, WNDPROC proc, UINT style, int windowExtra) {
    Lock lock(WindowLock());
    auto cls = std::make_shared<WindowClass>();
    cls->name = name;
    cls->atom = AddAtom(name);
    // System classes always carry CS_GLOBALCLASS. Registering the same name again replaces the
    // entry and keeps the atom, since AddAtom returns the existing one.
    cls->style = style | CS_GLOBALCLASS;
    cls->proc = proc;
    cls->windowExtra = windowExtra;
    cls->system = true;
    Classes().system[name] = cls;
}

DWORD CurrentThreadId() { return GetCurrentThreadId(); }

size_t WindowCount() {
    Lock lock(WindowLock());
    size_t count = 0;
    // Held in a std::function so the lambda can call itself. A handle that names no live window is
    // skipped together with its whole subtree.
    std::function<void(HWND)> add = [&](HWND hwnd) {
        auto window = FindWindowObject(hwnd);
        if (!window) return;
        ++count;
        for (HWND child : window->children) add(child);
    };
    for (HWND top : TopLevelWindows()) add(top);
    return count;
}

// ---- Thread queues ----

namespace {

std::map<DWORD, std::weak_ptr<ThreadQueue>>& QueueRegistry() {
    static auto* registry = new std::map<DWORD, std::weak_ptr<ThreadQueue>>;
    return *registry;
}

// Ends the thread's part in the window system when the thread ends: its
// windows are destroyed and whoever waits on a message sent to it gets 0.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (!queue) return;
        std::vector<HWND> windows;
        {
            Lock lock(WindowLock());
            // Copied under the lock, then walked without it: DestroyWindowTree sends messages, and
            // the lock is never held while a window procedure runs.
            windows = queue->windows;
        }
        for (HWND hwnd : windows) {
            auto window = FindWindowObject(hwnd);
            // Only roots are destroyed, windows with no parent or a dead one, because a child goes
            // with its parent's tree. Windows already being destroyed are left alone.
            if (window && !window->destroying && (!window->parent || !FindWindowObject(window->parent)))
                DestroyWindowTree(hwnd);
        }
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard guard(queue->mutex);
            queue->alive = false;
            // Pending sends are taken out under the queue's mutex; each sender is then marked done
            // with result left at its default of 0.
            pending.swap(queue->sent);
        }
        for (auto& sent : pending) {
            std::lock_guard guard(sent->sender->mutex);
            sent->done = true;
            sent->sender->wake.notify_all();
        }
        Lock lock(WindowLock());
        QueueRegistry().erase(queue->threadId);
    }
};

thread_local QueueHolder t_queue;

}  // namespace

std::shared_ptr<ThreadQueue> CurrentQueuePtr() {
    if (!t_queue.queue) {
        // Made lazily. The registry keeps only a weak pointer, while t_queue owns the queue, so
        // other threads can find it but never keep it alive.
        t_queue.queue = std::make_shared<ThreadQueue>(CurrentThreadId());
        Lock lock(WindowLock());
        QueueRegistry()[t_queue.queue->threadId] = t_queue.queue;
    }
    return t_queue.queue;
}

// Without a copy of the shared pointer: message loops ask for it at every
// look at the queue.
ThreadQueue& CurrentQueue() {
    // Called only to create the queue; its returned copy is dropped.
    if (!t_queue.queue) CurrentQueuePtr();
    return *t_queue.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
    if (threadId == CurrentThreadId()) return CurrentQueuePtr();
    Lock lock(WindowLock());
    auto it = QueueRegistry().find(threadId);
    // Null when that thread never made a queue or its queue has already gone.
    return it == QueueRegistry().end() ? nullptr : it->second.lock();
}

bool ThreadQueue::HandleSentMessages() {
    // A message is sent under the mutex together with QS_SENDMESSAGE, and
    // the kind is cleared only while nothing is sent: without it there is
    // nothing to take, and the lock is not needed to know.
    if (!(newKinds & QS_SENDMESSAGE)) return false;
    // handled is false on the first pass and true after any message has been run, so an empty
    // queue after the kind was set still returns false.
    for (bool handled = false;; handled = true) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard guard(mutex);
            if (this->sent.empty()) {
                // Cleared under the same mutex that guards the deque, so a message queued
                // concurrently either is seen here or sets the kind again after this.
                newKinds &= ~static_cast<UINT>(QS_SENDMESSAGE);
                return handled;
            }
            sent = this->sent.front();
            this->sent.pop_front();
        }
        // inSend counts nesting, since a handled message can itself lead to more sent messages
        // being handled.
        ++inSend;
        LRESULT result = 0;
        // A window destroyed before its message came up gets no call and the sender receives 0.
        if (FindWindowObject(sent->hwnd))
            result = CallWindow(sent->hwnd, sent->message, sent->wParam, sent->lParam);
        --inSend;
        // result and done are written under the sender's mutex, the one its wait on wake uses, so
        // the sender cannot miss the notification.
        std::lock_guard guard(sent->sender->mutex);
        sent->result = result;
        sent->done = true;
        sent->sender->wake.notify_all();
    }
}

// ---- Class registration ----

}  // namespace vpr::user

using namespace vpr::user;

extern "C" {

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    EnsureSystemClasses();
    Lock lock(WindowLock());
    std::string name = ClassKey(wc->lpszClassName);
    auto& table = Classes();
    bool global = wc->style & CS_GLOBALCLASS;
    // The global map compares names case-insensitively, so contains finds any case; the local
    // map's exact pair key only finds the same case, hence the scan below.
    bool exists = global ? table.global.contains(name)
                         : table.local.contains({wc->hInstance, name});
    if (!exists && !global)
        for (auto& [k, cls] : table.local)
            if (k.first == wc->hInstance && EqualNoCase(k.second, name)) exists = true;
    if (exists) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = name;
    cls->atom = AddAtom(name);
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->classExtra = wc->cbClsExtra;
    cls->windowExtra = wc->cbWndExtra;
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    // An integer menu resource id is not kept; only a string menu name is stored.
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) cls->menuName = wc->lpszMenuName;
    if (global)
        table.global[name] = cls;
    else
        table.local[{wc->hInstance, name}] = cls;
    return cls->atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    Lock lock(WindowLock());
    auto cls = FindClass(className, instance);
    if (!cls || cls->system) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class still used by a window stays.
    for (auto& [key, queue] : QueueRegistry()) {
        auto q = queue.lock();
        if (!q) continue;
        for (HWND hwnd : q->windows) {
            auto window = FindWindowObject(hwnd);
            if (window && window->windowClass == cls) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        }
    }
    auto& table = Classes();
    // Both maps are filtered by pointer identity; system classes never reach here, and the class's
    // atom stays in the atom table.
    std::erase_if(table.local, [&](auto& entry) { return entry.second == cls; });
    std::erase_if(table.global, [&](auto& entry) { return entry.second == cls; });
    return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* wc) {
    auto cls = FindClass(className, instance);
    if (!cls || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->style = cls->style;
    wc->lpfnWndProc = cls->proc;
    wc->cbClsExtra = cls->classExtra;
    wc->cbWndExtra = cls->windowExtra;
    wc->hInstance = cls->instance;
    wc->hIcon = cls->icon;
    wc->hCursor = cls->cursor;
    wc->hbrBackground = cls->background;
    // The returned strings point into the class's own std::string members.
    wc->lpszMenuName = cls->menuName.empty() ? nullptr : cls->menuName.c_str();
    wc->lpszClassName = cls->name.c_str();
    return TRUE;
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
    auto window = WindowOrError(hwnd);
    if (!window || !buffer || size <= 0) return 0;
    const std::string& name = window->windowClass->name;
    // Truncates to size - 1 bytes and returns the count copied: with size 4 and a class named
    // "Button" the buffer gets "But" and the result is 3.
    int n = std::min<int>(size - 1, static_cast<int>(name.size()));
    std::copy_n(name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

DWORD_PTR WINAPI GetClassLongA(HWND hwnd, int index) {
    auto window = WindowOrError(hwnd);
    if (!window) return 0;
    Lock lock(WindowLock());
    auto& cls = *window->windowClass;
    switch (index) {
    case GCL_STYLE: return cls.style;
    case GCL_WNDPROC: return reinterpret_cast<DWORD_PTR>(cls.proc);
    case GCL_HCURSOR: return reinterpret_cast<DWORD_PTR>(cls.cursor);
    case GCL_HBRBACKGROUND: return reinterpret_cast<DWORD_PTR>(cls.background);
    }
    // Any index other than the four above sets ERROR_INVALID_INDEX and returns 0.
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

DWORD_PTR WINAPI SetClassLongA(HWND hwnd, int index, LONG_PTR value) {
    auto window = WindowOrError(hwnd);
    if (!window) return 0;
    Lock lock(WindowLock());
    auto& cls = *window->windowClass;
    // The old value is read first; the recursive lock lets GetClassLongA take it again. An unknown
    // index changes nothing and returns 0 with ERROR_INVALID_INDEX set.
    DWORD_PTR old = GetClassLongA(hwnd, index);
    switch (index) {
    case GCL_STYLE: cls.style = static_cast<UINT>(value); break;
    case GCL_WNDPROC: cls.proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_HCURSOR: cls.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCL_HBRBACKGROUND: cls.background = reinterpret_cast<HBRUSH>(value); break;
    }
    return old;
}

UINT WINAPI RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Shares the atom table with class names, so a message named like a class (in any case) gets
    // that class's atom.
    return AddAtom(name);
}

}  // extern "C"
