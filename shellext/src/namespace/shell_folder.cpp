// The extension's shell folder and its class factory. Items are never held
// across calls: each call looks its item up in the cache's factory and
// releases it before it returns. Every call from the shell first selects
// this module's state, so that texts and dialogs come from its resources.
#include "namespace/shell_folder.h"

#include <cstring>

#include "cache/app_cache.h"
#include "items/folder_item.h"
#include "module/shell_ext_app.h"
#include "namespace/shell_ext_init.h"
#include "view/shell_view.h"
#include "vpr/locale/locale.h"

namespace {

// The room of a STRRET's cStr, which is MAX_PATH characters including its NUL.
constexpr UINT kNameSize = 260;

// May be null, and every caller checks before use.
CAppCache* Cache() { return GetShellExtApp()->m_pCache; }

// A found item carries a reference that the caller must Release before returning.
CFolderItem* ItemForKey(LPCSTR key) {
    CAppCache* cache = Cache();
    return cache ? cache->GetItem(key, kNoContext) : nullptr;
}

// The key is empty for a null list or for a list whose last item is the root item.
CString KeyOf(LPCITEMIDLIST list) {
    CString key;
    ItemKeyFromIdList(list, key, FALSE);
    return key;
}

// A compare result as the shell reads it: a success whose low 16 bits
// carry the signed order.
HRESULT OrderResult(int order) { return static_cast<HRESULT>(static_cast<USHORT>(static_cast<short>(order))); }

}  // namespace

CShellFolder::CShellFolder() { ++GetShellExtApp()->m_nLiveObjects; }

CShellFolder::~CShellFolder() { --GetShellExtApp()->m_nLiveObjects; }

STDMETHODIMP CShellFolder::QueryInterface(REFIID iid, void** object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!object) return E_POINTER;
    *object = nullptr;
    // IPersistFolder is the embedded object, which shares this folder's count. IShellExtInit is
    // answered by a separate object made for the call.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellFolder)) {
        *object = static_cast<IShellFolder*>(this);
    } else if (IsEqualIID(iid, IID_IPersistFolder)) {
        *object = static_cast<IPersistFolder*>(&m_persistFolder);
    } else if (IsEqualIID(iid, IID_IShellExtInit)) {
        auto* init = new CShellExtInit;
        // Releasing right after the query leaves the object alive only through the reference the
        // query gave. A failed query ends it here.
        HRESULT hr = init->QueryInterface(iid, object);
        init->Release();
        return hr;
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CShellFolder::AddRef() { return ++m_cRef; }

STDMETHODIMP_(ULONG) CShellFolder::Release() {
    if (--m_cRef) return m_cRef;
    delete this;
    return 0;
}

STDMETHODIMP CShellFolder::ParseDisplayName(HWND, IBindCtx*, LPOLESTR, ULONG*, LPITEMIDLIST* list, ULONG*) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // Display names cannot be parsed into lists, and the out list is cleared so the caller never
    // reads stale data.
    if (list) *list = nullptr;
    return E_NOTIMPL;
}

int CShellFolder::ListChildren(LPCSTR folderKey, CStringArray& keys) const {
    CAppCache* cache = Cache();
    if (!cache) return 0;
    // Only the Start Menu mask flattens chains. Every other mask takes the cache's children as
    // they are.
    if (m_dwMask != kFolderMaskStartMenu) return cache->ListFolderChildren(m_dwMask, folderKey, keys);
    // The Start Menu shows a chain of single children as its last folder.
    // A child without children of its own ends the chain (it stays the one
    // entry).
    CStringArray children;
    cache->ListFolderChildren(m_dwMask, folderKey, children);
    // For example, A with only B, B with only C, and C with no children gives the single entry C.
    // If B has children X and Y, the entries are X and Y.
    while (children.GetSize() == 1) {
        CString only = children[0];
        children.RemoveAll();
        cache->ListFolderChildren(m_dwMask, only, children);
        if (children.IsEmpty()) {
            children.Add(only);
            break;
        }
    }
    keys.Append(children);
    // The count added by this call is returned, not the size of keys, which may already hold
    // entries.
    return static_cast<int>(children.GetSize());
}

STDMETHODIMP CShellFolder::EnumObjects(HWND owner, DWORD, LPENUMIDLIST* items) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!items) return E_POINTER;
    *items = nullptr;
    auto* enumerator = new CEnumItemIdList;
    // Blocks until the cache has loaded once, so a first listing is not empty.
    if (CAppCache* cache = Cache()) cache->WaitForFirstRefresh(owner);
    CStringArray keys;
    ListChildren(m_strKey, keys);
    // Each child becomes a one-item list holding its key, relative to this folder.
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) enumerator->Add(CItemIdList(static_cast<LPCSTR>(keys[i])));
    // The enumerator is rewound to its start before it is handed out.
    enumerator->Reset();
    HRESULT hr = enumerator->QueryInterface(IID_IEnumIDList, reinterpret_cast<void**>(items));
    enumerator->Release();
    return hr;
}

STDMETHODIMP CShellFolder::BindToObject(LPCITEMIDLIST list, IBindCtx*, REFIID iid, LPVOID* object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!object) return E_POINTER;
    *object = nullptr;
    auto* folder = new CShellFolder;
    // The child's list is this folder's full list plus the relative item, and its key comes from
    // that last item. The mask carries over, so a Start Menu folder's children flatten too.
    folder->m_folderList = m_folderList + CItemIdList(list);
    folder->m_dwMask = m_dwMask;
    folder->m_folderList.GetItemKey(folder->m_strKey, FALSE);
    HRESULT hr = folder->QueryInterface(iid, object);
    folder->Release();
    return hr;
}

STDMETHODIMP CShellFolder::BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, LPVOID* object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (object) *object = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CShellFolder::CompareIDs(LPARAM column, LPCITEMIDLIST first, LPCITEMIDLIST second) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    HRESULT result = E_FAIL;
    // Both items are looked up by the keys in their lists. If either is unknown, the result is
    // E_FAIL.
    CFolderItem* one = ItemForKey(KeyOf(first));
    CFolderItem* two = ItemForKey(KeyOf(second));
    if (one && two) {
        // The column's low word and high word go to Compare as two separate arguments.
        int order = one->Compare(two, LOWORD(column), HIWORD(column));
        result = OrderResult(order);
    }
    if (one) one->Release();
    if (two) two->Release();
    return result;
}

STDMETHODIMP CShellFolder::CreateViewObject(HWND, REFIID iid, LPVOID* object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!object) return E_POINTER;
    *object = nullptr;
    // Only the folder's view is made here; it shows this folder.
    if (!IsEqualIID(iid, IID_IShellView)) return E_NOINTERFACE;
    // The view is given this folder so it can list and name its items.
    auto* view = new CShellView(this);
    HRESULT hr = view->QueryInterface(iid, object);
    view->Release();
    return hr;
}

STDMETHODIMP CShellFolder::GetAttributesOf(UINT count, LPCITEMIDLIST* lists, ULONG* attributes) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!attributes) return E_POINTER;
    CAppCache* cache = Cache();
    // Several items answer the attributes common to all of them.
    ULONG common = ~ULONG{0};
    // A count of 0 asks about this folder itself, whose key is m_strKey.
    for (UINT i = 0; i < (count ? count : 1); ++i) {
        CString key = count && lists ? KeyOf(lists[i]) : m_strKey;
        ULONG mask = cache ? cache->GetItemAttributes(key) : 0;
        // A folder is marked as having subfolders when its first listed child is itself a folder.
        // Later children are not checked.
        if (mask & SFGAO_FOLDER) {
            CStringArray children;
            if (ListChildren(key, children) > 0 && cache &&
                (cache->GetItemAttributes(children[0]) & SFGAO_FOLDER)) {
                mask |= SFGAO_HASSUBFOLDER;
            }
        }
        common &= mask;
    }
    *attributes = common;
    return S_OK;
}

STDMETHODIMP CShellFolder::GetUIObjectOf(HWND, UINT count, LPCITEMIDLIST* lists, REFIID iid, UINT*, LPVOID* object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!object) return E_POINTER;
    *object = nullptr;
    // Only single items get UI objects.
    if (count != 1 || !lists) return E_INVALIDARG;
    CFolderItem* item = ItemForKey(KeyOf(lists[0]));
    // An unknown key is answered as out of memory.
    if (!item) return E_OUTOFMEMORY;
    // The parent list is set before the query, so the interface handed out knows its folder.
    item->SetParentIdList(m_folderList);
    HRESULT hr = item->QueryInterface(iid, object);
    item->Release();
    return hr;
}

STDMETHODIMP CShellFolder::GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, LPSTRRET name) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!name) return E_POINTER;
    CString key = KeyOf(list);
    // The name is always returned inline as ANSI text, and an empty string is the starting point.
    name->uType = STRRET_CSTR;
    name->cStr[0] = 0;
    if (CFolderItem* item = ItemForKey(key)) {
        item->SetParentIdList(m_folderList);
        item->GetDisplayName(flags, name->cStr, kNameSize);
        item->Release();
    } else {
        // The key itself, cut to the name's room.
        std::strncpy(name->cStr, key, kNameSize - 1);
        name->cStr[kNameSize - 1] = 0;
    }
    return S_OK;
}

STDMETHODIMP CShellFolder::SetNameOf(HWND, LPCITEMIDLIST list, LPCOLESTR name, DWORD, LPITEMIDLIST* newList) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (newList) *newList = nullptr;
    // The shell's allocator is needed for the new list below, which the shell frees.
    LPMALLOC allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) return E_FAIL;
    HRESULT result = E_FAIL;
    CFolderItem* item = ItemForKey(KeyOf(list));
    if (item) {
        // The wide name is turned into ANSI text for the item.
        CString ansi = name ? CString(vpr::locale::FromWide(reinterpret_cast<const char16_t*>(name)).c_str()) : CString();
        // A rename that failed leaves everything as it was.
        if (name && item->Rename(ansi)) {
            // Both lists are built only after a successful rename, since the item's own list then
            // holds the new key.
            CItemIdList before = m_folderList + CItemIdList(list);
            CItemIdList after = m_folderList + item->GetOwnIdList();
            // The cache is rebuilt before the change is announced, so that a shell reading the
            // folder again sees the new name.
            if (CAppCache* cache = Cache()) cache->Rebuild(TRUE);
            SHChangeNotify(SHCNE_RENAMEFOLDER, SHCNF_IDLIST | SHCNF_FLUSH, before.GetList(), after.GetList());
            // The new list is relative to this folder, as the shell reads it.
            if (newList) {
                // Allocated with the shell's allocator because the caller frees the new list. If
                // allocation fails, a null list is returned with S_OK.
                auto block = static_cast<LPITEMIDLIST>(allocator->Alloc(item->GetOwnIdList().GetSize()));
                if (block) item->GetOwnIdList().CopyTo(block);
                *newList = block;
            }
            result = S_OK;
        }
        item->Release();
    }
    allocator->Release();
    return result;
}

BOOL CShellFolder::HasItem() const {
    // The lookup's reference is given back at once, because only the item's existence is wanted.
    CFolderItem* item = ItemForKey(m_strKey);
    if (!item) return FALSE;
    item->Release();
    return TRUE;
}

STDMETHODIMP CShellFolder::CPersistFolder::QueryInterface(REFIID iid, void** object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // All three IUnknown calls go to the owning folder, so both interfaces share one identity and
    // one count.
    return m_pFolder->QueryInterface(iid, object);
}

STDMETHODIMP_(ULONG) CShellFolder::CPersistFolder::AddRef() { return m_pFolder->AddRef(); }

STDMETHODIMP_(ULONG) CShellFolder::CPersistFolder::Release() { return m_pFolder->Release(); }

STDMETHODIMP CShellFolder::CPersistFolder::GetClassID(CLSID* clsid) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!clsid) return E_POINTER;
    *clsid = CLSID_VprExplorer;
    return S_OK;
}

STDMETHODIMP CShellFolder::CPersistFolder::Initialize(LPCITEMIDLIST list) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    char path[MAX_PATH] = {};
    // A list with a file system path is treated as the Start Menu; any other is treated as the
    // launcher.
    m_pFolder->m_dwMask = SHGetPathFromIDListA(list, path) ? kFolderMaskStartMenu : kFolderMaskLauncher;
    m_pFolder->m_folderList = CItemIdList(list);
    // An empty key stands for this folder's top level.
    m_pFolder->m_strKey.Empty();
    // The list is recorded with the module's list of folder lists.
    GetShellExtApp()->CPidlList::Add(list);
    return S_OK;
}

CClassFactory::CClassFactory() { ++GetShellExtApp()->m_nLiveObjects; }

CClassFactory::~CClassFactory() { --GetShellExtApp()->m_nLiveObjects; }

STDMETHODIMP CClassFactory::QueryInterface(REFIID iid, void** object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef() { return ++m_cRef; }

STDMETHODIMP_(ULONG) CClassFactory::Release() {
    if (--m_cRef) return m_cRef;
    delete this;
    return 0;
}

STDMETHODIMP CClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!object) return E_POINTER;
    *object = nullptr;
    // Aggregation is refused.
    if (outer) return CLASS_E_NOAGGREGATION;
    // Each request gets a new folder, which stays without a list or key until
    // IPersistFolder::Initialize is called.
    auto* folder = new CShellFolder;
    HRESULT hr = folder->QueryInterface(iid, object);
    folder->Release();
    return hr;
}

// Locking is accepted, but nothing is counted.
STDMETHODIMP CClassFactory::LockServer(BOOL) { return S_OK; }
