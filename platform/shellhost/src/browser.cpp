// The shell's browser windows. Each is an IShellBrowser for the view it
// hosts: it merges menus, keeps the toolbar and status bar, goes where the
// view asks and keeps each folder's view state.
#include <algorithm>
#include <cstring>
#include <functional>

#include "shell_host_state.h"
#include "vpr/com/ref_counted.h"
#include "vpr/locale/locale.h"

namespace vpr::shellhost {

using vpr::com::IdListBytes;

namespace {

// A browser with the tree pane uses the first class and one without uses the second; both classes
// share BrowserProc.
constexpr const char* kExploreClass = "ExploreWClass";
constexpr const char* kCabinetClass = "CabinetWClass";
constexpr int kToolbarId = 0xA001;  // FCIDM_TOOLBAR's place
constexpr int kStatusId = 0xA002;
constexpr int kTreeId = 0xA003;
// Posted when the tree's selection changes, so the browse happens after the tree's notification
// has returned, not inside it.
constexpr UINT kTreeBrowse = WM_APP + 10;  // lParam: the tree item's index
// BrowserProc handles it by running every queued browse through BrowseLater.
constexpr UINT kLaterBrowse = WM_APP + 11;  // a BrowseObject asked while the browser was moving

// The pointer is valid only while the byte vector lives unchanged.
LPCITEMIDLIST AsList(const IdListBytes& bytes) { return reinterpret_cast<LPCITEMIDLIST>(bytes.data()); }

// A list without its last item.
IdListBytes ParentList(IdListBytes list) {
    // Cuts the bytes where the last item starts and adds a two-byte zero end: a list of items A
    // and B becomes A followed by 00 00. The desktop's list, only 00 00, has no items and comes
    // back as it is.
    auto items = vpr::com::IdListItems(AsList(list));
    if (!items.empty()) {
        list.resize(reinterpret_cast<const uint8_t*>(items.back()) - list.data());
        list.push_back(0);
        list.push_back(0);
    }
    return list;
}

LRESULT CALLBACK BrowserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterClasses() {
    // Registration happens at most once per process; later calls return at once.
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* name : {kExploreClass, kCabinetClass}) {
        WNDCLASSA c{};
        c.lpfnWndProc = BrowserProc;
        c.lpszClassName = name;
        RegisterClassA(&c);
    }
}

void AppendPopup(HMENU menu, HMENU popup, UINT id, const char* text) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
    info.fType = MFT_STRING;
    info.wID = id;
    info.hSubMenu = popup;
    info.dwTypeData = const_cast<char*>(text);
    // Inserting at the item count by position appends the popup after every existing one.
    InsertMenuItemA(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
}

}  // namespace

// Both the COM browser that the hosted view calls back into and the Browser the host sees. Its
// first reference belongs to its window and is released when the window is destroyed.
class BrowserWindow final : public vpr::com::RefCounted<IShellBrowser>, public Browser {
public:
    BrowserWindow(ShellHost::State& state, bool explore) : state_(state), explore_(explore) {}
    ~BrowserWindow() override = default;

    // Makes the frame, toolbar, status bar and, when exploring, the tree pane, then the browser's
    // own menu, and finally goes to `list`. When that fails the window already exists, and
    // OpenBrowser closes it.
    bool Create(const IdListBytes& list, std::string* error) {
        RegisterClasses();
        window_ = CreateWindowExA(0, explore_ ? kExploreClass : kCabinetClass, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                                  600, 400, nullptr, nullptr, nullptr, this);
        if (!window_) {
            *error = "cannot make the browser window";
            return false;
        }
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // The toolbar is 24 pixels high at the top and the status bar 20 pixels at the bottom;
        // ViewRect leaves exactly these strips free.
        toolbar_ = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS, 0, 0, 600, 24, window_,
                                   reinterpret_cast<HMENU>(kToolbarId), nullptr, nullptr);
        status_ = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 380, 600, 20, window_,
                                  reinterpret_cast<HMENU>(kStatusId), nullptr, nullptr);
        if (explore_) {
            // The tree pane is 180 pixels wide, which is where ViewRect starts the view when
            // exploring.
            tree_ = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_EDITLABELS | TVS_SHOWSELALWAYS,
                                    0, 24, 180, 356, window_, reinterpret_cast<HMENU>(kTreeId), nullptr, nullptr);
            // The tree's icons are copied into this list; OnDestroy destroys it.
            treeIcons_ = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
            SendMessageA(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(treeIcons_));
        }
        // This menu is shown when no view has merged its own: when SetMenuSB gets none and when
        // the browser has no view.
        ownMenu_ = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, kCommandClose, "&Close");
        HMENU view = CreatePopupMenu();
        AppendMenuA(view, MF_STRING, kCommandToolbar, "&Toolbar");
        AppendMenuA(view, MF_STRING, kCommandStatusBar, "Status &Bar");
        AppendMenuA(view, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(view, MF_STRING, kCommandRefresh, "&Refresh");
        AppendMenuA(view, MF_STRING, kCommandOptions, "&Options...");
        AppendPopup(ownMenu_, file, FCIDM_MENU_FILE, "&File");
        AppendPopup(ownMenu_, view, FCIDM_MENU_VIEW, "&View");
        SetMenu(window_, ownMenu_);
        return Navigate(AsList(list), SBSP_ABSOLUTE, error);
    }

    // Browser.
    HWND Window() const override { return window_; }
    bool Explore() const override { return explore_; }
    const IdListBytes& Location() const override { return location_; }
    IShellView* View() const override { return view_; }
    HWND ViewWindow() const override { return viewWindow_; }
    HWND StatusBar() const override { return status_; }
    HWND Toolbar() const override { return toolbar_; }
    HWND Tree() const override { return tree_; }
    std::string StatusText() const override {
        char text[512] = {};
        // A view shows its text in the bar's simple mode.
        bool simple = SendMessageA(status_, SB_ISSIMPLE, 0, 0) != 0;
        SendMessageA(status_, SB_GETTEXTA, simple ? SB_SIMPLEID : 0, reinterpret_cast<LPARAM>(text));
        return text;
    }

    // Works out the target list, binds its folder and makes its view, and only then takes down the
    // old view. On any failure the old location, folder and view stay as they were.
    bool Navigate(LPCITEMIDLIST list, UINT flags, std::string* error) override {
        IdListBytes target;
        if (flags & SBSP_PARENT) {
            auto items = vpr::com::IdListItems(AsList(location_));
            if (items.empty()) {
                *error = "the desktop has no parent";
                return false;
            }
            // Cuts at the start of the current location's last item: at "A\B" the target is "A".
            size_t cut = reinterpret_cast<const uint8_t*>(items.back()) - location_.data();
            target.assign(location_.begin(), location_.begin() + cut);
            target.push_back(0);
            target.push_back(0);
        } else if (flags & SBSP_RELATIVE) {
            // A relative list is appended to where the browser is now.
            target = vpr::com::ConcatIdLists(location_, vpr::com::CopyIdList(list));
        } else {
            target = vpr::com::CopyIdList(list);
        }
        IShellFolder* folder = nullptr;
        HRESULT hr = BindFolder(state_, target, &folder);
        if (FAILED(hr) || !folder) {
            *error = "cannot open " + vpr::com::IdListText(AsList(target)) + BindFailureReason(hr);
            return false;
        }
        IShellView* view = nullptr;
        // From here on, any BrowseObject call, including those the new view makes while it is
        // created, is queued instead of run inside this navigation.
        moving_ = true;
        hr = folder->CreateViewObject(window_, IID_IShellView, reinterpret_cast<void**>(&view));
        // A folder without a view of its own is no error: the browser stays viewless and
        // ListedItems lists the folder.
        if (FAILED(hr) || !view) {
            // No view of its own: the browser lists the folder itself.
            if (view) view->Release();
            view = nullptr;
        }
        // The view leaving keeps its state before the new one starts from it.
        if (view_) view_->SaveViewState();
        // Kept so a failed CreateViewWindow can put the browser back where it was.
        IdListBytes previousLocation = location_;
        // Set before the view's window is made, because GetViewStateStream reads location_ and the
        // new view should get its own folder's state, not the old one's.
        location_ = target;
        HWND viewWindow = nullptr;
        if (view) {
            // The new view starts in icon mode, or in the old view's settings when there is one.
            FOLDERSETTINGS settings{FVM_ICON, 0};
            if (view_) view_->GetCurrentInfo(&settings);
            RECT rect = ViewRect();
            hr = view->CreateViewWindow(view_, &settings, this, &rect, &viewWindow);
            // The old view is still whole here, so undoing the location and releasing the new view
            // and folder is all that a failure has to do.
            if (FAILED(hr)) {
                moving_ = false;
                location_ = previousLocation;
                view->Release();
                folder->Release();
                *error = "the view's window cannot be made";
                return false;
            }
        }
        // The old view is deactivated and destroyed only after its successor's window exists, so
        // the browser never shows an empty frame.
        if (view_) {
            view_->UIActivate(SVUIA_DEACTIVATE);
            view_->DestroyViewWindow();
            view_->Release();
        }
        if (folder_) folder_->Release();
        folder_ = folder;
        view_ = view;
        viewWindow_ = viewWindow;
        // Navigation is done; queued browses run later, when the posted kLaterBrowse arrives.
        moving_ = false;
        if (view_) {
            view_->UIActivate(SVUIA_ACTIVATE_FOCUS);
        } else {
            // Without a view, the browser puts back its own menu and a plain status bar with empty
            // text, in case the view that left had changed them.
            SetMenu(window_, ownMenu_);
            SendMessageA(status_, SB_SIMPLE, FALSE, 0);
            SendMessageA(status_, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(""));
        }
        std::string name = DisplayName(state_, location_);
        SetWindowTextA(window_, name.c_str());
        // The tree is rebuilt only when it does not hold the new folder yet; SelectInTree also
        // answers true when there is no tree pane.
        if (!SelectInTree()) FillTree();
        return true;
    }

    // True only when a folder is bound but gave no view.
    bool Viewless() const override { return folder_ && !view_; }

    // Lists the bound folder's items with their names as the folder gives them; the list is empty
    // when the browser has a view or the enumeration fails, and a name is empty when the folder
    // gives none.
    std::vector<ListedItem> ListedItems() override {
        std::vector<ListedItem> out;
        if (!Viewless()) return out;
        IEnumIDList* items = nullptr;
        if (FAILED(folder_->EnumObjects(window_, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items)) || !items) return out;
        LPITEMIDLIST child = nullptr;
        ULONG fetched = 0;
        // Stops at the first answer other than S_OK with exactly one item; each child is freed
        // once its absolute list is copied.
        while (items->Next(1, &child, &fetched) == S_OK && fetched == 1 && child) {
            STRRET name{};
            std::string text;
            if (SUCCEEDED(folder_->GetDisplayNameOf(child, SHGDN_INFOLDER, &name))) text = TakeStrRet(&name, child);
            out.push_back({text, AbsoluteItemList(location_, child)});
            CoTaskMemFree(child);
            child = nullptr;
        }
        items->Release();
        return out;
    }

    // Shows the folder again (Refresh); the tree pane asks its folders again.
    void Refresh() {
        // FillTree clears and rebuilds the whole tree pane, so every folder in it is asked again.
        if (view_) view_->Refresh();
        FillTree();
    }

    // A notification: the shell's own view shows its folder again (a name
    // space's view keeps itself up to date), and the tree pane asks again
    // each folder it shows whose items changed.
    void FolderChanged(const vpr::com::ChangeNotification& n) {
        if (view_ && IsOwnViewWindow(viewWindow_)) view_->Refresh();
        if (!tree_) return;
        std::vector<IdListBytes> folders;
        // An updated directory is that folder itself; for other events the folder whose items
        // changed is the parent of each changed list, and list2 counts only when it holds more
        // than the two-byte end.
        if (n.event == SHCNE_UPDATEDIR) {
            folders.push_back(n.list1);
        } else {
            folders.push_back(ParentList(n.list1));
            if (n.list2.size() > 2) folders.push_back(ParentList(n.list2));
        }
        // Guards the refill so the tree's selection changes do not post browses.
        filling_ = true;
        for (const IdListBytes& folder : folders) AskTreeFolderAgain(folder);
        filling_ = false;
        if (!SelectInTree()) FillTree();
    }

    // Everything else, including the release of the browser, happens in OnDestroy, so the browser
    // may be gone when this returns.
    void Close() {
        if (window_) DestroyWindow(window_);
    }

    // The window went: the view goes with it.
    void OnDestroy() {
        // The view saves its state before it is taken down, so the folder opens the same way next
        // time.
        if (view_) {
            view_->SaveViewState();
            view_->UIActivate(SVUIA_DEACTIVATE);
            view_->DestroyViewWindow();
            view_->Release();
            view_ = nullptr;
        }
        if (folder_) folder_->Release();
        folder_ = nullptr;
        if (treeIcons_) ImageList_Destroy(treeIcons_);
        treeIcons_ = nullptr;
        window_ = nullptr;
        // The browser leaves the shell's list before the desktop is told; the final Release comes
        // last because it may delete this object.
        auto& list = state_.browsers;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        PostMessageA(state_.desktop, kBrowserClosed, 0, 0);
        Release();  // the window's reference
    }

    LRESULT OnCommand(WPARAM wParam, LPARAM lParam) {
        UINT id = LOWORD(wParam);
        switch (id) {
        case kCommandClose: Close(); return 0;
        // The View menu's Toolbar and Status Bar entries toggle the visibility of those bars.
        case kCommandToolbar: ShowWindow(toolbar_, IsWindowVisible(toolbar_) ? SW_HIDE : SW_SHOW); return 0;
        case kCommandStatusBar: ShowWindow(status_, IsWindowVisible(status_) ? SW_HIDE : SW_SHOW); return 0;
        case kCommandRefresh: Refresh(); return 0;
        case kCommandOptions: ShowOptions(); return 0;
        default:
            // The view's own commands go to its window.
            if (id < 0x8000 && viewWindow_) return SendMessageA(viewWindow_, WM_COMMAND, wParam, lParam);
            return 0;
        }
    }

    // IUnknown: the window holds the browser's first reference.
    void* Find(REFIID iid) override {
        // IShellBrowser derives from IOleWindow and IUnknown, so one pointer answers all three.
        bool known = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellBrowser) || IsEqualIID(iid, IID_IOleWindow);
        return known ? static_cast<IShellBrowser*>(this) : nullptr;
    }

    // IOleWindow.
    STDMETHODIMP GetWindow(HWND* window) override {
        *window = window_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IShellBrowser.
    STDMETHODIMP InsertMenusSB(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override {
        // Adds File, Edit, View, Tools and Help popups to the shared menu, each carrying its FCIDM
        // id as the item id, which RemoveMenusSB later deletes by.
        if (!shared) return E_INVALIDARG;
        const struct {
            UINT id;
            const char* text;
        } popups[] = {{FCIDM_MENU_FILE, "&File"}, {FCIDM_MENU_EDIT, "&Edit"}, {FCIDM_MENU_VIEW, "&View"},
                      {FCIDM_MENU_TOOLS, "&Tools"}, {FCIDM_MENU_HELP, "&Help"}};
        for (const auto& p : popups) {
            HMENU popup = CreatePopupMenu();
            if (p.id == FCIDM_MENU_FILE) AppendMenuA(popup, MF_STRING, kCommandClose, "&Close");
            if (p.id == FCIDM_MENU_VIEW) {
                AppendMenuA(popup, MF_STRING, kCommandToolbar, "&Toolbar");
                AppendMenuA(popup, MF_STRING, kCommandStatusBar, "Status &Bar");
                // The separator gets FCIDM_MENU_VIEW_SEP_OPTIONS as its id, so a view can place
                // its own items relative to it.
                AppendMenuA(popup, MF_SEPARATOR, FCIDM_MENU_VIEW_SEP_OPTIONS, nullptr);
                AppendMenuA(popup, MF_STRING, kCommandRefresh, "&Refresh");
                AppendMenuA(popup, MF_STRING, kCommandOptions, "&Options...");
            }
            AppendPopup(shared, popup, p.id, p.text);
        }
        // The container's group counts go into slots 0, 2 and 4 of OLEMENUGROUPWIDTHS.
        if (widths) {
            widths->width[0] = 1;
            widths->width[2] = 2;
            widths->width[4] = 1;
        }
        return S_OK;
    }
    STDMETHODIMP SetMenuSB(HMENU shared, HANDLE, HWND) override {
        // A null menu means the view takes its menu away, and the browser's own menu comes back.
        SetMenu(window_, shared ? shared : ownMenu_);
        return S_OK;
    }
    STDMETHODIMP RemoveMenusSB(HMENU shared) override {
        if (!shared) return E_INVALIDARG;
        // The popups were inserted with these ids, so deleting by command finds them.
        for (UINT id : {FCIDM_MENU_FILE, FCIDM_MENU_EDIT, FCIDM_MENU_VIEW, FCIDM_MENU_TOOLS, FCIDM_MENU_HELP}) {
            DeleteMenu(shared, id, MF_BYCOMMAND);
        }
        return S_OK;
    }
    STDMETHODIMP SetStatusTextSB(LPCOLESTR text) override {
        // A null text clears part 0 of the status bar.
        std::string narrow = text ? vpr::locale::FromWide(text) : "";
        SendMessageA(status_, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(narrow.c_str()));
        return S_OK;
    }
    STDMETHODIMP EnableModelessSB(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAcceleratorSB(MSG*, WORD) override { return S_FALSE; }
    STDMETHODIMP BrowseObject(LPCITEMIDLIST list, UINT flags) override {
        // A view that sends the browser elsewhere while it is being made
        // (its folder is gone) is answered once the browser has settled.
        if (!list && !(flags & SBSP_PARENT)) return E_INVALIDARG;
        if (moving_) {
            // The list is copied because the caller's list may be gone when the posted message
            // arrives; hasList tells a parent browse apart from one with a list.
            later_.push_back({list ? vpr::com::CopyIdList(list) : IdListBytes{}, flags, list != nullptr});
            PostMessageA(window_, kLaterBrowse, 0, 0);
            return S_OK;
        }
        std::string error;
        return Navigate(list, flags, &error) ? S_OK : E_FAIL;
    }

    void BrowseLater() {
        std::vector<LaterBrowse> pending;
        // The queue is taken out first, so browses queued while these run go into a fresh queue
        // and get their own posted message; their errors are dropped.
        pending.swap(later_);
        for (const LaterBrowse& browse : pending) {
            std::string error;
            Navigate(browse.hasList ? AsList(browse.list) : nullptr, browse.flags, &error);
        }
    }

    // The tool tip of a toolbar button is the view's to give.
    LRESULT OnToolbarNotify(NMHDR* header) {
        // The view answers the toolbar's tool tips through its own WM_NOTIFY; any other toolbar
        // notification answers 0.
        if (header->code != TTN_NEEDTEXTA || !viewWindow_) return 0;
        return SendMessageA(viewWindow_, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
    }
    STDMETHODIMP GetViewStateStream(DWORD mode, IStream** stream) override {
        if (!stream) return E_INVALIDARG;
        // The stream belongs to the folder shown, through location_.
        return ViewStateStream(state_, location_, mode, stream);
    }
    STDMETHODIMP GetControlWindow(UINT id, HWND* window) override {
        *window = id == FCW_STATUS ? status_ : id == FCW_TOOLBAR ? toolbar_ : id == FCW_TREE ? tree_ : nullptr;
        return *window ? S_OK : E_FAIL;
    }
    STDMETHODIMP SendControlMsg(UINT id, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        HWND control = nullptr;
        if (FAILED(GetControlWindow(id, &control))) return E_FAIL;
        LRESULT r = SendMessageA(control, message, wParam, lParam);
        // The control's answer is passed back only when the caller wants it.
        if (result) *result = r;
        return S_OK;
    }
    STDMETHODIMP QueryActiveShellView(IShellView** view) override {
        *view = view_;
        // The caller gets its own reference.
        if (view_) view_->AddRef();
        return view_ ? S_OK : E_FAIL;
    }
    STDMETHODIMP OnViewWindowActive(IShellView*) override { return S_OK; }
    STDMETHODIMP SetToolbarItems(LPTBBUTTON buttons, UINT count, UINT) override {
        while (SendMessageA(toolbar_, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageA(toolbar_, TB_DELETEBUTTON, 0, 0);
        if (buttons && count) SendMessageA(toolbar_, TB_ADDBUTTONSA, count, reinterpret_cast<LPARAM>(buttons));
        return S_OK;
    }

private:
    // The view sits right of the tree pane (180 pixels when exploring), below the toolbar and
    // above the status bar. A client area too small gets a fallback: with an empty client, an
    // explore browser gets {180, 24, 580, 324}.
    RECT ViewRect() const {
        RECT client{};
        GetClientRect(window_, &client);
        RECT r{explore_ ? 180 : 0, 24, client.right, client.bottom - 20};
        if (r.right <= r.left) r.right = r.left + 400;
        if (r.bottom <= r.top) r.bottom = r.top + 300;
        return r;
    }

    // The tree pane: the desktop and its folders, each level enumerated when
    // it is expanded; the way to the folder shown expanded, its end selected.
    void FillTree() {
        if (!tree_) return;
        filling_ = true;
        SendMessageA(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        // The item indices restart from 0 together with the tree, since each item's lParam is its
        // index into these vectors.
        treeLists_.clear();
        treeFilled_.clear();
        if (treeIcons_) ImageList_RemoveAll(treeIcons_);
        IdListBytes desktop{0, 0};
        HTREEITEM node = AddTreeItem(TVI_ROOT, desktop, DisplayName(state_, desktop));
        while (node) {
            size_t index = TreeIndex(node);
            AddTreeChildren(node);
            SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
            // Stops on reaching the node that shows the current folder.
            if (vpr::com::SameIdList(treeLists_[index], location_)) break;
            HTREEITEM next = nullptr;
            for (HTREEITEM child = TreeChild(node); child && !next; child = TreeNext(child)) {
                const IdListBytes& list = treeLists_[TreeIndex(child)];
                // A child leads on when its list begins the current location.
                if (vpr::com::IdListStartsWith(location_, list)) next = child;
            }
            if (!next) break;
            node = next;
        }
        // Selects the deepest node reached, which is the folder itself or its nearest ancestor in
        // the tree.
        SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node));
        filling_ = false;
    }

    // Selects the folder shown where the tree already holds it (and asks it
    // for its sub-folders); false when it is not there.
    bool SelectInTree() {
        if (!tree_) return true;
        std::function<HTREEITEM(HTREEITEM)> find = [&](HTREEITEM node) -> HTREEITEM {
            for (; node; node = TreeNext(node)) {
                size_t index = TreeIndex(node);
                // The bounds check keeps a tree item with an unknown index from reading past
                // treeLists_.
                if (index < treeLists_.size() && vpr::com::SameIdList(treeLists_[index], location_)) return node;
                if (HTREEITEM inside = find(TreeChild(node))) return inside;
            }
            return nullptr;
        };
        HTREEITEM node = find(reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
        if (!node) return false;
        filling_ = true;
        AddTreeChildren(node);
        SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
        SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node));
        filling_ = false;
        return true;
    }

    // Every node of the tree showing the folder (the desktop node also
    // stands for the desktop directory) enumerates it again.
    void AskTreeFolderAgain(const IdListBytes& folder) {
        // Both the empty list and the desktop directory's list count as the desktop, since the
        // desktop node shows both.
        auto desktopDirectory = vpr::com::FileSystemIdList(DesktopDirectory());
        bool isDesktop = folder.size() <= 2 || (desktopDirectory && vpr::com::SameIdList(folder, *desktopDirectory));
        std::function<void(HTREEITEM)> walk = [&](HTREEITEM node) {
            for (; node; node = TreeNext(node)) {
                size_t index = TreeIndex(node);
                const IdListBytes& list = treeLists_[index];
                bool shows = vpr::com::SameIdList(list, folder) || (isDesktop && list.size() <= 2);
                // Only nodes already filled are emptied and asked again; unfilled ones enumerate
                // themselves fresh when expanded. The removed children's entries stay in
                // treeLists_, so the indices of the items left stay right.
                if (shows && treeFilled_[index]) {
                    while (HTREEITEM child = TreeChild(node)) {
                        SendMessageA(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
                    }
                    treeFilled_[index] = false;
                    AddTreeChildren(node);
                    SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
                }
                // The walk then goes into the children, so a folder shown more than once in the
                // tree is refreshed everywhere.
                walk(TreeChild(node));
            }
        };
        walk(reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
    }

    HTREEITEM TreeChild(HTREEITEM node) const {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(node)));
    }
    HTREEITEM TreeNext(HTREEITEM node) const {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(node)));
    }
    size_t TreeIndex(HTREEITEM node) const {
        TVITEMA item{};
        item.mask = TVIF_PARAM;
        item.hItem = node;
        SendMessageA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        // The item's lParam is its index into treeLists_ and treeFilled_.
        return static_cast<size_t>(item.lParam);
    }

    // The name is taken by value because the tree wants a writable string.
    HTREEITEM AddTreeItem(HTREEITEM parent, const IdListBytes& list, std::string name) {
        TVINSERTSTRUCTA insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        insert.item.pszText = name.data();
        // The index is the size before the push below, so the item's lParam and its entries in
        // both vectors match.
        insert.item.lParam = static_cast<LPARAM>(treeLists_.size());
        // Every node shows an expand button until its folder has been asked.
        insert.item.cChildren = 1;
        insert.item.iImage = insert.item.iSelectedImage = -1;
        if (HICON icon = ItemIcon(state_, list)) {
            // The icon is copied into the image list, so the original is destroyed; a node without
            // an icon keeps image -1.
            insert.item.iImage = insert.item.iSelectedImage = ImageList_AddIcon(treeIcons_, icon);
            DestroyIcon(icon);
        }
        treeLists_.push_back(list);
        treeFilled_.push_back(false);
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    }

    // The sub-folders of a node, asked of its folder once.
    void AddTreeChildren(HTREEITEM node) {
        // Asks a node's folder for its sub-folders at most once; it is marked as asked before
        // binding, so a folder that fails to bind is not tried again.
        size_t index = TreeIndex(node);
        if (index >= treeFilled_.size() || treeFilled_[index]) return;
        treeFilled_[index] = true;
        IdListBytes list = treeLists_[index];
        IShellFolder* folder = nullptr;
        if (FAILED(BindFolder(state_, list, &folder))) return;
        IEnumIDList* items = nullptr;
        if (SUCCEEDED(folder->EnumObjects(window_, SHCONTF_FOLDERS, &items)) && items) {
            LPITEMIDLIST child = nullptr;
            ULONG fetched = 0;
            while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) {
                LPCITEMIDLIST children[1] = {child};
                // GetAttributesOf takes the attributes asked for and answers those that hold, so
                // only items that are folders get a tree node.
                ULONG attributes = SFGAO_FOLDER;
                if (SUCCEEDED(folder->GetAttributesOf(1, children, &attributes)) && (attributes & SFGAO_FOLDER)) {
                    STRRET name{};
                    folder->GetDisplayNameOf(child, SHGDN_INFOLDER, &name);
                    std::string text = TakeStrRet(&name, child);
                    AddTreeItem(node, AbsoluteItemList(list, child), text);
                }
                CoTaskMemFree(child);
            }
            items->Release();
        }
        folder->Release();
    }

public:
    // What a person does in the tree pane.
    LRESULT OnTreeNotify(NMHDR* header) {
        auto* change = reinterpret_cast<NMTREEVIEWA*>(header);
        auto* edit = reinterpret_cast<NMTVDISPINFOA*>(header);
        // Expanding is allowed after the node is filled, and a label edit is refused (TRUE) when
        // the item cannot be renamed. After an edit, FALSE makes the tree drop the typed text,
        // since OnTreeRenamed sets the name itself.
        switch (header->code) {
        case TVN_ITEMEXPANDINGA:
            if (change->action & TVE_EXPAND) AddTreeChildren(change->itemNew.hItem);
            return FALSE;
        case TVN_SELCHANGEDA:
            // Browsing fills the tree again: not while it tells of the change.
            if (!filling_) PostMessageA(window_, kTreeBrowse, 0, change->itemNew.lParam);
            return 0;
        case NM_RCLICK: OnTreeMenu(); return 0;
        case TVN_BEGINDRAGA: {
            size_t index = static_cast<size_t>(change->itemNew.lParam);
            if (index < treeLists_.size()) DragItems(state_, {treeLists_[index]});
            return 0;
        }
        case TVN_BEGINLABELEDITA: {
            size_t index = static_cast<size_t>(edit->item.lParam);
            return index >= treeLists_.size() || !(ItemAttributes(state_, treeLists_[index], SFGAO_CANRENAME) & SFGAO_CANRENAME);
        }
        case TVN_ENDLABELEDITA: return OnTreeRenamed(edit->item);
        case TVN_KEYDOWN:
            if (reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey == VK_DELETE) OnTreeDelete();
            return 0;
        default: return 0;
        }
    }

    void BrowseTreeItem(size_t index) {
        if (index >= treeLists_.size()) return;
        IdListBytes list = treeLists_[index];
        std::string error;
        // Selecting the folder already shown does not navigate again, which would rebuild the
        // tree.
        if (list != location_) Navigate(AsList(list), SBSP_ABSOLUTE, &error);
    }

private:
    void OnTreeMenu() {
        // The right-clicked item is the one under drop highlight; without one no menu shows.
        auto node = reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0));
        if (!node) return;
        IdListBytes list = treeLists_[TreeIndex(node)];
        RECT area{};
        // TVM_GETITEMRECT reads the item handle from the start of the RECT and writes the
        // rectangle over it.
        std::memcpy(&area, &node, sizeof node);  // the item goes in, its rectangle comes out
        SendMessageA(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&area));
        POINT at{area.left, area.bottom};
        ClientToScreen(tree_, &at);
        HWND tree = tree_;
        // The menu opens at the bottom left of the item's label, in screen coordinates; its rename
        // entry starts label editing on that node.
        ShowItemMenu(state_, list, tree_, at, this, true,
                     [tree, node] { SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(node)); });
    }

    LRESULT OnTreeRenamed(const TVITEMA& item) {
        size_t index = static_cast<size_t>(item.lParam);
        // A null text means the edit was cancelled.
        if (!item.pszText || index >= treeLists_.size()) return FALSE;
        IdListBytes renamed;
        std::string error;
        if (!RenameItem(state_, treeLists_[index], item.pszText, tree_, &renamed, &error)) return FALSE;
        // The item shows the name its folder now gives it.
        treeLists_[index] = renamed;
        std::string name = DisplayName(state_, renamed);
        TVITEMA update{};
        update.mask = TVIF_TEXT;
        update.hItem = item.hItem;
        update.pszText = name.data();
        SendMessageA(tree_, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&update));
        return FALSE;
    }

    void OnTreeDelete() {
        // Deletes the item selected in the tree; errors are dropped.
        auto node = reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0));
        if (!node) return;
        std::string error;
        DeleteItem(state_, treeLists_[TreeIndex(node)], tree_, &error);
    }

    static BOOL CALLBACK AddPage(HPROPSHEETPAGE page, LPARAM param) {
        reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(param)->push_back(page);
        return TRUE;
    }

    // Folder options: the view adds its pages.
    void ShowOptions() {
        // Nothing shows when there is no view or the view adds no page.
        std::vector<HPROPSHEETPAGE> pages;
        if (view_) view_->AddPropertySheetPages(0, &AddPage, reinterpret_cast<LPARAM>(&pages));
        if (pages.empty()) return;
        PROPSHEETHEADERA header{};
        header.dwSize = sizeof(header);
        header.hwndParent = window_;
        header.pszCaption = "Options";
        header.nPages = static_cast<UINT>(pages.size());
        header.phpage = pages.data();
        PropertySheetA(&header);
    }

    ShellHost::State& state_;
    bool explore_;
    HWND window_ = nullptr;
    HWND toolbar_ = nullptr;
    HWND status_ = nullptr;
    HWND tree_ = nullptr;
    HWND viewWindow_ = nullptr;
    HMENU ownMenu_ = nullptr;
    HIMAGELIST treeIcons_ = nullptr;
    std::vector<IdListBytes> treeLists_;  // the absolute list of each tree item (its lParam)
    std::vector<bool> treeFilled_;        // its sub-folders were asked for
    // Set while the code itself changes the tree, so the selection notifications it causes do not
    // browse.
    bool filling_ = false;
    bool moving_ = false;  // Navigate is making the next view
    struct LaterBrowse {
        IdListBytes list;
        UINT flags;
        bool hasList;
    };
    // The browses queued while moving_ was set, run in order by BrowseLater.
    std::vector<LaterBrowse> later_;
    // The browser starts at the desktop, the list with no items.
    IdListBytes location_{0, 0};
    // The browser holds one reference each to the bound folder and its view, released when they
    // are replaced and in OnDestroy.
    IShellFolder* folder_ = nullptr;
    IShellView* view_ = nullptr;
};

namespace {

LRESULT CALLBACK BrowserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before Create stores the browser or after WM_DESTROY clears it go to
    // DefWindowProcA.
    auto* browser = reinterpret_cast<BrowserWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!browser) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND: return browser->OnCommand(wParam, lParam);
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(lParam)->hwndFrom == browser->Tree()) {
            return browser->OnTreeNotify(reinterpret_cast<NMHDR*>(lParam));
        }
        if (reinterpret_cast<NMHDR*>(lParam)->hwndFrom == browser->Toolbar()) {
            return browser->OnToolbarNotify(reinterpret_cast<NMHDR*>(lParam));
        }
        return 0;
    case kTreeBrowse: browser->BrowseTreeItem(static_cast<size_t>(lParam)); return 0;
    case kLaterBrowse: browser->BrowseLater(); return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY:
        // Cleared first, so no message sent during the cleanup reaches a browser that OnDestroy
        // may have freed.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        browser->OnDestroy();
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

// The browser joins the shell's list before Create, so it is listed while its first view is made.
// On failure the new browser's reference is released, by OnDestroy when a window exists and
// directly otherwise.
BrowserWindow* OpenBrowser(ShellHost::State& state, const IdListBytes& list, bool explore, std::string* error) {
    auto* browser = new BrowserWindow(state, explore);
    state.browsers.push_back(browser);
    if (!browser->Create(list, error)) {
        if (browser->Window()) {
            browser->Close();  // the window going takes the browser along
        } else {
            state.browsers.erase(std::remove(state.browsers.begin(), state.browsers.end(), browser), state.browsers.end());
            browser->Release();
        }
        return nullptr;
    }
    return browser;
}

Browser* AsBrowser(BrowserWindow* window) { return window; }

IShellBrowser* AsShellBrowser(BrowserWindow* window) { return window; }

void CloseAllBrowsers(ShellHost::State& state) {
    // Closing a browser removes it from the list through OnDestroy; a browser without a window is
    // only popped from the list.
    while (!state.browsers.empty()) {
        BrowserWindow* browser = state.browsers.back();
        if (browser->Window()) {
            browser->Close();
        } else {
            state.browsers.pop_back();
        }
    }
}

void BrowsersNotified(ShellHost::State& state, const vpr::com::ChangeNotification& n) {
    const bool folderChanged = n.event == SHCNE_UPDATEDIR || n.event == SHCNE_CREATE || n.event == SHCNE_RMDIR ||
                               n.event == SHCNE_RENAMEFOLDER || n.event == SHCNE_MKDIR || n.event == SHCNE_DELETE ||
                               n.event == SHCNE_RENAMEITEM || n.event == SHCNE_UPDATEITEM;
    // Only events that change a folder's items matter to the browsers.
    if (!folderChanged) return;
    // Runs over a copy, so changes to the list during navigation or refresh do not disturb the
    // loop.
    for (BrowserWindow* browser : std::vector<BrowserWindow*>(state.browsers)) {
        const IdListBytes& at = browser->Location();
        // A removed folder that a browser shows (or holds): it moves to the parent.
        bool inside = n.event == SHCNE_RMDIR && !n.list1.empty() && vpr::com::IdListStartsWith(at, n.list1);
        if (inside) {
            std::string error;
            browser->Navigate(AsList(ParentList(n.list1)), SBSP_ABSOLUTE, &error);
        }
        browser->FolderChanged(n);
    }
}

}  // namespace vpr::shellhost
