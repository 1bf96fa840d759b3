// The Windows attributes a host file's mode cannot hold (hidden, system,
// archive; read-only of a folder), kept per folder in a small text file
// ".vprattr" beside the files, under a file lock, so that every process of
// the machine sees the same attributes. A name without an entry has the
// default: archive for a file, nothing for a folder. Listings leave the
// store file out.
#pragma once

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

#include "vpr/win/path.h"
#include "vpr/win/types.h"

namespace vpr::win {

class AttributeStore {
public:
    static constexpr const char* kFileName = ".vprattr";

    // The Windows attributes of an existing host file, its mode included.
    static DWORD Attributes(const std::string& hostPath, const struct stat& st);
    // The same for an entry `name` of a folder whose store was read once
    // with ReadFolder (a listing reads it once, not once per entry).
    static std::map<std::string, DWORD> ReadFolder(const std::string& folder);
    static DWORD Attributes(const std::map<std::string, DWORD>& folderStore, const std::string& name,
                            const struct stat& st);
    // The entry of a host file in its folder's store, none for the default;
    // and the Windows attributes a file with that entry and mode has.
    static std::optional<DWORD> Entry(const std::string& hostPath);
    static DWORD Attributes(std::optional<DWORD> entry, const struct stat& st);
    // Keeps the stored part of `attributes` (the rest lives in the mode) for
    // a place held by its folder, whose store is changed in that folder.
    static bool Store(const PlaceToChange& place, bool isFolder, DWORD attributes);
    static void Forget(const PlaceToChange& place);
    // Carries the entry of `from` over to `to` (a move keeps it).
    static void Move(const PlaceToChange& from, const PlaceToChange& to);
};

}  // namespace vpr::win
