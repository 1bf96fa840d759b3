// qmtsample killed at each of its steps: the template it replaces is always
// the old file or the new one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vpr/testing/build_folder.h"
#include "vpr/testing/kill_sweep.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(QmtsampleTest, KilledAtAnyStepItLeavesTheOldTemplateOrTheNew) {
    std::string pattern = (fs::temp_directory_path() / "vpr-qmtsample-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fs::path dir = pattern;
    std::string program = vpr::testing::BuildBinFolder() + "/qmtsample";
    // A host path, written without a machine.
    std::string machine = std::getenv("VPR_MACHINE") ? std::getenv("VPR_MACHINE") : "";
    ::unsetenv("VPR_MACHINE");
    ASSERT_EQ(vpr::testing::RunKilledAt({program, (dir / "fresh.qmt").string()}, "").exitCode, 0);
    const std::string fresh = ReadAll(dir / "fresh.qmt");
    ASSERT_GT(fresh.size(), 100u);
    const std::string old = "an older template";
    fs::path target = dir / "sample.qmt";
    for (const char* kind : {"write", "rename", "delete"}) {
        std::ofstream(target, std::ios::binary) << old;
        int killed = vpr::testing::SweepKills({program, target.string()}, kind, [&](int step) {
            std::string now = ReadAll(target);
            EXPECT_TRUE(step == 0 ? now == fresh : now == old || now == fresh)
                << kind << " step " << step << ": " << now.size() << " bytes";
        });
        if (std::string(kind) != "delete") { EXPECT_GT(killed, 0) << kind; }  // it deletes nothing when all goes well
    }
    if (!machine.empty()) ::setenv("VPR_MACHINE", machine.c_str(), 1);
    fs::remove_all(dir);
}

}  // namespace
