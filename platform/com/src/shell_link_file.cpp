/*
 * Encodes and decodes the binary shortcut layout: a fixed header carrying the class identifier,
 * then an optional identifier list, an optional link-information block, up to five counted
 * strings, and extra data blocks up to a terminal block. Writer appends little-endian values to a
 * byte vector, and Reader walks a bounded span and fails any read past it. The decoder nests
 * Readers over the link-information block so that its inner offsets are checked against the
 * block's own size. Presence flags are recomputed from the ShellLink fields on encode, and any
 * other flag bits travel in otherFlags. ShellLinkToPath and ShellLinkToIdList build a link from a
 * target, and the file functions move links through ReadShellLinkFile and an AtomicFile.
 */
#include "vpr/com/shell_link_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "vpr/com/guid.h"
#include "vpr/locale/locale.h"
#include "vpr/machine/atomic_file.h"
#include "vpr/win/error.h"
#include "vpr/win/path.h"

namespace vpr::com {

namespace {

// Written right after the header size and required on decode.
DEFINE_GUID(kShellLinkClass, 0x00021401, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// These bits are derived from which ShellLink fields are set, so they are cleared from otherFlags
// in both directions.
constexpr uint32_t kPresenceFlags = kLinkHasIdList | kLinkHasLinkInfo | kLinkHasName | kLinkHasRelativePath |
                                    kLinkHasWorkingDir | kLinkHasArguments | kLinkHasIconLocation | kLinkIsUnicode;
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr uint32_t kLinkInfoUnicodeHeaderSize = 0x24;
// The link-information flag bit for a volume ID plus a local base path.
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr uint32_t kVolumeIdHeaderSize = 0x10;

class Writer {
public:
    void U16(uint32_t v) { Bytes({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i))); }
    void U64(uint64_t v) { U32(static_cast<uint32_t>(v)); U32(static_cast<uint32_t>(v >> 32)); }
    void Bytes(std::initializer_list<uint8_t> bytes) { out_.insert(out_.end(), bytes); }
    void Bytes(const uint8_t* data, size_t size) { out_.insert(out_.end(), data, data + size); }
    // Writes the text with its terminating NUL.
    void Text(const std::string& text) { Bytes(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1); }
    // Overwrites four bytes that were already written, little-endian.
    void PatchU32(size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(v >> (8 * i)); }
    size_t Size() const { return out_.size(); }
    // Moves the buffer out and leaves the Writer empty.
    std::vector<uint8_t> Take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

// Reads inside a bounded piece of the file; every read past its end fails.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Compares against the bytes left, which cannot overflow because at_ never passes size_.
    bool Has(size_t n) const { return n <= size_ - at_; }
    bool U16(uint16_t* v) {
        if (!Has(2)) return false;
        *v = static_cast<uint16_t>(data_[at_] | data_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool U32(uint32_t* v) {
        if (!Has(4)) return false;
        *v = 0;
        for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(data_[at_ + i]) << (8 * i);
        at_ += 4;
        return true;
    }
    bool U64(uint64_t* v) {
        uint32_t low = 0, high = 0;
        if (!U32(&low) || !U32(&high)) return false;
        *v = static_cast<uint64_t>(high) << 32 | low;
        return true;
    }
    bool Skip(size_t n) {
        if (!Has(n)) return false;
        at_ += n;
        return true;
    }
    const uint8_t* Here() const { return data_ + at_; }
    size_t Left() const { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A NUL-terminated ANSI text at `offset` of a block; false when it runs out.
bool TextAt(const uint8_t* block, size_t size, uint32_t offset, std::string* text) {
    // Fails when the offset is outside the block or no NUL comes before the block's end.
    if (offset >= size) return false;
    const char* start = reinterpret_cast<const char*>(block + offset);
    size_t length = strnlen(start, size - offset);
    if (length == size - offset) return false;
    *text = std::string(start, length);
    return true;
}

// A NUL-terminated UTF-16 text at `offset` of a block, as ANSI.
bool WideTextAt(const uint8_t* block, size_t size, uint32_t offset, std::string* text) {
    // Reads UTF-16LE units from `offset` until a zero unit. It fails when none comes before the
    // end, including when the offset lies past the block; an odd trailing byte is ignored.
    std::u16string wide;
    for (size_t i = offset; i + 1 < size; i += 2) {
        char16_t c = static_cast<char16_t>(block[i] | block[i + 1] << 8);
        if (c == 0) {
            *text = vpr::locale::FromWide(wide);
            return true;
        }
        wide.push_back(c);
    }
    return false;
}

// With the label "DATA", the base path "C:\A.TXT" and an empty suffix: volumeSize = 16 + 4 + 1 =
// 21, volumeOffset = 28, basePathOffset = 49, suffixOffset = 49 + 8 + 1 = 58 and total = 59. The
// seven header u32s fill exactly the 28-byte header.
void WriteLinkInfo(Writer* w, const ShellLinkInfo& info) {
    uint32_t volumeSize = kVolumeIdHeaderSize + static_cast<uint32_t>(info.volumeLabel.size()) + 1;
    uint32_t volumeOffset = kLinkInfoHeaderSize;
    uint32_t basePathOffset = volumeOffset + volumeSize;
    uint32_t suffixOffset = basePathOffset + static_cast<uint32_t>(info.localBasePath.size()) + 1;
    uint32_t total = suffixOffset + static_cast<uint32_t>(info.commonPathSuffix.size()) + 1;
    w->U32(total);
    w->U32(kLinkInfoHeaderSize);
    w->U32(kVolumeIdAndLocalBasePath);
    w->U32(volumeOffset);
    w->U32(basePathOffset);
    w->U32(0);  // no network location
    w->U32(suffixOffset);
    w->U32(volumeSize);
    w->U32(info.driveType);
    w->U32(info.driveSerialNumber);
    // The label's offset inside the volume ID is 16, right after its four u32s.
    w->U32(kVolumeIdHeaderSize);
    w->Text(info.volumeLabel);
    w->Text(info.localBasePath);
    w->Text(info.commonPathSuffix);
}

bool ReadLinkInfo(Reader* r, ShellLinkInfo* info, std::string* error) {
    // The start of the block is kept before the size is read, because every offset in the block
    // counts from there.
    const uint8_t* block = r->Here();
    uint32_t size = 0, headerSize = 0, flags = 0, volumeOffset = 0, basePathOffset = 0, networkOffset = 0,
             suffixOffset = 0;
    // The size includes its own four bytes, which have already been consumed, so only size - 4
    // more must be present.
    if (!r->U32(&size) || size < kLinkInfoHeaderSize || !r->Has(size - 4)) {
        *error = "the link information runs past the file";
        return false;
    }
    // The seven header reads need 28 bytes, which the size check above guarantees, so their
    // results go unchecked.
    Reader header(block, size);
    header.Skip(4);
    header.U32(&headerSize);
    header.U32(&flags);
    header.U32(&volumeOffset);
    header.U32(&basePathOffset);
    header.U32(&networkOffset);
    header.U32(&suffixOffset);
    if (headerSize < kLinkInfoHeaderSize || headerSize > size) {
        *error = "the link information's header is malformed";
        return false;
    }
    bool ok = true;
    if (flags & kVolumeIdAndLocalBasePath) {
        Reader volume(block, size);
        uint32_t volumeSize = 0, labelOffset = 0;
        // Skip fails for a volume offset past the block, and the volume ID's size must fit between
        // its offset and the block's end.
        ok = volume.Skip(volumeOffset) && volume.U32(&volumeSize) && volumeSize >= kVolumeIdHeaderSize &&
             volumeSize <= size - volumeOffset && volume.U32(&info->driveType) &&
             volume.U32(&info->driveSerialNumber) && volume.U32(&labelOffset);
        // A label offset of 0x14 is taken to mean that a further u32 follows, holding the offset
        // of a UTF-16 label inside the volume ID.
        if (ok && labelOffset == 0x14) {
            uint32_t wideOffset = 0;
            ok = volume.U32(&wideOffset) && WideTextAt(block + volumeOffset, volumeSize, wideOffset, &info->volumeLabel);
        } else if (ok) {
            ok = TextAt(block + volumeOffset, volumeSize, labelOffset, &info->volumeLabel);
        }
        uint32_t wideBasePath = 0;
        // A header of at least 0x24 bytes carries UTF-16 offsets for the base path at 0x1C and for
        // the suffix at 0x20; a zero there falls back to the ANSI text.
        if (ok && headerSize >= kLinkInfoUnicodeHeaderSize) {
            Reader unicode(block, size);
            unicode.Skip(kLinkInfoHeaderSize);
            unicode.U32(&wideBasePath);
        }
        if (ok) {
            ok = wideBasePath ? WideTextAt(block, size, wideBasePath, &info->localBasePath)
                              : TextAt(block, size, basePathOffset, &info->localBasePath);
        }
    }
    // The suffix is read whenever its offset is nonzero, even without the volume flag.
    if (ok && suffixOffset) {
        uint32_t wideSuffix = 0;
        if (headerSize >= kLinkInfoUnicodeHeaderSize) {
            Reader unicode(block, size);
            unicode.Skip(kLinkInfoHeaderSize + 4);
            unicode.U32(&wideSuffix);
        }
        ok = wideSuffix ? WideTextAt(block, size, wideSuffix, &info->commonPathSuffix)
                        : TextAt(block, size, suffixOffset, &info->commonPathSuffix);
    }
    if (!ok) {
        *error = "a text of the link information runs past it";
        return false;
    }
    // The reader moves past the whole block, whatever it holds beyond the parts read; the earlier
    // Has check makes this Skip succeed.
    r->Skip(size - 4);
    return true;
}

// An absent string writes nothing; the header's presence flag tells the decoder. The count is in
// UTF-16 units and no terminator is written.
void WriteStringData(Writer* w, const std::optional<std::string>& text) {
    if (!text) return;
    std::u16string wide = vpr::locale::ToWide(*text);
    w->U16(static_cast<uint32_t>(wide.size()));
    for (char16_t c : wide) w->U16(c);
}

// A string marked absent leaves its field as it is, which DecodeShellLink has reset to nullopt.
// For a count of 5, a Unicode string takes 10 bytes and an ANSI one 5.
bool ReadStringData(Reader* r, bool present, bool unicode, std::optional<std::string>* text) {
    if (!present) return true;
    uint16_t count = 0;
    if (!r->U16(&count)) return false;
    size_t bytes = unicode ? count * 2u : count;
    if (!r->Has(bytes)) return false;
    const uint8_t* p = r->Here();
    if (unicode) {
        std::u16string wide;
        for (size_t i = 0; i < count; ++i) wide.push_back(static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8));
        *text = vpr::locale::FromWide(wide);
    } else {
        *text = std::string(reinterpret_cast<const char*>(p), count);
    }
    return r->Skip(bytes);
}

}  // namespace

std::vector<uint8_t> EncodeShellLink(const ShellLink& link) {
    // The Unicode bit is always set because WriteStringData writes only UTF-16.
    uint32_t flags = (link.otherFlags & ~kPresenceFlags) | kLinkIsUnicode;
    // An identifier list is written only when it holds at least a terminator.
    if (link.idList.size() >= 2) flags |= kLinkHasIdList;
    if (link.linkInfo) flags |= kLinkHasLinkInfo;
    if (link.name) flags |= kLinkHasName;
    if (link.relativePath) flags |= kLinkHasRelativePath;
    if (link.workingDirectory) flags |= kLinkHasWorkingDir;
    if (link.arguments) flags |= kLinkHasArguments;
    if (link.iconLocation) flags |= kLinkHasIconLocation;
    Writer w;
    w.U32(kShellLinkHeaderSize);
    uint8_t clsid[16];
    GuidToBytes(kShellLinkClass, clsid);
    w.Bytes(clsid, 16);
    w.U32(flags);
    w.U32(link.fileAttributes);
    w.U64(link.creationTime);
    w.U64(link.accessTime);
    w.U64(link.writeTime);
    w.U32(link.fileSize);
    w.U32(static_cast<uint32_t>(link.iconIndex));
    w.U32(link.showCommand);
    w.U16(link.hotKey);
    // Ten reserved zero bytes, matching the decoder's Skip(10).
    w.U16(0);
    w.U32(0);
    w.U32(0);
    if (flags & kLinkHasIdList) {
        // A u16 byte count, then the list bytes exactly as stored.
        w.U16(static_cast<uint32_t>(link.idList.size()));
        w.Bytes(link.idList.data(), link.idList.size());
    }
    if (link.linkInfo) WriteLinkInfo(&w, *link.linkInfo);
    WriteStringData(&w, link.name);
    WriteStringData(&w, link.relativePath);
    WriteStringData(&w, link.workingDirectory);
    WriteStringData(&w, link.arguments);
    WriteStringData(&w, link.iconLocation);
    for (const auto& block : link.extraBlocks) {
        // The size counts the block's own size and signature, so 8 is added to the data's length.
        w.U32(static_cast<uint32_t>(block.data.size() + 8));
        w.U32(block.signature);
        w.Bytes(block.data.data(), block.data.size());
    }
    w.U32(0);  // the terminal block
    return w.Take();
}

// `error` may be null. The link is reset first, so after a failure it holds only the parts read
// before the failure.
bool DecodeShellLink(const uint8_t* data, size_t size, ShellLink* link, std::string* error) {
    std::string problem;
    if (!error) error = &problem;
    *link = ShellLink{};
    Reader r(data, size);
    uint32_t headerSize = 0, flags = 0, iconIndex = 0;
    // Checking for the whole header here lets the fixed-field reads below go unchecked.
    if (!r.U32(&headerSize) || headerSize != kShellLinkHeaderSize || !r.Has(kShellLinkHeaderSize - 4)) {
        *error = "not a shortcut: the header is not 76 bytes";
        return false;
    }
    if (!(GuidFromBytes(r.Here()) == kShellLinkClass)) {
        *error = "not a shortcut: wrong class identifier";
        return false;
    }
    r.Skip(16);
    r.U32(&flags);
    r.U32(&link->fileAttributes);
    r.U64(&link->creationTime);
    r.U64(&link->accessTime);
    r.U64(&link->writeTime);
    r.U32(&link->fileSize);
    r.U32(&iconIndex);
    link->iconIndex = static_cast<int32_t>(iconIndex);
    r.U32(&link->showCommand);
    r.U16(&link->hotKey);
    r.Skip(10);
    link->otherFlags = flags & ~kPresenceFlags;
    if (flags & kLinkHasIdList) {
        uint16_t listSize = 0;
        if (!r.U16(&listSize) || !r.Has(listSize)) {
            *error = "the identifier list runs past the file";
            return false;
        }
        // Only the bytes up to the list's terminator are kept, but the reader skips the full
        // declared size.
        size_t used = CheckIdList(r.Here(), listSize);
        if (used == 0) {
            *error = "the identifier list is malformed";
            return false;
        }
        link->idList.assign(r.Here(), r.Here() + used);
        r.Skip(listSize);
    }
    if (flags & kLinkHasLinkInfo) {
        // The block is created before it is read, so a failed read still leaves linkInfo set.
        link->linkInfo.emplace();
        if (!ReadLinkInfo(&r, &*link->linkInfo, error)) return false;
    }
    // The Unicode bit decides the encoding of all five strings.
    bool unicode = (flags & kLinkIsUnicode) != 0;
    if (!ReadStringData(&r, flags & kLinkHasName, unicode, &link->name) ||
        !ReadStringData(&r, flags & kLinkHasRelativePath, unicode, &link->relativePath) ||
        !ReadStringData(&r, flags & kLinkHasWorkingDir, unicode, &link->workingDirectory) ||
        !ReadStringData(&r, flags & kLinkHasArguments, unicode, &link->arguments) ||
        !ReadStringData(&r, flags & kLinkHasIconLocation, unicode, &link->iconLocation)) {
        *error = "a string runs past the file";
        return false;
    }
    // Extra blocks up to the terminal block (a size below 4); a file that
    // simply ends is taken as ended.
    while (r.Left() >= 4) {
        uint32_t blockSize = 0;
        r.U32(&blockSize);
        // A size below 4 is the terminal block.
        if (blockSize < 4) break;
        // A size of 4 to 7 cannot hold both the size and the signature, so it is an error.
        if (blockSize < 8 || !r.Has(blockSize - 4)) {
            *error = "an extra data block runs past the file";
            return false;
        }
        ShellLinkExtraBlock block;
        r.U32(&block.signature);
        block.data.assign(r.Here(), r.Here() + (blockSize - 8));
        r.Skip(blockSize - 8);
        link->extraBlocks.push_back(std::move(block));
    }
    return true;
}

ShellLink ShellLinkToPath(const std::string& windowsPath) {
    ShellLink link;
    std::string full = windowsPath;
    vpr::win::ResolvedPath resolved;
    // When the path resolves, the Windows form of its host path replaces the given path.
    if (vpr::win::ResolvePath(windowsPath.c_str(), &resolved)) full = vpr::win::WindowsPathFromHost(resolved.host);
    // A path that SplitWindowsPath refuses leaves the identifier list empty.
    if (auto list = FileSystemIdList(full)) link.idList = *list;
    ShellLinkInfo info;
    info.localBasePath = full;
    // The volume the target is on, as GetVolumeInformationA names it.
    if (auto root = PathRoot(full)) {
        char label[MAX_PATH] = {};
        DWORD serial = 0;
        // GetVolumeInformationA is given a root ending in a backslash, as PathRoot returns it; on
        // failure the label and serial keep their defaults, while the drive type is still filled
        // in.
        if (GetVolumeInformationA(root->c_str(), label, sizeof label, &serial, nullptr, nullptr, nullptr, 0)) {
            info.volumeLabel = label;
            info.driveSerialNumber = serial;
        }
        info.driveType = GetDriveTypeA(root->c_str());
    }
    link.linkInfo = info;
    WIN32_FIND_DATAA data{};
    if (FindPathEntry(full, &data)) {
        link.fileAttributes = data.dwFileAttributes;
        // A FILETIME is stored as one 64-bit value, with the high word shifted up 32 bits.
        auto time = [](const FILETIME& t) { return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
        link.creationTime = time(data.ftCreationTime);
        link.accessTime = time(data.ftLastAccessTime);
        link.writeTime = time(data.ftLastWriteTime);
        // Only the low 32 bits of the size are kept.
        link.fileSize = data.nFileSizeLow;
    }
    return link;
}

ShellLink ShellLinkToIdList(const IdListBytes& list) {
    std::optional<std::string> path;
    // A list of 2 bytes or fewer is empty and has no path.
    if (list.size() > 2) path = PathFromIdList(reinterpret_cast<LPCITEMIDLIST>(list.data()));
    ShellLink link = path ? ShellLinkToPath(*path) : ShellLink{};
    // The caller's list replaces the one rebuilt from the path, so its exact bytes are kept; a
    // list that is not a file-system list yields a link with nothing else set.
    link.idList = list;
    return link;
}

std::string ShellLinkTargetPath(const ShellLink& link) {
    // The link information's base path plus its suffix takes precedence; the identifier list is
    // used only when there is no base path.
    if (link.linkInfo && !link.linkInfo->localBasePath.empty()) {
        return link.linkInfo->localBasePath + link.linkInfo->commonPathSuffix;
    }
    if (link.idList.size() > 2) {
        if (auto path = PathFromIdList(reinterpret_cast<LPCITEMIDLIST>(link.idList.data()))) return *path;
    }
    return {};
}

bool ReadShellLinkFile(const std::string& windowsPath, ShellLink* link, std::string* error) {
    std::string host;
    if (!vpr::win::ResolveHostPath(windowsPath.c_str(), &host)) {
        *error = "cannot resolve " + windowsPath;
        return false;
    }
    std::ifstream in(host, std::ios::binary);
    if (!in) {
        *error = "cannot open " + windowsPath;
        return false;
    }
    // The whole file is read into memory and decoded in one call.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!DecodeShellLink(bytes.data(), bytes.size(), link, error)) {
        *error = windowsPath + ": " + *error;
        return false;
    }
    return true;
}

bool WriteShellLinkFile(const std::string& windowsPath, const ShellLink& link, std::string* error) {
    vpr::win::PlaceToChange place;
    if (!place.Open(windowsPath.c_str())) {
        *error = "cannot write " + windowsPath + ": " + vpr::win::FileErrorText(GetLastError());
        return false;
    }
    std::vector<uint8_t> bytes = EncodeShellLink(link);
    // The bytes go through the AtomicFile's Open, Write and Commit steps in that order, and a
    // failure at any step returns its error text.
    vpr::machine::AtomicFile file(place.folder(), place.name(), place.host());
    if (file.Open() && file.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) &&
        file.Commit())
        return true;
    *error = file.ErrorText();
    return false;
}

}  // namespace vpr::com
