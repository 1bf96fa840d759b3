// The shell's initialiser of a sheet or menu extension on a folder: every
// interface beyond its own is the folder item's.
#include "namespace/shell_ext_init.h"

#include "cache/app_cache.h"
#include "items/folder_item.h"
#include "module/shell_ext_app.h"

// Each live object is counted in the module's m_nLiveObjects, and the destructor takes it off
// again.
CShellExtInit::CShellExtInit() { ++GetShellExtApp()->m_nLiveObjects; }

CShellExtInit::~CShellExtInit() { --GetShellExtApp()->m_nLiveObjects; }

STDMETHODIMP CShellExtInit::QueryInterface(REFIID iid, void** object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellExtInit)) {
        *object = static_cast<IShellExtInit*>(this);
        AddRef();
        return S_OK;
    }
    CAppCache* cache = GetShellExtApp()->m_pCache;
    // Interfaces beyond IShellExtInit come from the item whose key Initialize stored. Before
    // Initialize that key is empty.
    CFolderItem* item = cache ? cache->GetItem(m_strKey, kNoContext) : nullptr;
    if (!item) return E_NOINTERFACE;
    // The folder's list becomes the item's parent before the query, so the interface handed out
    // knows which folder it belongs to.
    item->SetParentIdList(m_folderList);
    HRESULT hr = item->QueryInterface(iid, object);
    // The returned interface holds its own reference, so the lookup's reference is given back
    // here.
    item->Release();
    return hr;
}

STDMETHODIMP_(ULONG) CShellExtInit::AddRef() { return ++m_cRef; }

STDMETHODIMP_(ULONG) CShellExtInit::Release() {
    if (--m_cRef) return m_cRef;
    delete this;
    return 0;
}

STDMETHODIMP CShellExtInit::Initialize(LPCITEMIDLIST folder, LPDATAOBJECT, HKEY) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // The shell's list is copied, since this object keeps it past the call.
    m_folderList = CItemIdList(folder);
    // The key is taken from the last item without requiring the root item. A list ending in the
    // root item gives an empty key.
    ItemKeyFromIdList(folder, m_strKey, FALSE);
    return S_OK;
}
