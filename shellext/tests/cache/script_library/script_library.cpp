// KMAPPSCR.DLL: a launcher support library for the cache's tests (see
// script_library.h). Only the entry points the extension binds are here.
#include "script_library.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vpr/directory/client.h"

namespace {

// One scripted application: the folder it is listed under, its name, the flags copied into its
// record and ORed into its folder, and the state reported by KMAPPGetFoldersEx and
// KMAPPCheckSchedule.
struct App {
    std::string folder, name;
    DWORD flags, state;
};
// Per-application texts keyed by name. An empty caption means no attributes are returned. The
// context string becomes the record's context, and installed answers KMAPPIsInstalled.
struct Texts {
    std::string caption, context = "context";
    bool installed = false;
};

// All scripted behaviour sits in one process-wide object. Every field is read and written under
// its mutex, and changed wakes waiters whenever hold or held moves.
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<App> apps;
    std::map<std::string, Texts> texts;
    // hold makes KMAPPGetFoldersEx park inside the call, and held tells ScriptWaitHeld that a
    // caller is parked there.
    bool hold = false;
    bool held = false;
    // Counts non-empty folder lists handed out and not yet freed.
    LONG liveLists = 0;
    DWORD result = 0, detail = 0;
    bool setBuffer = false;
    std::string buffer;
    int replaceQuestions = 0;
    // Runs once inside each KMAPPProcessApplication, without the mutex held.
    void (*during)(void*) = nullptr;
    void* duringData = nullptr;
    std::string events;
    std::string eventsCopy;  // what ScriptEvents handed out last
};

// The function-local static is built on first use, whichever entry point a thread calls first.
Script& TheScript() {
    static Script script;
    return script;
}

// Zero-filled with two extra bytes, so every copy ends in at least two NULs; callers free it with
// delete[].
char* Copy(const std::string& text) {
    char* copy = new char[text.size() + 2]();
    std::memcpy(copy, text.data(), text.size());
    return copy;
}

// Appends one line to the event log under the mutex. Callers must not already hold the lock, since
// std::mutex cannot be taken twice.
void Note(const std::string& line) {
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.events += line + "\n";
}

}  // namespace

extern "C" {

// ---- test controls ----

void ScriptReset() {
    // Clears the script. liveLists and the hook set by ScriptOnDetach are left as they are.
    // notify_all wakes any parked KMAPPGetFoldersEx, which now sees hold false.
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.apps.clear();
    s.texts.clear();
    s.hold = s.held = false;
    s.result = s.detail = 0;
    s.setBuffer = false;
    s.buffer.clear();
    s.replaceQuestions = 0;
    s.during = nullptr;
    s.duringData = nullptr;
    s.events.clear();
    s.changed.notify_all();
}

// Apps are kept in the order added, and that order shapes the lists built later.
void ScriptAddApp(LPCSTR folder, LPCSTR application, DWORD flags, DWORD state) {
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.apps.push_back({folder, application, flags, state});
}

// Changes every app with this name, so KMAPPCheckSchedule reports the new state from then on.
void ScriptSetState(LPCSTR application, DWORD state) {
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (App& app : s.apps)
        if (app.name == application) app.state = state;
}

void ScriptSetCaption(LPCSTR application, LPCSTR caption) {
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.texts[application].caption = caption;
}

void ScriptSetContext(LPCSTR application, LPCSTR context) {
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.texts[application].context = context;
}

void ScriptSetInstalled(LPCSTR application, BOOL installed) {
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.texts[application].installed = installed != FALSE;
}

// Call with TRUE before the folder call is made to catch it parked, and with FALSE to let it go.
void ScriptHold(BOOL hold) {
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hold = hold != FALSE;
    s.changed.notify_all();
}

// Blocks until some thread is parked in KMAPPGetFoldersEx.
void ScriptWaitHeld() {
    Script& s = TheScript();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&] { return s.held; });
}

void ScriptRelease() { ScriptHold(FALSE); }

// Called from the library's unloading; set by the tests.
void (*g_onDetach)() = nullptr;

void ScriptOnDetach(void (*detached)()) { g_onDetach = detached; }

// The detach hook runs while the library is being unloaded, on the unloading thread.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH && g_onDetach) g_onDetach();
    return TRUE;
}

LONG ScriptLiveLists() {
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.liveLists;
}

// A null buffer leaves the caller's parameters untouched. replaceQuestions sets how many
// replace-file rounds the next launch sends.
void ScriptSetLaunch(DWORD result, DWORD detail, LPCSTR buffer, int replaceQuestions) {
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.result = result;
    s.detail = detail;
    s.setBuffer = buffer != nullptr;
    s.buffer = buffer ? buffer : "";
    s.replaceQuestions = replaceQuestions;
}

void ScriptDuringLaunch(void (*callback)(void*), void* data) {
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.during = callback;
    s.duringData = data;
}

LPCSTR ScriptEvents() {
    // No thread-local storage here: a library that is unloaded must leave
    // none behind.
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The returned pointer stays valid until the next ScriptEvents call overwrites the copy.
    s.eventsCopy = s.events;
    return s.eventsCopy.c_str();
}

// ---- the library's entry points ----

DIR_CONTEXT KMAPPAllocContextHandle(void) {
    // Zero or a negative result from DirCreateContext both map to DIR_ERR_NO_CONTEXT.
    DIR_CONTEXT context = DirCreateContext();
    return context > 0 ? context : DIR_ERR_NO_CONTEXT;
}

void KMAPPFreeContextHandle(DIR_CONTEXT context) { DirFreeContext(context); }

KmappFolder* KMAPPGetFoldersEx(DIR_CONTEXT, LPCSTR, DWORD, DWORD, DWORD) {
    Script& s = TheScript();
    std::unique_lock<std::mutex> lock(s.mutex);
    // Handshake with ScriptWaitHeld and ScriptRelease. The mutex is released while waiting, so the
    // controls can run.
    if (s.hold) {
        s.held = true;
        s.changed.notify_all();
        s.changed.wait(lock, [&] { return !s.hold; });
        s.held = false;
    }
    KmappFolder* first = nullptr;
    // Groups apps by folder in first-seen order and appends each app to the end of its folder's
    // chain. For example, apps.acme then tools.acme gives two folders with one application each.
    for (const App& app : s.apps) {
        KmappFolder** link = &first;
        while (*link && app.folder != (*link)->name) link = &(*link)->next;
        // A new folder starts with flags 0; both strings are copies of the folder name.
        if (!*link) *link = new KmappFolder{Copy(app.folder), Copy(app.folder), 0, nullptr, nullptr};
        KmappFolder* folder = *link;
        KmappApplication** appLink = &folder->applications;
        while (*appLink) appLink = &(*appLink)->next;
        auto* record = new KmappApplication{};
        record->name = Copy(app.name);
        record->flags = app.flags;
        record->state = app.state;
        // operator[] adds a default Texts entry for an app with none, so its context reads
        // "context".
        record->context = Copy(s.texts[app.name].context);
        record->guid = Copy(app.name);
        *appLink = record;
        // A folder's flags are the OR of its apps' flags, e.g. 0x1 and 0x4 give 0x5.
        folder->flags |= app.flags;
    }
    // An empty script returns null and is not counted, which matches the early return in the free
    // function.
    if (first) ++s.liveLists;
    return first;
}

// Walks each folder, frees every application's strings and record, then the folder's own strings.
void KMAPPFreeGetFoldersEx(KmappFolder* list) {
    if (!list) return;
    {
        Script& s = TheScript();
        std::lock_guard<std::mutex> lock(s.mutex);
        --s.liveLists;
    }
    while (list) {
        KmappFolder* next = list->next;
        for (KmappApplication* app = list->applications; app;) {
            KmappApplication* following = app->next;
            delete[] app->name;
            delete[] app->context;
            delete[] app->guid;
            delete app;
            app = following;
        }
        delete[] list->sources;
        delete[] list->name;
        delete list;
        list = next;
    }
}

KmappAttribute* KMAPPGetObjectAttributes(DIR_CONTEXT, LPCSTR object, const LPCSTR*, DWORD) {
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto found = s.texts.find(object ? object : "");
    // Returns null for a null object, an unknown name or an empty caption; otherwise it returns
    // one "Description" attribute with a single value.
    if (found == s.texts.end() || found->second.caption.empty()) return nullptr;
    const std::string& caption = found->second.caption;
    auto* value = new KmappValue{0, Copy(caption), static_cast<DWORD>(caption.size()), nullptr};
    return new KmappAttribute{Copy("Description"), value, nullptr};
}

void KMAPPFreeGetObjectAttributes(KmappAttribute* list) {
    while (list) {
        KmappAttribute* next = list->next;
        for (KmappValue* value = list->values; value;) {
            KmappValue* following = value->next;
            delete[] static_cast<char*>(value->data);
            delete value;
            value = following;
        }
        delete[] list->name;
        delete list;
        list = next;
    }
}

BYTE KMAPPIsInstalled(LPCSTR, LPCSTR, LPCSTR guid) {
    // The record's second text is the application's name.
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A null guid is looked up as the empty name.
    auto found = s.texts.find(guid ? guid : "");
    return found != s.texts.end() && found->second.installed ? 1 : 0;
}

LONG KMAPPReadLauncherConfig(DIR_CONTEXT, LPCSTR, BYTE* record) {
    // No timed refresh: the worker rebuilds only when asked.
    std::memset(record, 0, KMAPP_CONFIG_SIZE);
    // The record is zeroed first, so every field not set here reads 0.
    KmappConfigSet(record, KMAPP_CONFIG_OFFSET_MAGIC, KMAPP_CONFIG_MAGIC);
    KmappConfigSet(record, KMAPP_CONFIG_OFFSET_FLAGS, 0x4);
    KmappConfigSet(record, KMAPP_CONFIG_OFFSET_LEVELS, 1);
    return 0;
}

// Returns the state the record had before and then copies in the scripted state. With several apps
// of the same name, the last one wins.
DWORD KMAPPCheckSchedule(KmappApplication* record) {
    Script& s = TheScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    DWORD previous = record->state;
    for (const App& app : s.apps)
        if (app.name == record->name) record->state = app.state;
    return previous;
}

LONG KMAPPRecordLaunch(KmappApplication* record, DWORD starting) {
    Note("record " + std::string(record->name) + " " + std::to_string(starting));
    return 0;
}

DWORD KMAPPProcessApplication(DIR_CONTEXT, LPCSTR application, DWORD* detail, LPSTR parameters, DWORD size,
                              KmappStatusCallback callback) {
    Note("launch " + std::string(application) + " " + std::string(parameters ? parameters : ""));
    Script& s = TheScript();
    int questions;
    void (*during)(void*);
    void* duringData;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        questions = s.replaceQuestions;
        during = s.during;
        duringData = s.duringData;
    }
    if (during) during(duringData);
    // Each round sends one replace-file question, logs the answer, then reports file i+1 of
    // questions as copied. No rounds run without a callback.
    for (int i = 0; i < questions && callback; ++i) {
        std::string path = "C:\\APPS\\FILE" + std::to_string(i + 1) + ".DLL";
        KmappReplaceStatus replace{};
        replace.path = path.data();
        replace.sourceYear = 2001, replace.sourceMonth = 2, replace.sourceDay = 3;
        replace.sourceHour = 4, replace.sourceMinute = 5, replace.sourceSecond = 6;
        replace.targetYear = 1999, replace.targetMonth = 12, replace.targetDay = 31;
        replace.targetHour = 23, replace.targetMinute = 59, replace.targetSecond = 58;
        replace.sourceSize = 2048;
        replace.targetSize = 1024;
        Note("answer " + std::to_string(callback(KMAPP_STATUS_REPLACE_FILE, &replace)));
        std::string copied = "C:\\APPS\\FILE" + std::to_string(i + 1) + ".DLL";
        KmappItemStatus item{0, copied.data(), static_cast<DWORD>(i + 1), static_cast<DWORD>(questions)};
        callback(KMAPP_STATUS_FILE_COPIED, &item);
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    if (detail) *detail = s.detail;
    if (s.setBuffer && parameters) {
        // The library writes its whole buffer, as much as fits.
        size_t n = std::min<size_t>(s.buffer.size(), size + 1);
        std::memcpy(parameters, s.buffer.data(), n);
        if (n <= size) parameters[n] = '\0';
    }
    return s.result;
}

void KMAPPLogString(DIR_CONTEXT, LPCSTR application, DWORD, LPCSTR text) {
    Note("log " + std::string(application) + ": " + text);
}

// The remaining entry points do nothing: the two that return a byte return 0, and the
// personal-folders call leaves its out pointer unwritten.
void KMAPPMonitorApplications(void) {}
void KMAPPGetPersonalFolders(DIR_CONTEXT, LPCSTR, DWORD, KmappFolder**) {}
BYTE KMAPPReadNRDFolders(DIR_CONTEXT, LPCSTR) { return 0; }
BYTE KMAPPWriteNRDFolders(DIR_CONTEXT, LPCSTR) { return 0; }

}  // extern "C"
