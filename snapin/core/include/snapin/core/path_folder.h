// The folder of a path, as the module finds the files beside its own.
#pragma once

#include <string>

#include "vpr/locale/locale.h"
#include "windows.h"

// The text before the path's last backslash (double-byte aware); empty when
// it has none.
inline std::string FolderOf(LPCSTR path) {
    const char* slash = KMLstrrchr(path, '\\');
    return slash ? std::string(path, static_cast<size_t>(slash - path)) : std::string();
}
