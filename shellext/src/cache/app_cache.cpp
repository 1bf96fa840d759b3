/*
 * Keeps a cache of the directory's launcher folders and applications, built on a background worker
 * thread and read by shell code under m_lock. Each worker cycle reads the connected trees and the
 * launcher config, builds a CFolderNode list (one node per tree plus an optional personal node),
 * swaps it into m_pNodes with a rebuilt item map, signals the refresh events and asks the
 * extension host to refill its views. The worker then waits on m_hInterrupt for the configured
 * interval or until something interrupts it. Lookups split a key with SplitItemKey into a node key
 * and a name, then walk the node list under the lock. Stop and Dispose hand ownership of the cache
 * and library to the worker when it cannot end in time, and two atomic flags keep schedule checks
 * and launches from re-entering each other through nested message loops.
 */
#include "cache/app_cache.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "cache/folder_node.h"
#include "items/app_folder_item.h"
#include "items/folder_item.h"
#include "items/group_folder_item.h"
#include "module/item_key.h"
#include "module/module_utilities.h"
#include "module/shell_app_library.h"
#include "vpr/directory/client.h"
#include "vpr/directory/connections.h"
#include "vpr/directory/network_calls.h"

namespace {

// Starting value that GetFlagsForKey ORs each folder's flags into.
const DWORD kNoFolderFlags = 0;
// Resource that CWaitAnimation opens; the next value is the child window id of its control.
const DWORD kRefreshAnimation = 130;
const UINT kAnimationId = 0x7A30;


// A linear scan, used to drop duplicate tree entries and repeated launch keys.
BOOL InArray(const CStringArray& array, const CString& text) {
    for (int i = 0; i < array.GetSize(); ++i)
        if (array[i] == text) return TRUE;
    return FALSE;
}

// A null array lets a caller ask only for a count.
void Append(CStringArray* keys, const CString& key) {
    if (keys) keys->Add(key);
}

// Handles what is waiting in the thread's queue.
void PumpMessages() {
    // Called between short waits so the waiting thread's windows keep handling paint and input
    // messages; it returns as soon as the queue is empty.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The wait animation over a view's client area, for as long as it lives.
class CWaitAnimation {
public:
    // With no live view, no control is created and the destructor finds no window to destroy. Play
    // from frame 0 to the last frame (-1), repeating without end (-1).
    explicit CWaitAnimation(HWND view) {
        if (!view || !IsWindow(view)) return;
        RECT client;
        GetClientRect(view, &client);
        if (m_animation.Create(WS_CHILD | WS_VISIBLE | ACS_CENTER | ACS_TRANSPARENT, client, CWnd::FromHandle(view),
                               kAnimationId) &&
            m_animation.Open(kRefreshAnimation))
            m_animation.Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1));
    }
    ~CWaitAnimation() {
        if (m_animation.m_hWnd && IsWindow(m_animation.m_hWnd)) m_animation.DestroyWindow();
    }

private:
    CAnimateCtrl m_animation;
};

}  // namespace

// The whole key counts: keys of one tree share their first characters, and a
// hash of those alone put every application in one bucket.
size_t CAppCache::KeyHash::operator()(const CString& key) const {
    // The length is passed explicitly, so the hash covers exactly the string's characters.
    return std::hash<std::string_view>()(std::string_view(key, static_cast<size_t>(key.GetLength())));
}

// The item map starts with 17 buckets. The three events are manual-reset and start unset, so
// waiters block until the worker sets them.
CAppCache::CAppCache(CShellAppLibrary* pLibrary) : m_pLibrary(pLibrary), m_items(17) {
    SvcInitialize(nullptr, nullptr);
    m_hRefreshed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_hFirstRefreshed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_hInterrupt = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CStringArray logins;
    // The login list is read before the worker starts, giving CheckLoginChange a baseline to
    // compare against.
    ReadLoginList(logins);
    {
        CCacheLock::Scope scope(m_lock);
        m_logins.Copy(logins);
    }
    // The worker starts last, once the events and login list it uses are in place.
    m_hThread = CreateThread(nullptr, 0, WorkerThread, this, 0, &m_dwThreadId);
    if (m_hThread)
        SetThreadPriority(m_hThread, THREAD_PRIORITY_BELOW_NORMAL);
    else
        m_bHandOver = TRUE;  // no worker will end to take anything over
}

CAppCache::~CAppCache() {
    // The object goes: a worker still running must end first.
    if (!Stop()) {
        // Stop gave up after kCacheStopMs. Here there is no limit, and the second Stop finds the
        // thread ended: its zero wait succeeds, so it closes the handle and frees the nodes. When
        // the worker itself deletes the cache, Stop runs on the worker thread and skips the wait.
        WaitForSingleObject(m_hThread, INFINITE);
        Stop();
    }
    // The events are closed only after the worker is gone, because the worker waits on and sets
    // them.
    CloseHandle(m_hRefreshed);
    CloseHandle(m_hFirstRefreshed);
    CloseHandle(m_hInterrupt);
}

// Returns FALSE, having freed nothing, when the worker has not ended within the limit. Setting
// m_hInterrupt ends the worker's idle wait and makes IsInterrupted cut a running cycle short. A
// call made on the worker thread itself skips the wait.
BOOL CAppCache::Stop() {
    m_bStop = TRUE;
    SetEvent(m_hInterrupt);
    // Waiters for a refresh that will not come go on.
    SetEvent(m_hFirstRefreshed);
    SetEvent(m_hRefreshed);
    if (m_hThread && GetCurrentThreadId() != m_dwThreadId) {
        // The limit counts from the first call, so that stopping and then
        // disposing of a hung worker waits once.
        if (!m_bStopStarted) {
            m_dwStopStart = GetTickCount();
            m_bStopStarted = TRUE;
        }
        const DWORD elapsed = GetTickCount() - m_dwStopStart;
        // The unsigned tick subtraction stays correct across a GetTickCount wrap. For example, if
        // the first call waited the full limit and timed out, a later call sees elapsed ≥
        // kCacheStopMs and only polls with a zero wait.
        const DWORD wait = elapsed < kCacheStopMs ? kCacheStopMs - elapsed : 0;
        // The worker may be inside the library with the node list it is
        // building: nothing is freed while it runs.
        if (WaitForSingleObject(m_hThread, wait) != WAIT_OBJECT_0) return FALSE;
    }
    if (m_hThread) {
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    // The list is detached under the lock and deleted outside it, so no lookup walks freed nodes
    // and the lock is not held during the deletes.
    CFolderNode* nodes;
    {
        CCacheLock::Scope scope(m_lock);
        nodes = m_pNodes;
        m_pNodes = nullptr;
        ClearItemMap();
    }
    DeleteNodes(nodes);
    // The exchange clears the flag, so personal changes still pending are written once even when
    // Stop runs twice.
    if (m_bPersonalChanged.exchange(FALSE)) WriteNRDFolders();
    return TRUE;
}

// The library is stored before the exchange so that a worker ending now finds it. Of the worker
// and Dispose, whichever sets m_bHandOver second does the deleting. If the worker already ended,
// or never started, the exchange returns TRUE and both objects are deleted here. A null cache only
// deletes the library.
void CAppCache::Dispose(CAppCache* cache, CShellAppLibrary* library) {
    if (cache) {
        cache->Stop();
        cache->m_pHandedLibrary = library;
        // The worker is still held up: it deletes both when it ends.
        if (!cache->m_bHandOver.exchange(TRUE)) return;
    }
    delete cache;
    delete library;
}

// Follows m_pNext to the end; a null list does nothing.
void CAppCache::DeleteNodes(CFolderNode* first) {
    while (first) {
        CFolderNode* next = first->m_pNext;
        delete first;
        first = next;
    }
}

// ---- the worker --------------------------------------------------------------

DWORD WINAPI CAppCache::WorkerThread(LPVOID param) {
    // Texts and resources of this module, not of the host program.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    auto* cache = static_cast<CAppCache*>(param);
    // Returns when m_bStop is set.
    cache->RunWorker();
    // Disposed of while this worker was held up: the cache and the binding
    // are this thread's to delete.
    if (cache->m_bHandOver.exchange(TRUE)) {
        CShellAppLibrary* library = cache->m_pHandedLibrary;
        delete cache;
        delete library;
    }
    return 0;
}

// A cycle that was interrupted returns FALSE and a new one starts at once. A completed or failed
// cycle waits for the interval or an interrupt.
void CAppCache::RunWorker() {
    while (!m_bStop) {
        DWORD waitTime = INFINITE;
        BOOL completed = FALSE;
        try {
            completed = RunCycle(&waitTime);
        } catch (...) {
            completed = TRUE;  // wait as after a cycle, then try again
        }
        if (m_bStop) break;
        if (completed) WaitForSingleObject(m_hInterrupt, waitTime);
    }
}

BOOL CAppCache::RunCycle(DWORD* waitTime) {
    // The event is reset at the start, so an interrupt that arrives during the cycle stays set and
    // aborts it at the next IsInterrupted check.
    ResetEvent(m_hInterrupt);
    if (m_bStop) return FALSE;
    // Marks the folders as read while local personal changes are pending, so the directory copy is
    // not read back over them before WriteNRDFolders stores them.
    if (m_bPersonalChanged) m_bNRDRead = TRUE;
    if (!m_bNRDRead) {
        CStringArray trees;
        ReadTreeList(trees);
        BOOL read = FALSE;
        for (int i = 0; i < trees.GetSize(); ++i) {
            // Tree entries end in a tab, which is dropped here: "CORP\t" becomes "CORP".
            // m_bNRDRead becomes TRUE only if at least one tree's read succeeded, so failed reads
            // are retried next cycle.
            CString tree = trees[i].Left(trees[i].GetLength() - 1);
            DIR_CONTEXT context = m_pLibrary->AllocContext(tree);
            if (m_pLibrary->ReadNRDFolders(context, tree)) read = TRUE;
            if (context != kNoContext) m_pLibrary->FreeContext(context);
        }
        m_bNRDRead = read;
    }
    ReadConfig();
    DWORD flags, interval;
    {
        CCacheLock::Scope scope(m_lock);
        flags = KmappConfigGet(m_config, KMAPP_CONFIG_OFFSET_FLAGS);
        interval = KmappConfigGet(m_config, KMAPP_CONFIG_OFFSET_INTERVAL);
    }
    *waitTime = (flags & CACHE_CONFIG_NO_TIMED_REFRESH) || interval == 0 ? INFINITE : interval * 1000;
    if (IsInterrupted()) return FALSE;

    // The tree is built without the lock because it makes directory calls. Only the swap and the
    // map rebuild hold it, and the old list is freed after the lock is released.
    CFolderNode* fresh = BuildFolderTree();
    CFolderNode* old;
    {
        CCacheLock::Scope scope(m_lock);
        ClearItemMap();
        RebuildItemMap(fresh);
        old = m_pNodes;
        m_pNodes = fresh;
    }
    DeleteNodes(old);
    if (IsInterrupted()) return FALSE;

    // The count rises before the events are signalled, because waiters use it, not the events, to
    // tell that a rebuild happened. m_hFirstRefreshed stays set for good; the pulse releases
    // whoever waits on m_hRefreshed now and leaves it unset.
    ++m_nRebuildCount;
    SetEvent(m_hFirstRefreshed);
    PulseEvent(m_hRefreshed);
    // The tray window runs the schedule check at once (the worker only posts
    // to its handle); the views refill.
    if (CExtensionHost* host = GetExtensionHost()) {
        host->PostScheduleCheck();
        host->BroadcastRefill(FALSE);
    }
    // Writes what Rebuild changed in the personal node, then clears the flag that kept the
    // directory copy from being reread.
    if (m_bPersonalChanged) {
        WriteNRDFolders();
        m_bPersonalChanged = FALSE;
    }
    // Runs after the new tree is published and the views are told, so preloading does not delay
    // the refill.
    PreloadItems();
    return TRUE;
}

void CAppCache::ReadConfig() {
    // Zeroed, so a failed read leaves every config value at zero: no flags, and an interval of 0,
    // which means no timed refresh.
    BYTE config[KMAPP_CONFIG_SIZE] = {};
    DIR_CONTEXT context = m_pLibrary->AllocContext(nullptr);
    m_pLibrary->ReadLauncherConfig(context, config);
    if (context != kNoContext) m_pLibrary->FreeContext(context);
    CCacheLock::Scope scope(m_lock);
    // Copied under the lock so that readers never see a half-written config.
    std::memcpy(m_config, config, sizeof config);
}

// Each connected tree's context is allocated only for this write and freed at once.
void CAppCache::WriteNRDFolders() {
    CStringArray trees;
    ReadTreeList(trees);
    for (int i = 0; i < trees.GetSize(); ++i) {
        CString tree = trees[i].Left(trees[i].GetLength() - 1);
        DIR_CONTEXT context = m_pLibrary->AllocContext(tree);
        m_pLibrary->WriteNRDFolders(context, tree);
        if (context != kNoContext) m_pLibrary->FreeContext(context);
    }
}

// Walks every node that has a folder for any association, fetching each folder and application
// item through GetItem with one context per node and releasing it at once. It checks for an
// interrupt before each node and each item, so Stop or a refresh request cuts it short.
void CAppCache::PreloadItems() {
    CStringArray nodeKeys;
    CountFolders(KMAPP_ASSOC_ALL, &nodeKeys);
    for (int n = 0; n < nodeKeys.GetSize(); ++n) {
        if (IsInterrupted()) return;
        // Nodes whose key has no tree part get no context and are skipped.
        DIR_CONTEXT context = AllocContextForKey(nodeKeys[n]);
        if (context == kNoContext) continue;
        CStringArray keys;
        ListFolders(KMAPP_ASSOC_ALL, nodeKeys[n], &keys);
        ListNodeApps(KMAPP_ASSOC_ALL, nodeKeys[n], &keys);
        for (int k = 0; k < keys.GetSize() && !IsInterrupted(); ++k)
            if (CFolderItem* item = GetItem(keys[k], context)) item->Release();
        m_pLibrary->FreeContext(context);
    }
}

BOOL CAppCache::IsInterrupted() const {
    // The zero-timeout wait polls the manual-reset event without clearing it.
    return m_bStop || WaitForSingleObject(m_hInterrupt, 0) == WAIT_OBJECT_0;
}

// ---- trees, logins, nodes and the item map -------------------------------------

DIR_CONTEXT CAppCache::AllocContextForKey(LPCSTR key) {
    CString first, second;
    SplitItemKey(key, first, second);
    if (first.IsEmpty()) return kNoContext;
    // The node part keeps the trailing separator of a tree entry, so its last character is dropped
    // to get the tree name.
    return m_pLibrary->AllocContext(first.Left(first.GetLength() - 1));
}

// Collects each connected tree once, as "tree\t", keeping only trees for which the library can
// allocate a context. That context only proves the tree usable and is freed at once. Returns the
// number of entries.
int CAppCache::ReadTreeList(CStringArray& trees) {
    trees.RemoveAll();
    uint32_t scan = 0, connection = 0;
    while (ConnScanConnections(&scan, &connection) == CONN_SUCCESS) {
        char name[66] = {};
        if (ConnGetConnectionInfo(connection, CONN_INFO_TREE_NAME, sizeof name, name) != CONN_SUCCESS) continue;
        // The buffer is terminated explicitly in case the call filled it completely.
        name[sizeof name - 1] = '\0';
        if (!name[0]) continue;
        TrimTreeName(name);
        CString entry = CString(name) + "\t";
        if (InArray(trees, entry)) continue;
        DIR_CONTEXT context = m_pLibrary->AllocContext(name);
        if (context == kNoContext) continue;
        m_pLibrary->FreeContext(context);
        trees.Add(entry);
    }
    return static_cast<int>(trees.GetSize());
}

namespace {

// "tree\tabbreviated user" of a usable context; empty when it says nothing.
CString LoginEntry(DIR_CONTEXT context, const CString& knownTree) {
    CString tree = knownTree;
    if (tree.IsEmpty()) {
        char name[DIR_MAX_NAME] = {};
        if (DirGetContextInfo(context, DIR_KEY_TREE_NAME, name) != DIR_SUCCESS) return "";
        name[sizeof name - 1] = '\0';
        TrimTreeName(name);
        tree = name;
    }
    // Both user names go into fixed 514-byte buffers that the directory calls fill.
    char user[514] = {}, abbreviated[514] = {};
    if (DirGetCurrentUserName(context, user) != DIR_SUCCESS) return "";
    if (DirAbbreviateName(context, user, abbreviated) != DIR_SUCCESS) return "";
    return tree + "\t" + abbreviated;
}

}  // namespace

// The first entry comes from the default context, which finds its own tree name. Each connected
// tree then adds an entry unless some entry already contains "tree\t". For example, a default
// login on CORP gives "CORP\tuser", and a connection to CORP adds nothing more.
void CAppCache::ReadLoginList(CStringArray& logins) {
    logins.RemoveAll();
    DIR_CONTEXT context = m_pLibrary->AllocContext(nullptr);
    if (context != kNoContext) {
        CString entry = LoginEntry(context, "");
        if (!entry.IsEmpty()) logins.Add(entry);
        m_pLibrary->FreeContext(context);
    }
    uint32_t scan = 0, connection = 0;
    while (ConnScanConnections(&scan, &connection) == CONN_SUCCESS) {
        char name[67] = {};
        if (ConnGetConnectionInfo(connection, CONN_INFO_TREE_NAME, sizeof name, name) != CONN_SUCCESS) continue;
        name[sizeof name - 1] = '\0';
        if (!name[0]) continue;
        TrimTreeName(name);
        CString prefix = CString(name) + "\t";
        BOOL known = FALSE;
        for (int i = 0; i < logins.GetSize() && !known; ++i) known = logins[i].Find(prefix) >= 0;
        if (known) continue;
        DIR_CONTEXT tree = m_pLibrary->AllocContext(name);
        if (tree == kNoContext) continue;
        CString entry = LoginEntry(tree, name);
        if (!entry.IsEmpty()) logins.Add(entry);
        m_pLibrary->FreeContext(tree);
    }
}

// Returns null when no tree is usable, with no personal node either. The link pointer always
// addresses the last m_pNext, so nodes stay in tree order and the personal node, unless the config
// turns it off, comes last.
CFolderNode* CAppCache::BuildFolderTree() {
    CStringArray trees;
    if (ReadTreeList(trees) == 0) return nullptr;
    CFolderNode* first = nullptr;
    CFolderNode** link = &first;
    for (int i = 0; i < trees.GetSize(); ++i) {
        *link = new CFolderNode(this, trees[i], FALSE);
        link = &(*link)->m_pNext;
    }
    BOOL noPersonal;
    {
        CCacheLock::Scope scope(m_lock);
        noPersonal = (KmappConfigGet(m_config, KMAPP_CONFIG_OFFSET_FLAGS) & CACHE_CONFIG_NO_PERSONAL) != 0;
    }
    if (!noPersonal) *link = new CFolderNode(this, nullptr, TRUE);
    return first;
}

// Drops the map's reference on every item and empties it. Callers hold m_lock.
void CAppCache::ClearItemMap() {
    for (auto& entry : m_items) entry.second->Release();
    m_items.clear();
}

// For each node that has an item, adds one CGroupFolderItem per folder under the key node key +
// folder name. A folder whose key is already mapped replaces the old item, which is released.
// Nodes that have no item add nothing.
void CAppCache::RebuildItemMap(CFolderNode* first) {
    for (CFolderNode* node = first; node; node = node->m_pNext) {
        CFolderItem* nodeItem = GetItem(node->m_strKey, kNoContext);
        if (!nodeItem) continue;
        CItemIdList nodeList = nodeItem->GetAbsoluteIdList();
        for (KmappFolder* folder = node->m_pFolders; folder; folder = folder->next) {
            CString key = node->m_strKey + folder->name;
            CFolderItem* item = new CGroupFolderItem(node->m_strKey, folder->name, folder->flags, nodeList);
            auto found = m_items.find(key);
            if (found != m_items.end()) {
                found->second->Release();
                found->second = item;
            } else {
                m_items.emplace(key, item);
            }
        }
        nodeItem->Release();
    }
}

CFolderItem* CAppCache::FindMapItem(const CString& key) const {
    // The pointer stays the map's; this adds no reference.
    auto found = m_items.find(key);
    return found == m_items.end() ? nullptr : found->second;
}

// The item already stored under a key is kept. A different instance offered for that key is
// released, so after the call the given reference is either in the map or gone.
void CAppCache::StoreMapItem(const CString& key, CFolderItem* instance) {
    auto found = m_items.find(key);
    if (found != m_items.end()) {
        if (found->second != instance) instance->Release();
        return;
    }
    m_items.emplace(key, instance);
}

// A linear search by exact key over m_pNodes. Callers hold m_lock.
const CFolderNode* CAppCache::FindNode(const CString& nodeKey) const {
    for (const CFolderNode* node = m_pNodes; node; node = node->m_pNext)
        if (node->m_strKey == nodeKey) return node;
    return nullptr;
}

// Reads the object's base class and its icon and caption attributes. Where several icon attributes
// arrive, the last one wins and earlier icons are destroyed. A caption keeps only its first line
// ("Word\r\nEditor" becomes "Word"), and an empty caption falls back to the application name. An
// item is made only when the base class is one of kClasses; otherwise, or after an exception, the
// result is null. The local icon and any context allocated here are freed in every case.
CFolderItem* CAppCache::CreateAppItem(LPCSTR nodeKey, LPCSTR appName, DIR_CONTEXT context) {
    // Without a context, one for the tree the application comes from (for an
    // item of a personal folder, the tree whose folder holds it).
    DIR_CONTEXT own = kNoContext;
    CString tree;
    if (context == kNoContext && GetLaunchTree(CString(nodeKey) + appName, tree))
        context = own = m_pLibrary->AllocContext(tree);
    CFolderItem* item = nullptr;
    HICON icon = nullptr;
    try {
        DirObjectInfo info = {};
        char objectName[DIR_MAX_NAME] = {};
        CString className;
        if (DirReadObjectInfo(context, appName, objectName, &info) == DIR_SUCCESS) className = info.baseClass;
        static const LPCSTR kNames[] = {"App Icon", "App:Icon", "Description", "App:Caption", "App:Platform",
                                        "Full Name"};
        CString caption;
        // Asks for the six names of kNames.
        KmappAttribute* list = m_pLibrary->GetObjectAttributes(context, appName, kNames, 6);
        for (KmappAttribute* attribute = list; attribute; attribute = attribute->next) {
            if (!attribute->name || !attribute->values || !attribute->values->data) continue;
            CString name = attribute->name;
            if (name.CompareNoCase("App Icon") == 0 || name.CompareNoCase("App:Icon") == 0) {
                // A stream value: its first word is the open file handle.
                HICON next = m_pLibrary->GetIconFromHandle(*static_cast<HFILE*>(attribute->values->data));
                if (icon) DestroyIcon(icon);
                icon = next;
            } else if (name.CompareNoCase("Description") == 0 || name.CompareNoCase("App:Caption") == 0) {
                caption = static_cast<const char*>(attribute->values->data);
                int end = caption.Find("\r\n");
                if (end >= 0) caption = caption.Left(end);
            }
        }
        if (list) m_pLibrary->FreeGetObjectAttributes(list);
        if (caption.IsEmpty()) caption = appName;
        static const LPCSTR kClasses[] = {"Application (Windows NT)", "Application (Windows 95)",
                                          "Application (DOS)", "Application (Windows 3.x)", "App:Application"};
        for (LPCSTR cls : kClasses)
            if (className == cls) item = new CAppFolderItem(nodeKey, appName, caption, icon);
    } catch (...) {
        item = nullptr;
    }
    if (icon) DestroyIcon(icon);
    if (own != kNoContext) m_pLibrary->FreeContext(own);
    return item;
}

// Frees each context that was allocated. Entries that failed hold kNoContext, and ForKey returns
// them without trying again.
CTreeContexts::~CTreeContexts() {
    for (auto& entry : m_contexts)
        if (entry.second != kNoContext) m_pCache->GetLibrary()->FreeContext(entry.second);
}

// One context per launch tree, allocated the first time a key of that tree is asked for and reused
// for later keys.
DIR_CONTEXT CTreeContexts::ForKey(LPCSTR key) {
    CString tree;
    if (!m_pCache->GetLaunchTree(key, tree)) return kNoContext;
    auto found = m_contexts.find(tree);
    if (found == m_contexts.end()) found = m_contexts.emplace(tree, m_pCache->GetLibrary()->AllocContext(tree)).first;
    return found->second;
}

// ---- lookups ------------------------------------------------------------------

int CAppCache::CountFolders(DWORD mask, CStringArray* keys) {
    // A node counts if it is personal and the mask includes the launcher bit, or if any of its
    // folders shares a bit with the mask. An exception makes the result 0, though keys may already
    // have grown.
    CCacheLock::Scope scope(m_lock);
    int count = 0;
    try {
        for (const CFolderNode* node = m_pNodes; node; node = node->m_pNext) {
            BOOL counts = node->m_bPersonal && (mask & KMAPP_ASSOC_LAUNCHER);
            for (const KmappFolder* folder = node->m_pFolders; folder && !counts; folder = folder->next)
                counts = (folder->flags & mask) != 0;
            if (!counts) continue;
            ++count;
            Append(keys, node->m_strKey);
        }
    } catch (...) {
        return 0;
    }
    return count;
}

// Lists every node whatever its flags, appending to keys without clearing them.
int CAppCache::ListNodes(CStringArray& keys) {
    CCacheLock::Scope scope(m_lock);
    int count = 0;
    for (const CFolderNode* node = m_pNodes; node; node = node->m_pNext, ++count) keys.Add(node->m_strKey);
    return count;
}

// Keys are node key + folder name for each folder whose flags share a bit with the mask. An
// unknown node gives 0.
int CAppCache::ListFolders(DWORD mask, LPCSTR nodeKey, CStringArray* keys) {
    CCacheLock::Scope scope(m_lock);
    int count = 0;
    try {
        const CFolderNode* node = FindNode(nodeKey);
        if (!node) return 0;
        for (const KmappFolder* folder = node->m_pFolders; folder; folder = folder->next) {
            if (!(folder->flags & mask)) continue;
            ++count;
            Append(keys, node->m_strKey + folder->name);
        }
    } catch (...) {
        return 0;
    }
    return count;
}

// An application is listed only when one bit is set in its flags, its state and the mask together.
// For example, flags 0x3, state 0x1 and mask 0x2 give 0, and it is skipped.
int CAppCache::ListNodeApps(DWORD mask, LPCSTR nodeKey, CStringArray* keys) {
    CCacheLock::Scope scope(m_lock);
    int count = 0;
    try {
        const CFolderNode* node = FindNode(nodeKey);
        if (!node) return 0;
        for (const KmappFolder* folder = node->m_pFolders; folder; folder = folder->next)
            for (const KmappApplication* app = folder->applications; app; app = app->next) {
                if (!(app->flags & app->state & mask)) continue;
                ++count;
                Append(keys, node->m_strKey + app->name);
            }
    } catch (...) {
        return 0;
    }
    return count;
}

// An empty node key lists the nodes and an empty folder name lists the node's folders. Otherwise
// only the first folder with that exact name is listed, using the same three-way bit test as
// ListNodeApps.
int CAppCache::ListChildren(DWORD mask, LPCSTR nodeKey, LPCSTR folderName, CStringArray* keys) {
    if (!nodeKey || !*nodeKey) return CountFolders(mask, keys);
    if (!folderName || !*folderName) return ListFolders(mask, nodeKey, keys);
    CCacheLock::Scope scope(m_lock);
    int count = 0;
    try {
        const CFolderNode* node = FindNode(nodeKey);
        if (!node) return 0;
        for (const KmappFolder* folder = node->m_pFolders; folder; folder = folder->next) {
            if (std::strcmp(folder->name, folderName) != 0) continue;
            for (const KmappApplication* app = folder->applications; app; app = app->next) {
                if (!(app->flags & app->state & mask)) continue;
                ++count;
                Append(keys, node->m_strKey + app->name);
            }
            break;
        }
    } catch (...) {
        return 0;
    }
    return count;
}

int CAppCache::ListFolderChildren(DWORD mask, LPCSTR folderKey, CStringArray& keys) {
    CString nodeKey, folderName;
    SplitItemKey(folderKey, nodeKey, folderName);
    return ListChildren(mask, nodeKey, folderName, &keys);
}

// An empty key gives the launcher bit. A node key alone gives the union of its folders' flags.
// Otherwise each folder is checked in turn: its own name first, then the names of its
// applications. An unknown node or name gives 0.
DWORD CAppCache::GetFlagsForKey(LPCSTR key) {
    if (!key || !*key) return KMAPP_ASSOC_LAUNCHER;
    CString nodeKey, rest;
    SplitItemKey(key, nodeKey, rest);
    CCacheLock::Scope scope(m_lock);
    try {
        const CFolderNode* node = FindNode(nodeKey);
        if (!node) return 0;
        if (rest.IsEmpty()) {
            DWORD flags = kNoFolderFlags;
            for (const KmappFolder* folder = node->m_pFolders; folder; folder = folder->next) flags |= folder->flags;
            return flags;
        }
        for (const KmappFolder* folder = node->m_pFolders; folder; folder = folder->next) {
            if (rest == folder->name) return folder->flags;
            for (const KmappApplication* app = folder->applications; app; app = app->next)
                if (rest == app->name) return app->flags & app->state;
        }
    } catch (...) {
    }
    return 0;
}

DWORD CAppCache::GetItemAttributes(LPCSTR key) {
    // An empty key and a key with no item get fixed attribute values; an exception gives 0.
    if (!key || !*key) return 0x21040044;
    CCacheLock::Scope scope(m_lock);
    try {
        // GetItem runs with m_lock held, and the reference it returns is released after reading.
        CFolderItem* item = GetItem(key, kNoContext);
        if (!item) return 0x01000000;
        DWORD attributes = item->GetAttributes();
        item->Release();
        return attributes;
    } catch (...) {
        return 0;
    }
}

// Takes the first application with that name in any folder of the node. A null field becomes an
// empty text.
BOOL CAppCache::GetRecordTexts(LPCSTR key, CString& first, CString& second) {
    CString nodeKey, name;
    SplitItemKey(key, nodeKey, name);
    CCacheLock::Scope scope(m_lock);
    try {
        const CFolderNode* node = FindNode(nodeKey);
        if (!node) return FALSE;
        for (const KmappFolder* folder = node->m_pFolders; folder; folder = folder->next)
            for (const KmappApplication* app = folder->applications; app; app = app->next)
                if (name == app->name) {
                    first = app->context ? app->context : "";
                    second = app->guid ? app->guid : "";
                    return TRUE;
                }
    } catch (...) {
    }
    return FALSE;
}

int CAppCache::GetFolderObjectNames(LPCSTR folderKey, CStringArray& names) {
    CString nodeKey, name;
    SplitItemKey(folderKey, nodeKey, name);
    CCacheLock::Scope scope(m_lock);
    int count = 0;
    try {
        const CFolderNode* node = FindNode(nodeKey);
        if (!node) return 0;
        for (const KmappFolder* folder = node->m_pFolders; folder; folder = folder->next) {
            if (name != folder->name) continue;
            // Sources is a list of texts, each ending in a null character, with an empty text at
            // the end: "a\0b\0\0" gives two names.
            for (const char* text = folder->sources; text && *text; text += std::strlen(text) + 1) {
                names.Add(text);
                ++count;
            }
            break;
        }
    } catch (...) {
        return 0;
    }
    return count;
}

// For a tree node, or any other node key except the personal one, the tree is the node key without
// its last character. In the personal node, the tree comes from the first application with that
// name, and an empty tree gives FALSE. A key without a name gives FALSE.
BOOL CAppCache::GetLaunchTree(LPCSTR key, CString& tree) {
    CString nodeKey, name;
    SplitItemKey(key, nodeKey, name);
    if (nodeKey.IsEmpty() || name.IsEmpty()) return FALSE;
    CCacheLock::Scope scope(m_lock);
    try {
        const CFolderNode* node = FindNode(nodeKey);
        if (!node || !node->m_bPersonal) {
            if (nodeKey == PersonalNodeKey()) return FALSE;
            tree = nodeKey.Left(nodeKey.GetLength() - 1);
            return TRUE;
        }
        for (const KmappFolder* folder = node->m_pFolders; folder; folder = folder->next)
            for (const KmappApplication* app = folder->applications; app; app = app->next)
                if (name == app->name) {
                    tree = node->TreeOf(app);
                    return !tree.IsEmpty();
                }
    } catch (...) {
    }
    return FALSE;
}

// ---- schedules and launching -------------------------------------------------------

BOOL CAppCache::CheckSchedules() {
    // One check at a time, and none while a launch runs: a check that a
    // message loop inside a launch (or inside this check's own launches)
    // would start is not run, so its state changes wait for the next one.
    BOOL idle = FALSE;
    // The compare-exchange claims m_bChecking only when it was FALSE, so a second check that
    // starts during this one returns at once.
    if (m_bLaunching || !m_bChecking.compare_exchange_strong(idle, TRUE)) return FALSE;
    BOOL changed = FALSE;
    CStringArray started;
    try {
        for (;;) {
            CStringArray toStart;
            {
                CCacheLock::Scope scope(m_lock);
                // Each folder's flags are recomputed from its applications' current states.
                // Personal folders always keep the personal and launcher bits, and other folders
                // start from 0.
                for (CFolderNode* node = m_pNodes; node; node = node->m_pNext)
                    for (KmappFolder* folder = node->m_pFolders; folder; folder = folder->next) {
                        folder->flags = (folder->flags & KMAPP_ASSOC_PERSONAL) ? KMAPP_ASSOC_PERSONAL | KMAPP_ASSOC_LAUNCHER
                                                                               : 0;
                        for (KmappApplication* app = folder->applications; app; app = app->next) {
                            DWORD value = m_pLibrary->CheckSchedule(app);
                            folder->flags |= app->flags & app->state;
                            if (value == app->state) continue;
                            changed = TRUE;
                            if (!(app->flags & app->state & KMAPP_ASSOC_FORCE_RUN)) continue;
                            CString key = node->m_strKey + app->name;
                            // An application starts at most once per check.
                            if (!InArray(toStart, key) && !InArray(started, key)) toStart.Add(key);
                        }
                    }
            }
            // Launches run outside the lock. Their own schedule checks return at once, so this
            // loop runs the check again after them. It ends when a pass finds no forced
            // application that has not yet been started.
            if (toStart.GetSize() == 0) break;
            try {
                for (int i = 0; i < toStart.GetSize(); ++i) {
                    started.Add(toStart[i]);
                    Launch(toStart[i], nullptr);
                }
            } catch (...) {
            }
        }
    } catch (...) {
    }
    m_bChecking = FALSE;
    return changed;
}

// Only one launch at a time; a second returns FALSE. The launch is recorded with 1 before it runs
// and reset to 0 when the low word of the result is neither 0 nor 1152. The return value is
// whether the schedule check that follows changed anything, not whether the launch worked.
BOOL CAppCache::Launch(LPCSTR key, LPCSTR parameters) {
    BOOL idle = FALSE;
    if (!m_bLaunching.compare_exchange_strong(idle, TRUE)) return FALSE;
    LONG result = -1;
    try {
        RecordLaunch(key, 1);
        result = m_pLibrary->ProcessApplication(key, parameters);
        DWORD code = static_cast<DWORD>(result) & 0xFFFF;
        if (code != 0 && code != 1152) RecordLaunch(key, 0);
    } catch (...) {
    }
    m_bLaunching = FALSE;
    return CheckSchedules();
}

void CAppCache::RecordLaunch(LPCSTR key, DWORD value) {
    CString nodeKey, name;
    SplitItemKey(key, nodeKey, name);
    CCacheLock::Scope scope(m_lock);
    try {
        const CFolderNode* node = FindNode(nodeKey);
        if (!node) return;
        // The break leaves only the inner loop, so an application of the same name in a later
        // folder is recorded too.
        for (KmappFolder* folder = node->m_pFolders; folder; folder = folder->next)
            for (KmappApplication* app = folder->applications; app; app = app->next)
                if (name == app->name) {
                    m_pLibrary->RecordLaunch(app, value);
                    break;
                }
    } catch (...) {
    }
}

// ---- rebuilding and waiting ------------------------------------------------------

void CAppCache::Rebuild(BOOL broadcast) {
    // Set first, so that the next worker cycle skips rereading the folders and writes them
    // instead. Stop writes them too if the worker never gets to it.
    m_bPersonalChanged = TRUE;
    CFolderNode* old = nullptr;
    {
        // Only the personal node is replaced. The new one is built and mapped under the lock, and
        // put where the first personal node was, or at the end if there was none. When the config
        // turns personal folders off, the old node is removed and no new one is added.
        CCacheLock::Scope scope(m_lock);
        CFolderNode* fresh = nullptr;
        if (!(KmappConfigGet(m_config, KMAPP_CONFIG_OFFSET_FLAGS) & CACHE_CONFIG_NO_PERSONAL)) {
            fresh = new CFolderNode(this, nullptr, TRUE);
            RebuildItemMap(fresh);
        }
        CFolderNode** link = &m_pNodes;
        while (*link && !(*link)->m_bPersonal) link = &(*link)->m_pNext;
        if (*link) {
            old = *link;
            *link = old->m_pNext;
            old->m_pNext = nullptr;
        }
        if (fresh) {
            fresh->m_pNext = *link;
            *link = fresh;
        }
    }
    // Its m_pNext was cleared, so only that one node is deleted.
    delete old;
    if (broadcast) {
        CheckSchedules();
        if (CExtensionHost* host = GetExtensionHost()) host->BroadcastRefill(TRUE);
    }
}

DWORD CAppCache::GetConfigFlags() {
    CCacheLock::Scope scope(m_lock);
    return KmappConfigGet(m_config, KMAPP_CONFIG_OFFSET_FLAGS);
}

void CAppCache::WaitForRefresh(HWND view) {
    // The config is read again first, so that a new setting that turns off user refresh is
    // honoured at once.
    ReadConfig();
    if (GetConfigFlags() & CACHE_CONFIG_NO_USER_REFRESH) return;
    LONG before = m_nRebuildCount;
    // Wakes the worker from its idle wait, or makes a running cycle abort and start over.
    SetEvent(m_hInterrupt);
    CWaitAnimation animation(view);
    // The pulse only wakes the loop: a rebuild that was ending when this
    // refresh was asked pulses too, so the count decides when it is done.
    while (m_nRebuildCount == before && !m_bStop) {
        // Waits in 100 ms slices, pumping messages between them for a view, and stops early if the
        // view is destroyed or the cache is stopping.
        if (view && !IsWindow(view)) break;
        WaitForSingleObject(m_hRefreshed, 100);
        if (view) PumpMessages();
    }
}

void CAppCache::WaitForFirstRefresh(HWND view) {
    // A nonzero count means a rebuild already finished, so nothing is waited for.
    if (m_nRebuildCount == 0) {
        if (!view) {
            // The event stays set once the first rebuild is done, so a
            // waiter that comes after it does not wait.
            WaitForSingleObject(m_hFirstRefreshed, INFINITE);
        } else {
            CWaitAnimation animation(view);
            // Ends when the event is set, when the count shows a rebuild, or when the view is
            // destroyed.
            while (m_nRebuildCount == 0 && IsWindow(view)) {
                if (WaitForSingleObject(m_hFirstRefreshed, 100) == WAIT_OBJECT_0) break;
                PumpMessages();
            }
        }
    }
}

// The lists differ when their sizes differ, when the first entries (the default context's login)
// differ, or when a later stored entry is missing from the fresh list. For example,
// ["A\tx","B\ty"] against ["A\tx","C\tz"] differs because "B\ty" is missing. The fresh list is
// always stored, and a difference interrupts the worker so that it rebuilds.
void CAppCache::CheckLoginChange() {
    CStringArray fresh;
    ReadLoginList(fresh);
    BOOL differs = FALSE;
    {
        CCacheLock::Scope scope(m_lock);
        if (fresh.GetSize() != m_logins.GetSize())
            differs = TRUE;
        else if (fresh.GetSize() > 0 && fresh[0] != m_logins[0])
            differs = TRUE;
        for (int i = 1; i < m_logins.GetSize() && !differs; ++i) differs = !InArray(fresh, m_logins[i]);
        m_logins.Copy(fresh);
    }
    if (differs) SetEvent(m_hInterrupt);
}
