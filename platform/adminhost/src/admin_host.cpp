/*
 * Runs the administration host behind AdminHost. Start makes the main window and its Tools menu,
 * and makes this object the process's current host (g_current). It takes the first attached
 * directory tree, then loads the snap-in modules named in the ini section and calls their
 * InitSnapin. While starting, modules call RegisterObjectType, RegisterMenu and RegisterBitmaps,
 * which fill classes_ and tools_; class callbacks always get a writable copy of their text.
 * Directory queries open the tree's store file anew on every call. Stop undoes Start in reverse
 * order and clears g_current, so every other call expects a started host.
 */
#include "vpr/adminhost/admin_host.h"

#include <algorithm>
#include <cstring>

#include "admin_host_dialogs.h"
#include "browse_button.h"
#include "vpr/directory/client.h"
#include "vpr/directory/names.h"
#include "vpr/directory/store.h"
#include "vpr/directory/trees.h"

namespace vpr::adminhost {
namespace {

AdminHost* g_current = nullptr;

constexpr char kConfigFile[] = "kmadmin.ini";
constexpr char kModulesSection[] = "Snapin Modules";
constexpr char kMainClass[] = "KMAdminMain";
constexpr char kSnapinNameSpace[] = "DS";

// The host's own directory classes, which it shows with bitmaps of its own.
constexpr const char* kOwnClasses[] = {"User", "Group", "Organization", "Organizational Unit"};

// A class callback gets a writable copy of the text it is handed.
std::vector<char> TextBuffer(const char* text) {
    // Filled with zeros and copied with at most size-1 characters, so the last byte stays 0: a
    // null text becomes an empty string and a longer text is cut.
    std::vector<char> buffer(SNAPIN_NAME_SIZE, 0);
    if (text) std::strncpy(buffer.data(), text, buffer.size() - 1);
    return buffer;
}

// The keys of an ini section, in file order.
std::vector<std::string> SectionKeys(const char* section, const char* file) {
    // With a null key the call writes every key of the section, each ending in 0, and answers the
    // length without the final 0. For "a\0bc\0\0" it answers 5: "a" at 0, "bc" at 2, and the loop
    // stops at 5.
    std::vector<char> keys(32768, 0);
    DWORD length = GetPrivateProfileStringA(section, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), file);
    std::vector<std::string> result;
    for (DWORD at = 0; at < length && keys[at];) {
        result.emplace_back(&keys[at]);
        at += static_cast<DWORD>(result.back().size()) + 1;
    }
    return result;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only the current host's own main window is handled here; every other window, and every
    // message after Stop, goes to DefWindowProcA.
    AdminHost* host = AdminHost::Current();
    if (host && host->MainWindow() == window) {
        if (msg == WM_INITMENUPOPUP) {
            // Opening the Tools menu asks every item for its state.
            for (const ToolsItem& item : host->Tools()) {
                // Any state other than SNAPIN_MENU_ENABLED, including -1 or a value MenuValid left
                // unset, grays the item.
                int state = host->ToolsItemState(item.text);
                EnableMenuItem(reinterpret_cast<HMENU>(wParam), item.id,
                               MF_BYCOMMAND | (state == SNAPIN_MENU_ENABLED ? MF_ENABLED : MF_GRAYED));
            }
            return 0;
        }
        // A high word of 0 marks a menu command, which is how RunToolsItem sends its command; the
        // first item with the id and an action runs.
        if (msg == WM_COMMAND && HIWORD(wParam) == 0) {
            for (const ToolsItem& item : host->Tools())
                if (item.id == LOWORD(wParam) && item.action) {
                    item.action();
                    return 0;
                }
        }
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

int ToDirectoryName(const std::string& text, directory::NameParts* parts) {
    return directory::ParseName(text, {}, parts);
}

}  // namespace

AdminHost::AdminHost() = default;

AdminHost::~AdminHost() { Stop(); }

AdminHost* AdminHost::Current() { return g_current; }

namespace {

// The browse buttons that modules place in their dialogs ("BrowsebControl"):
// push buttons that tell their dialog of a click as any button does; the
// module handles the click.
void RegisterBrowseButtonClass() {
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, kBrowseButtonClass, &existing)) return;
    WNDCLASSA button{};
    if (!GetClassInfoA(nullptr, "Button", &button)) return;
    button.lpszClassName = kBrowseButtonClass;
    button.style |= CS_GLOBALCLASS;
    RegisterClassA(&button);
}

}  // namespace

int AdminHost::Start() {
    // Refused while any host, this one or another, is current.
    if (g_current || running_) return -1;
    RegisterBrowseButtonClass();
    WNDCLASSA wc{};
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = vpr::win::ThisModule();
    wc.lpszClassName = kMainClass;
    RegisterClassA(&wc);  // a second host of the process finds it registered
    RegisterBrowseButtonClass(vpr::win::ThisModule());
    // If the window cannot be made, destroying the bar also destroys this popup, since it was
    // appended to the bar.
    toolsMenu_ = CreatePopupMenu();
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(toolsMenu_), "&Tools");
    mainWindow_ = CreateWindowExA(0, kMainClass, "KMAdmin", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, bar,
                                  vpr::win::ThisModule(), nullptr);
    if (!mainWindow_) {
        DestroyMenu(bar);
        toolsMenu_ = nullptr;
        return -1;
    }
    // Set before LoadModules: InitSnapin registers through the QRADM32 calls, which reach the host
    // through Current().
    g_current = this;
    running_ = true;
    // With no attached tree, tree_ and storeFile_ stay empty and every directory call answers
    // DIR_ERR_NO_SUCH_TREE.
    auto trees = directory::AttachedTrees();
    if (!trees.empty()) {
        tree_ = trees.front().name;
        storeFile_ = trees.front().storeFile;
    }
    context_ = DIR_ROOT_NAME;
    // One bitmap per own class, at the same index as in kOwnClasses, which is how ClassBitmap
    // finds them.
    for (size_t i = 0; i < std::size(kOwnClasses); ++i) ownBitmaps_.push_back(CreateBitmap(16, 16, 1, 32, nullptr));
    LoadModules();
    // Modules that failed to load or have no InitSnapin keep initResult -1, so they are not
    // counted.
    return static_cast<int>(std::count_if(modules_.begin(), modules_.end(),
                                          [](const SnapinModule& m) { return m.initResult == 0; }));
}

void AdminHost::LoadModules() {
    for (const std::string& key : SectionKeys(kModulesSection, kConfigFile)) {
        char name[MAX_PATH] = {};
        GetPrivateProfileStringA(kModulesSection, key.c_str(), "", name, sizeof name, kConfigFile);
        // A key with an empty value is skipped and leaves no SnapinModule entry.
        if (!name[0]) continue;
        SnapinModule module;
        module.windowsName = name;
        module.handle = LoadLibraryA(name);
        if (module.handle) {
            auto init = reinterpret_cast<SnapinInitSnapin>(GetProcAddress(module.handle, "InitSnapin"));
            // The module is kept (and shut down at the end) whatever InitSnapin answers.
            modules_.push_back(module);
            if (init) modules_.back().initResult = init();
        } else {
            // A failed load is still recorded, with a null handle, so Stop skips it.
            module.loadFailure = vpr::win::ModuleLoadFailure();
            modules_.push_back(module);
        }
    }
}

void AdminHost::Stop() {
    if (!running_) return;
    // Every class gets 0x101 while all modules are still loaded, and only then does any module's
    // ShutDown run.
    for (RegisteredClass& cls : classes_) {
        auto data = TextBuffer("");
        cls.callBack(data.data(), SNAPIN_DELETE_PAGES, 0, 0);
    }
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
        if (!it->handle) continue;
        if (auto shutDown = reinterpret_cast<SnapinShutDown>(GetProcAddress(it->handle, "ShutDown"))) shutDown();
    }
    // Cleared before FreeLibrary, because the callbacks, actions and MenuValid pointers point into
    // the modules being freed.
    classes_.clear();
    tools_.clear();
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
        if (it->handle) FreeLibrary(it->handle);
    modules_.clear();
    if (IsWindow(mainWindow_)) DestroyWindow(mainWindow_);  // its menu bar and Tools menu go with it
    mainWindow_ = nullptr;
    toolsMenu_ = nullptr;
    for (HBITMAP bitmap : ownBitmaps_) DeleteObject(bitmap);
    ownBitmaps_.clear();
    selection_.clear();
    running_ = false;
    g_current = nullptr;
}

const RegisteredClass* AdminHost::FindClass(const std::string& className) const {
    for (const RegisteredClass& cls : classes_)
        if (cls.className == className) return &cls;
    return nullptr;
}

RegisteredClass* AdminHost::MutableClass(const std::string& className) {
    return const_cast<RegisteredClass*>(FindClass(className));
}

LONG AdminHost::RegisterMenu(const ToolsItem& item, UINT* id) {
    // An item needs a text, an action and a MenuValid. Ids count up from 0x7000 and are not reset
    // by Stop, so this host object hands out each id once.
    if (item.text.empty() || !item.action || !item.valid) return -1;
    ToolsItem added = item;
    added.id = nextMenuId_++;
    if (id) *id = added.id;
    tools_.push_back(added);
    // Appended to the Tools menu, so choosing it sends WM_COMMAND with this id to MainWindowProc.
    AppendMenuA(toolsMenu_, MF_STRING, added.id, added.text.c_str());
    return 0;
}

LONG AdminHost::RegisterObjectType(const RegisteredClass& cls) {
    // Only the "DS" name space is taken, and the first module to register a class name keeps it.
    if (cls.className.empty() || !cls.callBack || cls.nameSpace != kSnapinNameSpace) return -1;
    if (FindClass(cls.className)) return -1;  // one module serves a class
    classes_.push_back(cls);
    // The class makes its pages now and keeps them until the host stops.
    auto data = TextBuffer("");
    cls.callBack(data.data(), SNAPIN_CREATE_PAGES, 0, 0);
    LONG flags = cls.callBack(data.data(), SNAPIN_CLASS_FLAGS, 0, 0);
    // The flags go on the stored copy, because cls is the caller's object.
    if (RegisteredClass* kept = MutableClass(cls.className)) kept->flags = flags;
    return 0;
}

LONG AdminHost::RegisterBitmaps(const std::string& className, const std::string& displayText, HBITMAP normal,
                                HBITMAP alias, HBITMAP readOnly) {
    RegisteredClass* cls = MutableClass(className);
    // All three bitmaps are required; a later call for the class replaces the earlier ones and the
    // text.
    if (!cls || !normal || !alias || !readOnly) return -1;
    cls->displayText = displayText;
    cls->normal = normal;
    cls->alias = alias;
    cls->readOnly = readOnly;
    return 0;
}

HBITMAP AdminHost::ClassBitmap(const std::string& className) const {
    // A module's normal bitmap comes first, so a registered "User" with bitmaps shows the module's
    // bitmap rather than the host's.
    if (const RegisteredClass* cls = FindClass(className); cls && cls->normal) return cls->normal;
    for (size_t i = 0; i < std::size(kOwnClasses) && i < ownBitmaps_.size(); ++i)
        if (className == kOwnClasses[i]) return ownBitmaps_[i];
    return nullptr;
}

LONG AdminHost::SendClassCode(const std::string& className, WORD code, const char* data, ULONG_PTR p3, ULONG_PTR p4) {
    const RegisteredClass* cls = FindClass(className);
    if (!cls) return -1;
    SnapinClassCallBack callBack = cls->callBack;
    auto buffer = TextBuffer(data);
    // The callback gets a copy of the text, cut to SNAPIN_NAME_SIZE-1 characters, so it may write
    // into it.
    return callBack(buffer.data(), code, p3, p4);
}

int AdminHost::SetContext(const std::string& context) {
    DirectoryObject object;
    // "[Root]" is taken without a lookup; any other context must name an existing container, and
    // the name the store formats is kept.
    if (context != DIR_ROOT_NAME) {
        if (int status = FindObject(context, &object)) return status;
        if (!object.container) return DIR_ERR_BAD_PARAMETER;
    }
    context_ = context == DIR_ROOT_NAME ? context : object.name;
    return 0;
}

int AdminHost::ListObjects(std::vector<DirectoryObject>* objects) const { return ListObjects(context_, objects); }

int AdminHost::ListObjects(const std::string& context, std::vector<DirectoryObject>* objects) const {
    objects->clear();
    std::shared_ptr<directory::Store> store;
    if (storeFile_.empty()) return DIR_ERR_NO_SUCH_TREE;
    if (int status = directory::Store::Open(storeFile_, &store)) return status;
    directory::NameParts parts;
    if (int status = ToDirectoryName(context, &parts)) return status;
    std::vector<directory::ObjectRecord> records;
    if (int status = store->ListChildren(parts, &records)) return status;
    for (const auto& record : records)
        objects->push_back({directory::FormatName(record.name), record.className, record.container});
    return 0;
}

int AdminHost::FindObject(const std::string& name, DirectoryObject* object) const {
    std::shared_ptr<directory::Store> store;
    if (storeFile_.empty()) return DIR_ERR_NO_SUCH_TREE;
    if (int status = directory::Store::Open(storeFile_, &store)) return status;
    directory::NameParts parts;
    if (int status = ToDirectoryName(name, &parts)) return status;
    // The root name parses to no parts.
    if (parts.empty()) return DIR_ERR_NO_SUCH_OBJECT;  // the root is no object to show
    directory::ObjectRecord record;
    if (int status = store->FindObject(parts, &record)) return status;
    *object = {directory::FormatName(record.name), record.className, record.container};
    return 0;
}

int AdminHost::ReadWholeObject(const std::string& name, DirectoryObject* object) const {
    // FindObject runs first, so a missing object answers its status before any values are read.
    // The values are read only for the status and then dropped.
    if (int status = FindObject(name, object)) return status;
    std::shared_ptr<directory::Store> store;
    if (int status = directory::Store::Open(storeFile_, &store)) return status;
    directory::NameParts parts;
    if (int status = ToDirectoryName(name, &parts)) return status;
    std::vector<directory::AttributeValues> values;
    return store->ReadValues(parts, {}, &values);
}

int AdminHost::Select(const std::vector<std::string>& names) {
    std::vector<DirectoryObject> chosen;
    for (const std::string& name : names) {
        DirectoryObject object;
        // All or nothing: the first unknown name answers its status and the old selection stays.
        if (int status = FindObject(name, &object)) return status;
        chosen.push_back(object);
    }
    selection_ = std::move(chosen);
    return 0;
}

int AdminHost::ToolsItemState(const std::string& text) const {
    for (const ToolsItem& item : tools_) {
        if (item.text != text) continue;
        // If MenuValid writes nothing, the item counts as grayed.
        unsigned state = SNAPIN_MENU_GRAYED;
        item.valid(&state);
        return static_cast<int>(state);
    }
    return -1;
}

int AdminHost::RunToolsItem(const std::string& text) {
    auto item = std::find_if(tools_.begin(), tools_.end(), [&](const ToolsItem& i) { return i.text == text; });
    if (item == tools_.end()) return -1;
    // As a person does: open the Tools menu (the items are asked their
    // state), then choose the item when it is enabled.
    SendMessageA(mainWindow_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(toolsMenu_), 0);
    // The WM_INITMENUPOPUP just sent has set each item's state through MenuValid, and that state
    // is read back here.
    if (GetMenuState(toolsMenu_, item->id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) return 1;
    // A high word of 0 makes MainWindowProc take this as a menu command.
    SendMessageA(mainWindow_, WM_COMMAND, MAKEWPARAM(item->id, 0), 0);
    return 0;
}

CreateOutcome AdminHost::CreateObject(const std::string& className, const std::string& context) {
    CreateOutcome outcome;
    if (!FindClass(className)) {
        outcome.status = -1;
        return outcome;
    }
    // An empty context means the current one.
    std::string where = context.empty() ? context_ : context;
    for (;;) {
        // A fresh zeroed buffer each round; the class writes the new object's name into it through
        // p3.
        char name[SNAPIN_NAME_SIZE] = {};
        outcome.result = SendClassCode(className, SNAPIN_CREATE_OBJECT, where.c_str(),
                                       reinterpret_cast<ULONG_PTR>(name), 0);
        // Ends the text even if the class filled the whole buffer.
        name[SNAPIN_NAME_SIZE - 1] = 0;
        if (!name[0]) break;  // cancelled: nothing was made
        outcome.created.push_back(name);
        // Answer 2 opens the new object's details and drops that dialog's outcome; any answer but
        // 3 ends the loop after one name.
        if (outcome.result == SNAPIN_CREATED_DETAILS) OpenDetails(name);
        if (outcome.result != SNAPIN_CREATED_ANOTHER) break;
    }
    return outcome;
}

std::string AdminHost::DetailsCaption(const std::string& objectName) { return objectName; }

DetailsOutcome AdminHost::OpenDetails(const std::string& objectName) {
    DetailsOutcome outcome;
    DirectoryObject object;
    const RegisteredClass* cls = nullptr;
    // The object is read whole first: a store that cannot give its values
    // shows its status instead of pages with nothing in them.
    if (!detailsOpen_ && (outcome.status = ReadWholeObject(objectName, &object)) != 0) return outcome;
    // While a dialog is open the read is skipped and the call refuses with -1; an object whose
    // class no module registered is also refused.
    if (detailsOpen_ || !(cls = FindClass(object.className))) {
        outcome.status = -1;
        return outcome;
    }
    // Set around the modal run, so another OpenDetails during it, for example from a page, is
    // refused.
    detailsOpen_ = true;
    // The outcome, status included, comes wholly from the dialog run.
    outcome = RunDetailsDialog(mainWindow_, cls->callBack, object.name);
    detailsOpen_ = false;
    return outcome;
}

}  // namespace vpr::adminhost
