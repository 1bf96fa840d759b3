// Dropped files: the DROPFILES block and its reading.
#include <cstring>

#include "shellapi.h"
#include "vpr/com/drop_files.h"
#include "vpr/locale/locale.h"

namespace vpr::com {

HGLOBAL MakeDropFiles(const std::vector<std::string>& paths) {
    std::string list;
    for (const auto& path : paths) list += path + '\0';
    list += '\0';
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
    if (!block) return nullptr;
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    header->pFiles = sizeof(DROPFILES);
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size());
    GlobalUnlock(block);
    return block;
}

namespace {

// Where one name lies in a block: its first byte and its length in bytes.
struct NameSpan {
    SIZE_T offset = 0;
    SIZE_T length = 0;
};

// The names of a block of `size` bytes (at least a DROPFILES header), in
// one pass. Names stay inside the block: a list without its end stops at
// the block's.
std::vector<NameSpan> NameSpans(const uint8_t* bytes, SIZE_T size) {
    DROPFILES header;
    std::memcpy(&header, bytes, sizeof(header));
    const SIZE_T unit = header.fWide ? 2 : 1;
    std::vector<NameSpan> spans;
    SIZE_T start = header.pFiles;
    for (SIZE_T i = start; i + unit <= size; i += unit) {
        if (bytes[i] != 0 || (unit == 2 && bytes[i + 1] != 0)) continue;
        if (i == start) break;
        spans.push_back({start, i - start});
        start = i + unit;
    }
    return spans;
}

std::string NameText(const uint8_t* bytes, const NameSpan& span) {
    DROPFILES header;
    std::memcpy(&header, bytes, sizeof(header));
    const uint8_t* name = bytes + span.offset;
    if (!header.fWide) return std::string(reinterpret_cast<const char*>(name), span.length);
    std::u16string wide;
    for (SIZE_T i = 0; i + 1 < span.length; i += 2) wide.push_back(static_cast<char16_t>(name[i] | name[i + 1] << 8));
    return vpr::locale::FromWide(wide);
}

// The names of the block DragQueryFileA read last on this thread, so that
// asking for each name in turn reads the block once and not once a name.
// Only a moveable block is kept: its handle is never given out again, while
// a fixed block's handle is its address, which a later block may have.
struct QueriedBlock {
    HDROP drop = nullptr;
    const void* data = nullptr;
    SIZE_T size = 0;
    std::vector<NameSpan> spans;
};
thread_local QueriedBlock t_queried;

}  // namespace

std::vector<std::string> DropFilesPaths(HGLOBAL block) {
    std::vector<std::string> out;
    SIZE_T size = GlobalSize(block);
    auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    if (!bytes) return out;
    if (size >= sizeof(DROPFILES))
        for (const NameSpan& span : NameSpans(bytes, size)) out.push_back(NameText(bytes, span));
    GlobalUnlock(block);
    return out;
}

}  // namespace vpr::com

UINT WINAPI DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size) {
    using vpr::com::t_queried;
    SIZE_T blockSize = GlobalSize(drop);
    auto* bytes = static_cast<const uint8_t*>(GlobalLock(drop));
    if (!bytes) return 0;
    if (blockSize < sizeof(DROPFILES)) {
        GlobalUnlock(drop);
        return 0;
    }
    vpr::com::QueriedBlock fresh;
    vpr::com::QueriedBlock* block = &t_queried;
    if (block->drop != drop || block->data != bytes || block->size != blockSize) {
        fresh = {drop, bytes, blockSize, vpr::com::NameSpans(bytes, blockSize)};
        if (static_cast<const void*>(drop) != bytes) {
            t_queried = std::move(fresh);
        } else {
            block = &fresh;
        }
    }
    UINT answer = 0;
    if (index == 0xFFFFFFFF) {
        answer = static_cast<UINT>(block->spans.size());
    } else if (index < block->spans.size()) {
        std::string path = vpr::com::NameText(bytes, block->spans[index]);
        if (!file) {
            answer = static_cast<UINT>(path.size());
        } else if (size > 0) {
            size_t count = std::min<size_t>(path.size(), size - 1);
            std::memcpy(file, path.data(), count);
            file[count] = 0;
            answer = static_cast<UINT>(count);
        }
    }
    GlobalUnlock(drop);
    return answer;
}

BOOL WINAPI DragQueryPoint(HDROP drop, POINT* point) {
    if (!point || GlobalSize(drop) < sizeof(DROPFILES)) return FALSE;
    auto* header = static_cast<const DROPFILES*>(GlobalLock(drop));
    *point = header->pt;
    BOOL client = !header->fNC;
    GlobalUnlock(drop);
    return client;
}

void WINAPI DragFinish(HDROP drop) {
    if (vpr::com::t_queried.drop == drop) vpr::com::t_queried = {};
    GlobalFree(drop);
}
