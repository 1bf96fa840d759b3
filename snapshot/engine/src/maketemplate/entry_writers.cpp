/*
 * Writes each change found between two pictures as a template record, through the template-writer
 * library's entry functions. Those functions write to a handle that OpenFileObject makes for a
 * GatheringFile, which passes the bytes on through a BufferedFile to the template file; Flush is
 * needed before the last gathered piece reaches the template. Most paths and texts get the path
 * macros from macros_, and Check turns each nonzero library result into TemplateWriteFailed.
 * Shortcuts, ini files and the Program Manager's keys on NT 3.x get their own handling.
 */
#include "entry_writers.h"

#include <cstring>
#include <mutex>

#include "../core/text.h"
#include "path_macros.h"
#include "snapshot/engine/engine_settings.h"
#include "vpr/win/handle_table.h"

namespace snapshot {

namespace {

// Template registry types.
constexpr DWORD kTypeBinary = 1;
// These codes name the types the template uses. TemplateRegistryType gives the other types as
// plain numbers.
constexpr DWORD kTypeString = 2;
constexpr DWORD kTypeDefault = 4;
constexpr DWORD kTypeNone = 5;

// The longest string value whose text gets the path macros.
constexpr size_t kShortStringLimit = 244;

// These key prefixes are skipped on NT 3.x for key entries and value entries alike.
const char* const kProgramGroupKeys[] = {
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Program Groups",
    "HKEY_CURRENT_USER\\UNICODE Program Groups",
};
// These prefixes are skipped on NT 3.x for value entries only.
const char* const kProgramManagerKeys[] = {
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Program Manager\\Common Groups",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Program Manager\\UNICODE Groups",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Program Manager\\Settings",
};

// upperKey must already be upper case. The prefix is upper-cased here and must match at the very
// start, which is what rfind at 0 checks.
bool BeginsWith(const std::string& upperKey, const char* prefix) { return upperKey.rfind(UpperCase(prefix), 0) == 0; }

// On NT 3.x the Program Manager's own keys are not distributed: set A for
// keys, set A and B for values.
bool IsProgramGroupKey(const std::string& key, bool withSettings) {
    // On any other platform, no key is skipped.
    if (Settings().platformCode != kPlatformNT3) return false;
    std::string upper = UpperCase(key);
    for (const char* prefix : kProgramGroupKeys)
        if (BeginsWith(upper, prefix)) return true;
    if (withSettings)
        for (const char* prefix : kProgramManagerKeys)
            if (BeginsWith(upper, prefix)) return true;
    return false;
}

}  // namespace

DWORD TemplateRegistryType(DWORD windowsType, const std::string& valueName) {
    // A value with no name is the key's default value and gets the default type, whatever its
    // Windows type. Unknown Windows types are written as strings.
    if (valueName.empty()) return kTypeDefault;
    switch (windowsType) {
    case REG_NONE: return kTypeNone;
    case REG_SZ: return kTypeString;
    case REG_EXPAND_SZ: return 6;
    case REG_BINARY: return kTypeBinary;
    case REG_DWORD: return 3;
    case REG_DWORD_BIG_ENDIAN: return 7;
    case REG_LINK: return 8;
    case REG_MULTI_SZ: return 9;
    case REG_RESOURCE_LIST: return 10;
    case REG_FULL_RESOURCE_DESCRIPTOR: return 11;
    case REG_RESOURCE_REQUIREMENTS_LIST: return 12;
    default: return kTypeString;
    }
}

// The file the entry points write to. What they write goes on to the
// template through a BufferedFile: each record is whole in this file when
// the call returns, and the template takes few large writes. A write the
// template refused fails the entry point that finds it, or Flush.
class EntryWriters::GatheringFile final : public vpr::win::FileObject {
public:
    // The template file stays open and owned by the caller; this object only writes to it.
    explicit GatheringFile(HFILE templateFile) { template_.Reset(templateFile); }

    // A write counts as done only while the buffer holds no failure. After the first refused
    // write, every later write reports 0 bytes and a write fault, and position_ stops growing.
    DWORD Write(const void* bytes, uint32_t count, uint32_t* done) override {
        std::lock_guard lock(mutex_);
        template_.Write(bytes, count);
        *done = template_.failed() ? 0 : count;
        position_ += *done;
        return template_.failed() ? ERROR_WRITE_FAULT : ERROR_SUCCESS;
    }
    // Where the next record goes; the file is written only from its end.
    DWORD Seek(int64_t offset, int origin, uint64_t* position) override {
        std::lock_guard lock(mutex_);
        // Only asking for the current position is allowed. Any real move fails, so records can
        // only follow one another.
        if (offset != 0 || origin != FILE_CURRENT) return ERROR_NOT_SUPPORTED;
        *position = position_;
        return ERROR_SUCCESS;
    }
    DWORD Read(void*, uint32_t, uint32_t* done) override {
        *done = 0;
        // The gathered bytes cannot be read back.
        return ERROR_ACCESS_DENIED;
    }
    DWORD Truncate() override { return ERROR_ACCESS_DENIED; }
    // The size is every byte accepted so far, whether or not it has reached the template yet.
    DWORD Size(uint64_t* size) override {
        std::lock_guard lock(mutex_);
        *size = position_;
        return ERROR_SUCCESS;
    }

    bool Flush() {
        std::lock_guard lock(mutex_);
        return template_.Flush();
    }

private:
    std::mutex mutex_;  // guards the members below
    BufferedFile template_;
    uint64_t position_ = 0;
};

// The library's entry functions write to handle_, and their bytes reach the template only through
// gathering_.
EntryWriters::EntryWriters(const TemplateWriterLibrary& library, HFILE templateFile)
    : library_(library), gathering_(std::make_shared<GatheringFile>(templateFile)),
      handle_(vpr::win::OpenFileObject(gathering_)) {}

// Only the object's handle is closed; the template file is left to its owner.
EntryWriters::~EntryWriters() { _lclose(handle_); }

// Writes the last gathered piece to the template. The result is false when any write to it failed,
// now or earlier.
bool EntryWriters::Flush() { return gathering_->Flush(); }

void EntryWriters::Check(LONG result, const char* what) {
    // Any nonzero result is a failure. `what` names the entry in the exception's message.
    if (result != 0) throw TemplateWriteFailed(std::string("cannot write ") + what + " to the template");
}

void EntryWriters::FileCopy(DWORD flags, const std::string& source, const std::string& target) {
    // A new shortcut is described by what it holds, not copied as a file;
    // platforms before Windows 95 have none.
    if (Settings().platformCode != kPlatformNT3 && HasExtension(target, ".LNK")) {
        ShortcutBlock block;
        std::memset(&block, 0, sizeof block);
        library_.GetShellLinkInfo(target.c_str(), &block);
        for (char* text : {block.description, block.program, block.arguments, block.workingDirectory, block.iconFile})
            text[KMQMT_LINK_TEXT_SIZE - 1] = '\0';
        WriteShortcutAddEntry(target, block);
        return;
    }
    if (HasExtension(target, ".INI")) return;  // ini files are described by identifier entries
    // Subtype 1 means copy. Only the target gets the macros; the source path is written as it is.
    Check(library_.WriteFileEntry(handle_, 1, flags, source.c_str(), macros_.Apply(target).c_str()), "a file entry");
}

void EntryWriters::WriteFileCopyEntry(const std::string& source, const std::string& target) {
    FileCopy(kFlagUpdateCreate, source, target);
}

void EntryWriters::WriteSharedFileCopyEntry(const std::string& source, const std::string& target) {
    FileCopy(kFlagUpdateCreate | kFlagSharedFile, source, target);
}

void EntryWriters::WriteFileDeleteEntry(const std::string& path) {
    // Subtype 2 means delete, with an empty second path.
    Check(library_.WriteFileEntry(handle_, 2, kFlagUpdateCreate, macros_.Apply(path).c_str(), ""), "a file entry");
}

void EntryWriters::WriteSharedFileDeleteEntry(const std::string& path) {
    Check(library_.WriteFileEntry(handle_, 2, kFlagUpdateCreate | kFlagSharedFile, macros_.Apply(path).c_str(), ""),
          "a file entry");
}

void EntryWriters::WriteDirCreateEntry(const std::string& path) {
    // Subtype 1 creates the directory and subtype 2 deletes it; both pass 1 as the flag.
    Check(library_.WriteDirEntry(handle_, 1, 1, macros_.Apply(path).c_str()), "a directory entry");
}

void EntryWriters::WriteDirDeleteEntry(const std::string& path) {
    Check(library_.WriteDirEntry(handle_, 2, 1, macros_.Apply(path).c_str()), "a directory entry");
}

void EntryWriters::WriteIniIdentCreateEntry(const std::string& file, const std::string& section,
                                            const std::string& identifier, const std::string& value) {
    Check(library_.WriteIdentEntry(handle_, 1, 1, macros_.Apply(file).c_str(), section.c_str(),
                                   macros_.Apply(identifier).c_str(), macros_.Apply(value).c_str()),
          "an ini entry");
}

void EntryWriters::WriteIniIdentDeleteEntry(const std::string& file, const std::string& section,
                                            const std::string& identifier, const std::string& value) {
    // Unlike the create entry, the identifier and value are written without the macros.
    Check(library_.WriteIdentEntry(handle_, 2, 1, macros_.Apply(file).c_str(), section.c_str(), identifier.c_str(),
                                   value.c_str()),
          "an ini entry");
}

void EntryWriters::WriteIniSectionEntry(const std::string& file, const std::string& section) {
    Check(library_.WriteSectionEntry(handle_, 1, macros_.Apply(file).c_str(), section.c_str()), "an ini entry");
}

void EntryWriters::WriteRegKeyCreateEntry(const std::string& key) {
    // Only the first set of prefixes applies to keys, so Program Manager settings keys are still
    // written.
    if (IsProgramGroupKey(key, false)) return;
    Check(library_.WriteKeyEntry(handle_, 1, 1, key.c_str()), "a registry entry");
}

void EntryWriters::WriteRegKeyDeleteEntry(const std::string& key) {
    if (IsProgramGroupKey(key, false)) return;
    Check(library_.WriteKeyEntry(handle_, 2, 1, key.c_str()), "a registry entry");
}

void EntryWriters::WriteRegValueEntry(DWORD type, const std::string& key, const std::vector<uint8_t>& data,
                                      const std::string& name) {
    DWORD templateType = TemplateRegistryType(type, name);
    if (IsProgramGroupKey(key, true)) return;
    std::string macroName = macros_.Apply(name);
    // The type is known before this point, so a nameless value with string-like data also takes
    // this path. Example: a 20-byte string gets the macros, while a 300-byte string goes raw with
    // its exact size.
    if ((templateType == kTypeString || templateType == kTypeDefault) && data.size() <= kShortStringLimit) {
        // A short string: its text up to the first NUL gets the macros and
        // is written whole with its terminator, however long it grew.
        const char* bytes = reinterpret_cast<const char*>(data.data());
        std::string text = macros_.Apply(std::string(bytes, strnlen(bytes, data.size())));
        Check(library_.WriteValueEntry(handle_, 1, 1, key.c_str(), macroName.c_str(), templateType,
                                       static_cast<DWORD>(text.size() + 1),
                                       reinterpret_cast<const BYTE*>(text.c_str())),
              "a registry entry");
        return;
    }
    Check(library_.WriteValueEntry(handle_, 1, 1, key.c_str(), macroName.c_str(), templateType,
                                   static_cast<DWORD>(data.size()), data.empty() ? reinterpret_cast<const BYTE*>("") : data.data()),
          "a registry entry");
}

void EntryWriters::WriteRegValueDeleteEntry(const std::string& key, const std::string& name) {
    if (IsProgramGroupKey(key, false)) return;
    // Subtype 2 deletes the value. The type and size are 0, and the data is empty.
    Check(library_.WriteValueEntry(handle_, 2, 1, key.c_str(), macros_.Apply(name).c_str(), 0, 0,
                                   reinterpret_cast<const BYTE*>("")),
          "a registry entry");
}

void EntryWriters::WriteTextAddEntry(const std::string& file, const std::string& line) {
    Check(library_.WriteTextAddEntry(handle_, 2, macros_.Apply(file).c_str(), macros_.Apply(line).c_str()),
          "a text entry");
}

void EntryWriters::WriteTextFindEntry(const std::string& file, const std::string& line) {
    // The line is searched as an exact match, with an empty third text.
    Check(library_.WriteTextFindEntry(handle_, 2, kFlagMatchExact, macros_.Apply(file).c_str(),
                                      macros_.Apply(line).c_str(), ""),
          "a text entry");
}

// A program-group item: group, item name, program, arguments, icon file,
// working directory; flags 0, icon index, show command, shared memory 0.
void EntryWriters::UserIcon(DWORD subtype, const GroupItem& item, const std::string& program) {
    // The program comes from the caller, so an add can apply the macros to it while a delete keeps
    // it unchanged.
    Check(library_.WriteUserIconEntry(handle_, subtype, macros_.Apply(item.group).c_str(), macros_.Apply(item.text3).c_str(),
                                      program.c_str(), macros_.Apply(item.text2).c_str(),
                                      macros_.Apply(item.text4).c_str(), macros_.Apply(item.text5).c_str(), 0,
                                      static_cast<DWORD>(item.integer1), static_cast<DWORD>(item.integer2), 0),
          "a program-group entry");
}

// An add uses subtype 1, and the program text gets the macros.
void EntryWriters::WritePMAddItemEntry(const GroupItem& item) { UserIcon(1, item, macros_.Apply(item.text1)); }

// A delete leaves the item's program as it was pictured.
void EntryWriters::WritePMDeleteItemEntry(const GroupItem& item) { UserIcon(2, item, item.text1); }

// A shortcut: its path, then T1 description, T2 program, T3 arguments, T5
// icon file, T4 working directory; icon index and show command.
void EntryWriters::WriteShortcutAddEntry(const std::string& linkPath, const ShortcutBlock& block) {
    // Subtype 3 marks a shortcut, and its own path takes the place of a group.
    Check(library_.WriteUserIconEntry(handle_, 3, macros_.Apply(linkPath).c_str(), macros_.Apply(block.description).c_str(),
                                      macros_.Apply(block.program).c_str(), macros_.Apply(block.arguments).c_str(),
                                      macros_.Apply(block.iconFile).c_str(), macros_.Apply(block.workingDirectory).c_str(),
                                      0, static_cast<DWORD>(block.iconIndex), static_cast<DWORD>(block.showCommand), 0),
          "a shortcut entry");
}

void EntryWriters::WriteApplicationFlags() {
    // An interrupted run adds always-reboot to install-only.
    DWORD flags = Settings().runInterrupted ? kAppFlagInstallOnly | kAppFlagAlwaysReboot : kAppFlagInstallOnly;
    Check(library_.WriteBaseValue(handle_, 3, flags), "the application flags");
}

void EntryWriters::WriteBaseValue(DWORD subtype, DWORD value) {
    // Subtype and value go to the library unchanged.
    Check(library_.WriteBaseValue(handle_, subtype, value), "an application value");
}

void EntryWriters::WriteBaseString(DWORD subtype, const std::string& text) {
    Check(library_.WriteBaseString(handle_, subtype, text.c_str()), "an application text");
}

void EntryWriters::WriteMacroEntry(const std::string& name, const std::string& value) {
    // The name and value are written as they are, without the path macros.
    Check(library_.WriteMacroEntry(handle_, 1, name.c_str(), value.c_str()), "a macro");
}

}  // namespace snapshot
