// The shell's own items of identifier lists, and lists as bytes.
//
// A list is its items followed by a u16 0. The shell writes two kinds of item:
//  - a name-space item, 20 bytes: u16 20, u16 0x001F, the 16 bytes of the
//    class identifier of the name space (a desktop name-space entry);
//  - file-system items, one per path component, in the layout other readers
//    of lists expect:
//    - the root "C:\" (or "\\SERVER\SHARE\"): u16 count, u8 0x2F, the root's
//      name and a NUL, zero bytes up to 25 bytes;
//    - a folder (u8 0x31) or a file (u8 0x32): u16 count, the kind, u8 0,
//      u32 the file's size, u16 DOS date and u16 DOS time of its last write
//      (local time), u16 its attributes, then its name in the ANSI code page
//      and a NUL, padded with a zero byte to an even count. The machine's
//      volumes keep no separate 8.3 names, so a name is its own short name.
//      A component that does not exist has size, time and attributes 0.
//    Lists written before this layout (the name at offset 4 after u8 0, zero
//    bytes up to at least 20 bytes) still read.
// Items of other kinds (a name space's own) are carried as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shlobj.h"

namespace vpr::com {

// A whole list: items and terminator.
using IdListBytes = std::vector<uint8_t>;

constexpr uint8_t kNameSpaceItemKind = 0x1F;
constexpr uint8_t kRootItemKind = 0x2F;
constexpr uint8_t kFolderItemKind = 0x31;
constexpr uint8_t kFileItemKind = 0x32;
constexpr size_t kNameSpaceItemSize = 20;

// The size of the well-formed list at the start of data[0, size), terminator
// included; 0 when it is malformed: an item count of 1 before the end, or an
// item or the terminator past `size`.
size_t CheckIdList(const uint8_t* data, size_t size);

// Size of a list in memory, terminator included (2 for a null list); the
// list is trusted to be well formed.
size_t IdListSize(LPCITEMIDLIST list);
IdListBytes CopyIdList(LPCITEMIDLIST list);
// Pointer to the first item, empty on an empty list, for each item.
std::vector<LPCITEMIDLIST> IdListItems(LPCITEMIDLIST list);
// The first list's items, then the second's, one terminator.
IdListBytes ConcatIdLists(const IdListBytes& first, const IdListBytes& second);

IdListBytes NameSpaceIdList(REFCLSID clsid);
// The class of a name-space item; nullopt for any other item.
std::optional<CLSID> NameSpaceItemClass(LPCITEMIDLIST item);

// The list of a full Windows path ("C:\A\B.TXT", "\\SERVER\SHARE\A"): one
// item per component, each a folder or a file as the disk says (a missing
// last component counts as a file). nullopt for a name that is no full path.
std::optional<IdListBytes> FileSystemIdList(const std::string& windowsPath);
// The root of a full Windows path ("C:\" or "\\SERVER\SHARE\"), as the
// list's first item names it; nullopt for a name that is no full path.
std::optional<std::string> PathRoot(const std::string& windowsPath);
// The directory entry of one full path, without wildcards; false when it
// does not exist (a root has no entry).
bool FindPathEntry(const std::string& windowsPath, WIN32_FIND_DATAA* entry);
// The path of a list made only of file-system items from a root; nullopt for
// every other list (the empty list included).
std::optional<std::string> PathFromIdList(LPCITEMIDLIST list);

// The list as one readable line: a name-space item "::{CLSID}", file-system
// items as their path, other items as their text up to the first NUL with
// TAB as "\t" (and other control bytes as "\xNN"); items joined by "\".
// The empty list is "desktop".
std::string IdListText(LPCITEMIDLIST list);

// Whether `list` begins with the items of `prefix` (all of `list` included),
// and whether two lists are the same, as the shell compares them: items of
// the leading file-system run by name without regard to case, since their
// size, times and attributes follow the disk; every other item byte for
// byte.
bool IdListStartsWith(const IdListBytes& list, const IdListBytes& prefix);
bool SameIdList(const IdListBytes& a, const IdListBytes& b);

// A copy in the task allocator, followed by 16 zero bytes beyond the
// terminator, so that a walk that compares 16 bytes at offset 4 of a short
// last item stays inside the block. The caller frees it with the task
// allocator.
LPITEMIDLIST TaskMemoryIdList(const IdListBytes& list);

}  // namespace vpr::com
