/*
 * Runs a test script against a program's dialogs. Lines come from a stack of sources: the script
 * stream at the bottom, and above it the stored block of each dialog now being worked on.
 * Top-level lines either run registered commands or arm handlers on the UI driver, for message
 * boxes, file and folder dialogs, popup menus and dialog blocks; each handler runs later, when
 * that window opens. The driver's listener turns failures into errors and sets the stop flag. Run
 * calls Begin, then Step until it returns false, then Finish. The exit code is 0, 1 for any error,
 * or 2 when the program failed to start.
 */
#include "vpr/script/script_session.h"

#include <functional>
#include <optional>
#include <sstream>
#include <utility>

#include "commdlg.h"
#include "dialog_controls.h"
#include "vpr/user/dialog.h"
#include "vpr/user/gdi.h"
#include "vpr/user/message_box.h"
#include "windows.h"

namespace vpr::script {
namespace {

namespace ui = vpr::user::ui;

// How long `wait` lets a dialog take to end by itself.
constexpr DWORD kWaitMilliseconds = 60000;

// Blanks are spaces, tabs and CRs. For example, " ab \r" becomes "ab", and a line of blanks only
// becomes "".
std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

Line MakeLine(const std::string& text) {
    Line line;
    line.text = Trim(text);
    std::istringstream in(line.text);
    // Words are split on any whitespace. A blank line therefore has no words, which the sources
    // use to skip it.
    for (std::string word; in >> word;) line.words.push_back(word);
    return line;
}

// The next line of a stream, ended by LF, CR LF or a CR alone; false at its end.
bool ReadLine(std::istream& in, std::string* line) {
    line->clear();
    bool read = false;
    for (char c; in.get(c);) {
        // This flag tells an empty last line apart from the end of the stream. A final line with
        // no line ending is still returned.
        read = true;
        if (c == '\n') return true;
        if (c == '\r') {
            // The LF of a CR LF pair is taken here, so it does not read as an extra blank line.
            if (in.peek() == '\n') in.get();
            return true;
        }
        *line += c;
    }
    return read;
}

// A line is text when it holds no control character but a tab.
bool IsText(const std::string& line) {
    for (unsigned char c : line)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    return true;
}

// A line as a terminal may show it: control characters in caret notation
// (^A, ^[, ^?), cut after about 80 characters.
std::string Shown(const std::string& line) {
    constexpr size_t kShown = 80;
    std::string shown;
    for (size_t i = 0; i < line.size(); ++i) {
        auto c = static_cast<unsigned char>(line[i]);
        // Cut between two characters, never inside one of several bytes.
        if (shown.size() >= kShown && (c & 0xC0) != 0x80) return shown + "...";
        if (c < 0x20 || c == 0x7F) {
            shown += '^';
            // Flipping bit 0x40 gives caret notation: 0x01 shows as "A", 0x1B as "[", and 0x7F as
            // "?".
            shown += static_cast<char>(c ^ 0x40);
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

// The script's own lines; blank lines and comments are skipped. A line that
// is not text goes to `notText` (its number and how it shows), which says
// whether to skip it.
class StreamSource : public LineSource {
public:
    using NotText = std::function<bool(int number, const std::string& shown)>;
    StreamSource(std::istream& in, NotText notText) : in_(in), notText_(std::move(notText)) {}
    bool Next(Line* line) override {
        for (std::string raw; ReadLine(in_, &raw);) {
            // Every physical line is counted, blank and comment lines included, so the numbers in
            // messages match the file.
            ++number_;
            // When the callback returns false, the line is not skipped and goes on like any other
            // line.
            if (!IsText(raw) && notText_(number_, Shown(raw))) continue;
            *line = MakeLine(raw);
            // The text is already trimmed, so an indented '#' also marks a comment.
            if (!line->words.empty() && line->text[0] != '#') return true;
        }
        return false;
    }

private:
    std::istream& in_;
    NotText notText_;
    int number_ = 0;
};

// The stored lines of a dialog block.
class BlockSource : public LineSource {
public:
    // The lines are shared rather than copied. Each new BlockSource starts again at the first
    // line.
    explicit BlockSource(std::shared_ptr<const std::vector<Line>> lines) : lines_(std::move(lines)) {}
    bool Next(Line* line) override {
        if (next_ >= lines_->size()) return false;
        *line = (*lines_)[next_++];
        return true;
    }

private:
    std::shared_ptr<const std::vector<Line>> lines_;
    size_t next_ = 0;
};

// The buttons of a message box by the names a script gives them.
int ButtonId(const std::string& name) {
    // Names must be in lower case. An unknown name gives 0, which Answer treats as no button.
    static const std::pair<const char*, int> kButtons[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                                                           {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                                                           {"no", IDNO}};
    for (const auto& [text, id] : kButtons)
        if (name == text) return id;
    return 0;
}

// A text of several lines printed on one: line breaks become "\n".
std::string OneLine(const std::string& text) {
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR LF pair yields a single "\n". A lone CR or LF does as well; for example, "a\r\nb"
        // prints as a, then backslash-n, then b.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r') line += "\\n";
        else line += text[i];
    }
    return line;
}

std::string ControlText(HWND dialog, int id) {
    char text[MAX_PATH] = {};
    // Text longer than the MAX_PATH buffer is cut.
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

bool IsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A path that does not exist gives INVALID_FILE_ATTRIBUTES and so is no folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Skips n words and returns the rest, trimmed, with its inner spacing kept. For example, with the
// text "set 12  a b", Rest(2) gives "a b". When the line has n words or fewer, the result is "".
std::string Line::Rest(size_t n) const {
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string::npos) return "";
        at = text.find_first_of(" \t", at);
        if (at == std::string::npos) return "";
    }
    return Trim(text.substr(at));
}

bool ParseNumber(const std::string& text, long* value) {
    try {
        size_t used = 0;
        *value = std::stol(text, &used, 0);
        // Trailing characters make this fail, so "12a" is refused, and empty or out-of-range text
        // ends in the catch.
        return used == text.size();
    } catch (...) {
        return false;
    }
}

ScriptSession::ScriptSession(std::istream& in, std::ostream& out) : in_(in), out_(out) {
    // A driver that is already installed is shared; otherwise the session creates one and keeps it
    // alive through ownDriver_ for its own lifetime.
    driver_ = user::UiDriver::Installed();
    if (!driver_) {
        ownDriver_ = std::make_unique<user::UiDriver>();
        driver_ = ownDriver_.get();
    }
}

ScriptSession::~ScriptSession() = default;

// A second registration of the same verb replaces the first.
void ScriptSession::AddCommand(const std::string& verb, Command command) { commands_[verb] = std::move(command); }

void ScriptSession::SetStart(std::function<bool()> start) { start_ = std::move(start); }

// Every error is printed, and the session keeps running; only the exit code changes.
void ScriptSession::Error(const std::string& what) {
    out_ << "error: " << what << "\n";
    failed_ = true;
}

// The returned flag is set by the handler when it fires. Finish reports each description whose
// flag is still false.
std::shared_ptr<bool> ScriptSession::Arm(const std::string& description) {
    auto used = std::make_shared<bool>(false);
    armed_.emplace_back(description, used);
    return used;
}

int ScriptSession::Run() {
    Begin();
    while (Step()) {
    }
    return Finish();
}

void ScriptSession::Begin() {
    // What the driver meets goes into the output as it happens.
    driver_->SetListener(user::UiDriver::Listener{
        [this](const std::string& failure) {
            // Once stopped, a box that keeps coming back is told once.
            bool fresh = reported_.insert(failure).second;
            if (!stopped_ || fresh) Error(failure);
        },
        [this](const std::string& file, UINT command, ULONG_PTR data) {
            // A HELP_CONTEXT request prints only the file and the data; any other request also
            // prints its command number between them.
            out_ << "help " << file << " " << (command == HELP_CONTEXT ? "" : std::to_string(command) + " ") << data
                 << "\n";
        },
        [this](const user::ModalElement&) { stopped_ = true; }});
    // A line that cannot be read as text is not run; after a stop it only counts.
    script_ = std::make_unique<StreamSource>(in_, [this](int number, const std::string& shown) {
        if (stopped_) return false;
        Error("line " + std::to_string(number) + " is not text: " + shown);
        return true;
    });
    // The script stays at the bottom of the stack until Finish pops it. Dialog blocks are pushed
    // above it while they run.
    sources_.push_back(script_.get());
}

bool ScriptSession::Step() {
    Line line;
    // Any one of these conditions ends the Run loop: a finished session, a failed start, a stop,
    // or the end of the script.
    if (finished_ || startFailed_ || stopped_ || !script_->Next(&line)) return false;
    Top(line);
    return true;
}

int ScriptSession::Finish(const std::string& endedBefore) {
    // A second call does no work and returns the same code as the first.
    if (finished_) return startFailed_ ? 2 : failed_ ? 1 : 0;
    finished_ = true;
    if (stopped_) {
        // What was armed for the lines after the box is not reported unused.
        int left = 0;
        // Reading the rest only to count it moves the script to its end. After the stop, the
        // not-text callback raises no errors while this happens.
        for (Line line; script_->Next(&line);) ++left;
        out_ << "stopped at the unexpected box" << (left ? "; lines not run: " + std::to_string(left) : "") << "\n";
    } else if (!endedBefore.empty()) {
        // The caller's reason is attached to each line that is left, and every such line becomes
        // its own error.
        for (Line line; script_->Next(&line);) Error(endedBefore + ": " + line.text);
    }
    // A script that never needed the program still starts it here, so a start that fails is still
    // reported through exit code 2.
    if (!startFailed_) EnsureStarted();
    sources_.pop_back();
    for (const auto& [description, used] : armed_)
        if (!*used && !startFailed_ && !stopped_) Error(description + ": never used");
    // Clearing the listener stops the driver from calling back into this session after it is done.
    driver_->SetListener({});
    if (startFailed_) return 2;
    return failed_ ? 1 : 0;
}

bool ScriptSession::EnsureStarted() {
    // The start callback runs at most once; with no callback set, starting always succeeds.
    if (started_) return true;
    started_ = true;
    if (start_ && !start_()) startFailed_ = true;
    return !startFailed_;
}

// `hold KEYS`: the keys (shift, ctrl, alt) are held down through the next
// line, whatever it opens. An empty list when a word names no such key.
static std::vector<int> HeldKeys(const Line& line) {
    std::vector<int> keys;
    for (size_t i = 1; i < line.words.size(); ++i) {
        const std::string& word = line.words[i];
        int key = word == "shift" ? VK_SHIFT : word == "ctrl" ? VK_CONTROL : word == "alt" ? VK_MENU : 0;
        if (!key) return {};
        keys.push_back(key);
    }
    return keys;
}

// Every hold line returns true, failed ones included, so the caller never also reports it as
// unknown. The held line is read from the same source, and the keys are released once it has run.
bool ScriptSession::Hold(const Line& line, LineSource& source, const std::function<void(const Line&)>& run) {
    if (line.words[0] != "hold") return false;
    std::vector<int> keys = HeldKeys(line);
    Line next;
    if (keys.empty()) {
        Error("hold needs keys: shift, ctrl, alt: " + line.text);
    } else if (!source.Next(&next)) {
        Error(line.text + ": no line to hold them through");
    } else {
        out_ << "holding " << line.Rest() << "\n";
        ui::HoldKeys(keys, true);
        run(next);
        ui::HoldKeys(keys, false);
    }
    return true;
}

void ScriptSession::Top(const Line& line) {
    // The held line is run through Top again, so a hold inside it, or a registered command, works
    // there too.
    if (Hold(line, *sources_.back(), [this](const Line& next) { Top(next); })) return;
    // A program's own command takes the place of a shared one of the same
    // verb at the top (the shell's `menu NAME TEXT` right-clicks the item).
    auto command = commands_.find(line.words[0]);
    if (command == commands_.end() && Shared(line, *sources_.back())) return;
    if (command == commands_.end()) return Error("unknown command: " + line.text);
    // A command that needs the program starts it first. If the start fails, the line is dropped,
    // and Step then ends the run.
    if (command->second.needsProgram && !EnsureStarted()) return;
    command->second.run(line);
}

// The commands that mean the same at the top and inside a dialog.
bool ScriptSession::Shared(const Line& line, LineSource& source) {
    const std::string& verb = line.words[0];
    if (verb == "echo") out_ << line.Rest() << "\n";
    else if (verb == "answer") Answer(line);
    else if (verb == "file") File(line);
    else if (verb == "folder") Folder(line);
    else if (verb == "dialog") Block(line, source);
    else if (verb == "menu") Menu(line);
    else return false;
    return true;
}

// Arms a handler for the next popup menu. The handler picks the item with the given text and
// returns its command id, or 0 when none is chosen.
void ScriptSession::Menu(const Line& line) {
    if (line.words.size() < 2) return Error("menu needs the text of a command");
    std::string text = line.Rest();
    auto used = Arm(line.text);
    driver_->OnPopupMenu([this, text, used](const user::PopupMenu& menu) {
        *used = true;
        std::string why;
        UINT command = ui::ChooseMenuItem(menu, text, &why);
        if (command)
            out_ << "chose menu " << text << "\n";
        else
            Error(why.empty() ? "the menu has no command " + text : why);
        return command;
    });
}

void ScriptSession::Answer(const Line& line) {
    if (line.words.size() < 2 || !ButtonId(line.words[1]))
        return Error("answer needs a button: ok, cancel, yes, no, abort, retry or ignore");
    std::string button = line.words[1];
    int id = ButtonId(button);
    auto used = Arm(line.text);
    // The handler is registered together with the words that follow the button name. When it
    // fires, it prints the box's caption and text, then clicks the button.
    driver_->OnMessageBox(line.Rest(2), [this, button, id, used](const user::ModalElement& box) {
        *used = true;
        out_ << "message " << box.caption << ": " << OneLine(box.text) << "\n";
        if (ui::Click(box.window, id)) out_ << "answered " << button << "\n";
        // If the box is still open after the click, for example because it has no such button, it
        // is ended here so the script does not wait on it.
        if (ui::IsOpen(box.window)) EndDialog(box.window, IDCANCEL);
    });
}

void ScriptSession::File(const Line& line) {
    std::string name = line.Rest();
    auto used = Arm(line.text);
    driver_->OnFileDialog([this, name, used](const user::ModalElement& dialog) {
        *used = true;
        HWND window = dialog.window;
        // A bare "file" cancels the dialog. Otherwise success requires that the typed name is
        // accepted, OK is clicked and the dialog has closed.
        if (name.empty()) {
            ui::Click(window, IDCANCEL);
            out_ << "file dialog \"" << dialog.caption << "\" cancelled\n";
        } else if (ui::ReplaceText(window, edt1, name) && ui::Click(window, IDOK) && !ui::IsOpen(window)) {
            out_ << "file " << name << "\n";
        } else if (ui::IsOpen(window)) {
            Error("the file dialog \"" + dialog.caption + "\" did not take " + name);
        }
        // Whatever happened, the dialog does not stay open once the handler returns.
        if (ui::IsOpen(window)) CancelDialog(window);
    });
}

// The Select Directory dialog is the file-open dialog on a template with a
// folder list: the person types the folder and OK opens it, then OK again
// takes the file name the dialog proposed, whose folder is the answer.
void ScriptSession::Folder(const Line& line) {
    std::string path = line.Rest();
    auto used = Arm(line.text);
    driver_->OnFileDialog([this, path, used](const user::ModalElement& dialog) {
        *used = true;
        HWND window = dialog.window;
        if (path.empty()) {
            ui::Click(window, IDCANCEL);
            out_ << "folder dialog \"" << dialog.caption << "\" cancelled\n";
        } else if (!IsFolder(path)) {
            Error("no folder " + path);
        } else {
            std::string proposed = ControlText(window, edt1);
            // The first OK must leave the dialog open, because it has only changed folder. The
            // second OK, with the proposed name or "*" when there was none, must then close it.
            if (ui::ReplaceText(window, edt1, path) && ui::Click(window, IDOK) && ui::IsOpen(window) &&
                ui::ReplaceText(window, edt1, proposed.empty() ? "*" : proposed) && ui::Click(window, IDOK) &&
                !ui::IsOpen(window))
                out_ << "folder " << path << "\n";
            else if (ui::IsOpen(window))
                Error("the dialog \"" + dialog.caption + "\" did not take the folder " + path);
        }
        if (ui::IsOpen(window)) CancelDialog(window);
    });
}

// `dialog ID` or `dialog "CAPTION"`: the lines up to the matching `end`
// become the block that the dialog's next opening runs.
void ScriptSession::Block(const Line& line, LineSource& source) {
    // Nested dialog lines deepen the count, so each end closes the innermost one. For "dialog 6",
    // "end", "end", the inner end only brings the depth back to 0 and is kept in the block, while
    // the outer end closes it.
    auto lines = std::make_shared<std::vector<Line>>();
    int depth = 0;
    bool ended = false;
    for (Line next; source.Next(&next);) {
        if (next.words[0] == "end" && depth-- == 0) {
            ended = true;
            break;
        }
        if (next.words[0] == "dialog") ++depth;
        lines->push_back(next);
    }
    // Without an end, the block takes every line left in the source and is still armed with them.
    if (!ended) Error(line.text + ": no end");
    std::string which = line.Rest();
    long id = 0;
    auto used = Arm(line.text);
    // While it runs, the block is the top source, so a hold or a nested dialog inside it reads its
    // lines from the block.
    auto run = [this, lines, used](const user::ModalElement& dialog) {
        *used = true;
        out_ << DialogName(dialog.window) << "\n";
        BlockSource block(lines);
        sources_.push_back(&block);
        RunDialogLines(dialog.window, block, true);
        sources_.pop_back();
    };
    // A caption must be wrapped in double quotes; anything else must be a template number accepted
    // by ParseNumber.
    if (which.size() >= 2 && which.front() == '"' && which.back() == '"')
        driver_->OnNextDialogCaption(which.substr(1, which.size() - 2), run);
    else if (ParseNumber(which, &id))
        driver_->OnDialog(static_cast<int>(id), run);
    else
        Error("dialog needs a template number or a caption in double quotes: " + line.text);
}

// Works on a dialog with lines from the current top source. In this mode it returns as soon as the
// dialog closes, leaving any later lines to that source's reader.
void ScriptSession::ActOnDialog(HWND dialog) { RunDialogLines(dialog, *sources_.back(), false); }

void ScriptSession::RunDialogLines(HWND dialog, LineSource& source, bool block) {
    // The name is taken while the dialog is open, because it cannot be read once the dialog has
    // closed.
    std::string name = DialogName(dialog);
    for (Line line;;) {
        if (!block && !ui::IsOpen(dialog)) return;
        if (stopped_ || !source.Next(&line)) break;
        if (!ui::IsOpen(dialog)) {
            // A dialog that ended by itself before its `wait` came up has
            // done what the line waits for.
            if (line.words.size() == 1 && line.words[0] == "wait") continue;
            Error(name + " closed with lines of its block left: " + line.text);
            // The rest of the block is drained so that none of it runs against a dialog that is
            // gone.
            while (source.Next(&line)) {
            }
            return;
        }
        InDialog(dialog, line, source);
    }
    if (ui::IsOpen(dialog)) {
        // When the lines run out with the dialog still open, it is cancelled, so the program can
        // go on; after a stop, only the cancel happens.
        if (!stopped_) Error(std::string(block ? "the block ended" : "the script ended") + " with " + name + " open");
        CancelDialog(dialog);
    }
}

void ScriptSession::InDialog(HWND dialog, const Line& line, LineSource& source) {
    // In a held line, dialog commands still reach this dialog and read from the same source.
    if (Hold(line, source, [&](const Line& next) { InDialog(dialog, next, source); })) return;
    if (Shared(line, source)) return;
    const std::vector<std::string>& words = line.words;
    const std::string& verb = words[0];
    long id = 0, number = 0;
    bool hasId = words.size() >= 2 && ParseNumber(words[1], &id);
    int control = static_cast<int>(id);
    std::string problem;
    if (verb == "ok" || verb == "cancel" || verb == "help") {
        ui::Click(dialog, verb == "ok" ? IDOK : verb == "cancel" ? IDCANCEL : IDHELP);
        // A property sheet stays open on OK when its page may not be left.
        std::string page = verb == "ok" && !stopped_ && ui::IsOpen(dialog) ? CurrentPageTitle(dialog) : "";
        if (!page.empty()) out_ << "ok refused: the page \"" << page << "\" may not be left now\n";
    } else if (verb == "close") {
        ui::CloseWindow(dialog);
    } else if (verb == "wait") {
        // If the dialog does not close within 60 seconds, it is cancelled after the error so the
        // script can go on.
        if (!ui::WaitForClose(dialog, kWaitMilliseconds)) {
            Error(DialogName(dialog) + " did not end by itself within 60 s");
            CancelDialog(dialog);
        }
    } else if (verb == "page" && words.size() >= 2) {
        problem = GotoPage(dialog, line.Rest());
        if (problem.empty()) out_ << "page " << line.Rest() << "\n";
    } else if (verb == "set" && hasId) {
        if (ui::ReplaceText(ControlOwner(dialog, control), control, line.Rest(2))) out_ << "set " << id << "\n";
    } else if (verb == "check" && hasId && words.size() == 3 && (words[2] == "on" || words[2] == "off")) {
        if (ui::Check(ControlOwner(dialog, control), control, words[2] == "on"))
            out_ << "checked " << id << " " << words[2] << "\n";
    } else if (verb == "press" && hasId && words.size() == 2) {
        if (ui::Click(ControlOwner(dialog, control), control)) out_ << "pressed " << id << "\n";
    } else if (verb == "click" && hasId && words.size() >= 3 && !IsPoint(words)) {
        problem = ClickText(ControlOwner(dialog, control), control, line.Rest(2));
    } else if (verb == "click" && hasId && words.size() == 4) {
        long x = 0, y = 0;
        if (!ParseNumber(words[2], &x) || !ParseNumber(words[3], &y))
            problem = "click needs a control and a point in it: " + line.text;
        else if (ui::ClickPoint(ControlOwner(dialog, control), control, static_cast<int>(x), static_cast<int>(y)))
            out_ << "clicked " << id << " at " << x << " " << y << "\n";
    } else if (verb == "slide" && hasId && words.size() == 3) {
        long position = 0;
        if (!ParseNumber(words[2], &position))
            problem = "slide needs a trackbar and a position: " + line.text;
        else if (ui::MoveSlider(ControlOwner(dialog, control), control, static_cast<int>(position)))
            out_ << "slid " << id << " to " << position << "\n";
    } else if (verb == "alt" && words.size() == 2 && words[1].size() == 1) {
        // This takes a single character only; "alt" with a longer word falls through to the checks
        // below.
        if (ui::PressAltKey(dialog, words[1][0])) out_ << "pressed alt " << words[1] << "\n";
    } else if (verb == "choose" && hasId && words.size() >= 3) {
        bool add = words.size() >= 4 && words.back() == "add";
        std::string which = line.Rest(2);
        // This cuts off the trailing "add" and the blanks before it. For example, "Red apple add"
        // has length 13; the search starts at index 9, the space before "add", finds 'e' at 8, and
        // so keeps "Red apple".
        if (add) which = which.substr(0, which.find_last_not_of(" \t", which.size() - 4) + 1);
        problem = ChooseRow(dialog, control, which, add);
        if (problem.empty()) out_ << "chose " << id << " " << which << "\n";
    } else if (verb == "show" && hasId && words.size() == 2) {
        problem = ShowControl(dialog, control, out_);
    } else if (verb == "open" && hasId && words.size() >= 3) {
        problem = OpenRow(dialog, control, line.Rest(2));
        if (problem.empty()) out_ << "opened " << id << " " << line.Rest(2) << "\n";
    } else if (verb == "column" && hasId && words.size() == 3 && ParseNumber(words[2], &number)) {
        // The script counts columns from 1 and the driver from 0.
        if (ui::ClickColumn(ControlOwner(dialog, control), control, static_cast<int>(number) - 1))
            out_ << "clicked column " << id << " " << number << "\n";
    } else if (verb == "node" && hasId && words.size() >= 3) {
        std::vector<std::string> labels;
        std::string rest = line.Rest(2);
        // The path is split on " > ": "Root > Child > Leaf" gives three labels, and a text with no
        // separator gives one.
        for (size_t start = 0;;) {
            size_t at = rest.find(" > ", start);
            labels.push_back(rest.substr(start, at == std::string::npos ? std::string::npos : at - start));
            if (at == std::string::npos) break;
            start = at + 3;
        }
        if (ui::SelectTreeNode(ControlOwner(dialog, control), control, labels)) out_ << "node " << id << " " << rest << "\n";
    } else if (verb == "label" && hasId) {
        std::optional<std::string> text;
        // Without a text, the label edit is cancelled rather than given a new value.
        if (words.size() >= 3) text = line.Rest(2);
        if (ui::EditLabel(ControlOwner(dialog, control), control, text))
            out_ << "label " << id << (text ? " " + *text : std::string(" cancelled")) << "\n";
    } else if (verb == "type" && hasId && words.size() >= 3) {
        if (ui::Type(ControlOwner(dialog, control), control, line.Rest(2))) out_ << "typed " << id << "\n";
    } else if (verb == "key" && hasId && words.size() >= 3) {
        bool shift = false, ctrl = false;
        // Words after the key name only switch modifiers on; any word other than shift or ctrl is
        // ignored.
        for (size_t i = 3; i < words.size(); ++i) {
            shift = shift || words[i] == "shift";
            ctrl = ctrl || words[i] == "ctrl";
        }
        problem = PressNamedKey(dialog, control, words[2], shift, ctrl);
        if (problem.empty()) out_ << "pressed key " << words[2] << "\n";
    } else if (verb == "key" && words.size() == 2) {
        problem = PressKeyAtFocus(dialog, words[1]);
        if (problem.empty()) out_ << "pressed key " << words[1] << "\n";
    } else if (auto command = commands_.find(verb); command != commands_.end() && command->second.inDialogs) {
        command->second.run(line);
    } else {
        problem = "not a command of " + DialogName(dialog) + ": " + line.text;
    }
    // Problems from every branch are reported here, in one place.
    if (!problem.empty()) Error(problem);
}

// `click ID X Y` names a point; anything else after the control is a text.
bool ScriptSession::IsPoint(const std::vector<std::string>& words) {
    long number = 0;
    // Both words must parse as numbers; the value read is not used.
    return words.size() == 4 && ParseNumber(words[2], &number) && ParseNumber(words[3], &number);
}

// `click ID TEXT [#N]`: the control is painted afresh and clicked in the
// middle of the N-th place where it drew exactly TEXT (the only one when N
// is not given). What went wrong, or empty.
std::string ScriptSession::ClickText(HWND owner, int id, const std::string& which) {
    std::string text = which;
    long nth = 0;
    // A trailing " #N" with N of at least 1 selects one of several places. Otherwise the whole
    // text is matched, so "Save #2" looks for "Save", while "Save #0" looks for "Save #0".
    size_t hash = which.rfind(" #");
    if (hash != std::string::npos && ParseNumber(which.substr(hash + 2), &nth) && nth >= 1)
        text = which.substr(0, hash);
    else
        nth = 0;
    HWND control = GetDlgItem(owner, id);
    if (!control) return "no control " + std::to_string(id);
    // The old record is cleared and the control repainted at once, so the matches come only from
    // what it draws now.
    user::ClearPaintRecord(control);
    InvalidateRect(control, nullptr, TRUE);
    user::PaintNow(control);
    std::vector<RECT> places;
    for (const user::GdiCall& call : user::PaintRecord(control))
        if (call.kind == user::GdiCall::Kind::kText && call.text == text) places.push_back(call.rect);
    if (places.empty()) return "control " + std::to_string(id) + " shows no \"" + text + "\"";
    // Text drawn more than once needs #N; the error lists the middle of every place, in paint
    // order.
    if (nth == 0 && places.size() > 1) {
        std::string list;
        for (const RECT& r : places)
            list += " (" + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) + ")";
        return "control " + std::to_string(id) + " shows \"" + text + "\" " + std::to_string(places.size()) +
               " times, at" + list + ": say which with #N";
    }
    size_t index = nth == 0 ? 0 : static_cast<size_t>(nth - 1);
    if (index >= places.size())
        return "control " + std::to_string(id) + " shows \"" + text + "\" only " + std::to_string(places.size()) +
               " times";
    const RECT& place = places[index];
    // The click lands in the middle of the chosen place, in the control's own coordinates.
    if (ui::ClickPoint(owner, id, (place.left + place.right) / 2, (place.top + place.bottom) / 2))
        out_ << "clicked " << id << " on " << which << "\n";
    return "";
}

void ScriptSession::CancelDialog(HWND dialog) {
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    // The Cancel button is clicked only when it is visible and enabled. A dialog still open after
    // that is ended with IDCANCEL directly.
    if (cancel && IsWindowVisible(cancel) && IsWindowEnabled(cancel)) ui::Click(dialog, IDCANCEL);
    if (ui::IsOpen(dialog)) EndDialog(dialog, IDCANCEL);
}

}  // namespace vpr::script
