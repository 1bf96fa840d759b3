// Scripts against a small program of our own: its start shows a warning,
// and `open ID` runs one of the test resources' dialogs, whose buttons open a
// message box, the save dialog, a nested dialog, a folder picker, help, or
// end the dialog from another thread.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <memory>
#include <thread>

#include "commdlg.h"
#include "vpr/script/script_session.h"
#include "vpr/testing/temp_machine.h"
#include "vpr/win/clock.h"
#include "windows.h"

namespace {

using vpr::script::Line;
using vpr::script::ScriptSession;

// A message of the dialog's own, posted from the helper thread that button 110 starts and handled
// by EverythingProc, so the dialog ends on its own thread with result 7.
constexpr UINT kEndLater = WM_USER + 1;

// Runs the nested dialog 200: button 202 shows an OK/Cancel box whose answer is dropped, and OK or
// Cancel end the dialog with their own id, so its DialogBoxParamA returns 1 or 2.
INT_PTR CALLBACK MoreProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case 202: MessageBoxA(dialog, "Sure about more?", "Question 2", MB_OKCANCEL); return TRUE;
    case IDOK:
    case IDCANCEL: EndDialog(dialog, LOWORD(wParam)); return TRUE;
    }
    return FALSE;
}

// Asks for a path and writes it, or "(none)" when nothing was chosen or the dialog was cancelled,
// into control 101 of the calling dialog, where `show 101` reads it back.
void AskForFile(HWND dialog, bool folder) {
    // Zero-filled so the save dialog starts with no name; nMaxFile is in characters, which for a
    // char buffer equals its size.
    char file[MAX_PATH] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    BOOL chosen = FALSE;
    if (folder) {
        std::strcpy(file, "DIRSEL.EXE");
        // The template is a resource of this module, so the dialog must be told the module along
        // with OFN_ENABLETEMPLATE.
        ofn.hInstance = GetModuleHandleA(nullptr);
        ofn.lpTemplateName = MAKEINTRESOURCEA(300);
        ofn.Flags = OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;
        chosen = GetOpenFileNameA(&ofn);
        // Ends the text just before the file name: for "C:\DOCS\DIRSEL.EXE" nFileOffset is 8, so
        // file[7] becomes '\0' and "C:\DOCS" is left, as the folder case expects; an offset of 0
        // leaves an empty string.
        if (chosen) file[ofn.nFileOffset > 0 ? ofn.nFileOffset - 1 : 0] = '\0';
    } else {
        // OFN_OVERWRITEPROMPT makes the dialog ask before it replaces an existing file; the
        // overwrite case answers that box with `answer yes C:\DOCS\old.txt`.
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
        chosen = GetSaveFileNameA(&ofn);
    }
    SetDlgItemTextA(dialog, 101, chosen ? file : "(none)");
}

// Runs dialog 100 ("Everything"): it fills its list controls at start, and each button leads to
// one of the windows the scripts drive.
INT_PTR CALLBACK EverythingProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        // List box 103 gets three rows in order; the scripts choose "beta" or "#3" among them and
        // `show 103` stars the selected rows.
        for (const char* row : {"alpha", "beta", "gamma"})
            SendDlgItemMessageA(dialog, 103, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
        for (const char* row : {"red", "green"})
            SendDlgItemMessageA(dialog, 104, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
        // The combo box starts on its first row, "red", so a later `choose 104 green` is a real
        // change.
        SendDlgItemMessageA(dialog, 104, CB_SETCURSEL, 0, 0);
        int index = 0;
        for (const char* row : {"one", "two"}) {
            LVITEMA item{};
            item.mask = LVIF_TEXT;
            // Each row goes in at the next index, so the list view keeps the order "one", "two".
            item.iItem = index++;
            item.pszText = const_cast<char*>(row);
            SendDlgItemMessageA(dialog, 105, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
        TVINSERTSTRUCTA insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<char*>("root");
        // The root's handle becomes the parent of "leaf", so `show 106` prints "leaf" indented
        // under "root".
        auto root = reinterpret_cast<HTREEITEM>(
            SendDlgItemMessageA(dialog, 106, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
        insert.hParent = root;
        insert.item.pszText = const_cast<char*>("leaf");
        SendDlgItemMessageA(dialog, 106, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
        return TRUE;
    }
    case kEndLater:
        // Takes the manual clock that button 110 put in place off the platform again before the
        // dialog ends.
        vpr::win::SetClock(nullptr);
        EndDialog(dialog, 7);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 107:
            // Control 101 shows "yes" only for IDYES; any other answer, or a failed box, shows
            // "no".
            SetDlgItemTextA(dialog, 101, MessageBoxA(dialog, "Really?", "Question", MB_YESNO) == IDYES ? "yes" : "no");
            return TRUE;
        case 108: AskForFile(dialog, false); return TRUE;
        // The nested dialog is owned by this one, and its result is dropped.
        case 109: DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(200), dialog, MoreProc, 0); return TRUE;
        case 110: {
            // Ends the dialog from another thread once the person waits for
            // it: a manual clock tells when the dialog's thread blocks in its
            // timed wait, so the end never comes while the press still pumps.
            auto clock = std::make_shared<vpr::win::ManualClock>();
            // The clock has to be in place before this handler returns, so the dialog's next timed
            // wait is seen by it.
            vpr::win::SetClock(clock);
            // The thread holds its own reference to the clock, so the clock outlives this handler;
            // the thread is detached and the dialog is never waited on to end it.
            std::thread([dialog, clock] {
                // Blocks until exactly one waiter sits in a timed wait, which is the moment the
                // script's `wait` blocks.
                clock->WaitForTimedWaiters(1);
                PostMessageA(dialog, kEndLater, 0, 0);
            }).detach();
            return TRUE;
        }
        case 111: AskForFile(dialog, true); return TRUE;
        case IDHELP: WinHelpA(dialog, "test.hlp", HELP_CONTEXT, 4711); return TRUE;
        case IDOK:
        // Ends the dialog with the button's id, so the scripts see "ended with 1" after ok and
        // "ended with 2" after cancel or escape.
        case IDCANCEL: EndDialog(dialog, LOWORD(wParam)); return TRUE;
        }
        return FALSE;
    case WM_HELP: WinHelpA(dialog, "test.hlp", HELP_CONTEXT, 4711); return TRUE;
    }
    return FALSE;
}

// One scripted run: name becomes the test's name, script is fed to the session, output must equal
// everything written to out_, and exitCode must equal what Run answers.
struct Case {
    const char* name;
    const char* script;
    const char* output;
    int exitCode;
};
// A case is printed as text, not as raw bytes, when it fails.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each test gets a fresh fixture, so out_ starts empty and the C:\DOCS files are made anew.
class ScriptSessionTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // Both calls fail when the folder or file is already there, so a test never starts on
        // files left over from another.
        ASSERT_TRUE(CreateDirectoryA("C:\\DOCS", nullptr));
        HANDLE file = CreateFileA("C:\\DOCS\\old.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }

    // Builds a session on the script text that writes to out_, gives it the program's start and
    // the `open` and `nag` commands, and answers the session's exit code; startWorks false makes
    // the start fail.
    int Run(const std::string& script, bool startWorks = true) {
        std::istringstream in(script);
        ScriptSession session(in, out_);
        // The start shows a "Warming up" box first, so every script that gets the program started
        // has to answer it, and only then prints whether it started.
        session.SetStart([&] {
            MessageBoxA(nullptr, "Warming up", "Tester", MB_OK);
            out_ << (startWorks ? "started\n" : "cannot start\n");
            return startWorks;
        });
        session.AddCommand("open", {[&](const Line& line) {
                                        long id = 0;
                                        // When the rest of the line is no number, id stays 0.
                                        vpr::script::ParseNumber(line.Rest(), &id);
                                        // The dialog has no owner, and DialogBoxParamA's result,
                                        // such as 1 after ok or 7 after button 110, is printed as
                                        // "ended with".
                                        INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr),
                                                                         MAKEINTRESOURCEA(id), nullptr, EverythingProc, 0);
                                        out_ << "dialog " << id << " ended with " << result << "\n";
                                    },
                                    true, false});
        // Asks the same question three times and another once, as a wait
        // that keeps asking a page would.
        session.AddCommand("nag", {[&](const Line&) {
                                       // Three identical boxes and one other: the expected output
                                       // tells the repeated box once and the other box once.
                                       for (const char* text : {"Again?", "Again?", "Again?", "Other?"})
                                           MessageBoxA(nullptr, text, "Nag", MB_OK);
                                       out_ << "nagged\n";
                                   },
                                   true, false});
        // The result is 0 when nothing went wrong, 1 after an error and 2 when the start failed,
        // as the cases below expect.
        return session.Run();
    }

    vpr::testing::TempMachine machine_;
    // Collects what the session and the commands print, in order; each test compares all of it at
    // once.
    std::ostringstream out_;
};

TEST_P(ScriptSessionTest, PrintsWhatHappenedAndAnswersTheExitCode) {
    const Case& c = GetParam();
    // On a wrong exit code the whole output is printed with the failure.
    EXPECT_EQ(Run(c.script), c.exitCode) << out_.str();
    EXPECT_EQ(out_.str(), c.output);
}

// Every case whose output shows an "error:" line or a stop at an unexpected box expects exit code
// 1; the others expect 0.
const Case kCases[] = {
    {"AClickAtAPointAndAMnemonic",
     "answer ok Warming\n"
     "dialog 100\n"
     "  click 103 5 20\n"
     "  show 103\n"
     "  answer yes Really\n"
     "  alt a\n"
     "  show 101\n"
     "  ok\n"
     "end\n"
     "open 100\n",
     "message Tester: Warming up\n"
     "answered ok\n"
     "started\n"
     "dialog 100 \"Everything\"\n"
     "clicked 103 at 5 20\n"
     "103:\n"
     "  alpha\n"
     "* beta\n"
     "  gamma\n"
     "message Question: Really?\n"
     "answered yes\n"
     "pressed alt a\n"
     "101: yes\n"
     "dialog 100 ended with 1\n",
     0},
    {"EveryControlCommandAndANestedBlock",
     "answer ok Warming\n"
     "dialog 100\n"
     "  set 101 Hello\n"
     "  check 102 on\n"
     "  choose 103 beta\n"
     "  choose 103 #3 add\n"
     "  choose 104 green\n"
     "  choose 105 two\n"
     "  show 101\n"
     "  show 103\n"
     "  show 104\n"
     "  show 105\n"
     "  show 106\n"
     "  dialog 200\n"
     "    answer cancel Sure\n"
     "    set 201 inner\n"
     "    press 202\n"
     "    ok\n"
     "  end\n"
     "  press 109\n"
     "  help\n"
     "  ok\n"
     "end\n"
     "open 100\n",
     "message Tester: Warming up\n"
     "answered ok\n"
     "started\n"
     "dialog 100 \"Everything\"\n"
     "set 101\n"
     "checked 102 on\n"
     "chose 103 beta\n"
     "chose 103 #3\n"
     "chose 104 green\n"
     "chose 105 two\n"
     "101: Hello\n"
     "103:\n"
     "  alpha\n"
     "* beta\n"
     "* gamma\n"
     "104:\n"
     "  red\n"
     "* green\n"
     "105:\n"
     "  one\n"
     "* two\n"
     "106:\n"
     "  root\n"
     "    leaf\n"
     "dialog 200 \"More\"\n"
     "set 201\n"
     "message Question 2: Sure about more?\n"
     "answered cancel\n"
     "pressed 202\n"
     "pressed 109\n"
     "help test.hlp 4711\n"
     "dialog 100 ended with 1\n",
     0},
    {"FileWithAnOverwritePrompt",
     "answer ok\n"
     "dialog 100\n"
     "  answer yes C:\\DOCS\\old.txt\n"
     "  file C:\\DOCS\\old.txt\n"
     "  press 108\n"
     "  show 101\n"
     "  file\n"
     "  press 108\n"
     "  show 101\n"
     "  ok\n"
     "end\n"
     "open 100\n",
     "message Tester: Warming up\n"
     "answered ok\n"
     "started\n"
     "dialog 100 \"Everything\"\n"
     "message Save As: C:\\DOCS\\old.txt already exists.\\nDo you want to replace it?\n"
     "answered yes\n"
     "file C:\\DOCS\\old.txt\n"
     "pressed 108\n"
     "101: C:\\DOCS\\old.txt\n"
     "file dialog \"Save As\" cancelled\n"
     "pressed 108\n"
     "101: (none)\n"
     "dialog 100 ended with 1\n",
     0},
    {"FolderGoesToAnExistingFolderOnly",
     "answer ok\n"
     "dialog 100\n"
     "  folder C:\\DOCS\n"
     "  press 111\n"
     "  show 101\n"
     "  folder C:\\NOWHERE\n"
     "  press 111\n"
     "  show 101\n"
     "  ok\n"
     "end\n"
     "open 100\n",
     "message Tester: Warming up\n"
     "answered ok\n"
     "started\n"
     "dialog 100 \"Everything\"\n"
     "folder C:\\DOCS\n"
     "pressed 111\n"
     "101: C:\\DOCS\n"
     "error: no folder C:\\NOWHERE\n"
     "pressed 111\n"
     "101: (none)\n"
     "dialog 100 ended with 1\n",
     1},
    {"BlocksLeftOpenOrClosedEarlyAndAnUnusedAnswer",
     "answer ok Warming\n"
     "dialog 200\n"
     "  set 201 x\n"
     "end\n"
     "dialog 100\n"
     "  press 109\n"
     "  ok\n"
     "  set 101 late\n"
     "end\n"
     "answer ok Never shown\n"
     "open 100\n",
     "message Tester: Warming up\n"
     "answered ok\n"
     "started\n"
     "dialog 100 \"Everything\"\n"
     "dialog 200 \"More\"\n"
     "set 201\n"
     "error: the block ended with dialog 200 \"More\" open\n"
     "pressed 109\n"
     "error: dialog 100 \"Everything\" closed with lines of its block left: set 101 late\n"
     "dialog 100 ended with 1\n"
     "error: answer ok Never shown: never used\n",
     1},
    {"AWaitForADialogThatHasEndedAlreadyIsMet",
     "answer ok Warming\n"
     "dialog 100\n"
     "  ok\n"
     "  wait\n"
     "end\n"
     "open 100\n",
     "message Tester: Warming up\n"
     "answered ok\n"
     "started\n"
     "dialog 100 \"Everything\"\n"
     "dialog 100 ended with 1\n",
     0},
    {"WaitCloseAndAnUnexpectedBox",
     "answer ok\n"
     "dialog 100\n"
     "  press 110\n"
     "  wait\n"
     "end\n"
     "open 100\n"
     "dialog \"Everything\"\n"
     "  press 107\n"
     "  close\n"
     "end\n"
     "open 100\n",
     "message Tester: Warming up\n"
     "answered ok\n"
     "started\n"
     "dialog 100 \"Everything\"\n"
     "pressed 110\n"
     "dialog 100 ended with 7\n"
     "dialog 100 \"Everything\"\n"
     "error: unexpected message box \"Question\" (Really?)\n"
     "pressed 107\n"
     "dialog 100 ended with 2\n"
     "stopped at the unexpected box\n",
     1},
    {"AnUnexpectedBoxStopsTheScriptAndIsToldOnce",
     "answer ok Warming\n"
     "answer ok Never reached\n"
     "nag\n"
     "echo after\n"
     "nag\n",
     "message Tester: Warming up\n"
     "answered ok\n"
     "started\n"
     "error: unexpected message box \"Nag\" (Again?)\n"
     "error: unexpected message box \"Nag\" (Other?)\n"
     "nagged\n"
     "stopped at the unexpected box; lines not run: 2\n",
     1},
    {"KeyF1GivesTheHelpOfTheHelpButton",
     "answer ok Warming\n"
     "dialog 100\n"
     "  key F1\n"
     "  help\n"
     "  key F13\n"
     "  key escape\n"
     "end\n"
     "open 100\n",
     "message Tester: Warming up\n"
     "answered ok\n"
     "started\n"
     "dialog 100 \"Everything\"\n"
     "help test.hlp 4711\n"
     "pressed key F1\n"
     "help test.hlp 4711\n"
     "error: no key F13\n"
     "pressed key escape\n"
     "dialog 100 ended with 2\n",
     1},
    {"TheProgramStartsAtTheEndWhenNoCommandNeedsIt",
     "echo before\n"
     "answer ok Warming\n",
     "before\n"
     "message Tester: Warming up\n"
     "answered ok\n"
     "started\n",
     0},
    {"UnknownCommandsAndMisplacedOnes",
     "answer ok\n"
     "frobnicate\n"
     "set 101 x\n"
     "answer maybe\n"
     "dialog 100\n"
     "  open 100\n"
     "  cancel\n"
     "end\n"
     "open 100\n",
     "error: unknown command: frobnicate\n"
     "error: unknown command: set 101 x\n"
     "error: answer needs a button: ok, cancel, yes, no, abort, retry or ignore\n"
     "message Tester: Warming up\n"
     "answered ok\n"
     "started\n"
     "dialog 100 \"Everything\"\n"
     "error: not a command of dialog 100 \"Everything\": open 100\n"
     "dialog 100 ended with 2\n",
     1},
};

// Each case's name becomes its test's name, so the names must be unique and consist of letters
// only.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptSessionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines end with LF, CR LF or CR, and a tab is text. A line holding another
// control character is not run: it is an error showing it in caret notation,
// cut after about 80 characters.
TEST_F(ScriptSessionTest, ALineThatIsNotTextIsShownAndNotRun) {
    // 105 visible characters before the control byte; the expected error keeps "echo " plus 75
    // 'x', which is 80 characters, and then "...".
    const std::string longLine = "echo " + std::string(100, 'x') + "\x02";
    EXPECT_EQ(Run("answer ok Warming\r\n"
                  "echo one\r"
                  "\techo\ttwo\n"
                  "echo \x1b[1mbold\x01\x7f\n" +
                  longLine + "\n"
                  "echo three\n"),
              1);
    EXPECT_EQ(out_.str(),
              "one\n"
              "two\n"
              "error: line 4 is not text: echo ^[[1mbold^A^?\n"
              "error: line 5 is not text: echo " +
                  std::string(75, 'x') +
                  "...\n"
                  "three\n"
                  "message Tester: Warming up\n"
                  "answered ok\n"
                  "started\n");
}

// A script file that is not text is refused whole, before any line runs.
TEST_F(ScriptSessionTest, OnlyATextFileOpensAsAScript) {
    // The script files go under the temporary machine's root.
    std::string folder = machine_.root() + "/scripts";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    std::ofstream(folder + "/text.txt") << "echo one\r\necho two\n";
    // The length is given because the content holds NUL bytes: built from a C string alone, it
    // would stop at the first NUL.
    std::ofstream(folder + "/template.qmt", std::ios::binary) << std::string("QMT FILE\x0d\0\0\0\x01\0", 14);
    std::string problem;
    std::unique_ptr<std::istream> in = vpr::script::OpenScriptFile(folder + "/text.txt", &problem);
    ASSERT_NE(in, nullptr) << problem;
    // A text file comes back byte for byte, its CR LF kept.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*in), {}), "echo one\r\necho two\n");
    struct Case {
        std::string path;
        std::string problem;
    } cases[] = {
        {folder + "/template.qmt", "the script " + folder + "/template.qmt is not a text file"},
        {folder + "/missing.txt",
         "cannot read the script " + folder + "/missing.txt: the file does not exist (error 2)"},
        {folder, "the script " + folder + " is a folder, not a file"},
    };
    for (const Case& c : cases) {
        // Cleared first so each path's message is compared on its own, not after the last one's.
        problem.clear();
        EXPECT_EQ(vpr::script::OpenScriptFile(c.path, &problem), nullptr) << c.path;
        EXPECT_EQ(problem, c.problem);
    }
}

TEST_F(ScriptSessionTest, AProgramThatCannotStartEndsTheScriptWithTwo) {
    // The start runs only when `open` needs it, so "first" is printed before "Warming up", and
    // after the failed start neither `open` nor "echo never" runs.
    EXPECT_EQ(Run("answer ok\necho first\nopen 100\necho never\n", false), 2);
    EXPECT_EQ(out_.str(), "first\nmessage Tester: Warming up\nanswered ok\ncannot start\n");
}

}  // namespace
