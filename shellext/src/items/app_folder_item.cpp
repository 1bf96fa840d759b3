/*
 * A shell item for one application record. It builds its key, ID list and icon at construction,
 * and answers the shell's name, attribute, icon, menu, property-sheet and drag-and-drop requests.
 * Launches and deletions go through the extension host's item source and library binding. Open,
 * Verify and a file drop each refuse first while another launch runs. A launch through Open or a
 * drop that reports a changed application state makes the host broadcast a refill.
 */
#include "items/app_folder_item.h"

#include "items/drop_data.h"
#include "module/extension_host.h"
#include "module/shell_app_library.h"
#include "namespace/item_pages.h"
#include "shellapi.h"

IMPLEMENT_DYNAMIC(CAppFolderItem, CFolderItem)

namespace {

constexpr DWORD kSharedAppAttributes = 0x01040145;
constexpr DWORD kPersonalAppAttributes = 0x01000167;

CExtensionHost& Host() { return *GetExtensionHost(); }

// A launch is running: the user is told to wait.
BOOL RefuseWhileLaunching() {
    // Returns FALSE at once when no launch runs; otherwise the user sees the notice, and TRUE
    // tells the caller to stop.
    if (!Host().IsLaunching()) return FALSE;
    CString caption;
    caption.LoadString(10240);
    MessageBoxA(GetDesktopWindow(), Host().LoadText(10257), caption, MB_OK | MB_ICONINFORMATION);
    return TRUE;
}

}  // namespace

CAppFolderItem::CAppFolderItem(LPCSTR firstPart, LPCSTR secondPart, LPCSTR displayName, HICON icon)
    : CFolderItem() {
    // A null first part leaves the key empty; a null second part keeps only the first.
    if (firstPart) m_strKey = CString(firstPart) + (secondPart ? secondPart : "");
    m_strDisplayName = displayName;
    m_ownList = CItemIdList(static_cast<LPCSTR>(m_strKey));
    // The default application icon is used when no icon was given or the host could not add it.
    if (!icon || !Host().AddIcon(m_icon, icon)) m_icon = Host().GetDefaultAppIcon();
}

int CAppFolderItem::AddSheetPages(CPropertySheet* sheet) {
    sheet->AddPage(new CItemDescriptionPage(this));
    sheet->AddPage(new CItemContactsPage(this));
    return CFolderItem::AddSheetPages(sheet);
}

DWORD CAppFolderItem::GetAttributes() { return IsPersonal() ? kPersonalAppAttributes : kSharedAppAttributes; }

void CAppFolderItem::GetDisplayName(UINT nameFlags, LPSTR buffer, UINT size) {
    // Only a for-parsing request is formatted through text 10251 with the display name; every
    // other request goes to the base class.
    if (!(nameFlags & SHGDN_FORPARSING)) {
        CFolderItem::GetDisplayName(nameFlags, buffer, size);
        return;
    }
    CString text;
    text.Format(Host().LoadText(10251), static_cast<LPCSTR>(m_strDisplayName));
    CopyItemText(buffer, size, text);
}

BOOL CAppFolderItem::OnCommand(UINT command, HWND owner) {
    // Verify marks the key not installed before the launch. The command counts as handled even
    // when it is refused or there is no item source, and unlike Launch it broadcasts no refill.
    if (command != kCmdVerify) return CFolderItem::OnCommand(command, owner);
    if (RefuseWhileLaunching()) return TRUE;
    CExtensionHost& host = Host();
    if (host.m_pLibrary) host.m_pLibrary->MarkNotInstalled(m_strKey);
    if (CItemSource* cache = host.GetItemSource()) cache->Launch(m_strKey, nullptr);
    return TRUE;
}

void CAppFolderItem::Open(UINT) { Launch(nullptr); }

void CAppFolderItem::Launch(LPCSTR parameters) {
    if (RefuseWhileLaunching()) return;
    CExtensionHost& host = Host();
    CItemSource* cache = host.GetItemSource();
    // The cache's Launch returns TRUE when the schedule check found a changed application state,
    // and only then are views refilled.
    if (cache && cache->Launch(m_strKey, parameters)) host.BroadcastRefill(FALSE);
}

BOOL CAppFolderItem::Delete(LPCSTR parentKey, BOOL askFirst) {
    // Any answer but Yes cancels with FALSE.
    if (askFirst) {
        CString question;
        question.Format(Host().LoadText(10458), static_cast<LPCSTR>(m_strDisplayName));
        if (MessageBoxA(GetDesktopWindow(), question, Host().LoadText(10459), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
    }
    CExtensionHost& host = Host();
    CItemSource* cache = host.GetItemSource();
    // The parent is taken from the cache as a fresh copy and released below; the deletion happens
    // only when that parent reports SFGAO_CANDELETE.
    if (!parentKey || !*parentKey || !cache || !host.m_pLibrary) return FALSE;
    CFolderItem* parent = cache->GetItem(parentKey, kNoContext);
    if (!parent) return FALSE;
    BOOL deleted = FALSE;
    if (parent->GetAttributes() & SFGAO_CANDELETE) {
        CString tree, application, folder;
        // The tree comes from this item's key and the folder name from the parent's; the shell is
        // then told that the parent folder changed and flushes at once.
        SplitKey(nullptr, &tree, &application);
        parent->SplitKey(nullptr, nullptr, &folder);
        host.m_pLibrary->DeletePersonalFolderItem(tree, folder, application);
        SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST | SHCNF_FLUSH, m_parentList.GetList(), nullptr);
        deleted = TRUE;
    }
    parent->Release();
    return deleted;
}

HRESULT CAppFolderItem::QueryContextMenu(HMENU menu, UINT position, UINT firstId, UINT, UINT flags) {
    CExtensionHost& host = Host();
    host.m_idCmdFirst = firstId;
    BOOL removable = FALSE;
    CString parentKey;
    m_parentList.GetItemKey(parentKey, TRUE);
    if (CItemSource* cache = host.GetItemSource()) {
        if (CFolderItem* parent = cache->GetItem(parentKey, kNoContext)) {
            removable = (parent->GetAttributes() & SFGAO_CANDELETE) != 0;
            parent->Release();
        }
    }
    // Cut and Delete appear when the parent allows deletion or when the item itself is personal.
    removable = removable || IsPersonal();
    UINT at = position, count = 0;
    count += InsertCommand(menu, at, firstId, kCmdOpen, FALSE);
    SetMenuDefaultItem(menu, at++, TRUE);
    // With CMF_VERBSONLY only Open is added, and Verify appears only for an installed key. The
    // result is the sum of the InsertCommand calls; separators are not counted.
    if (!(flags & CMF_VERBSONLY)) {
        if (host.m_pLibrary && host.m_pLibrary->IsInstalled(m_strKey))
            count += InsertCommand(menu, at++, firstId, kCmdVerify, FALSE);
        InsertSeparator(menu, at++);
        if (removable) count += InsertCommand(menu, at++, firstId, kCmdCut, FALSE);
        count += InsertCommand(menu, at++, firstId, kCmdCopy, FALSE);
        if (removable) count += InsertCommand(menu, at++, firstId, kCmdDelete, FALSE);
        InsertSeparator(menu, at++);
        count += InsertCommand(menu, at++, firstId, kCmdCreateShortcut, FALSE);
        InsertSeparator(menu, at++);
        count += InsertCommand(menu, at++, firstId, kCmdProperties, FALSE);
    }
    return static_cast<HRESULT>(count);
}

HRESULT CAppFolderItem::GetIconLocation(UINT, LPSTR file, UINT size, int* index, UINT* outFlags) {
    // With no file name and GIL_NOTFILENAME, the shell takes the index as given and asks Extract
    // for the icons; the wide overload below does the same.
    if (file && size) file[0] = 0;
    if (index) *index = m_icon.GetIndex();
    if (outFlags) *outFlags = GIL_NOTFILENAME | GIL_DONTCACHE | GIL_PERINSTANCE;
    return S_OK;
}

HRESULT CAppFolderItem::GetIconLocation(UINT, LPWSTR file, UINT size, int* index, UINT* outFlags) {
    if (file && size) file[0] = 0;
    if (index) *index = m_icon.GetIndex();
    if (outFlags) *outFlags = GIL_NOTFILENAME | GIL_DONTCACHE | GIL_PERINSTANCE;
    return S_OK;
}

HRESULT CAppFolderItem::Extract(HICON* large, HICON* small, UINT) {
    // Index 0 of the host's icon entry gives the large icon and index 1 the small one.
    if (large) *large = Host().GetIcon(m_icon, 0);
    if (small) *small = Host().GetIcon(m_icon, 1);
    return S_OK;
}

HRESULT CAppFolderItem::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    if (!data) return E_FAIL;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Copy is offered only for data that carries a file drop list; DragOver then always answers
    // copy.
    if (effect) *effect = data->QueryGetData(&format) == S_OK ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT CAppFolderItem::DragOver(DWORD, POINTL, DWORD* effect) {
    if (effect) *effect = DROPEFFECT_COPY;
    return S_OK;
}

HRESULT CAppFolderItem::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    HRESULT result = E_FAIL;
    if (effect) *effect = DROPEFFECT_NONE;
    if (!data) return result;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return result;
    CString parameters;
    const BOOL taken =
        medium.tymed == TYMED_HGLOBAL && medium.hGlobal && GetDropParameters(static_cast<HDROP>(medium.hGlobal), parameters);
    // The medium is released before launching, so the launch and its dialogs run after it is
    // already freed.
    ReleaseStgMedium(&medium);
    // S_OK and copy are returned only when at least one file name was taken; a launch refused
    // because another is running still reports S_OK.
    if (taken) {
        result = S_OK;
        if (effect) *effect = DROPEFFECT_COPY;
        Launch(parameters);
    }
    return result;
}

HRESULT CAppFolderItem::AddPages(LPFNADDPROPSHEETPAGE add, LPARAM param) {
    // The shell's sheet gets the general page as well as the two item pages, whereas AddSheetPages
    // adds the base class's pages instead.
    AddShellPage(new CItemDescriptionPage(this), add, param);
    AddShellPage(new CItemContactsPage(this), add, param);
    AddShellPage(new CGeneralPage, add, param);
    return S_OK;
}
