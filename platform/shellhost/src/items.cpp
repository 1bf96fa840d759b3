// What a person does with one item of the shell's views: open it, its
// context menu, delete, rename, properties, its icon, dragging it away.
// Items of a name space are asked through their folder's per-item objects
// (IContextMenu2, IExtractIconA); the shell's own items (files, directories
// and the desktop's name-space entries) are the shell's to act on.
#include <cstring>

#include "shell_host_state.h"
#include "vpr/com/data_object.h"
#include "vpr/com/drop_files.h"
#include "vpr/com/guid.h"
#include "vpr/com/ref_counted.h"
#include "vpr/com/shell_link_file.h"
#include "vpr/locale/locale.h"

namespace vpr::shellhost {

using vpr::com::IdListBytes;

namespace {

// Carries out what a person asks of one item in the shell's views. Every item is an absolute list:
// ParentOf and LastOf split it so BindFolder can supply the parent folder, which is handed the
// child. Files, directories and desktop name-space entries are acted on here directly; other items
// go through their folder's IContextMenu, IExtractIconA and IShellPropSheetExt objects. While a
// name-space menu is tracked, state.openMenu holds it, so the hidden window from NewMenuHost can
// pass it menu messages and OpenMenuCommandText can read its verbs.
constexpr UINT kFirstCommand = 1;
// QueryContextMenu ids run from 1 up to this value, and verbs are passed as the id minus
// kFirstCommand. Id 0 is left free because TrackPopupMenu with TPM_RETURNCMD returns 0 when
// nothing is chosen.
constexpr UINT kLastCommand = 0x7FFF;

// The shell's own menu of its items.
enum OwnCommand : UINT { kOpen = 1, kExplore, kDelete, kRename, kProperties };

LPCITEMIDLIST AsList(const IdListBytes& bytes) { return reinterpret_cast<LPCITEMIDLIST>(bytes.data()); }

// The list without its last item, and the last item alone.
IdListBytes ParentOf(const IdListBytes& list) {
    auto items = vpr::com::IdListItems(AsList(list));
    IdListBytes out;
    // Keeps the bytes before the last item's start; for items A, B the result is A followed by the
    // terminator, and the empty list stays empty.
    if (!items.empty()) out.assign(list.begin(), list.begin() + (reinterpret_cast<const uint8_t*>(items.back()) - list.data()));
    out.push_back(0);
    out.push_back(0);
    return out;
}

IdListBytes LastOf(const IdListBytes& list) {
    auto items = vpr::com::IdListItems(AsList(list));
    // The last item of the empty list is the empty list.
    if (items.empty()) return {0, 0};
    return vpr::com::CopyIdList(items.back());
}

// True only for a one-item list whose item names a class: the desktop's entry itself, not anything
// inside its name space.
bool IsNameSpaceEntry(const IdListBytes& item) {
    auto items = vpr::com::IdListItems(AsList(item));
    return items.size() == 1 && vpr::com::NameSpaceItemClass(items[0]);
}

std::optional<std::string> PathOf(const IdListBytes& item) { return vpr::com::PathFromIdList(AsList(item)); }

bool IsDirectory(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The shell's own items: files, directories and the desktop's entries.
bool IsOwnItem(const IdListBytes& item) { return IsNameSpaceEntry(item) || PathOf(item).has_value(); }

// Desktop entries count as folders without any check of their attributes.
bool IsOwnFolder(const IdListBytes& item) {
    if (IsNameSpaceEntry(item)) return true;
    auto path = PathOf(item);
    return path && IsDirectory(*path);
}

// An object of the item's parent folder for the item (GetUIObjectOf).
HRESULT ItemObject(ShellHost::State& state, const IdListBytes& item, HWND owner, REFIID iid, void** object) {
    *object = nullptr;
    IShellFolder* parent = nullptr;
    HRESULT hr = BindFolder(state, ParentOf(item), &parent);
    if (FAILED(hr)) return hr;
    IdListBytes child = LastOf(item);
    LPCITEMIDLIST children[1] = {AsList(child)};
    hr = parent->GetUIObjectOf(owner, 1, children, iid, nullptr, object);
    parent->Release();
    // A folder that reports success but hands back no object gets E_FAIL, so *object can be relied
    // on whenever the result succeeds.
    if (SUCCEEDED(hr) && !*object) hr = E_FAIL;
    return hr;
}

// IContextMenu2 is preferred so the menu can draw its own items, with plain IContextMenu as the
// fallback; both are returned through an IContextMenu pointer, since IContextMenu2 derives from
// it.
HRESULT ItemMenu(ShellHost::State& state, const IdListBytes& item, HWND owner, IContextMenu** menu) {
    HRESULT hr = ItemObject(state, item, owner, IID_IContextMenu2, reinterpret_cast<void**>(menu));
    if (FAILED(hr)) hr = ItemObject(state, item, owner, IID_IContextMenu, reinterpret_cast<void**>(menu));
    return hr;
}

// verb is either a verb string or a command offset made with MAKEINTRESOURCEA.
HRESULT Invoke(IContextMenu* menu, LPCSTR verb, HWND owner) {
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof(info);
    info.hwnd = owner;
    info.lpVerb = verb;
    info.nShow = SW_SHOWNORMAL;
    return menu->InvokeCommand(&info);
}

// With a browser, navigates that same window to the folder and fills error on failure; without
// one, a new window is opened by OpenBrowser, with explore choosing its mode.
bool Browse(ShellHost::State& state, const IdListBytes& folder, IShellBrowser* browser, bool explore, std::string* error) {
    if (browser) {
        if (SUCCEEDED(browser->BrowseObject(AsList(folder), SBSP_ABSOLUTE | SBSP_SAMEBROWSER))) return true;
        *error = "cannot open " + DisplayName(state, folder);
        return false;
    }
    return OpenBrowser(state, folder, explore, error) != nullptr;
}

// An item of a name space opens by its menu's default command.
bool InvokeDefault(ShellHost::State& state, const IdListBytes& item, IShellBrowser* browser, std::string* error) {
    // The menu needs an owner window: the browser's when there is one, else the desktop.
    HWND owner = state.desktop;
    if (browser) browser->GetWindow(&owner);
    IContextMenu* menu = nullptr;
    if (FAILED(ItemMenu(state, item, owner, &menu))) {
        // Without a menu a folder is still browsed into.
        if (ItemAttributes(state, item, SFGAO_FOLDER) & SFGAO_FOLDER) return Browse(state, item, browser, false, error);
        *error = DisplayName(state, item) + " has no commands";
        return false;
    }
    HMENU popup = CreatePopupMenu();
    // CMF_DEFAULTONLY asks for the default command only. GetMenuDefaultItem returns -1 when there
    // is none, and an id below kFirstCommand was not added by the menu.
    menu->QueryContextMenu(popup, 0, kFirstCommand, kLastCommand, CMF_DEFAULTONLY);
    UINT command = GetMenuDefaultItem(popup, FALSE, 0);
    DestroyMenu(popup);
    bool done = false;
    if (command == static_cast<UINT>(-1) || command < kFirstCommand) {
        *error = DisplayName(state, item) + " has no default command";
    } else if (FAILED(Invoke(menu, MAKEINTRESOURCEA(command - kFirstCommand), owner))) {
        *error = "the default command of " + DisplayName(state, item) + " failed";
    } else {
        done = true;
    }
    menu->Release();
    return done;
}

// The target of a shortcut file: its list, else its path's.
std::optional<IdListBytes> ShortcutTarget(const std::string& path, std::string* error) {
    vpr::com::ShellLink link;
    if (!vpr::com::ReadShellLinkFile(path, &link, error)) return std::nullopt;
    // A stored list longer than the two terminator bytes is preferred. Otherwise the stored path
    // is converted, and an empty or unconvertible path is an error.
    if (link.idList.size() > 2) return link.idList;
    std::string target = vpr::com::ShellLinkTargetPath(link);
    auto list = target.empty() ? std::nullopt : vpr::com::FileSystemIdList(target);
    if (!list) *error = path + " names no target";
    return list;
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
    // Compares only the tail: for "a.LNK" and ".lnk" the last four characters match.
    return text.size() >= end.size() && KMLstricmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

// A name-space item's menu (IContextMenu2 gets the menu's messages).
void ShowNameSpaceMenu(ShellHost::State& state, const IdListBytes& item, HWND owner, POINT at, bool explore) {
    IContextMenu* menu = nullptr;
    if (FAILED(ItemMenu(state, item, owner, &menu))) return;
    HMENU popup = CreatePopupMenu();
    // CMF_CANRENAME lets the menu offer a rename command.
    menu->QueryContextMenu(popup, 0, kFirstCommand, kLastCommand, (explore ? CMF_EXPLORE : CMF_NORMAL) | CMF_CANRENAME);
    // openMenu is set only while TrackPopupMenu runs, so MenuHostProc passes menu messages on
    // during tracking and ignores them otherwise.
    state.openMenu = menu;
    state.openMenuFirst = kFirstCommand;
    // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND; 0 means nothing was
    // chosen and is below kFirstCommand.
    UINT command = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, state.menuHost, nullptr);
    state.openMenu = nullptr;
    DestroyMenu(popup);
    if (command >= kFirstCommand) Invoke(menu, MAKEINTRESOURCEA(command - kFirstCommand), owner);
    menu->Release();
}

// Open is always present and the default, and Explore is added for folders. Delete and Rename
// appear only when the parent folder's attributes allow them, and Properties only when property
// sheet handlers are registered. Only Open reports a failure to the person, through
// OpenItemForPerson.
void ShowOwnMenu(ShellHost::State& state, const IdListBytes& item, HWND owner, POINT at, IShellBrowser* browser,
                 const std::function<void()>& startRename) {
    ULONG attributes = ItemAttributes(state, item, SFGAO_CANDELETE | SFGAO_CANRENAME);
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, kOpen, "&Open");
    SetMenuDefaultItem(popup, kOpen, FALSE);
    if (IsOwnFolder(item)) AppendMenuA(popup, MF_STRING, kExplore, "&Explore");
    // A separator is added only when Delete or Rename follows it.
    if (attributes & (SFGAO_CANDELETE | SFGAO_CANRENAME)) AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    if (attributes & SFGAO_CANDELETE) AppendMenuA(popup, MF_STRING, kDelete, "&Delete");
    if (attributes & SFGAO_CANRENAME) AppendMenuA(popup, MF_STRING, kRename, "Rena&me");
    if (HasPropertySheet(item)) {
        AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(popup, MF_STRING, kProperties, "P&roperties");
    }
    UINT command = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, state.menuHost, nullptr);
    DestroyMenu(popup);
    std::string error;
    switch (command) {
    case kOpen: OpenItemForPerson(state, item, owner, browser); break;
    case kExplore: OpenBrowser(state, item, true, &error); break;
    case kDelete: DeleteItem(state, item, owner, &error); break;
    // Renaming is left to the caller's callback; with none, the choice does nothing.
    case kRename: if (startRename) startRename(); break;
    case kProperties: ShowItemProperties(state, item, owner, &error); break;
    default: break;
    }
}

// Forwards only WM_INITMENUPOPUP, WM_MEASUREITEM and WM_DRAWITEM, and only while a menu is open
// that supports IContextMenu2; state comes from the user data NewMenuHost set. After forwarding,
// it returns 0 for WM_INITMENUPOPUP and TRUE for the measure and draw messages.
LRESULT CALLBACK MenuHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<ShellHost::State*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    bool menuMessage = message == WM_INITMENUPOPUP || message == WM_MEASUREITEM || message == WM_DRAWITEM;
    if (!state || !state->openMenu || !menuMessage) return DefWindowProcA(window, message, wParam, lParam);
    IContextMenu2* menu = nullptr;
    if (FAILED(state->openMenu->QueryInterface(IID_IContextMenu2, reinterpret_cast<void**>(&menu)))) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    menu->HandleMenuMsg(message, wParam, lParam);
    menu->Release();
    return message == WM_INITMENUPOPUP ? 0 : TRUE;
}

// The list's first item must be a name-space entry; every caller here checks IsNameSpaceEntry
// first.
std::string NameSpaceKeyOf(const IdListBytes& item) {
    auto clsid = vpr::com::NameSpaceItemClass(vpr::com::IdListItems(AsList(item))[0]);
    return "CLSID\\" + vpr::com::GuidText(*clsid);
}

// The classes of a name-space entry's property sheet handlers: each key
// under shellex\PropertySheetHandlers names one, by its name or its value.
std::vector<CLSID> PropertySheetHandlers(const IdListBytes& item) {
    std::vector<CLSID> out;
    if (!IsNameSpaceEntry(item)) return out;
    HKEY handlers = nullptr;
    std::string key = NameSpaceKeyOf(item) + "\\shellex\\PropertySheetHandlers";
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handlers) != ERROR_SUCCESS) return out;
    char name[MAX_PATH];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof(name);
        if (RegEnumKeyExA(handlers, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        auto clsid = vpr::com::ParseGuid(name);
        // A key named by other text may hold the class as its default value; up to 63 characters
        // are read.
        if (!clsid) {
            char value[64] = {};
            LONG length = sizeof(value);
            if (RegQueryValueA(handlers, name, value, &length) == ERROR_SUCCESS) clsid = vpr::com::ParseGuid(value);
        }
        if (clsid) out.push_back(*clsid);
    }
    RegCloseKey(handlers);
    return out;
}

// Collects each page a handler offers into the vector passed as param; returning TRUE lets the
// handler go on adding.
BOOL CALLBACK AddPage(HPROPSHEETPAGE page, LPARAM param) {
    reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(param)->push_back(page);
    return TRUE;
}

}  // namespace

// The parent folder is asked with asked as its in-out mask, and the answer is masked again so only
// asked bits come back. A parent that cannot be bound, or a failed call, gives 0.
ULONG ItemAttributes(ShellHost::State& state, const IdListBytes& item, ULONG asked) {
    IShellFolder* parent = nullptr;
    if (FAILED(BindFolder(state, ParentOf(item), &parent))) return 0;
    IdListBytes child = LastOf(item);
    LPCITEMIDLIST children[1] = {AsList(child)};
    ULONG attributes = asked;
    if (FAILED(parent->GetAttributesOf(1, children, &attributes))) attributes = 0;
    parent->Release();
    return attributes & asked;
}

// Folders, desktop entries included, are browsed. Files open only if they are shortcuts, which
// open their target. Other items run their menu's default command. A shortcut's target never
// reuses the current browser.
bool OpenItem(ShellHost::State& state, const IdListBytes& item, IShellBrowser* browser, std::string* error) {
    if (IsOwnFolder(item)) return Browse(state, item, browser, false, error);
    if (auto path = PathOf(item)) {
        if (!EndsWithNoCase(*path, ".lnk")) {
            *error = "no program opens " + *path;
            return false;
        }
        auto target = ShortcutTarget(*path, error);
        if (!target) return false;
        // A target that is neither a file nor an item of a name space known
        // here has no name, and nothing could open it.
        if (DisplayName(state, *target).empty()) {
            *error = "cannot open " + path->substr(path->find_last_of('\\') + 1) +
                     ": its target is no file and no item of a registered name space";
            return false;
        }
        // A shortcut opens its target: a folder in a browser of its own.
        if (IsOwnFolder(*target)) return Browse(state, *target, nullptr, false, error);
        // A target that is a file of the shell's own but not a folder has no program here, like
        // any other file that is not a shortcut.
        if (IsOwnItem(*target)) {
            *error = "no program opens " + PathOf(*target).value_or("");
            return false;
        }
        return InvokeDefault(state, *target, nullptr, error);
    }
    return InvokeDefault(state, item, browser, error);
}

// On failure the text is also kept in state.openFailure before it is shown.
void OpenItemForPerson(ShellHost::State& state, const IdListBytes& item, HWND owner, IShellBrowser* browser) {
    std::string error;
    if (OpenItem(state, item, browser, &error)) return;
    state.openFailure = error;
    // Opening may have closed the window the item was shown in.
    MessageBoxA(IsWindow(owner) ? owner : state.desktop, error.c_str(), "Explorer", MB_OK | MB_ICONSTOP);
}

// Items of the shell's own get its menu; items of a name space get their folder's menu.
void ShowItemMenu(ShellHost::State& state, const IdListBytes& item, HWND owner, POINT screen, IShellBrowser* browser,
                  bool explore, const std::function<void()>& startRename) {
    if (IsOwnItem(item)) {
        ShowOwnMenu(state, item, owner, screen, browser, startRename);
    } else {
        ShowNameSpaceMenu(state, item, owner, screen, explore);
    }
}

// Name-space items are deleted by invoking their menu's "delete" verb, after QueryContextMenu has
// filled a throwaway menu. Items of the shell's own need SFGAO_CANDELETE from their parent and a
// path. A directory is removed with RemoveDirectoryA, which removes only empty ones.
bool DeleteItem(ShellHost::State& state, const IdListBytes& item, HWND owner, std::string* error) {
    std::string name = DisplayName(state, item);
    if (!IsOwnItem(item)) {
        IContextMenu* menu = nullptr;
        if (FAILED(ItemMenu(state, item, owner, &menu))) {
            *error = name + " cannot be deleted";
            return false;
        }
        HMENU popup = CreatePopupMenu();
        menu->QueryContextMenu(popup, 0, kFirstCommand, kLastCommand, CMF_NORMAL);
        DestroyMenu(popup);
        HRESULT hr = Invoke(menu, "delete", owner);
        menu->Release();
        if (FAILED(hr)) *error = name + " was not deleted";
        return SUCCEEDED(hr);
    }
    if (!(ItemAttributes(state, item, SFGAO_CANDELETE) & SFGAO_CANDELETE)) {
        *error = name + " cannot be deleted";
        return false;
    }
    auto path = PathOf(item);
    if (!path) {
        *error = name + " cannot be deleted";
        return false;
    }
    bool directory = IsDirectory(*path);
    if (!(directory ? RemoveDirectoryA(path->c_str()) : DeleteFileA(path->c_str()))) {
        *error = "cannot delete " + *path;
        return false;
    }
    // The shell is notified with the event that matches a directory or a file.
    SHChangeNotify(directory ? SHCNE_RMDIR : SHCNE_DELETE, SHCNF_PATH, path->c_str(), nullptr);
    return true;
}

// Renames through the parent folder's SetNameOf, so OwnFolder and name-space folders are treated
// alike. On success, *renamed is the new absolute list, or the old list when the folder returns no
// new child; that child is task memory and is freed here.
bool RenameItem(ShellHost::State& state, const IdListBytes& item, const std::string& name, HWND owner,
                IdListBytes* renamed, std::string* error) {
    IShellFolder* parent = nullptr;
    IdListBytes parentList = ParentOf(item);
    if (FAILED(BindFolder(state, parentList, &parent))) {
        *error = "cannot rename " + DisplayName(state, item);
        return false;
    }
    IdListBytes child = LastOf(item);
    // SetNameOf takes UTF-16 text; the char16_t buffer is passed as LPCOLESTR, both being 16-bit
    // units on Windows.
    std::u16string wide = vpr::locale::ToWide(name);
    LPITEMIDLIST newChild = nullptr;
    HRESULT hr = parent->SetNameOf(owner, AsList(child), reinterpret_cast<LPCOLESTR>(wide.c_str()), SHGDN_INFOLDER, &newChild);
    parent->Release();
    if (FAILED(hr)) {
        *error = "cannot rename " + DisplayName(state, item) + " to " + name;
        return false;
    }
    *renamed = newChild ? AbsoluteItemList(parentList, newChild) : item;
    if (newChild) CoTaskMemFree(newChild);
    return true;
}

bool HasPropertySheet(const IdListBytes& item) { return !PropertySheetHandlers(item).empty(); }

// Creates each registered handler in-process and initializes it with the entry's list, a data
// object holding the shell ID list, and the class key. Its pages are gathered into one sheet
// titled with the item's name. Handlers that fail to create, initialize or expose
// IShellPropSheetExt are skipped, and if no page results the call fails with an error.
bool ShowItemProperties(ShellHost::State& state, const IdListBytes& item, HWND owner, std::string* error) {
    std::string name = DisplayName(state, item);
    std::vector<CLSID> classes = PropertySheetHandlers(item);
    if (classes.empty()) {
        *error = name + " has no properties";
        return false;
    }
    HKEY classKey = nullptr;
    // The result is not checked; on failure classKey stays null, which is passed on to the
    // handlers and is not closed.
    RegOpenKeyExA(HKEY_CLASSES_ROOT, NameSpaceKeyOf(item).c_str(), 0, KEY_READ, &classKey);
    // The handlers see the entry as the one item of the desktop.
    std::vector<IdListBytes> children{LastOf(item)};
    IDataObject* data = vpr::com::NewDataObject(
        {{static_cast<CLIPFORMAT>(RegisterClipboardFormatA(CFSTR_SHELLIDLIST)), MakeIdListArray(ParentOf(item), children)}});
    std::vector<HPROPSHEETPAGE> pages;
    std::vector<IShellPropSheetExt*> handlers;
    for (const CLSID& clsid : classes) {
        IShellExtInit* init = nullptr;
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit, reinterpret_cast<void**>(&init)))) continue;
        IShellPropSheetExt* sheet = nullptr;
        if (SUCCEEDED(init->Initialize(AsList(item), data, classKey)) &&
            SUCCEEDED(init->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(&sheet)))) {
            sheet->AddPages(&AddPage, reinterpret_cast<LPARAM>(&pages));
            handlers.push_back(sheet);
        }
        init->Release();
    }
    data->Release();
    if (classKey) RegCloseKey(classKey);
    bool shown = !pages.empty();
    // PropertySheetA without PSH_MODELESS blocks until the sheet closes, so releasing the handlers
    // afterwards keeps them alive for their pages.
    if (shown) {
        PROPSHEETHEADERA header{};
        header.dwSize = sizeof(header);
        // PSH_PROPTITLE has the system present the caption as a properties title for name.
        header.dwFlags = PSH_PROPTITLE;
        header.hwndParent = owner;
        header.pszCaption = name.c_str();
        header.nPages = static_cast<UINT>(pages.size());
        header.phpage = pages.data();
        PropertySheetA(&header);
    } else {
        *error = name + " has no properties";
    }
    // The handlers live as long as their pages.
    for (IShellPropSheetExt* sheet : handlers) sheet->Release();
    return shown;
}

// For items inside a name space: the pages come from the parent folder's own IShellPropSheetExt
// for the item. Items of the shell's own are refused.
bool ShowNameSpaceItemSheet(ShellHost::State& state, const IdListBytes& item, HWND owner, std::string* error) {
    std::string name = DisplayName(state, item);
    IShellPropSheetExt* sheet = nullptr;
    if (IsOwnItem(item) ||
        FAILED(ItemObject(state, item, owner, IID_IShellPropSheetExt, reinterpret_cast<void**>(&sheet)))) {
        *error = name + " has no properties";
        return false;
    }
    std::vector<HPROPSHEETPAGE> pages;
    sheet->AddPages(&AddPage, reinterpret_cast<LPARAM>(&pages));
    bool shown = !pages.empty();
    if (shown) {
        PROPSHEETHEADERA header{};
        header.dwSize = sizeof(header);
        header.dwFlags = PSH_PROPTITLE;
        header.hwndParent = owner;
        header.pszCaption = name.c_str();
        header.nPages = static_cast<UINT>(pages.size());
        header.phpage = pages.data();
        PropertySheetA(&header);
    } else {
        *error = name + " has no properties";
    }
    // The handler lives as long as its pages.
    sheet->Release();
    return shown;
}

// Desktop entries use the DefaultIcon text kept in desktopItems. A shortcut takes the icon of its
// target when that target lies inside a name space. Other files give null. Remaining items ask
// their folder's IExtractIconA. A returned icon belongs to the caller.
HICON ItemIcon(ShellHost::State& state, const IdListBytes& item) {
    if (IsNameSpaceEntry(item)) {
        // DefaultIcon: "FILE,INDEX".
        for (const DesktopItem& entry : state.desktopItems) {
            if (!entry.nameSpace || NameSpaceKeyOf(item) != "CLSID\\" + vpr::com::GuidText(entry.clsid)) continue;
            std::string file = entry.icon;
            int index = 0;
            size_t comma = file.find_last_of(',');
            if (comma != std::string::npos) {
                // For "x.dll,3" the file is "x.dll" and the index 3; with no comma the index is 0.
                // Trailing spaces before the comma are trimmed below.
                index = std::atoi(file.c_str() + comma + 1);
                file.resize(comma);
            }
            while (!file.empty() && file.back() == ' ') file.pop_back();
            return file.empty() ? nullptr : ExtractIconA(nullptr, file.c_str(), static_cast<UINT>(index));
        }
        return nullptr;
    }
    if (auto path = PathOf(item)) {
        if (!EndsWithNoCase(*path, ".lnk")) return nullptr;
        std::string error;
        auto target = ShortcutTarget(*path, &error);
        // A target of the shell's own (file, directory or desktop entry) gives no icon here.
        return target && !IsOwnItem(*target) ? ItemIcon(state, *target) : nullptr;
    }
    IExtractIconA* extract = nullptr;
    if (FAILED(ItemObject(state, item, state.desktop, IID_IExtractIconA, reinterpret_cast<void**>(&extract)))) return nullptr;
    char file[MAX_PATH] = {};
    int index = 0;
    UINT flags = 0;
    HICON icon = nullptr;
    if (SUCCEEDED(extract->GetIconLocation(GIL_FORSHELL, file, sizeof(file), &index, &flags))) {
        HICON large = nullptr, small = nullptr;
        // MAKELONG(32, 16) asks for a 32-pixel large icon and a 16-pixel small one; only the large
        // is kept.
        HRESULT hr = extract->Extract(file, static_cast<UINT>(index), &large, &small, MAKELONG(32, 16));
        if (hr == S_OK) {
            icon = large;
            if (small) DestroyIcon(small);
        } else {
            // S_FALSE: the shell takes the icon from the file by its index.
            icon = ExtractIconA(nullptr, file, static_cast<UINT>(index));
        }
    }
    extract->Release();
    return icon;
}

// Maps a menu id back to the tracked menu's verb; empty when no menu is open or the id is below
// its first id. If GetCommandString writes nothing, the zeroed buffer gives an empty string.
std::string OpenMenuCommandText(ShellHost::State& state, UINT command) {
    if (!state.openMenu || command < state.openMenuFirst) return {};
    char text[260] = {};
    state.openMenu->GetCommandString(command - state.openMenuFirst, GCS_VERBA, nullptr, text, sizeof(text));
    return text;
}

// Registers the window class once per process and makes a zero-size popup whose user data points
// at state, which MenuHostProc reads; state must outlive the window.
HWND NewMenuHost(ShellHost::State& state) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA c{};
        c.lpfnWndProc = MenuHostProc;
        c.lpszClassName = "ShellMenuHost";
        RegisterClassA(&c);
        registered = true;
    }
    HWND host = CreateWindowExA(0, "ShellMenuHost", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    return host;
}

namespace {

// The source of a drag of the shell's items.
class ItemDropSource final : public vpr::com::RefCounted<IDropSource> {
public:
    void* Find(REFIID iid) override {
        return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource) ? this : nullptr;
    }
    // Escape cancels the drag, releasing both mouse buttons drops, and holding either continues.
    STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override {
        if (escape) return DRAGDROP_S_CANCEL;
        return (keys & (MK_LBUTTON | MK_RBUTTON)) ? S_OK : DRAGDROP_S_DROP;
    }
    STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

}  // namespace

// items must be non-empty, and all are taken to share the first item's parent. They are offered as
// a shell ID list, and also as CF_HDROP when every item has a path. Items of the shell's own allow
// copy, move and link. Each foreign item narrows the allowed effects to those its attributes
// grant; if none remain, no drag starts and DROPEFFECT_NONE is returned. Otherwise the result is
// the effect the drop target performed.
DWORD DragItems(ShellHost::State& state, const std::vector<IdListBytes>& items) {
    IdListBytes parent = ParentOf(items[0]);
    std::vector<IdListBytes> children;
    std::vector<std::string> paths;
    DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    for (const IdListBytes& item : items) {
        children.push_back(LastOf(item));
        if (auto path = PathOf(item)) paths.push_back(*path);
        ULONG attributes = ItemAttributes(state, item, SFGAO_CANLINK | SFGAO_CANMOVE | SFGAO_CANCOPY);
        if (!IsOwnItem(item)) allowed &= (attributes & SFGAO_CANLINK ? DROPEFFECT_LINK : 0) |
                                         (attributes & SFGAO_CANMOVE ? DROPEFFECT_MOVE : 0) |
                                         (attributes & SFGAO_CANCOPY ? DROPEFFECT_COPY : 0);
    }
    std::vector<vpr::com::DataBlock> blocks{
        {static_cast<CLIPFORMAT>(RegisterClipboardFormatA(CFSTR_SHELLIDLIST)), MakeIdListArray(parent, children)}};
    // Files also go as the list of their paths.
    if (paths.size() == items.size()) blocks.push_back({CF_HDROP, vpr::com::MakeDropFiles(paths)});
    IDataObject* data = vpr::com::NewDataObject(std::move(blocks));
    IDropSource* source = new ItemDropSource;
    DWORD effect = DROPEFFECT_NONE;
    if (allowed) DoDragDrop(data, source, allowed, &effect);
    source->Release();
    data->Release();
    return effect;
}

}  // namespace vpr::shellhost
