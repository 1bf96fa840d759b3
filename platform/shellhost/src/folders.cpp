// The shell's own folders (the desktop and file-system directories) and the
// binding of any list to its folder.
#include <algorithm>
#include <cstring>

#include "shell_host_state.h"
#include "vpr/com/guid.h"
#include "vpr/com/ref_counted.h"
#include "vpr/locale/locale.h"

namespace vpr::shellhost {

using vpr::com::IdListBytes;

namespace {

// Presents the desktop and file-system directories as IShellFolder objects, and maps any absolute
// item list to the folder that holds it. Lists travel as IdListBytes: byte copies that end in a
// two-byte zero terminator. BindFolder is the entry point. It makes an OwnFolder for the empty
// list or a plain directory. A list that starts with a desktop name-space entry, or passes through
// a NAME.{CLSID} directory, instead gets that class's folder, which binds the rest. OwnFolder
// reads state.desktopItems, which ReadDesktop fills, and calls back into BindFolder and
// DisplayName for items it does not name itself.
LPCITEMIDLIST AsList(const IdListBytes& bytes) { return reinterpret_cast<LPCITEMIDLIST>(bytes.data()); }

// Copies one item (its cb bytes, which include the size field itself) and appends the two zero
// bytes that end a list, so a single item becomes a list of one.
IdListBytes ItemList(LPCITEMIDLIST item) {
    IdListBytes out(reinterpret_cast<const uint8_t*>(item), reinterpret_cast<const uint8_t*>(item) + item->mkid.cb);
    out.push_back(0);
    out.push_back(0);
    return out;
}

// The last item of a list, as a list.
IdListBytes LastItem(const IdListBytes& list) {
    // A list without items yields just the terminator {0, 0}, the empty list that BindFolder and
    // IsDesktop treat as the desktop.
    auto items = vpr::com::IdListItems(AsList(list));
    return items.empty() ? IdListBytes{0, 0} : ItemList(items.back());
}

// The list made of items [from, to) of a list.
IdListBytes Slice(const IdListBytes& list, size_t from, size_t to) {
    auto items = vpr::com::IdListItems(AsList(list));
    IdListBytes out;
    // Indices past the end are ignored, so a large to (callers pass 1000) means "to the end"; for
    // a three-item list, Slice(list, 1, 1000) keeps items 1 and 2. Each item's own terminator is
    // cut off (end() - 2) and one terminator is added after the loop.
    for (size_t i = from; i < to && i < items.size(); ++i) {
        IdListBytes one = ItemList(items[i]);
        out.insert(out.end(), one.begin(), one.end() - 2);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::string NameSpaceKey(REFCLSID clsid) { return "CLSID\\" + vpr::com::GuidText(clsid); }

// Returns empty when the key cannot be opened, the value is missing, or its type is not REG_SZ or
// REG_EXPAND_SZ; a null value name reads the key's default value. The buffer is zeroed and one
// byte longer than the size passed, so text filling all MAX_PATH bytes still ends in a zero;
// REG_EXPAND_SZ text comes back unexpanded.
std::string ReadString(HKEY root, const std::string& key, const char* value) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return {};
    char text[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    DWORD type = 0;
    LONG r = RegQueryValueExA(handle, value, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
    RegCloseKey(handle);
    return r == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) ? std::string(text) : std::string();
}

// Reads the Attributes value under the class's ShellFolder key as four bytes, least significant
// first: bytes {0x01, 0x02, 0, 0} give 0x0201. A missing key or value, or any size other than 4,
// gives 0, meaning no attributes.
DWORD ReadAttributes(const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, (key + "\\ShellFolder").c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return 0;
    BYTE data[4] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    LONG r = RegQueryValueExA(handle, "Attributes", nullptr, &type, data, &size);
    RegCloseKey(handle);
    if (r != ERROR_SUCCESS || size != 4) return 0;
    // data[3] is widened to DWORD before the shift by 24, so a top byte of 0x80 or more is not
    // shifted into the sign bit of an int.
    return data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24;
}

// Empty when the shell cannot locate the desktop directory; the list it hands back is task memory
// and is freed here.
std::string DesktopDirectoryPath() {
    char path[MAX_PATH] = {};
    LPITEMIDLIST list = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &list))) {
        SHGetPathFromIDListA(list, path);
        CoTaskMemFree(list);
    }
    return path;
}

// The entries of a directory, in name order.
std::vector<WIN32_FIND_DATAA> ListDirectory(const std::string& path) {
    std::vector<WIN32_FIND_DATAA> out;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
        if (std::strcmp(data.cFileName, ".") && std::strcmp(data.cFileName, "..")) out.push_back(data);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // Sorted with KMLstricmp, so EnumObjects and ReadDesktop list entries in case-insensitive name
    // order; an unopenable directory gives an empty vector.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return KMLstricmp(a.cFileName, b.cFileName) < 0; });
    return out;
}

// A junction directory "NAME.{CLSID}": its class.
std::optional<CLSID> JunctionClass(const std::string& name) {
    // The last 38 characters must be the braced class text and the character before them a dot, at
    // size() - 39. Names shorter than 39 characters cannot hold both and are rejected before any
    // indexing; ParseGuid still rejects tails that are not valid class text.
    if (name.size() < 39 || name[name.size() - 39] != '.') return std::nullopt;
    return vpr::com::ParseGuid(name.substr(name.size() - 38));
}

// An enumerator over lists the folder made.
class ListEnumerator final : public vpr::com::RefCounted<IEnumIDList> {
public:
    // Takes ownership of the lists; each Next hands out new task-memory copies, so the enumerator
    // can be walked again after Reset.
    explicit ListEnumerator(std::vector<IdListBytes> lists) : lists_(std::move(lists)) {}
    void* Find(REFIID iid) override {
        return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumIDList) ? this : nullptr;
    }
    // Copies up to count lists into task memory that the caller frees (ParsePath uses
    // CoTaskMemFree). Returning fewer than asked gives S_FALSE, which callers take as the end.
    STDMETHODIMP Next(ULONG count, LPITEMIDLIST* out, ULONG* fetched) override {
        ULONG done = 0;
        while (done < count && position_ < lists_.size()) out[done++] = vpr::com::TaskMemoryIdList(lists_[position_++]);
        if (fetched) *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    // Not bounded by the list count: a position past the end simply makes the next Next return
    // nothing and S_FALSE.
    STDMETHODIMP Skip(ULONG count) override {
        position_ += count;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        position_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumIDList**) override { return E_NOTIMPL; }

private:
    std::vector<IdListBytes> lists_;
    // Index of the next list Next hands out; Reset puts it back to 0.
    size_t position_ = 0;
};

// The desktop (empty list) or a directory of the file system.
class OwnFolder final : public vpr::com::RefCounted<IShellFolder, IPersistFolder> {
public:
    // location_ is the folder's absolute list, and just the two-byte terminator makes this the
    // desktop. state_ is held by reference, so the State must outlive the folder.
    OwnFolder(ShellHost::State& state, IdListBytes location) : state_(state), location_(std::move(location)) {}

    void* Find(REFIID iid) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellFolder)) return static_cast<IShellFolder*>(this);
        if (IsEqualIID(iid, IID_IPersistFolder) || IsEqualIID(iid, IID_IPersist)) return static_cast<IPersistFolder*>(this);
        return nullptr;
    }
    // Directory folders and the desktop both report CLSID_ShellDesktop.
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        *clsid = CLSID_ShellDesktop;
        return S_OK;
    }
    // Replaces the location given at construction, so IPersistFolder can move this object to
    // another folder.
    STDMETHODIMP Initialize(LPCITEMIDLIST list) override {
        location_ = vpr::com::CopyIdList(list);
        return S_OK;
    }

    STDMETHODIMP ParseDisplayName(HWND, IBindCtx*, LPOLESTR, ULONG*, LPITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
    // Owner and flags are ignored, so folders and non-folders are always listed together. Each
    // list handed out is relative to this folder. On the desktop the order is that of
    // state.desktopItems: files first, then name-space entries, as ReadDesktop stores them.
    STDMETHODIMP EnumObjects(HWND, DWORD, LPENUMIDLIST* items) override {
        std::vector<IdListBytes> lists;
        if (IsDesktop()) {
            for (const DesktopItem& item : state_.desktopItems) {
                if (item.nameSpace) {
                    // A name-space entry is a one-item list built from its class alone.
                    lists.push_back(vpr::com::NameSpaceIdList(item.clsid));
                } else if (auto full = vpr::com::FileSystemIdList(item.path)) {
                    lists.push_back(LastItem(*full));
                }
            }
        } else {
            for (const auto& entry : ListDirectory(Path())) {
                // Only the last item of the full file-system list is kept, making it relative to
                // this directory; an entry whose list cannot be built is left out.
                if (auto full = vpr::com::FileSystemIdList(Path() + "\\" + entry.cFileName)) {
                    lists.push_back(LastItem(*full));
                }
            }
        }
        *items = new ListEnumerator(std::move(lists));
        return S_OK;
    }
    // Makes the child absolute and lets BindFolder choose the folder type, so a child inside a
    // name space gets that space's folder rather than an OwnFolder. The folder from BindFolder is
    // released after the query, leaving the caller only the reference QueryInterface added.
    STDMETHODIMP BindToObject(LPCITEMIDLIST list, IBindCtx*, REFIID iid, LPVOID* object) override {
        *object = nullptr;
        IShellFolder* folder = nullptr;
        HRESULT hr = BindFolder(state_, Absolute(list), &folder);
        if (FAILED(hr)) return hr;
        hr = folder->QueryInterface(iid, object);
        folder->Release();
        return hr;
    }
    STDMETHODIMP BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, LPVOID* object) override {
        *object = nullptr;
        return E_NOTIMPL;
    }
    // Names compare without regard to case; two lists into the same name
    // space are compared by that folder, whose answer is read by its low 16
    // bits, signed.
    STDMETHODIMP CompareIDs(LPARAM column, LPCITEMIDLIST first, LPCITEMIDLIST second) override {
        auto a = vpr::com::IdListItems(first);
        auto b = vpr::com::IdListItems(second);
        // An empty list (this folder itself) sorts before any non-empty one, and two empty lists
        // are equal; -1 travels as 0xFFFF in the low word.
        if (a.empty() || b.empty()) return static_cast<HRESULT>(static_cast<USHORT>(a.empty() == b.empty() ? 0 : a.empty() ? -1 : 1));
        auto ca = vpr::com::NameSpaceItemClass(a[0]);
        auto cb = vpr::com::NameSpaceItemClass(b[0]);
        // The name space's folder is consulted only when both lists start with the same class and
        // at least one goes deeper; two bare entries of the same class fall through to the name
        // comparison.
        if (ca && cb && IsEqualCLSID(*ca, *cb) && (a.size() > 1 || b.size() > 1)) {
            IShellFolder* folder = nullptr;
            if (SUCCEEDED(BindToObject(AsList(ItemList(a[0])), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)))) {
                // Drops the shared first item; 1000 stands for "all remaining items".
                IdListBytes restA = Slice(vpr::com::CopyIdList(first), 1, 1000);
                IdListBytes restB = Slice(vpr::com::CopyIdList(second), 1, 1000);
                HRESULT hr = folder->CompareIDs(column, AsList(restA), AsList(restB));
                folder->Release();
                // Keeps only the low word of the inner answer and rewraps it, so any other bits
                // the folder set are dropped: an inner 0x0000FFFF gives order -1 and returns
                // 0xFFFF.
                short order = static_cast<short>(hr & 0xFFFF);
                return static_cast<HRESULT>(static_cast<USHORT>(order));
            }
        }
        // Otherwise, or when the name space cannot be bound, display names are compared
        // case-insensitively and the result is clamped to -1, 0 or 1.
        std::string na = DisplayName(state_, Absolute(first));
        std::string nb = DisplayName(state_, Absolute(second));
        int order = KMLstricmp(na.c_str(), nb.c_str());
        return static_cast<HRESULT>(static_cast<USHORT>(static_cast<short>(order < 0 ? -1 : order > 0 ? 1 : 0)));
    }
    // IShellView is the only interface offered; NewOwnView is given this folder and its location.
    STDMETHODIMP CreateViewObject(HWND, REFIID iid, LPVOID* object) override {
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IShellView)) return E_NOINTERFACE;
        *object = NewOwnView(state_, this, location_);
        return S_OK;
    }
    // The caller's *attributes is the request mask. The result starts as all bits and each item's
    // set is ANDed in, so only what every item has survives; with count 0 the mask is left as it
    // was. Items that are neither entries nor paths keep only the link, rename and delete
    // defaults.
    STDMETHODIMP GetAttributesOf(UINT count, LPCITEMIDLIST* lists, ULONG* attributes) override {
        ULONG common = ~0u;
        for (UINT i = 0; i < count; ++i) {
            ULONG these = SFGAO_CANLINK | SFGAO_CANRENAME | SFGAO_CANDELETE;
            auto items = vpr::com::IdListItems(lists[i]);
            if (!items.empty()) {
                if (auto clsid = vpr::com::NameSpaceItemClass(items[0])) {
                    // A name-space entry's registry attributes replace the defaults rather than
                    // add to them, so it can be renamed or deleted only if the registry says so.
                    these = ReadAttributes(NameSpaceKey(*clsid)) | SFGAO_FOLDER;
                } else if (auto path = vpr::com::PathFromIdList(AsList(Absolute(lists[i])))) {
                    DWORD a = GetFileAttributesA(path->c_str());
                    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) these |= SFGAO_FOLDER;
                    these |= SFGAO_FILESYSTEM;
                }
            }
            common &= these;
        }
        *attributes &= common;
        return S_OK;
    }
    STDMETHODIMP GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, LPVOID* object) override {
        *object = nullptr;
        return E_NOTIMPL;
    }
    // For parsing, a name-space entry gives "::" plus its class text, a file gives its full path,
    // and the folder itself gives its own path; when that path is empty and the list is empty, the
    // desktop directory's path is used. Other names go through DisplayName, but only for items
    // IsOwnItem accepts.
    STDMETHODIMP GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, LPSTRRET name) override {
        IdListBytes absolute = Absolute(list);
        std::string text;
        auto items = vpr::com::IdListItems(list);
        if (flags & SHGDN_FORPARSING) {
            auto clsid = items.empty() ? std::nullopt : vpr::com::NameSpaceItemClass(items[0]);
            if (clsid) {
                text = "::" + vpr::com::GuidText(*clsid);
            } else {
                text = vpr::com::PathFromIdList(AsList(absolute)).value_or("");
                if (text.empty() && items.empty()) text = DesktopDirectoryPath();
            }
        } else if (IsOwnItem(list, absolute)) {
            text = DisplayName(state_, absolute);
        } else {
            // Neither a file nor an entry of the desktop: it has no name
            // here (asking DisplayName would come back to this folder).
            return E_INVALIDARG;
        }
        name->uType = STRRET_CSTR;
        // STRRET_CSTR holds at most sizeof(cStr) - 1 characters plus a terminator, so longer names
        // are cut off.
        size_t count = std::min(text.size(), sizeof(name->cStr) - 1);
        std::memcpy(name->cStr, text.data(), count);
        name->cStr[count] = 0;
        return S_OK;
    }
    // Renames within the same directory: FromWide converts the new name, it is joined to the old
    // path's parent, MoveFileA moves the file, and the shell is told of the rename. Items without
    // a path fail with E_FAIL. When asked for, *newList gets a one-item task-memory list, or stays
    // null if the new path yields no list.
    STDMETHODIMP SetNameOf(HWND, LPCITEMIDLIST list, LPCOLESTR name, DWORD, LPITEMIDLIST* newList) override {
        if (newList) *newList = nullptr;
        auto path = vpr::com::PathFromIdList(AsList(Absolute(list)));
        if (!path) return E_FAIL;
        std::string folder = path->substr(0, path->find_last_of('\\'));
        std::string target = folder + "\\" + vpr::locale::FromWide(name);
        if (!MoveFileA(path->c_str(), target.c_str())) return E_FAIL;
        SHChangeNotify(SHCNE_RENAMEITEM, SHCNF_PATH, path->c_str(), target.c_str());
        auto renamed = vpr::com::FileSystemIdList(target);
        if (newList && renamed) *newList = vpr::com::TaskMemoryIdList(LastItem(*renamed));
        return S_OK;
    }

    // The empty list is just its two terminator bytes, so a size of 2 or less means the desktop.
    bool IsDesktop() const { return location_.size() <= 2; }
    std::string Path() const {
        // The desktop's files live in the desktop directory, so that is the desktop's path.
        if (IsDesktop()) return DesktopDirectoryPath();
        return vpr::com::PathFromIdList(AsList(location_)).value_or("");
    }
    // Goes through AbsoluteItemList so that, on the desktop, a file item is joined to the desktop
    // directory's list rather than to the empty list.
    IdListBytes Absolute(LPCITEMIDLIST relative) const { return AbsoluteItemList(location_, relative); }

private:
    // An item this folder holds: a file or directory, or (on the desktop) a
    // name space's entry.
    bool IsOwnItem(LPCITEMIDLIST relative, const IdListBytes& absolute) const {
        auto items = vpr::com::IdListItems(relative);
        // The empty list is the folder itself.
        if (items.empty()) return true;
        if (IsDesktop() && vpr::com::NameSpaceItemClass(items[0])) return true;
        // Anything else counts only if the joined list maps to a file-system path;
        // GetDisplayNameOf relies on this so that DisplayName, which binds the parent, is not sent
        // back to this folder.
        return vpr::com::PathFromIdList(AsList(absolute)).has_value();
    }

    ShellHost::State& state_;
    // Absolute list of this folder; Initialize replaces it.
    IdListBytes location_;
};

// Creates a name space's folder and tells it where it stands.
HRESULT CreateNameSpaceFolder(REFCLSID clsid, const IdListBytes& at, IShellFolder** folder) {
    // The class must be an in-process server.
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellFolder, reinterpret_cast<void**>(folder));
    if (FAILED(hr)) return hr;
    IPersistFolder* persist = nullptr;
    // A folder without IPersistFolder is returned uninitialized. If Initialize fails, the folder
    // is released and *folder nulled, so a failure result never comes with a folder.
    if (SUCCEEDED((*folder)->QueryInterface(IID_IPersistFolder, reinterpret_cast<void**>(&persist)))) {
        hr = persist->Initialize(AsList(at));
        persist->Release();
        if (FAILED(hr)) {
            (*folder)->Release();
            *folder = nullptr;
        }
    }
    return hr;
}

}  // namespace

// Empty when the desktop directory cannot be located.
std::string DesktopDirectory() { return DesktopDirectoryPath(); }

IdListBytes AbsoluteItemList(const IdListBytes& folder, LPCITEMIDLIST child) {
    // The desktop's files are items of the desktop directory.
    auto items = vpr::com::IdListItems(child);
    // Applies only when the parent is the desktop and the child's first item is not a name-space
    // entry. If the desktop directory's list cannot be built, the child is joined onto the empty
    // list as usual.
    if (folder.size() <= 2 && !items.empty() && !vpr::com::NameSpaceItemClass(items[0])) {
        if (auto dir = vpr::com::FileSystemIdList(DesktopDirectoryPath())) return vpr::com::ConcatIdLists(*dir, vpr::com::CopyIdList(child));
    }
    return vpr::com::ConcatIdLists(folder, vpr::com::CopyIdList(child));
}

// Reads any of the three STRRET forms into a narrow string. STRRET_CSTR is read with strnlen, so
// an unterminated buffer stays in bounds. STRRET_OFFSET points into the item it describes and
// gives empty without one. STRRET_WSTR is freed and nulled here, so the caller must not free it
// again.
std::string TakeStrRet(STRRET* name, LPCITEMIDLIST item) {
    std::string text;
    if (name->uType == STRRET_CSTR) {
        text = std::string(name->cStr, strnlen(name->cStr, sizeof(name->cStr)));
    } else if (name->uType == STRRET_OFFSET && item) {
        const char* at = reinterpret_cast<const char*>(item) + name->uOffset;
        text = at;
    } else if (name->uType == STRRET_WSTR && name->pOleStr) {
        text = vpr::locale::FromWide(name->pOleStr);
        CoTaskMemFree(name->pOleStr);
        name->pOleStr = nullptr;
    }
    return text;
}

// Only the two DLL-loading errors get ": " plus ModuleLoadFailure's text; every other result, or
// an empty text, gives an empty string, so callers can always append it.
std::string BindFailureReason(HRESULT hr) {
    if (hr != CO_E_ERRORINDLL && hr != CO_E_DLLNOTFOUND) return "";
    std::string reason = vpr::win::ModuleLoadFailure();
    return reason.empty() ? "" : ": " + reason;
}

// Each call makes a new folder object; nothing is cached.
IShellFolder* NewOwnFolder(ShellHost::State& state, const IdListBytes& list) { return new OwnFolder(state, list); }

// *folder is nulled first, so every failure return leaves it null.
HRESULT BindFolder(ShellHost::State& state, const IdListBytes& list, IShellFolder** folder) {
    *folder = nullptr;
    auto items = vpr::com::IdListItems(AsList(list));
    if (items.empty()) {
        *folder = NewOwnFolder(state, list);
        return S_OK;
    }
    // Where a name space begins: its entry on the desktop, or a junction.
    size_t start = items.size();
    // clsid stays GUID_NULL when no name space is found, which is how the plain-directory case is
    // told apart below. start counts the leading items that form the name space's root.
    CLSID clsid{};
    if (auto entry = vpr::com::NameSpaceItemClass(items[0])) {
        start = 1;
        clsid = *entry;
    } else {
        // The prefix grows one item at a time while it still maps to a path. The first prefix
        // whose last segment is a NAME.{CLSID} directory marks the junction. For items [...,
        // Tools.{…}, x], start ends just after Tools.{…}, and x is bound by that class's folder.
        for (size_t i = 1; i <= items.size(); ++i) {
            auto path = vpr::com::PathFromIdList(AsList(Slice(list, 0, i)));
            // Once a prefix has no path, no longer prefix is looked at.
            if (!path) break;
            if (auto junction = JunctionClass(path->substr(path->find_last_of('\\') + 1))) {
                DWORD a = GetFileAttributesA(path->c_str());
                if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
                    start = i;
                    clsid = *junction;
                    break;
                }
            }
        }
    }
    // Without a name space the list must be an existing directory; a file or a missing path gives
    // E_INVALIDARG.
    if (IsEqualCLSID(clsid, GUID_NULL)) {
        auto path = vpr::com::PathFromIdList(AsList(list));
        if (!path) return E_INVALIDARG;
        DWORD a = GetFileAttributesA(path->c_str());
        if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return E_INVALIDARG;
        *folder = NewOwnFolder(state, list);
        return S_OK;
    }
    IShellFolder* root = nullptr;
    // The name space's folder is given the prefix up to start as its location.
    HRESULT hr = CreateNameSpaceFolder(clsid, Slice(list, 0, start), &root);
    if (FAILED(hr)) return hr;
    // start equals the item count when the list ends at the entry or junction itself, and the root
    // is the answer.
    if (start == items.size()) {
        *folder = root;
        return S_OK;
    }
    IdListBytes rest = Slice(list, start, items.size());
    // Deeper items are bound by the name space's own folder as a list relative to it; only the
    // root's reference from here is released.
    hr = root->BindToObject(AsList(rest), nullptr, IID_IShellFolder, reinterpret_cast<void**>(folder));
    root->Release();
    return hr;
}

// Order of tries: the empty list is "Desktop". A one-item entry takes its desktopItems name, else
// its class key's default value. A list with a path takes its last segment. Anything else is named
// by its parent folder, and is empty if that parent cannot be bound or gives no name.
std::string DisplayName(ShellHost::State& state, const IdListBytes& list) {
    auto items = vpr::com::IdListItems(AsList(list));
    if (items.empty()) return "Desktop";
    if (items.size() == 1) {
        if (auto clsid = vpr::com::NameSpaceItemClass(items[0])) {
            for (const auto& d : state.desktopItems) {
                if (d.nameSpace && IsEqualCLSID(d.clsid, *clsid)) return d.name;
            }
            return ReadString(HKEY_CLASSES_ROOT, NameSpaceKey(*clsid), nullptr);
        }
    }
    if (auto path = vpr::com::PathFromIdList(AsList(list))) {
        // A path ending in a backslash, such as C:\, has an empty last segment, so the whole path
        // is used.
        std::string name = path->substr(path->find_last_of('\\') + 1);
        return name.empty() ? *path : name;
    }
    // An item of a name space: its parent folder names it.
    IShellFolder* parent = nullptr;
    // The parent is every item but the last.
    if (FAILED(BindFolder(state, Slice(list, 0, items.size() - 1), &parent))) return {};
    IdListBytes last = ItemList(items.back());
    STRRET name{};
    std::string text;
    // The item is passed to TakeStrRet so that an offset-form answer can be read out of it.
    if (SUCCEEDED(parent->GetDisplayNameOf(AsList(last), SHGDN_INFOLDER, &name))) text = TakeStrRet(&name, AsList(last));
    parent->Release();
    return text;
}

// Rebuilds the whole list and then replaces state.desktopItems in one step, before refreshing the
// desktop view if there is one. Files of the desktop directory come first, in name order, followed
// by registered name-space entries in registry enumeration order.
void ReadDesktop(ShellHost::State& state) {
    std::vector<DesktopItem> items;
    std::string directory = DesktopDirectoryPath();
    for (const auto& entry : ListDirectory(directory)) {
        DesktopItem item;
        item.name = entry.cFileName;
        item.path = directory + "\\" + entry.cFileName;
        items.push_back(item);
    }
    HKEY nameSpace = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace", 0,
                      KEY_READ, &nameSpace) == ERROR_SUCCESS) {
        char name[MAX_PATH];
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof(name);
            // Enumeration stops at the first failure, normally ERROR_NO_MORE_ITEMS. size is reset
            // each pass because RegEnumKeyExA overwrites it.
            if (RegEnumKeyExA(nameSpace, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            auto clsid = vpr::com::ParseGuid(name);
            // Subkeys whose names are not class texts are skipped.
            if (!clsid) continue;
            DesktopItem item;
            item.nameSpace = true;
            item.clsid = *clsid;
            std::string key = NameSpaceKey(*clsid);
            item.name = ReadString(HKEY_CLASSES_ROOT, key, nullptr);
            // If the class has no default name, the NameSpace subkey's own default value is used.
            if (item.name.empty()) item.name = ReadString(HKEY_LOCAL_MACHINE,
                                                          std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\") + name,
                                                          nullptr);
            // Kept as read, in "FILE,INDEX" form; ItemIcon splits it.
            item.icon = ReadString(HKEY_CLASSES_ROOT, key + "\\DefaultIcon", nullptr);
            item.attributes = ReadAttributes(key);
            items.push_back(item);
        }
        RegCloseKey(nameSpace);
    }
    state.desktopItems = items;
    if (state.desktopView) state.desktopView->Refresh();
}

// A drive path (second character ':') or UNC path (leading \\) must exist on disk. Anything else
// is walked from the desktop as backslash-separated display names, each matched case-insensitively
// against the SHGDN_INFOLDER names of the current folder. On failure, *error is set and nullopt
// returned; error must not be null.
std::optional<IdListBytes> ShellHost::ParsePath(const std::string& path, std::string* error) {
    if (path.size() >= 2 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'))) {
        auto list = vpr::com::FileSystemIdList(path);
        // If no list can be built, the path is reported as missing without touching the disk.
        DWORD a = list ? GetFileAttributesA(path.c_str()) : INVALID_FILE_ATTRIBUTES;
        if (a == INVALID_FILE_ATTRIBUTES) {
            *error = path + " does not exist";
            return std::nullopt;
        }
        return list;
    }
    // Display names from the desktop, one folder at a time.
    IdListBytes current{0, 0};
    std::string rest = path;
    // For "Tools\Docs", the first pass finds "Tools" among the desktop's items and the second
    // finds "Docs" inside it; a trailing backslash just ends the walk.
    while (!rest.empty()) {
        size_t cut = rest.find('\\');
        std::string name = rest.substr(0, cut);
        rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
        IShellFolder* folder = nullptr;
        // Each step binds a fresh folder at the list reached so far.
        if (HRESULT hr = BindFolder(*state_, current, &folder); FAILED(hr)) {
            *error = "cannot open " + DisplayName(*state_, current) + BindFailureReason(hr);
            return std::nullopt;
        }
        IEnumIDList* items = nullptr;
        bool found = false;
        if (SUCCEEDED(folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items)) && items) {
            LPITEMIDLIST item = nullptr;
            ULONG fetched = 0;
            // Stops at the first match, so when names repeat, the earliest item in enumeration
            // order wins.
            while (!found && items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
                STRRET text{};
                // The result is ignored: on failure the zero-initialized STRRET is read by
                // TakeStrRet as an empty name.
                folder->GetDisplayNameOf(item, SHGDN_INFOLDER, &text);
                if (KMLstricmp(TakeStrRet(&text, item).c_str(), name.c_str()) == 0) {
                    // item is relative to current and is joined onto it before it is freed below.
                    current = AbsoluteItemList(current, item);
                    found = true;
                }
                CoTaskMemFree(item);
            }
            items->Release();
        }
        folder->Release();
        if (!found) {
            *error = "no item \"" + name + "\" in " + DisplayName(*state_, current);
            return std::nullopt;
        }
    }
    return current;
}

}  // namespace vpr::shellhost
