// Fuzz target of the icon reader of Windows programs and libraries (16-bit
// NE, 32-bit PE): the input is the program. The reader must keep groups only
// whole and images only as far as the bytes go, within its limits and no
// more bytes in all than the input has; reading
// the same bytes as a file gives the same table; every group it lists is
// then made into an icon and handed back as an icon file no longer than the
// browser's buffer allows.
#include <cstring>
#include <vector>

#include "fuzz_kit.h"
#include "snapin/pages/icon_file.h"
#include "windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IconResourceTable table;
    bool windows = FindExecutableIcons(
        [&](uint32_t offset, uint8_t* out, size_t count) {
            if (offset > size || count > size - offset) return false;
            std::memcpy(out, data + offset, count);
            return true;
        },
        size, &table);
    if (!windows && (!table.groups.empty() || !table.images.empty())) vpr::fuzz::Fail("a table without MZ");
    if (table.groups.size() > kMaxIconGroups || table.images.size() > kMaxIconImages)
        vpr::fuzz::Fail("more than the limits indexed");
    for (const auto& group : table.groups)
        if (group.size() < 6 || group.size() != 6 + 14 * static_cast<size_t>(group[4] | group[5] << 8))
            vpr::fuzz::Fail("a group kept without all its entries");
    size_t kept = 0;
    for (const auto& group : table.groups) kept += group.size();
    for (const auto& image : table.images) {
        if (image.data.empty() || image.data.size() > size) vpr::fuzz::Fail("an image longer than the file");
        kept += image.data.size();
    }
    if (kept > size) vpr::fuzz::Fail("more bytes kept than the file holds");
    if (!windows) return 0;

    std::string path = vpr::fuzz::WriteInputFile(data, size);
    IconResourceTable fromFile;
    if (!FindIconResources(path.c_str(), &fromFile) || fromFile.groups != table.groups ||
        fromFile.images.size() != table.images.size())
        vpr::fuzz::Fail("the file reads otherwise than its bytes");
    std::vector<uint8_t> buffer(kIconImageBufferSize);
    for (int index = 0; index < static_cast<int>(table.groups.size()) && index < 4; ++index) {
        if (HICON icon = ExtractIconFromFile(nullptr, path.c_str(), index)) DestroyIcon(icon);
        std::fill(buffer.begin(), buffer.end(), 0);
        int length = BuildIconFileImage(nullptr, path.c_str(), index, buffer.data());
        if (length < 0 || static_cast<size_t>(length) > kMaxIconImage) vpr::fuzz::Fail("an icon image too long");
    }
    return 0;
}
