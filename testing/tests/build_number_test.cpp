// The build number that the build stamps on the modules the loader installs:
// the build's script counts the tree's own whole git history, takes a number
// given, or falls back to 0, and touches its file only when the number
// changed; vprrc puts the number into the last field of a version.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vpr/testing/build_folder.h"
#include "vpr/testing/child_processes.h"
#include "vpr/win/resource_format.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command with both outputs kept; git sees no repository of
// the environment it runs in.
vpr::testing::CommandOutput Shell(const std::string& command) {
    return vpr::testing::RunShellCommand("env -u GIT_DIR -u GIT_WORK_TREE " + command + " 2>&1");
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BuildNumberTest : public ::testing::Test {
protected:
    BuildNumberTest() {
        char pattern[] = "/tmp/vpr-build-number-XXXXXX";
        root_ = mkdtemp(pattern);
    }
    ~BuildNumberTest() override { fs::remove_all(root_); }

    // The build's script on a tree, writing into `output`: its exit code.
    int TakeNumber(const fs::path& tree, const fs::path& output, const std::string& given = "") {
        vpr::testing::CommandOutput run = Shell(std::string(VPR_CMAKE_COMMAND) + " -DSOURCE_DIR=" + Quoted(tree) + " -DOUTPUT=" +
                        Quoted(output) + " -DNUMBER=" + given + " -P " + VPR_SOURCE_DIR +
                        "/cmake/build_number.cmake");
        return run.exitCode;
    }

    // A repository of `commits` empty commits.
    fs::path Repository(const std::string& name, int commits) {
        fs::path repo = root_ / name;
        fs::create_directories(repo);
        EXPECT_EQ(Git(repo, "init -q").exitCode, 0);
        for (int i = 0; i < commits; ++i) AddCommit(repo);
        return repo;
    }
    void AddCommit(const fs::path& repo) {
        vpr::testing::CommandOutput run = Git(repo, "-c user.name=t -c user.email=t@example.org commit -q --allow-empty -m c");
        EXPECT_EQ(run.exitCode, 0) << run.text;
    }
    static vpr::testing::CommandOutput Git(const fs::path& repo, const std::string& arguments) {
        return Shell("git -C " + Quoted(repo) + " " + arguments);
    }

    fs::path root_;
};

TEST_F(BuildNumberTest, CountsTheTreesOwnWholeHistoryElseZeroUnlessGiven) {
    if (Shell("git --version").exitCode != 0) GTEST_SKIP() << "git is not installed";
    const fs::path repo = Repository("repo", 3);
    fs::create_directories(repo / "unpacked");
    fs::create_directories(root_ / "plain");
    vpr::testing::CommandOutput clone = Shell("git clone -q --depth 1 file://" + repo.string() + " " + Quoted(root_ / "shallow"));
    ASSERT_EQ(clone.exitCode, 0) << clone.text;
    struct Case {
        const char* name;
        fs::path tree;
        std::string given;
        std::string number;  // "" when the script fails
    } cases[] = {
        {"whole history", repo, "", "3"},
        {"a tarball unpacked inside another repository", repo / "unpacked", "", "0"},
        {"no repository", root_ / "plain", "", "0"},
        {"a shallow clone", root_ / "shallow", "", "0"},
        {"given", root_ / "plain", "900", "900"},
        {"given over the count", repo, "12", "12"},
        {"the largest", root_ / "plain", "65535", "65535"},
        {"too large for a version field", root_ / "plain", "65536", ""},
        {"not a number", root_ / "plain", "12a", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path output = root_ / ("number" + std::to_string(n++) + ".txt");
        EXPECT_EQ(TakeNumber(c.tree, output, c.given) == 0, !c.number.empty());
        EXPECT_EQ(ReadText(output), c.number.empty() ? "" : c.number + "\n");
    }
}

// The modules' resources depend on the file: it keeps its time while the
// number stays, so that a build without a new commit compiles nothing again.
TEST_F(BuildNumberTest, TheFileChangesOnlyWithTheNumber) {
    if (Shell("git --version").exitCode != 0) GTEST_SKIP() << "git is not installed";
    const fs::path repo = Repository("repo", 1);
    const fs::path output = root_ / "number.txt";
    ASSERT_EQ(TakeNumber(repo, output), 0);
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(output, past);
    ASSERT_EQ(TakeNumber(repo, output), 0);
    EXPECT_EQ(fs::last_write_time(output), past);
    AddCommit(repo);
    ASSERT_EQ(TakeNumber(repo, output), 0);
    EXPECT_EQ(ReadText(output), "2\n");
    EXPECT_NE(fs::last_write_time(output), past);
}

TEST_F(BuildNumberTest, VprrcPutsTheNumberIntoTheLastFieldOfTheVersion) {
    const fs::path source = root_ / "module.vrc";
    std::ofstream(source) << "version\n    type dll\n    strings \"040904E4\"\n        FileDescription \"M\"\n    end\nend\n";
    const fs::path container = root_ / "module.vres";
    const std::string vprrc = vpr::testing::BuildBinFolder() + "/vprrc compile " + Quoted(source) + " -o " +
                              Quoted(container) + " --build-number-file " + Quoted(root_ / "number.txt");
    struct Case {
        const char* file;  // the number file's text; null: no file
        const char* versionOption;
        int exitCode;
        std::array<uint16_t, 4> version;
    } cases[] = {
        {"627\n", " --version 97.6.3.0", 0, {97, 6, 3, 627}},
        {"0", " --version 97.9.30.5", 0, {97, 9, 30, 0}},
        {"65536\n", " --version 97.6.3.0", 1, {}},
        {"1.2\n", " --version 97.6.3.0", 1, {}},
        {"\n", " --version 97.6.3.0", 1, {}},
        {nullptr, " --version 97.6.3.0", 1, {}},
        {"627\n", "", 2, {}},  // a build number needs a version to go into
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "(no file)") + c.versionOption);
        fs::remove(root_ / "number.txt");
        fs::remove(container);
        if (c.file) std::ofstream(root_ / "number.txt") << c.file;
        vpr::testing::CommandOutput run = Shell(vprrc + c.versionOption);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.text;
        if (c.exitCode != 0) {
            EXPECT_FALSE(fs::exists(container));
            continue;
        }
        std::string bytes = ReadText(container);
        std::vector<vpr::win::ResourceEntry> entries;
        ASSERT_TRUE(vpr::win::DecodeContainer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &entries));
        vpr::win::VersionResource version;
        bool found = false;
        for (const auto& entry : entries)
            if (entry.type.Matches(vpr::win::ResourceId::Number(vpr::win::kResVersion)))
                found = vpr::win::DecodeVersion(entry.data.data(), entry.data.size(), &version);
        ASSERT_TRUE(found);
        EXPECT_EQ(version.fileVersion, c.version);
        EXPECT_EQ(version.productVersion, c.version);
    }
}

}  // namespace
