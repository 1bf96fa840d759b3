/*
 * Builds, walks, compares and prints shell item identifier lists held as raw bytes: each item
 * starts with a little-endian u16 byte count that includes those two bytes, and a zero count ends
 * the list. FileSystemIdList turns a full Windows path into a root item followed by one folder or
 * file item per component, filled from FindFirstFileA when the component exists. PathFromIdList
 * reads such a list back, accepting both the older name layout and the documented one.
 * FileSystemRun is the walker that IdListText and IdListStartsWith share to find where file-system
 * items stop and a name space's items begin. TaskMemoryIdList hands a copy out in CoTaskMemAlloc
 * memory.
 */
#include "vpr/com/id_list.h"

#include <cstring>

#include "vpr/com/guid.h"
#include "vpr/locale/locale.h"
#include "vpr/win/path.h"

namespace vpr::com {

namespace {

// Little-endian: the bytes {0x1A, 0x01} read as 0x011A, 282.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

const uint8_t* Bytes(LPCITEMIDLIST list) { return reinterpret_cast<const uint8_t*>(list); }

void AppendItem(IdListBytes* list, const uint8_t* item, size_t size) {
    list->insert(list->end(), item, item + size);
}

constexpr size_t kRootItemSize = 25;
constexpr size_t kRootNameOffset = 3;
constexpr size_t kEntryNameOffset = 14;
// Items written before the documented layout: the name at offset 4.
constexpr size_t kOldItemMinimum = 20;
constexpr size_t kOldNameOffset = 4;

// Writes only the low 16 bits, low byte first, so a 32-bit value has to be written as two halves
// (see the file size in EntryItem).
void PutU16(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

IdListBytes RootItem(const std::string& root) {
    // A root is padded to at least 25 bytes. "C:\" gives 3 + 3 + 1 = 7, so the item is 25 bytes,
    // and only a root name over 21 characters makes it longer; the zero fill supplies the name's
    // terminator.
    size_t size = std::max(kRootItemSize, kRootNameOffset + root.size() + 1);
    IdListBytes item(size, 0);
    PutU16(item.data(), static_cast<uint32_t>(size));
    // Byte 2 holds the kind that FileSystemItemName checks before it reads any name.
    item[2] = kRootItemKind;
    std::memcpy(item.data() + kRootNameOffset, root.data(), root.size());
    return item;
}

// A folder or file item; `entry` is null for a component that does not exist.
IdListBytes EntryItem(uint8_t kind, const std::string& name, const WIN32_FIND_DATAA* entry) {
    // The size is rounded up to even: "A.TXT" gives 14 + 5 + 1 = 20 and stays 20, while "AB.TXT"
    // gives 21 and becomes 22.
    size_t size = kEntryNameOffset + name.size() + 1;
    size += size % 2;
    IdListBytes item(size, 0);
    PutU16(item.data(), static_cast<uint32_t>(size));
    item[2] = kind;
    // Without find data, bytes 4 to 13 stay zero.
    if (entry) {
        uint8_t* p = item.data();
        // Only the low 32 bits of the size are stored, as two u16 halves at offsets 4 and 6.
        PutU16(p + 4, entry->nFileSizeLow);
        PutU16(p + 6, entry->nFileSizeLow >> 16);
        FILETIME local{};
        WORD date = 0, time = 0;
        // When the conversion to local time fails, date and time stay zero.
        if (FileTimeToLocalFileTime(&entry->ftLastWriteTime, &local)) FileTimeToDosDateTime(&local, &date, &time);
        PutU16(p + 8, date);
        PutU16(p + 10, time);
        PutU16(p + 12, entry->dwFileAttributes);
    }
    // The zeroed buffer already holds the name's terminator and any padding byte.
    std::memcpy(item.data() + kEntryNameOffset, name.data(), name.size());
    return item;
}

// The NUL-terminated name at `offset` of an item; nullopt when it is empty
// or runs to the item's end.
std::optional<std::string> NameAt(const uint8_t* item, size_t cb, size_t offset) {
    if (cb <= offset) return std::nullopt;
    const char* name = reinterpret_cast<const char*>(item + offset);
    size_t length = strnlen(name, cb - offset);
    // A length equal to the room left means no NUL was found inside the item.
    if (length == 0 || length == cb - offset) return std::nullopt;
    return std::string(name, length);
}

// The name of an item in the old layout: u8 0 at offset 3, the name at
// offset 4 and nothing but zero bytes after it.
std::optional<std::string> OldItemName(const uint8_t* item, size_t cb) {
    // An item in the old layout is at least 20 bytes long and has a zero at byte 3.
    if (cb < kOldItemMinimum || item[3] != 0) return std::nullopt;
    auto name = NameAt(item, cb, kOldNameOffset);
    if (!name) return std::nullopt;
    // The scan starts at the name's terminator, and every byte up to the item's end must be zero.
    for (size_t i = kOldNameOffset + name->size(); i < cb; ++i) {
        if (item[i] != 0) return std::nullopt;
    }
    return name;
}

// The name of a file-system item; nullopt for any other item.
std::optional<std::string> FileSystemItemName(const uint8_t* item, uint8_t* kind) {
    uint16_t cb = ReadU16(item);
    // A count of 3 or less leaves no room for a name at any offset.
    if (cb <= kRootNameOffset) return std::nullopt;
    if (item[2] != kRootItemKind && item[2] != kFolderItemKind && item[2] != kFileItemKind) return std::nullopt;
    *kind = item[2];
    // Items in the documented layout do not pass for old ones: a root's
    // name starts at offset 3, and a folder's or file's attributes end in a
    // zero byte before its name (the machine keeps no attribute above 0xFF).
    if (auto old = OldItemName(item, cb)) return old;
    // In the documented layout a root's name sits at offset 3, and a folder's or file's name sits
    // at offset 14, after the size, date, time and attribute fields.
    return NameAt(item, cb, item[2] == kRootItemKind ? kRootNameOffset : kEntryNameOffset);
}

// Walks the leading run of a list's file-system items, item by item: a root
// first, then folders and files, up to and including a junction directory
// "NAME.{CLSID}", whose following items are a name space's. Whatever
// follows a name space is the name space's, however it looks.
class FileSystemRun {
public:
    // The item's name while the run lasts; nullopt from the first item that
    // is not in it on.
    std::optional<std::string> Next(const uint8_t* item) {
        // Once the run has ended, every later item is refused, even one that looks like a
        // file-system item.
        if (!running_) return std::nullopt;
        uint8_t kind = 0;
        auto name = FileSystemItemName(item, &kind);
        bool first = index_++ == 0;
        // The first item must be a root and no later item may be one; either mismatch ends the run
        // at this item.
        if (!name || first != (kind == kRootItemKind)) {
            running_ = false;
            return std::nullopt;
        }
        // A junction needs at least one character before a '.' that sits 39 characters from the
        // end, and the last 38 characters must parse with ParseGuid. The junction's own name is
        // still returned; the run ends after it.
        if (name->size() > 39 && (*name)[name->size() - 39] == '.' && ParseGuid(name->substr(name->size() - 38))) {
            running_ = false;
        }
        return name;
    }

private:
    // Set to false at the first item outside the run or after a junction, and never set back.
    bool running_ = true;
    // Counts the items seen, so only the first call expects a root.
    size_t index_ = 0;
};

// Splits a full Windows path into its root ("C:\", "\\SERVER\SHARE\") and
// components, stepping whole characters so that no trail byte is taken for
// a separator.
bool SplitWindowsPath(const std::string& path, std::string* root, std::vector<std::string>* parts) {
    std::vector<std::string> pieces;
    std::string current;
    for (const char* p = path.c_str(); *p;) {
        const char* next = KMNextChar(p);
        // A backslash is a separator only when it is a whole one-byte character.
        if (*p == '\\' && next == p + 1) {
            pieces.push_back(current);
            current.clear();
        } else {
            current.append(p, next);
        }
        p = next;
    }
    pieces.push_back(current);
    // "\\SERVER\SHARE\DIR" splits into "", "", "SERVER", "SHARE", "DIR", which gives the root
    // "\\SERVER\SHARE\" and the parts {"DIR"}.
    if (pieces.size() >= 4 && pieces[0].empty() && pieces[1].empty() && !pieces[2].empty() && !pieces[3].empty()) {
        *root = "\\\\" + pieces[2] + "\\" + pieces[3] + "\\";
        pieces.erase(pieces.begin(), pieces.begin() + 4);
    } else if (pieces.size() >= 2 && pieces[0].size() == 2 && pieces[0][1] == ':' && std::isalpha(static_cast<unsigned char>(pieces[0][0]))) {
        *root = pieces[0] + "\\";
        // "C:\WIN\X" splits into "C:", "WIN", "X", giving the root "C:\"; "C:" with no backslash
        // has one piece and falls through to failure.
        pieces.erase(pieces.begin());
    } else {
        // Relative paths, bare names and anything else without a drive or server root are refused.
        return false;
    }
    for (auto& piece : pieces) {
        if (piece.empty()) continue;  // "C:\" alone, or a trailing separator
        parts->push_back(piece);
    }
    return true;
}

// Shows the item's bytes after its count up to the first NUL, so a byte of 0x01 prints as "\x01"
// and a tab prints as "\t".
std::string ItemText(const uint8_t* item) {
    uint16_t cb = ReadU16(item);
    const char* text = reinterpret_cast<const char*>(item + 2);
    size_t length = strnlen(text, cb - 2);
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            // The escape "\xNN" takes four characters plus the NUL, so 8 bytes are enough.
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace

// Returns the length of the well-formed list including its terminator, or 0 when it is malformed.
// For {4,0,'a','b',0,0} with size 6: the first count of 4 moves the offset to 4, the count there
// is 0, and the result is 6. Bytes after the terminator are not counted.
size_t CheckIdList(const uint8_t* data, size_t size) {
    size_t offset = 0;
    while (true) {
        if (offset + 2 > size) return 0;
        uint16_t cb = ReadU16(data + offset);
        if (cb == 0) return offset + 2;
        // A count of 1 cannot even cover its own two bytes.
        if (cb < 2 || offset + cb > size) return 0;
        offset += cb;
    }
}

size_t IdListSize(LPCITEMIDLIST list) {
    // A null list counts as the empty list: just the two-byte terminator.
    if (!list) return 2;
    const uint8_t* p = Bytes(list);
    size_t size = 0;
    while (uint16_t cb = ReadU16(p + size)) size += cb;
    return size + 2;
}

IdListBytes CopyIdList(LPCITEMIDLIST list) {
    // {0, 0} is the empty list.
    if (!list) return {0, 0};
    const uint8_t* p = Bytes(list);
    return IdListBytes(p, p + IdListSize(list));
}

// The pointers point into the caller's list and are valid only while that list lives; a null or
// empty list gives no items.
std::vector<LPCITEMIDLIST> IdListItems(LPCITEMIDLIST list) {
    std::vector<LPCITEMIDLIST> items;
    if (!list) return items;
    const uint8_t* p = Bytes(list);
    while (uint16_t cb = ReadU16(p)) {
        items.push_back(reinterpret_cast<LPCITEMIDLIST>(p));
        p += cb;
    }
    return items;
}

// Each operand's terminator is dropped and a single one is added at the end. A 7-byte list and a
// 6-byte list give 5 + 4 + 2 = 11 bytes, and operands of 2 bytes or fewer add nothing.
IdListBytes ConcatIdLists(const IdListBytes& first, const IdListBytes& second) {
    IdListBytes out;
    if (first.size() > 2) out.assign(first.begin(), first.end() - 2);
    if (second.size() > 2) out.insert(out.end(), second.begin(), second.end() - 2);
    out.push_back(0);
    out.push_back(0);
    return out;
}

// A single name-space item followed by the terminator: the size, the kind at byte 2, a zero at
// byte 3 and the class's 16 bytes from offset 4. NameSpaceItemClass accepts exactly this shape.
IdListBytes NameSpaceIdList(REFCLSID clsid) {
    IdListBytes list(kNameSpaceItemSize + 2, 0);
    list[0] = kNameSpaceItemSize;
    list[2] = kNameSpaceItemKind;
    GuidToBytes(clsid, list.data() + 4);
    return list;
}

std::optional<CLSID> NameSpaceItemClass(LPCITEMIDLIST item) {
    const uint8_t* p = Bytes(item);
    if (!item || ReadU16(p) != kNameSpaceItemSize || p[2] != kNameSpaceItemKind || p[3] != 0) return std::nullopt;
    return GuidFromBytes(p + 4);
}

std::optional<std::string> PathRoot(const std::string& windowsPath) {
    std::string root;
    std::vector<std::string> parts;
    if (!SplitWindowsPath(windowsPath, &root, &parts)) return std::nullopt;
    return root;
}

bool FindPathEntry(const std::string& windowsPath, WIN32_FIND_DATAA* entry) {
    // Wildcards are refused so that FindFirstFileA can only report the named entry itself.
    if (windowsPath.find_first_of("*?") != std::string::npos) return false;
    HANDLE find = FindFirstFileA(windowsPath.c_str(), entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    // Only the first match is wanted, so the search handle is closed at once.
    FindClose(find);
    return true;
}

// For "C:\DIR\NEW.TXT" with DIR present and NEW.TXT absent, the list is a root item, a folder item
// DIR with its find data, and a file item NEW.TXT whose fields are zero.
std::optional<IdListBytes> FileSystemIdList(const std::string& windowsPath) {
    std::string root;
    std::vector<std::string> parts;
    if (!SplitWindowsPath(windowsPath, &root, &parts)) return std::nullopt;
    IdListBytes list = RootItem(root);
    std::string path = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The root already ends in a backslash; each later component gets one before it.
        if (path.back() != '\\') path += '\\';
        path += parts[i];
        WIN32_FIND_DATAA entry{};
        bool exists = FindPathEntry(path, &entry);
        // A component that does not exist is taken as a folder unless it is the last one.
        bool folder = exists ? (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 : i + 1 < parts.size();
        IdListBytes item = EntryItem(folder ? kFolderItemKind : kFileItemKind, parts[i], exists ? &entry : nullptr);
        AppendItem(&list, item.data(), item.size());
    }
    list.push_back(0);
    list.push_back(0);
    return list;
}

std::optional<std::string> PathFromIdList(LPCITEMIDLIST list) {
    auto items = IdListItems(list);
    if (items.empty()) return std::nullopt;
    std::string path;
    for (size_t i = 0; i < items.size(); ++i) {
        uint8_t kind = 0;
        auto name = FileSystemItemName(Bytes(items[i]), &kind);
        // Any item that is not a file-system item, or a root out of place, gives nullopt rather
        // than a partial path.
        if (!name || (i == 0) != (kind == kRootItemKind)) return std::nullopt;
        if (i > 0 && path.back() != '\\') path += '\\';
        path += *name;
    }
    return path;
}

std::string IdListText(LPCITEMIDLIST list) {
    auto items = IdListItems(list);
    // The empty list prints as "desktop".
    if (items.empty()) return "desktop";
    std::string text;
    FileSystemRun run;
    for (size_t i = 0; i < items.size(); ++i) {
        std::string piece;
        // File-system names are tried first while the run lasts, then a name-space item's class,
        // and last the item's escaped bytes.
        if (auto name = run.Next(Bytes(items[i]))) {
            piece = *name;
        } else if (auto clsid = NameSpaceItemClass(items[i])) {
            piece = "::" + GuidText(*clsid);
        } else {
            piece = ItemText(Bytes(items[i]));
        }
        // Separators go between pieces but are never doubled after a piece that already ends in a
        // backslash, such as the root "C:\".
        if (i > 0 && (text.empty() || text.back() != '\\')) text += '\\';
        text += piece;
    }
    return text;
}

// Pairs are compared item by item. While both walkers still yield names, the names are compared
// with SameFileName; any other pair must match byte for byte, including the count.
bool IdListStartsWith(const IdListBytes& list, const IdListBytes& prefix) {
    auto items = IdListItems(reinterpret_cast<LPCITEMIDLIST>(list.data()));
    auto first = IdListItems(reinterpret_cast<LPCITEMIDLIST>(prefix.data()));
    // Equal lengths pass, so every list starts with itself.
    if (first.size() > items.size()) return false;
    FileSystemRun listRun, prefixRun;
    for (size_t i = 0; i < first.size(); ++i) {
        auto name = listRun.Next(Bytes(items[i]));
        auto prefixName = prefixRun.Next(Bytes(first[i]));
        if (name && prefixName) {
            if (!vpr::win::SameFileName(*name, *prefixName)) return false;
            continue;
        }
        size_t cb = ReadU16(Bytes(items[i]));
        if (cb != ReadU16(Bytes(first[i])) || std::memcmp(items[i], first[i], cb) != 0) return false;
    }
    return true;
}

bool SameIdList(const IdListBytes& a, const IdListBytes& b) {
    // Equal item counts turn the prefix test into a full match.
    return IdListItems(reinterpret_cast<LPCITEMIDLIST>(a.data())).size() ==
               IdListItems(reinterpret_cast<LPCITEMIDLIST>(b.data())).size() &&
           IdListStartsWith(a, b);
}

LPITEMIDLIST TaskMemoryIdList(const IdListBytes& list) {
    // The copy is followed by 16 zero bytes. The caller owns the block and frees it with
    // CoTaskMemFree; the result is null when the allocation fails.
    constexpr size_t kSlack = 16;
    // An empty vector is given out as the empty list.
    IdListBytes whole = list.empty() ? IdListBytes{0, 0} : list;
    auto* block = static_cast<uint8_t*>(CoTaskMemAlloc(whole.size() + kSlack));
    if (!block) return nullptr;
    std::memcpy(block, whole.data(), whole.size());
    std::memset(block + whole.size(), 0, kSlack);
    return reinterpret_cast<LPITEMIDLIST>(block);
}

}  // namespace vpr::com
