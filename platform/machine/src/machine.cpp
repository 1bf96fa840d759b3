/*
 * Loads, saves and answers for the emulated machine. machine.ini text is parsed by IniText, and
 * each key line is applied by ApplyValue; LoadMachine and SetMachineFact both use it, so a fact
 * set from the command line passes the same checks as one read from the file. Save writes the
 * fields back and turns folders under the root into paths relative to it. One process-wide
 * CurrentState, guarded by a single mutex, holds the current machine; the first query loads it
 * from VPR_MACHINE, UseMachine and ReloadMachine replace it, and every load raises its generation.
 * The journal is an append-only text file that processes share through flock.
 */
#include "vpr/machine/machine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "vpr/machine/atomic_file.h"
#include "vpr/machine/code_page.h"
#include "vpr/machine/ini_text.h"

namespace vpr::machine {

namespace {

// Folds each byte through std::toupper, read as unsigned char so that bytes above 127 are never
// passed as negative values; section and key names compare without case this way.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Drive folders in machine.ini may be relative to the root, so that a
// machine folder can be moved or copied as a whole.
std::string AbsoluteUnder(const std::string& root, const std::string& folder) {
    // Example: with root /m, folder d gives /m/d and /data stays as it is.
    if (!folder.empty() && folder[0] == '/') return folder;
    return root + "/" + folder;
}

std::string RelativeToRoot(const std::string& root, const std::string& folder) {
    // Inverse of AbsoluteUnder for Save: /m/d under root /m gives d. /mx/d keeps its full path
    // because the character after the root must be a slash, and the root itself stays absolute
    // because the folder must be longer than it.
    if (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
        folder[root.size()] == '/')
        return folder.substr(root.size() + 1);
    return folder;
}

// Accepts only a whole decimal number within low..high. An empty string, trailing text or overflow
// reported through errno fails, and *value is left untouched then.
bool ParseInt(const std::string& text, int low, int high, int* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || n < low || n > high) return false;
    *value = static_cast<int>(n);
    return true;
}

// Only the exact strings 0 and 1 are accepted; on failure the target keeps its value.
bool ParseBool(const std::string& text, bool* value) {
    if (text == "0" || text == "1") {
        *value = text == "1";
        return true;
    }
    return false;
}

bool ParseVersion(const std::string& text, Machine* m) {
    int major = 0, minor = 0, build = 0;
    std::istringstream in(text);
    std::string a, b, c;
    if (!std::getline(in, a, '.') || !std::getline(in, b, '.') || !std::getline(in, c) ||
        !ParseInt(a, 0, 255, &major) || !ParseInt(b, 0, 255, &minor) ||
        !ParseInt(c, 0, 65535, &build))
        return false;
    m->majorVersion = major;
    m->minorVersion = minor;
    m->buildNumber = build;
    return true;
}

// Resets version and service pack to those of the platform: NT4 gets 4.0.1381 with Service Pack 3,
// and 95 gets 4.0.950 with none. A Version or ServicePack key therefore has to be applied after
// Platform.
void SetPlatformDefaults(Machine* m) {
    if (m->platform == Platform::NT4) {
        m->buildNumber = 1381;
        m->servicePack = "Service Pack 3";
    } else {
        m->buildNumber = 950;
        m->servicePack.clear();
    }
    m->majorVersion = 4;
    m->minorVersion = 0;
}

bool IsWindowsPathOnDrive(const std::string& path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':' && path[2] == '\\';
}

// Reads machine.ini whole; a file with a NUL byte is not a text file.
bool ReadIniFile(const std::string& path, std::string* text, std::string* error) {
    // Opened in binary mode so that line ends reach IniText as written.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::stringstream content;
    content << in.rdbuf();
    *text = content.str();
    if (text->find('\0') != std::string::npos) {
        *error = path + ": not a text file";
        return false;
    }
    return true;
}

// Applies one machine.ini value; returns an error text or "".
std::string ApplyValue(Machine* m, const IniText::KeyLine& e) {
    // Section and key are matched in upper case, so [machine] codepage= is accepted. The section,
    // key and value keep their written case for messages and for stored values.
    const std::string section = Upper(e.section);
    const std::string key = Upper(e.key);
    const std::string& v = e.value;
    // Quotes the line as written, e.g. [Machine] CodePage=437: code page must be 65001, 1252 or
    // 932; LoadMachine puts the file and line number in front.
    auto bad = [&](const char* what) {
        return "[" + e.section + "] " + e.key + "=" + v + ": " + what;
    };
    if (section == "MACHINE") {
        if (key == "PLATFORM") {
            if (!ParsePlatform(v, &m->platform)) return bad("platform must be 95 or nt4");
            // This resets the version fields, which is why LoadMachine applies Platform in a pass
            // of its own before all other keys.
            SetPlatformDefaults(m);
        } else if (key == "VERSION") {
            if (!ParseVersion(v, m)) return bad("version must be major.minor.build");
        } else if (key == "SERVICEPACK") {
            m->servicePack = v;
        } else if (key == "CODEPAGE") {
            int cp = 0;
            // ParseInt bounds the number to 0..65535 before the cast, so a negative or huge value
            // cannot wrap into a supported page.
            if (!ParseInt(v, 0, 65535, &cp) || !IsSupportedCodePage(static_cast<unsigned>(cp)))
                return bad("code page must be 65001, 1252 or 932");
            m->codePage = static_cast<unsigned>(cp);
        } else if (key == "COMPUTERNAME") {
            if (v.empty() || v.size() > 15) return bad("computer name must have 1 to 15 characters");
            m->computerName = v;
        } else if (key == "USERNAME") {
            if (v.empty() || v.size() > 256) return bad("user name must have 1 to 256 characters");
            m->userName = v;
        } else if (key == "SAFEMODE") {
            if (!ParseBool(v, &m->safeMode)) return bad("safe mode must be 0 or 1");
        } else if (key == "HOSTDRIVEWRITABLE") {
            if (!ParseBool(v, &m->hostDriveWritable)) return bad("host drive writable must be 0 or 1");
        } else if (key == "WINDOWSDIRECTORY") {
            if (!IsWindowsPathOnDrive(v)) return bad("must be a full Windows path such as C:\\WINDOWS");
            m->windowsDirectory = v;
            while (m->windowsDirectory.size() > 3 && m->windowsDirectory.back() == '\\')
                m->windowsDirectory.pop_back();
        } else {
            return bad("unknown key");
        }
    } else if (section == "DRIVES") {
        // The key was uppercased above, so d= maps drive D.
        if (key.size() != 1 || key[0] < 'A' || key[0] > 'Z') return bad("a drive is one letter A to Z");
        if (v.empty()) return bad("a drive needs a host folder");
        // A Z entry is accepted and ignored, since DriveFolder answers / for Z without looking at
        // the table.
        if (key[0] != 'Z') m->drives[key[0]] = AbsoluteUnder(m->root, v);
    } else if (section == "UNC") {
        // Keys are "\\SERVER\SHARE".
        size_t slash = key.find('\\', 2);
        // Example: \\SRV\DOCS passes. It starts with two backslashes, the next backslash sits at
        // index 5 (not 2, so the server name is not empty), a share name follows it, and no
        // further backslash exists. \\SRV, \\\DOCS and \\SRV\DOCS\X all fail.
        if (key.size() < 5 || key.compare(0, 2, "\\\\") != 0 || slash == std::string::npos ||
            slash == 2 || slash + 1 >= key.size() || key.find('\\', slash + 1) != std::string::npos)
            return bad("a share is written \\\\SERVER\\SHARE");
        if (v.empty()) return bad("a share needs a host folder");
        // Stored under the uppercased key, matching the upper-case lookup the header describes.
        m->uncShares[key] = AbsoluteUnder(m->root, v);
    } else if (section == "SCREEN") {
        // Picks the screen field to fill; an unknown key leaves the pointer null.
        int* field = key == "WIDTH"       ? &m->screen.width
                     : key == "HEIGHT"    ? &m->screen.height
                     : key == "ICON"      ? &m->screen.icon
                     : key == "SMALLICON" ? &m->screen.smallIcon
                     : key == "MENUCHECK" ? &m->screen.menuCheck
                                          : nullptr;
        if (field == nullptr) return bad("unknown key");
        // Zero and negative values are refused, so screen sizes stay positive.
        if (!ParseInt(v, 1, 65535, field)) return bad("must be a number from 1 to 65535");
    } else if (section.rfind("TREE ", 0) == 0) {
        // The tree name keeps its written case from after "Tree ", but the lookup compares names
        // in upper case, so [Tree Office] and [TREE office] fill one attachment.
        std::string name = e.section.substr(5);
        auto it = std::find_if(m->trees.begin(), m->trees.end(),
                               [&](const TreeAttachment& t) { return Upper(t.name) == Upper(name); });
        // The first key of a new tree creates its entry with an empty store and user, and later
        // keys fill it in.
        if (it == m->trees.end()) {
            m->trees.push_back({name, "", "", false});
            it = m->trees.end() - 1;
        }
        if (key == "STORE") {
            it->storeFile = AbsoluteUnder(m->root, v);
        } else if (key == "USER") {
            it->user = v;
        } else if (key == "AUTHENTICATED") {
            if (!ParseBool(v, &it->authenticated)) return bad("must be 0 or 1");
        } else {
            return bad("unknown key");
        }
    }
    // Other sections are left for other tools.
    return "";
}

std::string WindowsJoin(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

// Journal lines are "kind<TAB>text" with \, tab and line ends escaped.
std::string EscapeJournal(const std::string& text) {
    // Escaping keeps each entry on one line with a single tab between kind and text, so
    // ReadJournal can split it at the first tab.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Reverses EscapeJournal: \t, \n and \r become their characters, and any other escaped character,
// including a backslash, stands for itself. A lone backslash at the end is kept.
std::string UnescapeJournal(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Shared by all threads under its mutex. loaded tells whether VPR_MACHINE has been consulted yet,
// expected whether a root was named, and error holds the last load failure.
struct CurrentState {
    std::mutex mutex;
    bool loaded = false;
    bool expected = false;
    std::shared_ptr<const Machine> machine;
    std::string error;
    // Starts at 1 and rises on every load, whether it succeeds or not, so the first lazy load
    // already makes it 2.
    unsigned long generation = 1;
};

CurrentState& Current() {
    // Never destroyed: the machine may be asked for from static destructors.
    static CurrentState* state = new CurrentState;
    return *state;
}

// Loads `root` into the state; the caller holds the mutex.
bool LoadInto(CurrentState& s, const std::string& root, std::string* error) {
    // Marked as loaded first, so EnsureLoaded does not retry a failed load; only UseMachine or
    // ReloadMachine load again.
    s.loaded = true;
    s.expected = !root.empty();
    ++s.generation;
    // The old machine is dropped before loading, so a failed load leaves no machine rather than
    // the previous one. Holders of the old shared_ptr keep their copy.
    s.machine.reset();
    s.error.clear();
    // An empty root means no machine and is not an error: expected is false and error stays empty.
    if (root.empty()) return true;
    auto m = std::make_shared<Machine>();
    if (!LoadMachine(root, m.get(), &s.error)) {
        if (error) *error = s.error;
        return false;
    }
    s.machine = std::move(m);
    return true;
}

// Reads VPR_MACHINE only on first use, so later changes to the environment are not seen; the
// caller holds the mutex.
void EnsureLoaded(CurrentState& s) {
    if (s.loaded) return;
    const char* env = std::getenv("VPR_MACHINE");
    LoadInto(s, env ? env : "", nullptr);
}

std::mutex g_seedersMutex;
std::vector<MachineSeeder>& Seeders() {
    // Allocated on first use and never destroyed, like the current state; g_seedersMutex guards
    // every access.
    static auto* seeders = new std::vector<MachineSeeder>;
    return *seeders;
}

}  // namespace

// Case-insensitive, so 95, nt4 and NT4 are accepted; *platform is untouched on failure.
bool ParsePlatform(const std::string& text, Platform* platform) {
    std::string t = Upper(text);
    if (t == "95") {
        *platform = Platform::Win95;
    } else if (t == "NT4") {
        *platform = Platform::NT4;
    } else {
        return false;
    }
    return true;
}

// Gives the spelling ParsePlatform accepts, so Save and LoadMachine round-trip the platform.
const char* PlatformName(Platform platform) { return platform == Platform::NT4 ? "nt4" : "95"; }

bool IsSupportedCodePage(unsigned codePage) {
    return codePage == 65001 || codePage == 1252 || codePage == 932;
}

std::string Machine::SystemDirectory() const {
    return WindowsJoin(windowsDirectory, platform == Platform::NT4 ? "SYSTEM32" : "SYSTEM");
}

std::string Machine::ProfileDirectory() const {
    // Example: NT4 with user USER gives C:\WINDOWS\Profiles\USER; on 95 the shell folders sit
    // directly under C:\WINDOWS.
    if (platform == Platform::NT4) return WindowsJoin(windowsDirectory, "Profiles\\" + userName);
    return windowsDirectory;
}

std::string Machine::DesktopDirectory() const { return WindowsJoin(ProfileDirectory(), "Desktop"); }

std::string Machine::StartMenuDirectory() const {
    return WindowsJoin(ProfileDirectory(), "Start Menu");
}

std::string Machine::ProgramsDirectory() const {
    return WindowsJoin(StartMenuDirectory(), "Programs");
}

std::string Machine::TempDirectory() const {
    // NT keeps TEMP at the root of the Windows folder's drive, so C:\WINDOWS gives C:\TEMP. The
    // first three characters are X:\, which ApplyValue checks for a windowsDirectory it reads.
    if (platform == Platform::NT4) return windowsDirectory.substr(0, 3) + "TEMP";
    return WindowsJoin(windowsDirectory, "TEMP");
}

std::string Machine::IniFile() const { return root + "/machine.ini"; }
std::string Machine::RegistryFile() const { return root + "/registry.db"; }
std::string Machine::JournalFile() const { return root + "/journal.txt"; }

std::string Machine::DriveFolder(char letter) const {
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // Z: answers / before the table is consulted, so no drive entry can change it.
    if (upper == 'Z') return "/";
    auto it = drives.find(upper);
    return it == drives.end() ? std::string() : it->second;
}

// Example: with C: at /m/c, C:\WINDOWS\win.ini gives /m/c/WINDOWS/win.ini. Z:\etc gives /etc
// because the folder's trailing slash is dropped before joining, and a bare Z: gives /. A path
// without X: or with an unmapped drive gives an empty string.
std::string Machine::HostPathAsWritten(const std::string& windowsPath) const {
    if (windowsPath.size() < 2 || windowsPath[1] != ':') return "";
    std::string path = DriveFolder(windowsPath[0]);
    if (path.empty()) return "";
    if (path.back() == '/') path.pop_back();
    for (size_t i = 2; i < windowsPath.size(); ++i)
        path += windowsPath[i] == '\\' ? '/' : windowsPath[i];
    return path.empty() ? "/" : path;
}

bool Machine::Record(const std::string& kind, const std::string& text, std::string* error) const {
    std::string line = EscapeJournal(kind) + "\t" + EscapeJournal(text) + "\n";
    // O_APPEND puts every write at the file's current end, even when another process has added
    // lines since this open.
    int fd = ::open(JournalFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error) *error = "cannot write " + JournalFile() + ": " + std::strerror(errno);
        return false;
    }
    // One write under an exclusive lock keeps lines of several processes
    // whole; a line that cannot be written whole is taken back out.
    ::flock(fd, LOCK_EX);
    struct stat st {};
    int cause = 0;
    // The size read here under the lock, before anything is written, is where the file is cut back
    // to if the line goes in only partly.
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) cause = errno;
    size_t written = 0;
    while (ok && written < line.size()) {
        // WritableBytes lets a configured write limit shorten each write; zero allowed bytes is
        // reported as ENOSPC.
        size_t allowed = static_cast<size_t>(WritableBytes(JournalFile(), line.size() - written));
        ssize_t n = allowed == 0 ? -1 : ::write(fd, line.data() + written, allowed);
        // A write interrupted by a signal is retried; one refused by the limit is not.
        if (n < 0 && allowed > 0 && errno == EINTR) continue;
        if (n <= 0) {
            cause = allowed == 0 ? ENOSPC : n == 0 ? EIO : errno;
            ok = false;
        } else {
            written += static_cast<size_t>(n);
        }
    }
    if (!ok) {
        // Removes a partial line so that readers never see half an entry; this happens while the
        // exclusive lock is still held.
        if (written > 0) (void)!::ftruncate(fd, st.st_size);
        if (error) *error = "cannot write " + JournalFile() + ": " + std::strerror(cause);
    }
    ::flock(fd, LOCK_UN);
    // A failed close is reported only when the write itself succeeded, so the first cause is the
    // one kept.
    if (::close(fd) != 0 && ok) {
        if (error) *error = "cannot write " + JournalFile() + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

std::vector<Machine::JournalEntry> Machine::ReadJournal() const {
    std::vector<JournalEntry> entries;
    int fd = ::open(JournalFile().c_str(), O_RDONLY | O_CLOEXEC);
    // A missing or unreadable journal gives an empty list.
    if (fd < 0) return entries;
    ::flock(fd, LOCK_SH);
    std::string data;
    char buffer[4096];
    ssize_t n;
    // Reads to the end and retries reads interrupted by a signal; a read error ends the loop with
    // what was read so far.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) data.append(buffer, static_cast<size_t>(n));
    ::flock(fd, LOCK_UN);
    ::close(fd);
    std::istringstream in(data);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        // Lines without a tab are skipped.
        if (tab == std::string::npos) continue;
        entries.push_back({UnescapeJournal(line.substr(0, tab)), UnescapeJournal(line.substr(tab + 1))});
    }
    return entries;
}

bool Machine::Save(std::string* error) const {
    // Built fresh from the fields and then replacing the file, so sections and keys these fields
    // do not cover are not kept.
    IniText ini("");
    ini.SetLineEnd("\n");  // a host file that people edit
    auto set = [&](const std::string& section, const std::string& key, const std::string& value) {
        ini.SetValue(section, key, value);
    };
    set("Machine", "Platform", PlatformName(platform));
    set("Machine", "Version",
            std::to_string(majorVersion) + "." + std::to_string(minorVersion) + "." +
                std::to_string(buildNumber));
    set("Machine", "ServicePack", servicePack);
    set("Machine", "CodePage", std::to_string(codePage));
    set("Machine", "ComputerName", computerName);
    set("Machine", "UserName", userName);
    set("Machine", "SafeMode", safeMode ? "1" : "0");
    // Written only when set: the tools of earlier releases refuse a key they
    // do not know, and a machine left as made must stay theirs too.
    if (hostDriveWritable) set("Machine", "HostDriveWritable", "1");
    set("Machine", "WindowsDirectory", windowsDirectory);
    set("Drives", "Z", "/");
    // Drive folders under the root are written relative to it so that the machine folder can be
    // moved; Z is always written as /.
    for (const auto& [letter, folder] : drives)
        if (letter != 'Z') set("Drives", std::string(1, letter), RelativeToRoot(root, folder));
    for (const auto& [share, folder] : uncShares) set("UNC", share, RelativeToRoot(root, folder));
    set("Screen", "Width", std::to_string(screen.width));
    set("Screen", "Height", std::to_string(screen.height));
    set("Screen", "Icon", std::to_string(screen.icon));
    set("Screen", "SmallIcon", std::to_string(screen.smallIcon));
    set("Screen", "MenuCheck", std::to_string(screen.menuCheck));
    // Each tree becomes a section Tree NAME, which the Tree branch of ApplyValue reads back.
    for (const auto& tree : trees) {
        std::string section = "Tree " + tree.name;
        set(section, "Store", RelativeToRoot(root, tree.storeFile));
        set(section, "User", tree.user);
        set(section, "Authenticated", tree.authenticated ? "1" : "0");
    }
    // Replaces machine.ini whole through a temporary file and a rename, so readers see either the
    // old file or the new one.
    return WriteFileAtomically(IniFile(), ini.Text(), error);
}

bool LoadMachine(const std::string& root, Machine* machine, std::string* error) {
    // Example: m/ becomes <cwd>/m, and an empty root becomes the current folder itself; trailing
    // slashes go, but / stays.
    std::string cleanRoot = root;
    while (cleanRoot.size() > 1 && cleanRoot.back() == '/') cleanRoot.pop_back();
    if (cleanRoot.empty() || cleanRoot[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) == nullptr) {
            if (error) *error = "cannot find the current folder: " + std::string(std::strerror(errno));
            return false;
        }
        cleanRoot = std::string(cwd) + (cleanRoot.empty() ? "" : "/" + cleanRoot);
    }
    Machine m;
    m.root = cleanRoot;
    std::string iniPath = m.IniFile();
    std::string text, readError;
    if (!ReadIniFile(iniPath, &text, &readError)) {
        if (error) *error = "machine " + cleanRoot + ": " + readError;
        return false;
    }
    IniText ini(text);
    // Malformed text is rejected before any value is applied.
    if (std::string problem = ini.FirstMalformedLine(); !problem.empty()) {
        if (error) *error = "machine " + cleanRoot + ": " + iniPath + " " + problem;
        return false;
    }
    auto sections = ini.SectionNames();
    // A file without a [Machine] section, in any case, is refused even if it parses.
    if (std::none_of(sections.begin(), sections.end(),
                     [](const std::string& s) { return SameNoCase(s, "Machine", 65001); })) {
        if (error) *error = iniPath + ": no [Machine] section; not a machine folder";
        return false;
    }
    // Platform first: it sets the version defaults that later keys may override.
    for (const auto& pass : {true, false}) {
        // The first pass applies only Machine Platform keys and the second all others, so
        // Version=4.0.1381 written above Platform=nt4 still wins over the platform defaults.
        for (const auto& entry : ini.KeyLines()) {
            bool isPlatform = Upper(entry.section) == "MACHINE" && Upper(entry.key) == "PLATFORM";
            if (isPlatform != pass) continue;
            std::string problem = ApplyValue(&m, entry);
            if (!problem.empty()) {
                if (error) *error = iniPath + " line " + std::to_string(entry.line) + ": " + problem;
                return false;
            }
        }
    }
    *machine = std::move(m);
    return true;
}

// Takes the mutex and loads on first use. The shared_ptr returned stays valid after a later
// UseMachine or ReloadMachine replaces the machine.
std::shared_ptr<const Machine> CurrentMachine() {
    CurrentState& s = Current();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    return s.machine;
}

std::string CurrentMachineError() {
    CurrentState& s = Current();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    return s.error;
}

bool MachineExpected() {
    CurrentState& s = Current();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    return s.expected;
}

bool RequireMachine(const char* program, std::FILE* err) {
    if (CurrentMachine()) return true;
    std::string why = CurrentMachineError();
    // Puts "it is not set" in the parentheses when VPR_MACHINE is unset, and otherwise the load
    // error.
    std::fprintf(err, "%s: VPR_MACHINE must name a machine made by vprmachine create (%s)\n", program,
                 why.empty() ? "it is not set" : why.c_str());
    return false;
}

bool UseMachine(const std::string& root, std::string* error) {
    CurrentState& s = Current();
    std::lock_guard lock(s.mutex);
    return LoadInto(s, root, error);
}

bool ReloadMachine(std::string* error) {
    CurrentState& s = Current();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    if (!s.machine) {
        // Without a machine, gives the load error when VPR_MACHINE named one, else "no machine".
        if (error) *error = s.expected ? s.error : "no machine";
        return false;
    }
    // The root is copied first, since LoadInto resets s.machine and would free the string being
    // read.
    std::string root = s.machine->root;
    return LoadInto(s, root, error);
}

unsigned long MachineGeneration() {
    CurrentState& s = Current();
    std::lock_guard lock(s.mutex);
    // Calls EnsureLoaded so that the first value seen already counts the lazy load.
    EnsureLoaded(s);
    return s.generation;
}

bool Record(const std::string& kind, const std::string& text) {
    auto m = CurrentMachine();
    // The journal's error text is dropped; only success or failure is returned.
    return m && m->Record(kind, text);
}

bool SetMachineFact(Machine* machine, const std::string& key, const std::string& value,
                    std::string* error) {
    // Maps command-line names to the section and key machine.ini uses, so that ApplyValue checks
    // the value exactly as on load.
    static const std::map<std::string, std::pair<const char*, const char*>> kAliases = {
        {"PLATFORM", {"Machine", "Platform"}},         {"VERSION", {"Machine", "Version"}},
        {"SERVICEPACK", {"Machine", "ServicePack"}},   {"CODEPAGE", {"Machine", "CodePage"}},
        {"COMPUTER", {"Machine", "ComputerName"}},     {"USER", {"Machine", "UserName"}},
        {"SAFEMODE", {"Machine", "SafeMode"}},         {"WINDOWS", {"Machine", "WindowsDirectory"}},
        {"HOSTWRITABLE", {"Machine", "HostDriveWritable"}},
        {"SCREEN.WIDTH", {"Screen", "Width"}},         {"SCREEN.HEIGHT", {"Screen", "Height"}},
        {"SCREEN.ICON", {"Screen", "Icon"}},           {"SCREEN.SMALLICON", {"Screen", "SmallIcon"}},
        {"SCREEN.MENUCHECK", {"Screen", "MenuCheck"}},
    };
    IniText::KeyLine entry;
    std::string upper = Upper(key);
    if (auto it = kAliases.find(upper); it != kAliases.end()) {
        entry = {it->second.first, it->second.second, value, 0};
    } else if (upper.rfind("DRIVE.", 0) == 0) {
        entry = {"Drives", key.substr(6), value, 0};
        std::string letter = Upper(entry.key);
        // An empty value removes a drive other than Z. For Z, or for a key that is not one letter,
        // ApplyValue gives the error.
        if (value.empty() && letter.size() == 1 && letter != "Z") {
            machine->drives.erase(letter[0]);
            return true;
        }
    } else if (upper.rfind("UNC.", 0) == 0) {
        entry = {"UNC", key.substr(4), value, 0};
        // An empty value removes the share under its upper-case key, without an error when none
        // was set.
        if (value.empty()) {
            machine->uncShares.erase(Upper(entry.key));
            return true;
        }
    } else if (size_t dot = upper.rfind('.'); upper.rfind("TREE.", 0) == 0 && dot > 5) {
        entry = {"Tree " + key.substr(5, dot - 5), key.substr(dot + 1), value, 0};
    } else {
        if (error) *error = "unknown fact \"" + key + "\"";
        return false;
    }
    // Applied to a copy so that a refused value leaves *machine as it was.
    Machine changed = *machine;
    std::string problem = ApplyValue(&changed, entry);
    if (!problem.empty()) {
        if (error) *error = problem;
        return false;
    }
    *machine = std::move(changed);
    return true;
}

void AddMachineSeeder(MachineSeeder seeder) {
    std::lock_guard lock(g_seedersMutex);
    auto& seeders = Seeders();
    // Compared by function pointer, so a seeder added twice is kept once.
    if (std::find(seeders.begin(), seeders.end(), seeder) == seeders.end())
        seeders.push_back(seeder);
}

std::vector<MachineSeeder> RegisteredSeeders() {
    std::lock_guard lock(g_seedersMutex);
    // Returns a copy, so CreateMachine runs the seeders without holding the mutex.
    return Seeders();
}

}  // namespace vpr::machine
