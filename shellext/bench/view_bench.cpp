// A folder view of many applications against the launcher library's own
// reads of the same: KMAPPGetFoldersEx and, for each application, its object
// information and the attributes a row shows. Both measured in CPU time of
// the whole process (the cache rebuilds on a thread of its own):
//  - opening a view of 1,000 applications (its fill), and its refresh
//    (View>Refresh: the cache rebuilt, the list filled again);
//  - the open and the refresh of 1,000 applications against those of 100.
// Run by hand from a release tree (scripts/bench.sh). The view and its
// workstation come from the view tests' fixture.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "view_fixture.h"
#include "vpr/directory/client.h"
#include "vpr/testing/bench.h"

namespace {

constexpr int kRounds = 3;
const char kAppsFolder[] = "TEST_TREE\tjdoe.sales.acme";

double CpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <class Work>
double CpuOf(Work work) {
    double start = CpuSeconds();
    work();
    return CpuSeconds() - start;
}

struct Figures {
    vpr::testing::BenchRounds open, refresh;
    std::vector<double> openSeconds, refreshSeconds;
};

class ViewBench : public ViewTest {
public:
    explicit ViewBench(int apps) : apps_(apps) {}
    void TestBody() override {}

    Figures Measure() {
        SetUp();
        std::vector<std::string> associations;
        for (int i = 0; i < apps_; ++i) {
            std::string name = "App" + std::to_string(i) + ".acme";
            App(name);
            associations.push_back(name + ";" + std::to_string(KMAPP_ASSOC_LAUNCHER) + ";0");
        }
        SetAssociations("jdoe.sales.acme", associations);  // in place of the fixture's two
        Start();
        Figures figures;
        for (int round = 0; round < kRounds; ++round) {
            double baseline = CpuOf([&] { Reads(); });
            CShellView* view = nullptr;
            // Icons: each row takes a slot of its own.
            double open = CpuOf([&] { view = Open(kAppsFolder, nullptr, {FVM_ICON, 0}); });
            if (!view || Rows(view).size() != static_cast<size_t>(apps_))
                throw std::runtime_error("the view lists " + std::to_string(view ? Rows(view).size() : 0) + " of " +
                                         std::to_string(apps_) + " applications");
            // A refresh within half a second of the last does nothing.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            double refresh = CpuOf([&] { view->GetShellView()->Refresh(); });
            if (Rows(view).size() != static_cast<size_t>(apps_)) throw std::runtime_error("the refresh lost rows");
            Close(view);
            figures.open.Add(open, baseline);
            figures.refresh.Add(refresh, baseline);
            figures.openSeconds.push_back(open);
            figures.refreshSeconds.push_back(refresh);
        }
        TearDown();
        return figures;
    }

private:
    // What a view needs, read directly: the folders and, per application,
    // its object information and the attributes of its row.
    void Reads() {
        static const LPCSTR kNames[] = {"App Icon", "App:Icon", "Description", "App:Caption", "App:Platform",
                                        "Full Name"};
        KmappFolder* folders = KMAPPGetFoldersEx(context, nullptr, 3, 0x2F, 15);
        size_t apps = 0;
        for (KmappFolder* folder = folders; folder; folder = folder->next) {
            for (KmappApplication* app = folder->applications; app; app = app->next) {
                DirObjectInfo info{};
                char objectName[DIR_MAX_NAME] = {};
                DirReadObjectInfo(context, app->name, objectName, &info);
                if (KmappAttribute* list = KMAPPGetObjectAttributes(context, app->name, kNames, 6))
                    KMAPPFreeGetObjectAttributes(list);
                ++apps;
            }
        }
        KMAPPFreeGetFoldersEx(folders);
        if (apps < static_cast<size_t>(apps_)) throw std::runtime_error("the folders miss applications");
    }

    int apps_;
};

int Run() {
    vpr::testing::PrintBenchHeader("view_bench: a folder view against the launcher library's reads (CPU time)");
    Figures small = ViewBench(100).Measure();
    Figures large = ViewBench(1000).Measure();
    large.open.Print("view of 1,000 applications: open", 1000, 1000, ">= 0.5 (at most 2x the reads)");
    large.refresh.Print("view of 1,000 applications: refresh", 1000, 1000, ">= 0.5 (at most 2x the reads)");
    const struct {
        const char* workload;
        std::vector<double> Figures::*seconds;
    } growths[] = {{"view open 1,000 vs 100 applications", &Figures::openSeconds},
                   {"view refresh 1,000 vs 100 applications", &Figures::refreshSeconds}};
    for (const auto& g : growths) {
        vpr::testing::BenchRounds growth;
        for (size_t i = 0; i < (large.*g.seconds).size(); ++i) growth.Add((large.*g.seconds)[i], (small.*g.seconds)[i]);
        growth.Print(g.workload, 1000, 100, ">= 0.909 (time <= 11x)");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    try {
        return Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "view_bench: %s\n", e.what());
        return 1;
    }
}
