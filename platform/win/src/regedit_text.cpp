// REGEDIT4 text: export of a key tree and import of such a text.
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "vpr/machine/atomic_file.h"
#include "vpr/win/path.h"
#include "regedit_parser.h"
#include "registry_key.h"
#include "vpr/win/error.h"

namespace vpr::win {

namespace {

constexpr size_t kExportColumns = 80;

// The export's text on its way to the sink: lines are appended to `text` and
// handed over a piece at a time, each piece once it holds kPieceBytes, so
// that the text is never held whole and the buffer is made once.
class ExportOutput {
public:
    static constexpr size_t kPieceBytes = 64 * 1024;

    explicit ExportOutput(const RegistryTextSink& sink) : sink_(sink) { text.reserve(kPieceBytes + 1024); }
    // Called at the end of a line: hands over the piece once it is full.
    LONG EndLine() { return text.size() >= kPieceBytes ? Flush() : ERROR_SUCCESS; }
    // Hands over what is left (nothing when the text is empty).
    LONG Flush() {
        if (text.empty()) return ERROR_SUCCESS;
        LONG r = sink_(text);
        text.clear();
        return r;
    }

    std::string text;

private:
    const RegistryTextSink& sink_;
};

// Appends `text` in double quotes, '\\' and '"' escaped.
void AppendQuoted(std::string_view text, std::string* out) {
    *out += '"';
    for (size_t at = 0; at < text.size();) {
        size_t special = text.find_first_of("\\\"", at);
        if (special == std::string_view::npos) special = text.size();
        out->append(text, at, special - at);
        if (special == text.size()) break;
        *out += '\\';
        *out += text[special];
        at = special + 1;
    }
    *out += '"';
}

// A REG_SZ is written as "text" when reading it back gives the same bytes
// (one terminating NUL, none inside, no line break), and an empty one as "".
bool IsPlainString(const std::string& data) {
    if (data.empty()) return true;
    if (data.back() != '\0') return false;
    return data.find_first_of(std::string_view("\0\r\n", 3)) == data.size() - 1;
}

// Appends the value's line, without its line end.
void AppendValueLine(const RegistryValue& value, std::string* out) {
    size_t lineStart = out->size();
    if (value.name.empty()) {
        *out += '@';
    } else {
        AppendQuoted(value.name, out);
    }
    *out += '=';
    const std::string& data = value.data;
    if (value.type == REG_SZ && IsPlainString(data)) {
        AppendQuoted(std::string_view(data).substr(0, data.empty() ? 0 : data.size() - 1), out);
        return;
    }
    char buffer[32];
    if (value.type == REG_DWORD && data.size() == 4) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(data[static_cast<size_t>(i)]);
        std::snprintf(buffer, sizeof buffer, "dword:%08x", v);
        *out += buffer;
        return;
    }
    if (value.type == REG_BINARY) {
        *out += "hex:";
    } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(value.type));
        *out += buffer;
    }
    // A line that would pass 80 columns goes on in the next after ",\" and
    // two blanks, as regedit writes it (never before the first byte).
    size_t column = out->size() - lineStart;
    for (size_t i = 0; i < data.size(); ++i) {
        bool last = i + 1 == data.size();
        if (i > 0 && column + (last ? 2 : 4) > kExportColumns) {
            *out += "\\\r\n  ";
            column = 2;
        }
        std::snprintf(buffer, sizeof buffer, last ? "%02x" : "%02x,", static_cast<uint8_t>(data[i]));
        *out += buffer;
        column += last ? 2 : 3;
    }
}

// Appends the key and its tree, handing the text over a piece at a time.
// `name` holds the key's full name; it grows by each subkey's name on the
// way down and is given back as it came.
LONG ExportTree(RegistryStore& store, int64_t id, std::string* name, ExportOutput* out) {
    std::string* text = &out->text;
    *text += '[';
    *text += *name;
    *text += "]\r\n";
    std::vector<RegistryValue> values;
    LONG r = store.Values(id, &values);
    if (r != ERROR_SUCCESS) return r;
    for (const RegistryValue& value : values) {
        AppendValueLine(value, text);
        *text += "\r\n";
        if ((r = out->EndLine()) != ERROR_SUCCESS) return r;
    }
    *text += "\r\n";
    if ((r = out->EndLine()) != ERROR_SUCCESS) return r;
    // The subkeys come a batch at a time, so that a key with many of them
    // costs no list of them all.
    constexpr int kBatch = 256;
    std::vector<std::pair<int64_t, std::string>> children;
    std::string last;
    size_t length = name->size();
    do {
        r = store.ChildNames(id, children.empty() ? nullptr : &last, kBatch, &children);
        for (size_t i = 0; r == ERROR_SUCCESS && i < children.size(); ++i) {
            *name += '\\';
            *name += children[i].second;
            r = ExportTree(store, children[i].first, name, out);
            name->resize(length);
        }
        if (!children.empty()) last = children.back().second;
    } while (r == ERROR_SUCCESS && children.size() == kBatch);
    return r;
}

LONG DeleteTree(RegistryStore& store, const RegistryKeyRow& key) {
    if (key.id == RegistryStore::kLocalMachine || key.id == RegistryStore::kUsers || (key.denied & DELETE)) {
        return ERROR_ACCESS_DENIED;
    }
    RegistryKeyRow child;
    LONG r;
    while ((r = store.ChildAt(key.id, 0, &child)) == ERROR_SUCCESS) {
        r = DeleteTree(store, child);
        if (r != ERROR_SUCCESS) return r;
    }
    return r == ERROR_NO_MORE_ITEMS ? store.DeleteKey(key.id) : r;
}

LONG ApplyStep(RegistryStore& store, int64_t hiveId, const ImportStep& step) {
    RegistryKeyRow key;
    if (step.kind == ImportStep::kDeleteKey) {
        LONG r = WalkKeyPath(store, hiveId, step.path, false, &key);
        return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r != ERROR_SUCCESS ? r : DeleteTree(store, key);
    }
    LONG r = WalkKeyPath(store, hiveId, step.path, true, &key);
    if (r != ERROR_SUCCESS || step.kind == ImportStep::kCreateKey) return r;
    if (key.denied & KEY_SET_VALUE) return ERROR_ACCESS_DENIED;
    if (step.kind == ImportStep::kDeleteValue) {
        r = store.DeleteValue(key.id, step.value.name);
        return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
    }
    return store.SetValue(key.id, step.value.name, step.value.type, step.value.data);
}

}  // namespace

LONG ExportRegistryText(const char* key, const RegistryTextSink& sink) {
    auto store = CurrentRegistry();
    if (!store) return ERROR_CANTOPEN;
    std::string_view full = key ? key : "";
    std::vector<std::pair<std::string, HKEY>> roots;  // full name shown, root key
    std::vector<std::string> paths;
    if (full.empty()) {
        roots = {{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", HKEY_USERS}};
        paths = {"", ""};
    } else {
        std::string_view path;
        const RegeditHive* hive = SplitFullKeyName(full, &path);
        if (hive == nullptr) return ERROR_BADKEY;
        while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
        roots = {{hive->name, hive->key}};
        paths = {std::string(path)};
    }
    std::vector<int64_t> ids;
    for (const auto& root : roots) {
        int64_t id = 0;
        LONG r = ResolvePredefinedKey(*store, root.second, &id);
        if (r != ERROR_SUCCESS) return r;
        ids.push_back(id);
    }
    // The header waits in the first piece, which goes to the sink only once
    // the key was found: a missing key hands over nothing.
    ExportOutput out(sink);
    out.text = "REGEDIT4\r\n\r\n";
    LONG result = store->Run(false, [&]() -> LONG {
        for (size_t i = 0; i < roots.size(); ++i) {
            // The key's name as stored, level by level, after the root's.
            std::string name = roots[i].first;
            int64_t id = ids[i];
            std::string_view rest = paths[i];
            while (!rest.empty()) {
                size_t slash = rest.find('\\');
                std::string_view part = rest.substr(0, slash);
                rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
                if (part.empty()) continue;
                RegistryKeyRow level;
                LONG r = store->FindChild(id, part, &level);
                if (r != ERROR_SUCCESS) return r;
                name += "\\" + level.name;
                id = level.id;
            }
            LONG r = ExportTree(*store, id, &name, &out);
            if (r != ERROR_SUCCESS) return r;
        }
        return ERROR_SUCCESS;
    });
    return result == ERROR_SUCCESS ? out.Flush() : result;
}

LONG ExportRegistryText(const char* key, std::string* text) {
    std::string whole;
    LONG result = ExportRegistryText(key, [&](std::string_view piece) {
        whole += piece;
        return ERROR_SUCCESS;
    });
    if (result == ERROR_SUCCESS) *text = std::move(whole);
    return result;
}

std::string RegistryErrorText(LONG error) {
    std::string file = "the registry file " + RegistryFile() + " ";
    switch (error) {
        case ERROR_BADDB: return file + StoreFaultText(StoreFault::kDamaged);
        case ERROR_DISK_FULL: return file + StoreFaultText(StoreFault::kDiskFull);
        case ERROR_LOCK_VIOLATION: return file + StoreFaultText(StoreFault::kLocked);
        case ERROR_CANTOPEN: return file + StoreFaultText(StoreFault::kCannotOpen);
        case ERROR_CANTWRITE: return file + StoreFaultText(StoreFault::kIoError);
        case ERROR_ACCESS_DENIED: return "access denied (error 5)";
        case ERROR_FILE_NOT_FOUND: return "no such key (error 2)";
        default: return "error " + std::to_string(error);
    }
}

LONG ExportRegistryFile(const char* key, const std::string& hostPath, std::string* error) {
    // The text goes into the file as it is made; the file is opened with the
    // first piece, so that a missing key is told before a bad file name, and
    // only a finished export is committed.
    vpr::machine::AtomicFile file(hostPath);
    bool opened = false;
    LONG result = ExportRegistryText(key, [&](std::string_view piece) -> LONG {
        if (!opened) {
            opened = true;
            if (!file.Open()) return static_cast<LONG>(ErrorFromErrno(file.error()));
        }
        return file.Write(piece) ? ERROR_SUCCESS : static_cast<LONG>(ErrorFromErrno(file.error()));
    });
    if (file.error() != 0) {
        *error = file.ErrorText();
        return result;
    }
    if (result == ERROR_FILE_NOT_FOUND || result == ERROR_BADKEY) {
        *error = std::string("no key ") + (key ? key : "");
        return result;
    }
    if (result != ERROR_SUCCESS) {
        *error = "cannot read the registry: " + RegistryErrorText(result);
        return result;
    }
    if ((opened || file.Open()) && file.Commit()) return ERROR_SUCCESS;
    *error = file.ErrorText();
    return static_cast<LONG>(ErrorFromErrno(file.error()));
}

bool CheckRegistryText(std::string_view text, std::string* error) {
    std::vector<ImportStep> steps;
    std::vector<std::string> malformed;
    if (!RegeditParser(text).Parse(&steps, error, &malformed)) return false;
    if (malformed.empty()) return true;
    *error = malformed.front();
    return false;
}

LONG ImportRegistryText(const std::string& text, std::string* error, std::vector<std::string>* skipped) {
    // Read once to refuse a bad text before anything changes and to find the
    // hives it names, then again step by step inside the transaction: the
    // steps of a large text are never all held at once.
    bool named[std::size(kRegeditHives)] = {};
    auto note = [&](ImportStep&& step) {
        named[step.hive - kRegeditHives] = true;
        return true;
    };
    std::vector<std::string> malformed;
    if (!RegeditParser(text).Parse(note, error, &malformed)) return ERROR_INVALID_DATA;
    if (!malformed.empty() && skipped == nullptr) {
        *error = malformed.front();
        return ERROR_INVALID_DATA;
    }
    if (skipped) *skipped = std::move(malformed);
    auto store = CurrentRegistry();
    if (!store) {
        *error = "no registry: the process runs on no machine";
        return ERROR_CANTOPEN;
    }
    // Only the hives the text names are resolved (HKEY_CURRENT_USER and
    // HKEY_CLASSES_ROOT are made on first use).
    int64_t hiveIds[std::size(kRegeditHives)] = {};
    for (size_t i = 0; i < std::size(kRegeditHives); ++i) {
        if (!named[i]) continue;
        LONG r = ResolvePredefinedKey(*store, kRegeditHives[i].key, &hiveIds[i]);
        if (r != ERROR_SUCCESS) {
            *error = "cannot open " + std::string(kRegeditHives[i].name) + ": " + RegistryErrorText(r);
            return r;
        }
    }
    std::string failedKey;
    LONG result = store->Run(true, [&]() -> LONG {
        LONG r = ERROR_SUCCESS;
        auto apply = [&](ImportStep&& step) {
            r = ApplyStep(*store, hiveIds[step.hive - kRegeditHives], step);
            if (r != ERROR_SUCCESS) failedKey = std::string(step.hive->name) + "\\" + step.path;
            return r == ERROR_SUCCESS;
        };
        std::string unused;
        RegeditParser(text).Parse(apply, &unused);
        return r;
    });
    if (result != ERROR_SUCCESS) {
        *error = failedKey.empty() ? "cannot write the registry: " + RegistryErrorText(result)
                                   : "cannot apply the change to " + failedKey + ": " + RegistryErrorText(result);
    }
    return result;
}

}  // namespace vpr::win
