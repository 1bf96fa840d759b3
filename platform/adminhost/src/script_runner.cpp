/*
 * Runs a text script against an AdminHost. RunScript builds a ScriptSession on the given streams,
 * and HostCommands registers a start hook and its verbs on that session; session.Run then reads
 * the lines and dispatches them. Each handler calls the host and then either writes one result
 * line to the session's output or reports through session_.Error. The details and pick verbs
 * register handlers on the session's UI driver for a modal dialog, so lines that come later can
 * act on that dialog while it is open. HostCommands holds only references to the host, the session
 * and its output stream, so all three must outlive it.
 */
#include "vpr/adminhost/script_runner.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

#include "vpr/directory/names.h"
#include "vpr/directory/tree_admin.h"
#include "vpr/script/script_session.h"

namespace vpr::adminhost {
namespace {

namespace ui = vpr::user::ui;
using script::Line;
using script::ScriptSession;

// The commands of the host's own world over the shared script session.
class HostCommands {
public:
    // Every lambda captures this, so the object must live until session.Run returns; RunScript
    // keeps both in one scope to ensure that.
    HostCommands(AdminHost& host, ScriptSession& session) : host_(host), session_(session), out_(session.Out()) {
        session.SetStart([this] { return Start(); });
        Add("context", [this](const Line& line) { Context(line.Rest()); });
        Add("list", [this](const Line&) { List(); });
        Add("select", [this](const Line& line) { Select(line); });
        Add("tools", [this](const Line&) { Tools(); });
        Add("run", [this](const Line& line) { Run(line.Rest()); });
        Add("create", [this](const Line& line) { Create(line.Rest()); });
        Add("details", [this](const Line& line) { Details(line.Rest()); });
        Add("classes", [this](const Line&) { Classes(); });
        // Among the lines of the details dialog: waits until the page shown
        // has read what it reads.
        session.AddCommand("ready", {[this](const Line&) { Ready(); }, true, true});
        // Arms the browser's answer: needs no host yet, and may answer a
        // browser that a dialog opens.
        session.AddCommand("pick", {[this](const Line& line) {
                                        // words[0] is the verb itself, so only the words after it
                                        // become names; a bare "pick" gives an empty list and arms
                                        // a Cancel.
                                        Pick(std::vector<std::string>(line.words.begin() + 1, line.words.end()));
                                    },
                                    false, true});
    }

private:
    // Registers a plain host verb. Its first flag is true like ready's, and its second is false,
    // unlike ready and pick. By the comments on those two, such verbs need a host and are not
    // among a dialog's lines, which is why the tests show "select" rejected inside a details
    // block.
    void Add(const std::string& verb, std::function<void(const Line&)> run) {
        session_.AddCommand(verb, {std::move(run), true, false});
    }

    // Returns at once if the host already runs. A negative Start result is a failure and goes to
    // std::cerr; a zero or positive result counts as started. Each module then gets one line: its
    // InitSnapin result if it has a handle, the loader's reason if one was recorded, otherwise
    // "not found".
    bool Start() {
        if (host_.Running()) return true;
        if (host_.Start() < 0) {
            std::cerr << "kmadmin: the host cannot start\n";
            return false;
        }
        for (const auto& module : host_.Modules()) {
            out_ << "module " << module.windowsName << ": ";
            if (module.handle)
                out_ << "InitSnapin answered " << module.initResult << "\n";
            else if (!module.loadFailure.empty())
                out_ << "cannot be loaded: " << module.loadFailure << "\n";
            else
                out_ << "not found\n";
        }
        return true;
    }

    // A nonzero status is a directory status, and StatusWords turns it into text such as "no such
    // object (-601)". On success the line prints the host's own Context(), not the name as it was
    // typed.
    void Context(const std::string& name) {
        if (int status = host_.SetContext(name))
            return session_.Error("no container " + name + ": " + directory::StatusWords(status));
        out_ << "context " << host_.Context() << "\n";
    }

    // Prints one "name (class)" line per object, in the order ListObjects returns them.
    void List() {
        std::vector<DirectoryObject> objects;
        if (int status = host_.ListObjects(&objects))
            return session_.Error("cannot list " + host_.Context() + ": " + directory::StatusWords(status));
        for (const auto& object : objects) out_ << object.name << " (" << object.className << ")\n";
    }

    // Every word after the verb is one object name, and the reply counts the names passed rather
    // than the objects found.
    void Select(const Line& line) {
        std::vector<std::string> names(line.words.begin() + 1, line.words.end());
        if (int status = host_.Select(names))
            return session_.Error("cannot select " + line.Rest() + ": " + directory::StatusWords(status));
        out_ << "selected " << names.size() << "\n";
    }

    // Only the exact SNAPIN_MENU_ENABLED state prints "enabled"; every other state prints
    // "grayed".
    void Tools() {
        for (const auto& item : host_.Tools())
            out_ << item.text << " ["
                 << (host_.ToolsItemState(item.text) == SNAPIN_MENU_ENABLED ? "enabled" : "grayed") << "]\n";
    }

    // Rest() keeps the spaces, so "run &Show Selection" looks up the whole item text. A negative
    // result means no such item, a positive one means grayed, and zero means the item ran.
    void Run(const std::string& text) {
        int result = host_.RunToolsItem(text);
        if (result < 0) return session_.Error("no Tools item " + text);
        if (result > 0) return session_.Error("Tools item " + text + " is grayed");
        out_ << "ran " << text << "\n";
    }

    // A nonzero status is reported only as an unknown class. On success each created name is
    // printed, followed by the module's own result, e.g. "created created.sales.acme" and then
    // "create answered 0".
    void Create(const std::string& className) {
        CreateOutcome outcome = host_.CreateObject(className);
        if (outcome.status) return session_.Error("no class " + className);
        for (const auto& name : outcome.created) out_ << "created " << name << "\n";
        out_ << "create answered " << outcome.result << "\n";
    }

    // Each registered class: name, display text, flags, bitmaps or none.
    void Classes() {
        for (const auto& cls : host_.Classes()) {
            // "0x" plus at most eight hex digits of a 32-bit unsigned plus the terminator takes 11
            // bytes, which fits in 16.
            char flags[16];
            std::snprintf(flags, sizeof flags, "0x%X", static_cast<unsigned>(cls.flags));
            // "bitmaps" needs all three bitmaps; if any one is missing, the class prints "none".
            bool bitmaps = cls.normal && cls.alias && cls.readOnly;
            out_ << cls.className << " \"" << cls.displayText << "\" flags " << flags << " "
                 << (bitmaps ? "bitmaps" : "none") << "\n";
        }
    }

    // The next object browser goes to the container of the first name and
    // picks every named object there; no name: Cancel.
    void Pick(const std::vector<std::string>& names) {
        // The description is the verb and its names joined by spaces, e.g. "pick a b". The handler
        // sets the flag that Arm returns once a browser has actually come up.
        std::string description = "pick";
        for (const auto& name : names) description += " " + name;
        auto used = session_.Arm(description);
        // names is captured by value because Pick's argument is gone by the time the browser
        // opens.
        session_.Driver().OnDialog(kBrowseDialogId, [this, names, used](const user::ModalElement& element) {
            *used = true;
            HWND dialog = element.window;
            if (names.empty()) {
                ui::Click(dialog, IDCANCEL);
                out_ << "picked nothing\n";
                return;
            }
            if (IsVolumeName(names[0])) {
                PickOnVolume(dialog, names);
            } else {
                directory::NameParts parts;
                // If parsing fails or yields no parts, the browser is cancelled so it does not
                // stay open on the script.
                if (directory::ParseName(names[0], {}, &parts) || parts.empty()) {
                    session_.Error("bad name " + names[0]);
                    ui::Click(dialog, IDCANCEL);
                    return;
                }
                // Parts run from leaf to root: for jdoe.sales.acme the loop opens acme and then
                // sales, and it stops at the first row it cannot open. Only the first name's
                // container is opened; every name is then looked up there by its leaf.
                GoToTop(dialog);
                for (size_t i = parts.size() - 1; i > 0; --i)
                    if (!ui::DoubleClickRow(dialog, IDC_BROWSE_LIST, Row(dialog, parts[i]))) break;
                // The first selection is made with no keys; SelectLeaf switches to MK_CONTROL for
                // the rest.
                WPARAM keys = 0;
                for (const std::string& name : names) {
                    directory::NameParts leaf;
                    directory::ParseName(name, {}, &leaf);
                    SelectLeaf(dialog, name, leaf.empty() ? "" : leaf[0], &keys);
                }
            }
            // OK is clicked even when some names were not found, and the count printed is the
            // number of names given, not the number selected.
            ui::Click(dialog, IDOK);
            out_ << "picked " << names.size() << "\n";
        });
    }

    // "SERVER/VOLUME:PATH": a file or folder of a network volume.
    static bool IsVolumeName(const std::string& name) {
        // "SRV1/SYS:APPS" has its slash (4) before its colon (8), so it is true. "jdoe.sales.acme"
        // has no slash, so it is false.
        size_t slash = name.find('/'), colon = name.find(':');
        return slash != std::string::npos && colon != std::string::npos && slash < colon;
    }

    // Clicks Up until the button disables, so the walk always starts from the top list, wherever
    // the browser opened.
    static void GoToTop(HWND dialog) {
        while (IsWindowEnabled(GetDlgItem(dialog, IDC_BROWSE_UP))) ui::Click(dialog, IDC_BROWSE_UP);
    }

    // An empty leaf or a missing row is reported, and the name is skipped. Even then, later names
    // are added with Ctrl.
    void SelectLeaf(HWND dialog, const std::string& name, const std::string& leaf, WPARAM* keys) {
        int row = leaf.empty() ? -1 : Row(dialog, leaf);
        if (row < 0) session_.Error("the browser does not show " + name);
        else ui::SelectRow(dialog, IDC_BROWSE_LIST, row, *keys);
        *keys = MK_CONTROL;  // further names join the selection
    }

    // Opens the volume and the folders of the first name, then selects each
    // name's last part there (a volume itself is chosen among the volumes).
    void PickOnVolume(HWND dialog, const std::vector<std::string>& names) {
        GoToTop(dialog);
        const std::string& first = names[0];
        size_t colon = first.find(':');
        // For "SRV1/SYS:\APPS\WORD\WORD.EXE" this leaves "APPS\WORD\WORD.EXE". For "SRV1/SYS:" it
        // leaves an empty path, so nothing is opened and the volume is chosen from the top list.
        std::string path = first.substr(colon + 1);
        if (!path.empty() && path[0] == '\\') path.erase(0, 1);
        if (!path.empty()) {
            // A volume's row text keeps its colon, e.g. "SRV1/SYS:".
            ui::DoubleClickRow(dialog, IDC_BROWSE_LIST, Row(dialog, first.substr(0, colon + 1)));
            // Opens every folder before the last backslash (APPS, then WORD) and stops at the
            // first folder it cannot open. The last part is left to be selected.
            for (size_t start = 0, slash; (slash = path.find('\\', start)) != std::string::npos; start = slash + 1)
                if (!ui::DoubleClickRow(dialog, IDC_BROWSE_LIST, Row(dialog, path.substr(start, slash - start)))) break;
        }
        WPARAM keys = 0;
        for (const std::string& name : names) {
            size_t at = name.find(':');
            std::string rest = name.substr(at + 1);
            size_t slash = rest.rfind('\\');
            // An empty rest picks the volume row itself. A rest without a backslash is the leaf as
            // a whole. Otherwise the leaf is the part after the last backslash, e.g. WORD.EXE.
            std::string leaf = rest.empty() ? name.substr(0, at + 1) : slash == std::string::npos ? rest : rest.substr(slash + 1);
            SelectLeaf(dialog, name, leaf, &keys);
        }
    }

    // Start index -1 searches the whole list. LB_FINDSTRINGEXACT ignores case and returns LB_ERR
    // (-1) when no row matches.
    static int Row(HWND dialog, const std::string& text) {
        return static_cast<int>(SendDlgItemMessageA(dialog, IDC_BROWSE_LIST, LB_FINDSTRINGEXACT,
                                                    static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
    }

    // The lines after `details` act on the dialog until one closes it.
    void Details(const std::string& name) {
        // The handler must be registered before OpenDetails, which runs the sheet modally and
        // returns only after it closes. details_ keeps the sheet for ready.
        session_.Driver().OnDialog(kDetailsDialogId, [this](const user::ModalElement& element) {
            details_ = element.window;
            session_.ActOnDialog(element.window);
        });
        DetailsOutcome outcome = host_.OpenDetails(name);
        // -1 means no details can be shown (another sheet is open, or no class serves the object);
        // any other nonzero value is a directory status.
        if (outcome.status == -1) return session_.Error("no details for " + name);
        if (outcome.status)
            return session_.Error("cannot show " + name + ": " + directory::StatusWords(outcome.status));
        if (outcome.confirmed)
            out_ << "saved " << name << " (" << outcome.saveResult << ")\n";
        else
            out_ << "closed " << name << "\n";
    }

    // The page shown answers PGM_CANCLOSE with 1 once its reader has ended;
    // messages flow meanwhile, for at most 60 seconds on the platform clock.
    void Ready() {
        // Polls the shown page rather than waiting once, because the page may change or close
        // while messages are pumped.
        const DWORD limit = 60000;
        DWORD start = GetTickCount();
        for (;;) {
            HWND page = details_ ? AdminHost::DetailsPage(details_) : nullptr;
            if (!page) return session_.Error("ready: no page is shown");
            auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(page, DWL_DLGPROC));
            // Calls the dialog procedure directly. A page with no procedure, or one that answers
            // nonzero, counts as ready.
            if (!proc || proc(page, PGM_CANCLOSE, 0, 0)) {
                out_ << "ready\n";
                return;
            }
            // A page that answers with a message box has read what it reads
            // and refuses for another reason: the box stopped the script.
            if (session_.Stopped()) return;
            // The unsigned difference stays correct even when the tick count wraps.
            DWORD waited = GetTickCount() - start;
            if (waited >= limit) return session_.Error("the page was still reading after 60 s");
            // Sleeps until input arrives or for at most 100 ms, never past the limit; e.g. after
            // 59950 ms it waits at most 50 ms.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(100, limit - waited), QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // Sending messages through IsDialogMessageA keeps the sheet's keyboard handling
                // working while Ready blocks.
                if (!IsDialogMessageA(details_, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            }
        }
    }

    AdminHost& host_;
    // The last details sheet shown; it is nullptr until a details handler has run.
    HWND details_ = nullptr;
    ScriptSession& session_;
    std::ostream& out_;
};

}  // namespace

// Returns whatever session.Run returns: the tests see 0 when every line succeeded and 1 after any
// error.
int RunScript(AdminHost& host, std::istream& in, std::ostream& out) {
    ScriptSession session(in, out);
    HostCommands commands(host, session);
    return session.Run();
}

}  // namespace vpr::adminhost
