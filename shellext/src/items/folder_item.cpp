/*
 * Implements the object behind each item: the shell's icon, context-menu, drop-target and
 * property-sheet calls reach it through nested interface parts that forward to the item's own
 * virtual methods, and all of them share one atomic reference count that deletes the item at zero.
 * QueryContextMenu builds the menu and records the caller's first identifier in the host, so
 * HandleMenuMsg can later turn owner-drawn identifiers back into command numbers. A command the
 * user picks, routed through InvokeCommand or the view, ends in OnCommand. Command texts come from
 * one table of string resources and are copied into caller buffers without splitting a multi-byte
 * character. Every constructor increments the host's live-object count and the destructor
 * decrements it.
 */
#include "items/folder_item.h"

#include <cstring>

#include "commctrl.h"
#include "items/shortcut_path.h"
#include "module/extension_host.h"
#include "module/item_key.h"
#include "module/module_utilities.h"
#include "module/shell_utilities.h"
#include "namespace/item_pages.h"
#include "namespace/prop_sheet.h"
#include "tray/shortcut_link.h"
#include "vpr/locale/locale.h"

// Pairs with DECLARE_DYNAMIC in the class so the class library's run-time class checks, such as
// IsKindOf, work on items.
IMPLEMENT_DYNAMIC(CFolderItem, CObject)

namespace {

// Menu text and help text of each command number.
struct CommandText {
    UINT command;
    UINT menuText;
    UINT helpText;
};
// Searched linearly by GetItemCommandText; command numbers 11 to 13 have no row, so asking for
// their text yields FALSE and an empty string.
constexpr CommandText kCommandTexts[] = {
    {kCmdOpen, 10200, 10300},          {kCmdExplore, 10201, 10312},    {kCmdNewPersonalFolder, 10202, 10315},
    {kCmdVerify, 10203, 10316},        {kCmdCreateShortcut, 10204, 10301}, {kCmdDelete, 10205, 10318},
    {kCmdRename, 10206, 10317},        {kCmdProperties, 10207, 10302}, {kCmdCut, 10208, 10319},
    {kCmdCopy, 10209, 10303},          {kCmdPaste, 10210, 10321},      {kCmdLargeIcons, 10212, 10322},
    {kCmdSmallIcons, 10213, 10323},    {kCmdList, 10214, 10324},       {kCmdDetails, 10215, 10325},
    {kCmdAutoArrange, 10217, 10310},   {kCmdLineUpIcons, 10218, 10311},
};

constexpr DWORD kRootAttributes = 0x21040040;

CExtensionHost& Host() { return *GetExtensionHost(); }

}  // namespace

// Advances one whole character at a time with KMNextChar and stops before a character that would
// reach the byte kept for the terminator; a null text copies as empty. Example: size 4 and "abc"
// copies three bytes and writes the terminator at index 3, while a two-byte character after "ab"
// gives used + length = 4 > 3, so only "ab" is kept.
void CopyItemText(LPSTR buffer, UINT size, LPCSTR text) {
    if (!buffer || size == 0) return;
    UINT used = 0;
    for (LPCSTR at = text ? text : ""; *at;) {
        LPCSTR next = KMNextChar(at);
        const UINT length = static_cast<UINT>(next - at);
        // A zero length would never advance `at` and would loop forever, so it ends the copy like
        // a character that does not fit.
        if (length == 0 || used + length > size - 1) break;
        std::memcpy(buffer + used, at, length);
        used += length;
        at = next;
    }
    buffer[used] = 0;
}

// Clears the text first so a miss leaves it empty; on a hit the result is LoadString's, so a
// missing string resource also gives FALSE.
BOOL GetItemCommandText(UINT command, BOOL helpText, CString& text) {
    text.Empty();
    for (const auto& entry : kCommandTexts) {
        if (entry.command == command) return text.LoadString(helpText ? entry.helpText : entry.menuText);
    }
    return FALSE;
}

// Example: "ab" gives 97 + 65536 * 98 = 6422625, which with 17 buckets is 8. A byte above 127 is
// negative as signed char and wraps when cast to UINT, and the unsigned sum wraps modulo 2^32. A
// null or empty key hashes to 0, and a bucket count of zero returns the raw sum instead of
// dividing by zero.
UINT ItemKeyHash(LPCSTR key, UINT buckets) {
    int first = 0, second = 0;
    if (key && key[0]) {
        first = static_cast<signed char>(key[0]);
        second = static_cast<signed char>(key[1]);
    }
    const UINT sum = static_cast<UINT>(first) + 65536u * static_cast<UINT>(second);
    return buckets ? sum % buckets : sum;
}

// Walks from the last slot down to the first and skips null slots; a count of zero or less
// releases nothing.
void ReleaseItems(CFolderItem** items, int count) {
    for (int i = count - 1; i >= 0; --i) {
        if (items[i]) items[i]->Release();
    }
}

// ---- construction

CFolderItem::CFolderItem() { ++Host().m_nLiveObjects; }

// The key stays empty when firstPart is null, and the own list is then built from that empty key.
// A null icon, or one the host's icon cache refuses, falls back to the default folder icon:
// variant 1 for a personal item, 0 otherwise.
CFolderItem::CFolderItem(LPCSTR firstPart, LPCSTR secondPart, DWORD flags, LPCSTR displayName, HICON icon)
    : m_strDisplayName(displayName), m_dwFlags(flags) {
    ++Host().m_nLiveObjects;
    if (firstPart) m_strKey = CString(firstPart) + (secondPart ? secondPart : "");
    m_ownList = CItemIdList(static_cast<LPCSTR>(m_strKey));
    if (!icon || !Host().AddIcon(m_icon, icon)) m_icon = Host().GetDefaultFolderIcon(IsPersonal() ? 1 : 0);
}

// The reference count is not copied, so the copy starts at 1 from its member initializer, and each
// nested part gets its own default initializer pointing at the new item, not at other.
CFolderItem::CFolderItem(const CFolderItem& other)
    : CObject(),
      m_strKey(other.m_strKey),
      m_strDisplayName(other.m_strDisplayName),
      m_dwFlags(other.m_dwFlags),
      m_icon(other.m_icon),
      m_parentList(other.m_parentList),
      m_ownList(other.m_ownList) {
    ++Host().m_nLiveObjects;
}

CFolderItem::~CFolderItem() { --Host().m_nLiveObjects; }

// ---- the one reference count

HRESULT CFolderItem::QueryInterface(REFIID iid, void** object) {
    // The out pointer is cleared before matching so that a refused interface leaves it null.
    if (!object) return E_POINTER;
    *object = nullptr;
    // IUnknown is answered with the context menu part, the same pointer GetUnknown returns, so
    // every route to IUnknown gives one identity.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IContextMenu2) || IsEqualIID(iid, IID_IContextMenu)) {
        *object = static_cast<IContextMenu2*>(&m_xContextMenu);
    } else if (IsEqualIID(iid, IID_IExtractIconA)) {
        *object = static_cast<IExtractIconA*>(&m_xExtractIconA);
    } else if (IsEqualIID(iid, IID_IExtractIconW)) {
        *object = static_cast<IExtractIconW*>(&m_xExtractIconW);
    } else if (IsEqualIID(iid, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(&m_xDropTarget);
    } else if (IsEqualIID(iid, IID_IShellPropSheetExt)) {
        *object = static_cast<IShellPropSheetExt*>(&m_xShellPropSheetExt);
    }
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CFolderItem::AddRef() { return static_cast<ULONG>(++m_nRefs); }

ULONG CFolderItem::Release() {
    // The atomic decrement gives each caller its own result, so only the caller that brings the
    // count to zero deletes the item; the local `left` is still valid after delete this.
    const LONG left = --m_nRefs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

IUnknown* CFolderItem::GetUnknown() { return static_cast<IContextMenu2*>(&m_xContextMenu); }

// ---- the extension's operations

int CFolderItem::AddSheetPages(CPropertySheet* sheet) {
    // Serves a class-library sheet (ShowProperties); the shell's own sheet goes through AddPages
    // instead. Returns how many pages were added.
    sheet->AddPage(new CGeneralPage);
    return 1;
}

// Every item of this class reports the same attribute bits; subclasses may replace the method.
DWORD CFolderItem::GetAttributes() { return kRootAttributes; }

// The name flags are ignored; the display name is cut to fit on a whole character.
void CFolderItem::GetDisplayName(UINT, LPSTR buffer, UINT size) { CopyItemText(buffer, size, m_strDisplayName); }

void CFolderItem::OnClick(int, int, HWND) {}

void CFolderItem::DoDefaultCommand(int, int, HWND, IShellBrowser* browser) {
    HWND tree = nullptr;
    // A browser with a tree pane is in explore mode, so the default command matches it; with no
    // browser or no tree the item opens.
    if (browser) browser->GetControlWindow(FCW_TREE, &tree);
    Open(tree ? kExploreShow : kOpenShow);
}

void CFolderItem::ShowContextMenu(int x, int y, HWND view) {
    // x and y are client coordinates of the view, while TrackPopupMenu needs screen coordinates.
    POINT point{x, y};
    ClientToScreen(view, &point);
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    // With firstId 0 the menu identifiers equal the command numbers, so the WM_COMMAND the view
    // receives carries the command number itself. CMF_NORMAL lacks CMF_EXPLORE, so every item is a
    // plain string. This call also stores 0 as the host's first identifier.
    QueryContextMenu(menu, 0, 0, 0xFFFFFFFF, CMF_NORMAL);
    TrackPopupMenu(menu, TPM_CENTERALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, view, nullptr);
    // TrackPopupMenu returns only after the menu closes, so the menu can be destroyed here.
    DestroyMenu(menu);
}

void CFolderItem::OnHook(int, int, int) {}

void CFolderItem::DoDefaultCommandFor(HWND view, IShellBrowser* browser) { DoDefaultCommand(0, 0, view, browser); }

// Returns TRUE for every command it knows, even one that stops early, and FALSE only for unknown
// numbers; InvokeCommand turns FALSE into E_FAIL.
BOOL CFolderItem::OnCommand(UINT command, HWND owner) {
    switch (command) {
    case kCmdOpen: Open(kOpenShow); return TRUE;
    case kCmdExplore: Open(kExploreShow); return TRUE;
    case kCmdCreateShortcut: {
        // A display name comes from the directory: the file name is made
        // safe, stays on the desktop and never replaces another file.
        CString desktop, path;
        BOOL exists = FALSE;
        // Without a desktop directory path the command still counts as handled.
        if (!GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY, desktop)) return TRUE;
        // Lets FindShortcutPath tell a file that already links to this item's key from another
        // file with the same name.
        auto isThisItem = [this](LPCSTR candidate) {
            CString key;
            return ReadNameSpaceLink(candidate, key, nullptr) && key == m_strKey ? TRUE : FALSE;
        };
        if (FindShortcutPath(desktop, m_strDisplayName, isThisItem, path, exists) && !exists) {
            // CreateShortcut appends the own list, so passing the parent list makes the link's
            // target the item's absolute list.
            CreateShortcut(m_parentList, nullptr, path);
        }
        return TRUE;
    }
    case kCmdDelete: {
        CString parentKey;
        // Delete receives the parent's key. This class's Delete returns FALSE, so the item cache
        // is rebuilt only when a subclass actually deletes.
        m_parentList.GetItemKey(parentKey, FALSE);
        if (Delete(parentKey, TRUE))
            if (CItemSource* cache = Host().GetItemSource()) cache->Rebuild(TRUE);
        return TRUE;
    }
    case kCmdRename: {
        // Zeroed so that a failed GetClassNameA leaves an empty name, which takes the tree branch.
        char className[64] = {};
        GetClassNameA(owner, className, sizeof(className));
        // The label is edited in place. A list view owner edits its first selected item; for any
        // other owner, a child tree view is searched for.
        if (std::strcmp(className, "SysListView32") != 0) {
            HWND tree = FindWindowExA(owner, nullptr, "SysTreeView32", nullptr);
            if (tree) {
                SetFocus(tree);
                // The drop-highlighted item is tried first, then the caret item.
                LPARAM item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0);
                if (!item) item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
                SendMessageA(tree, TVM_EDITLABELA, 0, item);
            }
        } else {
            SetFocus(owner);
            // Starting from -1 searches from the first item for one in the selected state.
            const LRESULT item = SendMessageA(owner, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
            SendMessageA(owner, LVM_EDITLABELA, static_cast<WPARAM>(item), 0);
        }
        return TRUE;
    }
    case kCmdProperties: ShowProperties(owner); return TRUE;
    case kCmdPaste: {
        IDataObject* data = nullptr;
        // The clipboard's data object goes through the item's own drop target as a copy. This
        // class's Drop accepts nothing, so only subclasses that replace Drop take a paste.
        if (SUCCEEDED(OleGetClipboard(&data)) && data) {
            DWORD effect = DROPEFFECT_COPY;
            m_xDropTarget.Drop(data, 0, POINTL{0, 0}, &effect);
            data->Release();
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

void CFolderItem::Open(UINT showFlags) { Host().RunProgram(GetAbsoluteIdList(), showFlags); }

void CFolderItem::CreateShortcut(const CItemIdList& list, LPCSTR description, LPCSTR path) {
    if (!path) return;
    // A file already there is left alone: it either is this item's shortcut
    // or belongs to someone else.
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return;
    // Any success, including the S_FALSE of an already initialised thread, is balanced by the
    // CoUninitialize at the end; on failure nothing is created.
    if (FAILED(CoInitialize(nullptr))) return;
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            link->SetArguments("");
            link->SetDescription(description ? description : "");
            // The target is the given list followed by this item's own list.
            link->SetIDList(list + m_ownList);
            link->SetWorkingDirectory("");
            // IPersistFile takes a wide path; TRUE makes the saved file the link's current file.
            file->Save(vpr::locale::ToWide(path).c_str(), TRUE);
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
}

void CFolderItem::ShowProperties(HWND owner) {
    CString format, title;
    // String 10410 serves as the format, with the display name as its one argument.
    format.LoadString(10410);
    title.Format(format, static_cast<LPCSTR>(m_strDisplayName));
    CWnd* parent = owner ? CWnd::FromHandle(owner) : nullptr;
    auto* sheet = new CPropSheet(title, parent);
    AddSheetPages(sheet);
    // The sheet is modeless; if its window cannot be made, it is deleted here.
    if (!sheet->Create(parent)) delete sheet;
}

// A personal item against a non-personal one returns 1 before the column or the direction is
// looked at. Otherwise column 1 compares the keys' tree parts, column 2 their name parts and any
// other column the display names, in byte order. Example: "abc" against "abd" gives -1, or 1 when
// descending.
int CFolderItem::Compare(CFolderItem* other, int column, BOOL descending) {
    if (IsPersonal() && !other->IsPersonal()) return 1;
    CString mine, theirs;
    if (column == 1) {
        SplitKey(nullptr, &mine, nullptr);
        other->SplitKey(nullptr, &theirs, nullptr);
    } else if (column == 2) {
        SplitKey(nullptr, nullptr, &mine);
        other->SplitKey(nullptr, nullptr, &theirs);
    } else {
        mine = m_strDisplayName;
        theirs = other->m_strDisplayName;
    }
    const int compared = std::strcmp(mine, theirs);
    const int result = compared < 0 ? -1 : (compared > 0 ? 1 : 0);
    return descending ? -result : result;
}

// This class cannot be renamed; FALSE tells the caller nothing changed.
BOOL CFolderItem::Rename(LPCSTR) { return FALSE; }

// FALSE also keeps OnCommand from rebuilding the item cache.
BOOL CFolderItem::Delete(LPCSTR, BOOL) { return FALSE; }

// ---- what the interface parts do

UINT CFolderItem::InsertCommand(HMENU menu, UINT position, UINT firstId, UINT command, BOOL ownerDrawn) {
    // An owner-drawn item gets no text and carries its command number as item data. HandleMenuMsg
    // later measures and draws it, finding the command from the identifier minus the stored first
    // identifier. Returns 1 whether or not the insert succeeds.
    if (ownerDrawn) {
        InsertMenuA(menu, position, MF_BYPOSITION | MF_OWNERDRAW, firstId + command,
                    reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(command)));
    } else {
        CString text;
        GetItemCommandText(command, FALSE, text);
        InsertMenuA(menu, position, MF_BYPOSITION | MF_STRING, firstId + command, text);
    }
    return 1;
}

void CFolderItem::InsertSeparator(HMENU menu, UINT position) {
    InsertMenuA(menu, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

UINT CFolderItem::InsertOpenAndExplore(HMENU menu, UINT& at, UINT firstId, UINT flags) {
    // The tree pane's menu leads with Explore, a list's with Open; the first
    // is the default command.
    const BOOL explore = (flags & CMF_EXPLORE) != 0;
    // Example: with CMF_EXPLORE and at = 3, Explore goes in at 3 as the default and Open at 4,
    // `at` ends at 5 and 2 is returned. With CMF_DEFAULTONLY only the first goes in and 1 is
    // returned.
    const UINT first = explore ? kCmdExplore : kCmdOpen, second = explore ? kCmdOpen : kCmdExplore;
    UINT count = InsertCommand(menu, at, firstId, first, explore);
    // TRUE makes the position, not an identifier, pick the default item.
    SetMenuDefaultItem(menu, at++, TRUE);
    if (!(flags & CMF_DEFAULTONLY)) count += InsertCommand(menu, at++, firstId, second, explore);
    return count;
}

HRESULT CFolderItem::QueryContextMenu(HMENU menu, UINT position, UINT firstId, UINT, UINT flags) {
    // Stored host-wide for HandleMenuMsg, so the menu built last decides how owner-drawn
    // identifiers are read.
    Host().m_idCmdFirst = firstId;
    const BOOL explore = (flags & CMF_EXPLORE) != 0;
    UINT at = position, count = 0;
    count += InsertOpenAndExplore(menu, at, firstId, flags);
    // Example with flags 0: Open, Explore, separator, Create Shortcut, separator, Properties. That
    // is six entries, of which four are commands, and 4 is returned.
    if (!(flags & CMF_VERBSONLY)) {
        InsertSeparator(menu, at++);
        count += InsertCommand(menu, at++, firstId, kCmdCreateShortcut, explore);
        InsertSeparator(menu, at++);
        count += InsertCommand(menu, at++, firstId, kCmdProperties, explore);
    }
    return static_cast<HRESULT>(count);
}

HRESULT CFolderItem::InvokeCommand(LPCMINVOKECOMMANDINFO info) {
    if (!info) return E_INVALIDARG;
    UINT command;
    // A numeric verb is the command's offset from the menu's first identifier. The string "delete"
    // maps to the delete command, and any other string is accepted without doing anything.
    if (IS_INTRESOURCE(info->lpVerb)) {
        command = LOWORD(reinterpret_cast<UINT_PTR>(info->lpVerb));
    } else if (std::strcmp(info->lpVerb, "delete") == 0) {
        command = kCmdDelete;
    } else {
        return S_OK;
    }
    return OnCommand(command, info->hwnd) ? S_OK : E_FAIL;
}

HRESULT CFolderItem::GetCommandString(UINT_PTR command, UINT type, LPSTR buffer, UINT size) {
    CString text;
    // Any type other than GCS_VERBA gets the help text; a command without text still copies an
    // empty string and returns S_OK.
    GetItemCommandText(static_cast<UINT>(command), type != GCS_VERBA, text);
    CopyItemText(buffer, size, text);
    return S_OK;
}

HRESULT CFolderItem::HandleMenuMsg(UINT message, WPARAM, LPARAM lParam) {
    const UINT first = Host().m_idCmdFirst;
    if (message == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!measure) return S_OK;
        CString text;
        // A display device context measures the text as one line, and the rectangle from
        // DT_CALCRECT becomes the item's size.
        GetItemCommandText(measure->itemID - first, FALSE, text);
        HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        RECT bounds{0, 0, 0, 0};
        DrawTextA(dc, text, -1, &bounds, DT_SINGLELINE | DT_CALCRECT);
        DeleteDC(dc);
        measure->itemWidth = static_cast<UINT>(bounds.right - bounds.left);
        measure->itemHeight = static_cast<UINT>(bounds.bottom - bounds.top);
    } else if (message == WM_DRAWITEM) {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (!draw) return S_OK;
        // Identifiers were assigned as the first identifier plus the command, so subtracting gives
        // back the command number.
        const UINT command = draw->itemID - first;
        CString text;
        GetItemCommandText(command, FALSE, text);
        COLORREF textColour, backColour;
        if (draw->itemState & ODS_SELECTED) {
            CString help;
            GetItemCommandText(command, TRUE, help);
            // A highlighted item also shows its help text in the shell's status bar.
            SetShellStatusText(help);
            textColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
            backColour = GetSysColor(COLOR_HIGHLIGHT);
        } else {
            textColour = GetSysColor(COLOR_MENUTEXT);
            backColour = GetSysColor(COLOR_MENU);
        }
        // The old colours are restored at the end, so the menu's device context is handed back as
        // it came.
        const COLORREF oldText = SetTextColor(draw->hDC, textColour);
        const COLORREF oldBack = SetBkColor(draw->hDC, backColour);
        HBRUSH brush = CreateSolidBrush(backColour);
        FillRect(draw->hDC, &draw->rcItem, brush);
        DeleteObject(brush);
        RECT textRect = draw->rcItem;
        // The text starts past the width of a menu check mark.
        textRect.left += GetSystemMetrics(SM_CXMENUCHECK);
        DrawTextA(draw->hDC, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER);
        SetTextColor(draw->hDC, oldText);
        SetBkColor(draw->hDC, oldBack);
    }
    return S_OK;
}

HRESULT CFolderItem::GetIconLocation(UINT flags, LPSTR file, UINT size, int* index, UINT* outFlags) {
    CExtensionHost& host = Host();
    // Icons come from the resource module when the host has one, else from the module's own
    // instance.
    HINSTANCE module = host.m_hResources ? host.m_hResources : AfxGetInstanceHandle();
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, sizeof(path));
    CopyItemText(file, size, path);
    // Index 0 is closed and 1 is open, plus 2 for a personal item; a personal open folder gives 3.
    if (index) *index = ((flags & GIL_OPENICON) ? 1 : 0) + (IsPersonal() ? 2 : 0);
    // GIL_PERINSTANCE tells the shell that the icon belongs to this object and is not shared by
    // everything at the same location.
    if (outFlags) *outFlags = GIL_PERINSTANCE;
    return S_OK;
}

HRESULT CFolderItem::GetIconLocation(UINT flags, LPWSTR file, UINT size, int* index, UINT* outFlags) {
    char path[MAX_PATH] = {};
    // The narrow version fills a local buffer; the path is then widened and cut to size - 1
    // characters plus the terminator.
    GetIconLocation(flags, path, sizeof(path), index, outFlags);
    if (file && size) {
        const std::u16string wide = vpr::locale::ToWide(path);
        const size_t count = std::min<size_t>(wide.size(), size - 1);
        std::memcpy(file, wide.data(), count * sizeof(WCHAR));
        file[count] = 0;
    }
    if (outFlags) *outFlags = 0;
    return S_OK;
}

// S_FALSE asks the shell to extract the icon itself from the location GetIconLocation gave.
HRESULT CFolderItem::Extract(HICON*, HICON*, UINT) { return S_FALSE; }

HRESULT CFolderItem::DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) {
    // Items of this class refuse every drag and drop by reporting no drop effect; subclasses may
    // replace these methods.
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT CFolderItem::DragOver(DWORD, POINTL, DWORD* effect) {
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT CFolderItem::DragLeave() { return S_OK; }

HRESULT CFolderItem::Drop(IDataObject*, DWORD, POINTL, DWORD* effect) {
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT CFolderItem::AddPages(LPFNADDPROPSHEETPAGE add, LPARAM param) {
    AddShellPage(new CGeneralPage, add, param);
    return S_OK;
}

void CFolderItem::AddShellPage(CPropertyPage* page, LPFNADDPROPSHEETPAGE add, LPARAM param) {
    // Once add accepts the handle, the page object is kept, because the shell page was made from
    // its m_psp. A refused or failed page has its handle destroyed and its object deleted.
    HPROPSHEETPAGE handle = CreatePropertySheetPageA(&page->m_psp);
    if (handle && add && add(handle, param)) return;
    if (handle) DestroyPropertySheetPage(handle);
    delete page;
}

// ---- small operations

void CFolderItem::SplitKey(CString* key, CString* first, CString* second) const {
    // Each output is filled only when its pointer is non-null; the node key that SplitItemKey also
    // returns is dropped.
    if (key) *key = m_strKey;
    if (first) *first = TreeOfItemKey(m_strKey);
    if (second) {
        CString nodeKey;
        SplitItemKey(m_strKey, nodeKey, *second);
    }
}

CItemIdList CFolderItem::GetAbsoluteIdList() const { return m_parentList + m_ownList; }

void CFolderItem::SetKey(const CString& key) {
    m_strKey = key;
    // Rebuilt so that the own list, and so GetAbsoluteIdList, keeps matching the key.
    m_ownList = CItemIdList(static_cast<LPCSTR>(key));
}

// ---- the nested interface parts
//
// The shell calls them with its own module state current: each selects the
// extension's, so that its texts, dialogs and icons are found.

#define VPR_ITEM_PART(part)                                                                               \
    STDMETHODIMP CFolderItem::part::QueryInterface(REFIID iid, void** object) {                          \
        AFX_MANAGE_STATE(AfxGetStaticModuleState());                                                     \
        return m_pOwner->QueryInterface(iid, object);                                                    \
    }                                                                                                     \
    STDMETHODIMP_(ULONG) CFolderItem::part::AddRef() { return m_pOwner->AddRef(); }                      \
    STDMETHODIMP_(ULONG) CFolderItem::part::Release() {                                                  \
        AFX_MANAGE_STATE(AfxGetStaticModuleState());                                                     \
        return m_pOwner->Release();                                                                      \
    }

// Each part's IUnknown methods forward to the item, so all parts share one count. Release selects
// the module state because it may delete the item, while AddRef only counts.
VPR_ITEM_PART(XExtractIconA)
VPR_ITEM_PART(XExtractIconW)
VPR_ITEM_PART(XContextMenu)
VPR_ITEM_PART(XDropTarget)
VPR_ITEM_PART(XShellPropSheetExt)

STDMETHODIMP CFolderItem::XExtractIconA::GetIconLocation(UINT flags, LPSTR file, UINT size, int* index, UINT* outFlags) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->GetIconLocation(flags, file, size, index, outFlags);
}
// The file and index the shell passes are dropped; the item answers from its own state.
STDMETHODIMP CFolderItem::XExtractIconA::Extract(LPCSTR, UINT, HICON* large, HICON* small, UINT sizes) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->Extract(large, small, sizes);
}
STDMETHODIMP CFolderItem::XExtractIconW::GetIconLocation(UINT flags, LPWSTR file, UINT size, int* index, UINT* outFlags) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->GetIconLocation(flags, file, size, index, outFlags);
}
STDMETHODIMP CFolderItem::XExtractIconW::Extract(LPCWSTR, UINT, HICON* large, HICON* small, UINT sizes) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->Extract(large, small, sizes);
}
STDMETHODIMP CFolderItem::XContextMenu::QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->QueryContextMenu(menu, index, first, last, flags);
}
STDMETHODIMP CFolderItem::XContextMenu::InvokeCommand(LPCMINVOKECOMMANDINFO info) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->InvokeCommand(info);
}
STDMETHODIMP CFolderItem::XContextMenu::GetCommandString(UINT_PTR command, UINT type, UINT*, LPSTR name, UINT size) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->GetCommandString(command, type, name, size);
}
STDMETHODIMP CFolderItem::XContextMenu::HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->HandleMenuMsg(message, wParam, lParam);
}
STDMETHODIMP CFolderItem::XDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->DragEnter(data, keys, point, effect);
}
STDMETHODIMP CFolderItem::XDropTarget::DragOver(DWORD keys, POINTL point, DWORD* effect) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->DragOver(keys, point, effect);
}
STDMETHODIMP CFolderItem::XDropTarget::DragLeave() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->DragLeave();
}
STDMETHODIMP CFolderItem::XDropTarget::Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->Drop(data, keys, point, effect);
}
STDMETHODIMP CFolderItem::XShellPropSheetExt::AddPages(LPFNADDPROPSHEETPAGE add, LPARAM param) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return m_pOwner->AddPages(add, param);
}
// No page is replaced, and the call uses nothing that needs the module state.
STDMETHODIMP CFolderItem::XShellPropSheetExt::ReplacePage(UINT, LPFNADDPROPSHEETPAGE, LPARAM) { return E_FAIL; }
