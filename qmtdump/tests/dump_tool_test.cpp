/*
 * Tests the QMT-to-QXT dump tool in two ways. One runs DumpTool inside the process, with its
 * console caught in a memory stream and a counting random source. The other spawns the built
 * qmtdump binary in the test's own temporary folder, pipes back its standard output, and feeds
 * standard input from /dev/null or from a pseudo-terminal holding typed lines. Each test writes
 * templates made of the "QMT FILE" signature plus little-endian words, runs the tool, then checks
 * the console, the exit code and the written files against fixed strings or a golden text form.
 * The in-process runs change the current directory and put it back before checking.
 */
#include "qmtdump/dump_tool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entry_builder.h"
#include "every_kind_template.h"
#include "vpr/win/file_fault.h"
#include "vpr/testing/build_folder.h"

namespace fs = std::filesystem;

// Declared here so that posix_spawn can hand the test's own environment to the child.
extern char** environ;

namespace {

// The tool's usage text: the whole expected console for the help switches, and the tail of every
// command-line refusal.
const char kUsage[] =
    "\n"
    "QMTDUMP -- Application Object Template Dump Utility v1.0\n"
    "\n"
    "Usage:\n"
    "\tQMTDUMP [import filename (.QMT)] [export filename (.QXT)]\n"
    "\n"
    "\timport filename - name of file to import (must be .QMT type).\n"
    "\texport filename - name of file to export (will be .QXT type).\n"
    "\n";

// Reads the file as raw bytes. A file that cannot be opened yields an empty string, so the golden
// check asserts non-empty first.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the file is complete before the
// next line runs.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A template of two inventory records (16 bytes each): 40 bytes in all, so
// the progress reads 60% and then 100%.
std::string TwoRecordTemplate() {
    // Each Le32 list is four 32-bit words, 16 bytes. The output test shows these two records
    // dumping as [Inventory RAM] Value=64 and [Inventory Processor] Value=Pentium. Progress counts
    // the signature: 24 of 40 bytes gives 60%.
    return "QMT FILE" + Le32({13, 1, 16, 64}) + Le32({15, 1, 16, 3});
}

// exitCode stays -1 when the spawn failed or the child did not exit normally, for example when a
// signal killed it.
struct RunResult {
    int exitCode;
    std::string console;
};

// Runs the built qmtdump in `dir`. Without `typed` its standard input is not
// a terminal; with it, standard input and error are a terminal on which
// `typed` is typed.
RunResult RunQmtDump(const fs::path& dir, const std::vector<std::string>& args,
                     const char* typed = nullptr) {
    // Runs the real binary rather than DumpTool, so exit codes and real standard streams are
    // exercised.
    std::string program = vpr::testing::BuildBinFolder() + "/qmtdump";
    // posix_spawn takes non-const strings, hence the casts. The pointers into args stay valid
    // because the caller's vector outlives the spawn.
    std::vector<char*> argv{const_cast<char*>("qmtdump")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Only standard output comes back through this pipe. Standard error goes to the terminal when
    // text is typed; otherwise it is inherited.
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int terminal = -1;
    if (typed != nullptr) {
        // The master side stays here, and the child opens the slave as standard input and error.
        // O_NOCTTY keeps it from becoming anyone's controlling terminal.
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(terminal, 0);
        EXPECT_EQ(::grantpt(terminal), 0);
        EXPECT_EQ(::unlockpt(terminal), 0);
        const char* side = ::ptsname(terminal);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, side, O_RDWR | O_NOCTTY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, side, O_RDWR | O_NOCTTY, 0);
        // The typed lines are written before the spawn, so they already wait in the terminal's
        // input queue when the tool reads.
        EXPECT_EQ(::write(terminal, typed, std::strlen(typed)), static_cast<ssize_t>(std::strlen(typed)));
    } else {
        // With /dev/null the tool finds no terminal to ask on; the "no name" case then expects
        // exit 3 and no output.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    // The child keeps only standard output as a writer of the pipe. Its copies of both original
    // ends are closed, so end-of-file depends only on the child's stdout.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    // The child starts in dir, so relative names, default output names and side files all resolve
    // there.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    EXPECT_EQ(spawned, 0) << program;

    RunResult result{-1, ""};
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0) result.console.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    // The status is waited for only after a successful spawn. An exit code is taken only from a
    // normal exit.
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    // The master is closed only after the child has exited, so the child's terminal stays open for
    // as long as it reads.
    if (terminal >= 0) ::close(terminal);
    return result;
}

class QmtDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named by process id, so separate test processes do not share it. Removing
        // it first clears leftovers from an earlier process with the same id.
        dir_ = fs::temp_directory_path() / ("qmtdump-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(QmtDumpTest, EveryKindMatchesTheGoldenTextForm) {
    ASSERT_TRUE(WriteEveryKindTemplate((dir_ / "every.qmt").string()));
    // Side files land in the current directory.
    fs::path saved = fs::current_path();
    fs::current_path(dir_);
    char* console = nullptr;
    size_t consoleSize = 0;
    // open_memstream fills a malloc'd buffer. console and consoleSize are valid only after fclose,
    // which is why the string is built after fclose and the buffer freed afterwards.
    FILE* consoleFile = open_memstream(&console, &consoleSize);
    DumpTool tool(consoleFile);
    // The source returns 0x1000, 0x1001 and so on, so whatever the tool draws from it is the same
    // on each run and the golden file can match byte for byte.
    uint32_t next = 0x1000;
    tool.SetRandomSource([&next] { return next++; });
    char arg0[] = "qmtdump";
    char arg1[] = "every.qmt";
    char* argv[] = {arg0, arg1, nullptr};
    int exitCode = tool.Run(2, argv);
    std::fclose(consoleFile);
    std::string printed(console, consoleSize);
    std::free(console);
    fs::current_path(saved);

    EXPECT_EQ(exitCode, kDumpDone);
    std::string golden = ReadFile(fs::path(QMTDUMP_TEST_DATA) / "every_kind.qxt");
    ASSERT_FALSE(golden.empty());
    // The default output name is the input's name with its extension replaced by upper-case .QXT.
    EXPECT_EQ(ReadFile(dir_ / "every.QXT"), golden);

    size_t count = 0;
    const ExpectedSideFile* sideFiles = EveryKindSideFiles(&count);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(ReadFile(dir_ / sideFiles[i].name), sideFiles[i].contents) << sideFiles[i].name;
    }

    // The console: the conversion lines, progress figures that end at 100%,
    // one note per unknown section and value, and the summary.
    EXPECT_EQ(printed.rfind("Converting QMT -> QXT\n  Input file: every.qmt\n"
                            "  Output file: every.QXT\n", 0),
              0u);
    // A progress figure is followed by four backspaces, so the next figure overwrites it in place.
    EXPECT_NE(printed.find("100%\b\b\b\b"), std::string::npos);
    const std::string summary = "==== 82 entries processed ====\n";
    ASSERT_GT(printed.size(), summary.size());
    EXPECT_EQ(printed.substr(printed.size() - summary.size()), summary);
    auto occurrences = [&printed](const std::string& what) {
        size_t n = 0;
        // The search resumes one character past each hit, so overlapping matches are counted too.
        for (size_t at = printed.find(what); at != std::string::npos; at = printed.find(what, at + 1)) ++n;
        return n;
    };
    auto goldenOccurrences = [&golden](const std::string& what) {
        size_t n = 0;
        for (size_t at = golden.find(what); at != std::string::npos; at = golden.find(what, at + 1)) ++n;
        return n;
    };
    // The console's notes must match the text form's markings one for one: each unknown section
    // against a "\nSize=" line, each unknown value against an "=**Unknown** " value.
    EXPECT_EQ(occurrences("Unknown Section found.\n"), goldenOccurrences("\nSize="));
    EXPECT_EQ(occurrences("Unknown value found.\n"), goldenOccurrences("=**Unknown** "));
    EXPECT_EQ(occurrences("Unknown registry value 13.\n"), 1u);
}

struct OutcomeCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string console;
};

TEST_F(QmtDumpTest, ConsoleLinesAndExitCodeOfEachOutcome) {
    const std::string converting = "Converting QMT -> QXT\n";
    // Figures are padded to three characters, as in " 60%". The summary follows the last
    // backspaces directly, with no newline between them.
    const std::string twoRecords = " 60%\b\b\b\b100%\b\b\b\b==== 2 entries processed ====\n";
    // The name is 300 characters plus ".qmt", 304 in all, past the 259-character limit the refusal
    // names.
    const std::string tooLong(300, 'n');
    // Exit codes: 0 for a dump or help, 1 for a failed open, read or write, 2 for a refused
    // command line, 3 for a cancelled dialog. For cut.qmt (8+16+20 bytes) the first record gives
    // 24/44, 54.5%, shown as 54. For kind21.qmt (36 bytes) it gives 24/36, shown as 66.
    const OutcomeCase cases[] = {
        {"one template", {"a.qmt"}, 0,
         converting + "  Input file: a.qmt\n  Output file: a.QXT\n" + twoRecords},
        {"upper-case extension", {"UPPER.QMT"}, 0,
         converting + "  Input file: UPPER.QMT\n  Output file: UPPER.QXT\n" + twoRecords},
        {"given output name", {"a.qmt", "out.txt"}, 0,
         converting + "  Input file: a.qmt\n  Output file: out.txt\n" + twoRecords},
        {"signature only", {"empty.qmt"}, 0,
         converting + "  Input file: empty.qmt\n  Output file: empty.QXT\n"
                      "==== 0 entries processed ====\n"},
        {"not a template", {"a.txt"}, 2, "Invalid file types for import and export files.\n" + std::string(kUsage)},
        {"no extension", {"dir.d/a"}, 2, "Invalid file types for import and export files.\n" + std::string(kUsage)},
        {"too many files", {"a.qmt", "b", "c", "/?"}, 2,
         "Invalid command-line, too many files specified [c].\n" + std::string(kUsage)},
        {"name too long", {tooLong + ".qmt"}, 2,
         "Invalid command-line, file name longer than 259 characters [" + tooLong + ".qmt].\n" +
             std::string(kUsage)},
        {"help alone", {"/?"}, 0, kUsage},
        {"help after a file", {"a.qmt", "/h"}, 0, kUsage},
        {"missing template", {"missing.qmt"}, 1,
         converting + "  Input file: missing.qmt\n  Output file: missing.QXT\n"
                      "kmapptOpen [missing.qmt] returned 2\n"
                      "missing.qmt: the file does not exist (error 2)\n"},
        {"missing folder", {"nodir/missing.qmt", "out.qxt"}, 1,
         converting + "  Input file: nodir/missing.qmt\n  Output file: out.qxt\n"
                      "kmapptOpen [nodir/missing.qmt] returned 3\n"
                      "nodir/missing.qmt: the folder does not exist (error 3)\n"},
        {"wrong signature", {"bad.qmt"}, 1,
         converting + "  Input file: bad.qmt\n  Output file: bad.QXT\n"
                      "kmapptOpen [bad.qmt] returned -2\n"
                      "bad.qmt: the file is not a template, or it is damaged\n"},
        {"empty file", {"zero.qmt"}, 1,
         converting + "  Input file: zero.qmt\n  Output file: zero.QXT\n"
                      "kmapptOpen [zero.qmt] returned -2\n"
                      "zero.qmt: the file is not a template, or it is damaged\n"},
        {"output folder missing", {"a.qmt", "nodir/out.qxt"}, 1,
         converting + "  Input file: a.qmt\n  Output file: nodir/out.qxt\n"
                      "Unable to open file nodir/out.qxt.  Error = 2\n"
                      "nodir/out.qxt: the output's folder does not exist\n"},
        // The output, beside the input by default, is opened first.
        {"input folder missing", {"nodir/a.qmt"}, 1,
         converting + "  Input file: nodir/a.qmt\n  Output file: nodir/a.QXT\n"
                      "Unable to open file nodir/a.QXT.  Error = 2\n"
                      "nodir/a.qmt: the input's folder does not exist\n"},
        {"a folder as the output", {"a.qmt", "dir.d/."}, 1,
         converting + "  Input file: a.qmt\n  Output file: dir.d/.\n"
                      "Unable to open file dir.d/..  Error = 21\n"
                      "dir.d/.: a folder was named as the output; name a file\n"},
        {"output cannot be written", {"a.qmt", "/dev/full"}, 1,
         converting + "  Input file: a.qmt\n  Output file: /dev/full\n" + twoRecords +
             "Unable to write file /dev/full.  Error = 28\n"},
        {"cut inside a record", {"cut.qmt"}, 1,
         converting + "  Input file: cut.qmt\n  Output file: cut.QXT\n"
                      " 54%\b\b\b\bError reading QMT file -3\n"},
        {"unknown kind", {"kind21.qmt"}, 1,
         converting + "  Input file: kind21.qmt\n  Output file: kind21.QXT\n"
                      " 66%\b\b\b\bError reading QMT file -5\n"},
        {"no name and no terminal: the dialog is cancelled", {}, 3, ""},
    };
    // The folder is rebuilt for each case, so outputs an earlier case wrote cannot change a later
    // one.
    for (const OutcomeCase& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "dir.d");
        WriteFile(dir_ / "a.qmt", TwoRecordTemplate());
        WriteFile(dir_ / "UPPER.QMT", TwoRecordTemplate());
        WriteFile(dir_ / "empty.qmt", "QMT FILE");
        WriteFile(dir_ / "zero.qmt", "");
        // The signature differs only in letter case from "QMT FILE", and that alone gives the -2
        // refusal.
        WriteFile(dir_ / "bad.qmt", "QMT File" + Le32({13, 1, 16, 64}));
        WriteFile(dir_ / "a.txt", TwoRecordTemplate());
        // No extension is given, so the name is refused as a file type. The dir.d folder also
        // serves as the "dir.d/." output that fails with error 21.
        WriteFile(dir_ / "dir.d" / "a", TwoRecordTemplate());
        // The second record's third word says 24 bytes, but only five words, 20 bytes, follow the
        // first record.
        WriteFile(dir_ / "cut.qmt", "QMT FILE" + Le32({13, 1, 16, 64}) + Le32({14, 1, 24, 1, 9}));
        WriteFile(dir_ / "kind21.qmt", "QMT FILE" + Le32({13, 1, 16, 64}) + Le32({21, 1, 12}));

        RunResult run = RunQmtDump(dir_, c.args);
        EXPECT_EQ(run.console, c.console) << c.name;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    }
}

TEST_F(QmtDumpTest, OutputFilesOfEachOutcome) {
    WriteFile(dir_ / "a.qmt", TwoRecordTemplate());
    WriteFile(dir_ / "empty.qmt", "QMT FILE");
    const std::string twoRecordText =
        "[Inventory RAM]\nValue=64\n\n[Inventory Processor]\nValue=Pentium\n\n";

    EXPECT_EQ(RunQmtDump(dir_, {"a.qmt"}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir_ / "a.QXT"), twoRecordText);
    EXPECT_EQ(RunQmtDump(dir_, {"a.qmt", "out.txt"}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), twoRecordText);
    EXPECT_EQ(RunQmtDump(dir_, {"empty.qmt"}).exitCode, 0);
    EXPECT_TRUE(fs::exists(dir_ / "empty.QXT"));
    EXPECT_EQ(fs::file_size(dir_ / "empty.QXT"), 0u);

    // Usage, refusals and a cancelled dialog write no text form.
    fs::remove(dir_ / "a.QXT");
    // The results are ignored. Only the absence of a.QXT afterwards is checked.
    RunQmtDump(dir_, {"a.qmt", "/h"});
    RunQmtDump(dir_, {});
    EXPECT_FALSE(fs::exists(dir_ / "a.QXT"));

    // A record that cannot be read ends the dump; what came before stays.
    WriteFile(dir_ / "cut.qmt", TwoRecordTemplate().substr(0, 36));
    EXPECT_EQ(RunQmtDump(dir_, {"cut.qmt"}).exitCode, 1);
    EXPECT_EQ(ReadFile(dir_ / "cut.QXT"), "[Inventory RAM]\nValue=64\n\n");
}

// Many records to a figure: each figure is printed once, rising to 100%,
// and the text holds every record.
TEST_F(QmtDumpTest, ProgressShowsEachFigureOnce) {
    const int records = 1000;
    std::string bytes = "QMT FILE";
    // 1000 records of 16 bytes each: progress moves by under 1% per record, so many records share
    // a figure that must still print only once.
    for (int i = 0; i < records; ++i) bytes += Le32({13, 1, 16, static_cast<DWORD>(i)});
    WriteFile(dir_ / "many.qmt", bytes);
    RunResult run = RunQmtDump(dir_, {"many.qmt"});
    ASSERT_EQ(run.exitCode, 0) << run.console;
    std::vector<int> figures;
    for (size_t at = run.console.find("%\b\b\b\b"); at != std::string::npos; at = run.console.find("%\b\b\b\b", at + 1))
        figures.push_back(std::stoi(run.console.substr(at - 3, 3)));
    ASSERT_FALSE(figures.empty());
    EXPECT_EQ(figures.back(), 100);
    for (size_t i = 1; i < figures.size(); ++i) EXPECT_LT(figures[i - 1], figures[i]) << i;
    std::string text = ReadFile(dir_ / "many.QXT");
    // The last record's value must appear only at the very end, followed by the record's blank
    // line.
    EXPECT_EQ(text.find("Value=999\n"), text.size() - std::string("Value=999\n\n").size());
}

TEST_F(QmtDumpTest, WithoutANameAsksOnTheTerminal) {
    WriteFile(dir_ / "a.qmt", TwoRecordTemplate());
    // A missing file is refused and asked for again; then the template.
    RunResult run = RunQmtDump(dir_, {}, "missing.qmt\na.qmt\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.console, "Converting QMT -> QXT\n  Input file: a.qmt\n  Output file: a.QXT\n"
                           " 60%\b\b\b\b100%\b\b\b\b==== 2 entries processed ====\n");
    EXPECT_TRUE(fs::exists(dir_ / "a.QXT"));

    // An empty line cancels.
    fs::remove(dir_ / "a.QXT");
    run = RunQmtDump(dir_, {}, "\n");
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.console, "");
    EXPECT_FALSE(fs::exists(dir_ / "a.QXT"));
}

TEST_F(QmtDumpTest, RefusesToWriteOverTheTemplateItself) {
    const std::string bytes = TwoRecordTemplate();
    WriteFile(dir_ / "a.qmt", bytes);
    fs::create_directories(dir_ / "sub");
    // A hard link shares no name with the template. The test expects even that spelling to be
    // refused, along with both symbolic links.
    fs::create_symlink(dir_ / "a.qmt", dir_ / "link.qxt");
    fs::create_hard_link(dir_ / "a.qmt", dir_ / "hard.qxt");
    fs::create_symlink(dir_ / "a.qmt", dir_ / "link.qmt");

    const std::vector<std::vector<std::string>> spellings = {
        {"a.qmt", "a.qmt"},
        {"a.qmt", "./a.qmt"},
        {"a.qmt", "sub/../a.qmt"},
        {"a.qmt", (dir_ / "a.qmt").string()},
        {"a.qmt", "link.qxt"},
        {"a.qmt", "hard.qxt"},
        {"link.qmt", "a.qmt"},
    };
    for (const auto& args : spellings) {
        RunResult run = RunQmtDump(dir_, args);
        EXPECT_EQ(run.exitCode, 1) << args[1];
        EXPECT_EQ(run.console, "Converting QMT -> QXT\n  Input file: " + args[0] +
                                   "\n  Output file: " + args[1] +
                                   "\nInput and output name the same file [" + args[1] +
                                   "].  The template is left untouched.\n")
            << args[1];
        // After every refused spelling the template's bytes must be unchanged.
        EXPECT_EQ(ReadFile(dir_ / "a.qmt"), bytes) << args[1];
    }
}

// A full disk under the dump: the older text form stays whole, and a side
// file that could not be written is an error, not a quiet success.
TEST_F(QmtDumpTest, AFullDiskLeavesTheOlderDumpWhole) {
    ASSERT_TRUE(WriteEveryKindTemplate((dir_ / "every.qmt").string()));
    size_t count = 0;
    const ExpectedSideFile* sideFiles = EveryKindSideFiles(&count);
    uint64_t sideBytes = 0;
    // The total of the side files sizes the second case: room for all of them plus 10 bytes, which
    // the text form then overruns.
    for (size_t i = 0; i < count; ++i) sideBytes += sideFiles[i].contents.size();
    ASSERT_GT(count, 0u);
    struct Case {
        const char* what;
        uint64_t room;
        std::string failedFile;
    } cases[] = {
        {"no room for the first side file", 0, sideFiles[0].name},
        {"room for the side files, not the text", sideBytes + 10, "every.QXT"},
    };
    for (const Case& c : cases) {
        // Clears everything the previous case left, side files included, but keeps the template.
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename() != "every.qmt") fs::remove(entry.path());
        // An older text form that the failed dump must leave as it was.
        WriteFile(dir_ / "every.QXT", "the older dump");
        // Writes under dir fail with a full disk once room bytes are used; a room of 0 fails the
        // first side file's write.
        ASSERT_TRUE(vpr::win::InjectFileFault(dir_.c_str(), vpr::win::FileFault::DiskFull, c.room));
        fs::path saved = fs::current_path();
        fs::current_path(dir_);
        char* console = nullptr;
        size_t consoleSize = 0;
        FILE* consoleFile = open_memstream(&console, &consoleSize);
        DumpTool tool(consoleFile);
        uint32_t next = 0x1000;
        tool.SetRandomSource([&next] { return next++; });
        char arg0[] = "qmtdump";
        char arg1[] = "every.qmt";
        char* argv[] = {arg0, arg1, nullptr};
        int exitCode = tool.Run(2, argv);
        std::fclose(consoleFile);
        std::string printed(console, consoleSize);
        std::free(console);
        fs::current_path(saved);
        // Faults are cleared before any assertion, so an ASSERT that returns early cannot leave
        // them set for later tests.
        vpr::win::ClearFileFaults();

        EXPECT_EQ(exitCode, kDumpFailed) << c.what;
        std::string line = "Unable to write file " + c.failedFile + ".  Error = 28\n";
        ASSERT_GE(printed.size(), line.size()) << c.what;
        EXPECT_EQ(printed.substr(printed.size() - line.size()), line) << c.what << ": " << printed;
        EXPECT_EQ(ReadFile(dir_ / "every.QXT"), "the older dump") << c.what;
        // Nothing cut is left: no temporary file, no part of a side file.
        for (const auto& entry : fs::directory_iterator(dir_)) {
            // The test treats any name beginning with a dot as a leftover temporary file.
            EXPECT_NE(entry.path().filename().string()[0], '.') << c.what << ": " << entry.path();
        }
        // A side file whose write failed must not exist at all, not even in part.
        if (c.failedFile != "every.QXT") {
            EXPECT_FALSE(fs::exists(dir_ / c.failedFile)) << c.what;
        }
    }
}

}  // namespace
