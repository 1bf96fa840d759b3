// Measures, in one run, the launcher's work against the plain calls it
// stands on, and prints the ratios:
//  - distributing 1,000 files of 1 to 64 KiB (always copy) into an empty
//    folder, against CopyFileA of the same files: copy time / distribution time;
//  - distributing 10,000 files of 1 to 8 KiB into one folder and into ten,
//    against a plain host copy of the same files, and against 1,000 files
//    laid out alike (how the time grows with the number of files);
//  - KMAPPGetFoldersEx for a user in 3 groups under 3 container levels with
//    50 associations, against the directory reads it needs made directly:
//    folders time / reads time;
//  - distributing an application whose "App:Macros" holds M macros (default
//    80,000, in a scrambled order; what `vprlaunch verify` does), against
//    the same with M/8: 8x the macros in at most 9x the time.
// Run by hand from a release tree (scripts/bench.sh).
//   launcher_bench --macros M      the macros line alone, for M macros
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "kmapp32.h"
#include "template/template_library.h"
#include "vpr/directory/names.h"
#include "vpr/testing/bench.h"
#include "vpr/testing/temp_machine.h"
#include "vpr/testing/temp_tree.h"

namespace fs = std::filesystem;

namespace {

// kFiles is the count used for the CopyFileA comparison and for the small workloads. kLargeFiles
// files are created in all, and the first kFiles of them are the large ones.
constexpr int kFiles = 1000;
constexpr int kLargeFiles = 10000;
// kRounds is the number of rounds for the CopyFileA line, the macros line and the folders line.
// kScaleRounds applies to each layout, where a round distributes 11,000 files and makes a host
// copy.
constexpr int kRounds = 5;
constexpr int kScaleRounds = 3;

using Clock = std::chrono::steady_clock;

// Wall time since start on the steady clock, in seconds as a double.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Reads the whole host file, in binary, into a string.
std::string Bytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A template stream written by the template library.
std::string Template(const std::string& scratch, const std::function<void(HFILE)>& write) {
    // Creates the scratch file, lets the callback write its entries, closes it and returns its
    // bytes. The same scratch path is reused by every call, so each result is taken before the
    // next call.
    HFILE file = HFILE_ERROR;
    kmapptCreate(scratch.c_str(), &file);
    write(file);
    kmapptClose(file);
    return Bytes(scratch);
}

// An application object whose "App:Copy Files" copies `files` files of
// `source` (F0.DAT, F1.DAT...) into `folders` folders under C:\`target`.
void MakeApplication(vpr::testing::TempTree& tree, vpr::testing::TempMachine& machine, const std::string& name,
                     const std::string& target, int files, int folders) {
    // Creates the object as admin, and admin stays logged in afterwards. File i goes from
    // C:\SOURCE\F<i>.DAT to C:\<target>\F<i>.DAT, or into subfolder D<i % folders> when there are
    // several folders; with ten folders, F23.DAT lands in D3.
    tree.LogIn("admin.acme");
    DIR_CONTEXT admin = KMAPPAllocContextHandle();
    KMAPPCreateObject(admin, ("." + name + ".acme").c_str(), "App:Application", "", name.c_str(), 0);
    KMAPPFreeContextHandle(admin);
    tree.Set(name + ".acme", "App:Flags", {std::to_string(0x80 | 0x1000)});  // install only, every launch
    tree.Grant(name + ".acme", "jdoe.acme", DIR_ALL_ATTRIBUTES_RIGHTS, DIR_ATTR_READ);  // the directory checks every read
    tree.Stream(name + ".acme", "App:Copy Files", Template(machine.root() + "/t.qmt", [&](HFILE f) {
        for (int i = 0; i < files; ++i) {
            std::string file = "F" + std::to_string(i) + ".DAT";
            std::string to = "C:\\" + target + (folders > 1 ? "\\D" + std::to_string(i % folders) : "") + "\\" + file;
            kmapptWriteFileEntry(f, 1, 0x1, ("C:\\SOURCE\\" + file).c_str(), to.c_str());
        }
    }));
}

// The same files copied on the host as plainly as it can be done.
double HostCopySeconds(const std::string& source, const std::string& target, int files, int folders) {
    // Removing the target is not timed. It also keeps fs::copy_file from meeting existing files,
    // which it would refuse by default.
    fs::remove_all(target);
    auto start = Clock::now();
    // The same layout as MakeApplication: i % folders chooses the subfolder.
    for (int d = 0; d < folders; ++d) fs::create_directories(folders > 1 ? target + "/D" + std::to_string(d) : target);
    for (int i = 0; i < files; ++i) {
        std::string file = "F" + std::to_string(i) + ".DAT";
        fs::copy_file(source + "/" + file,
                      (folders > 1 ? target + "/D" + std::to_string(i % folders) : target) + "/" + file);
    }
    return Seconds(start);
}

// Acme with its administrator and jdoe, its schema extended for applications.
void MakeTree(vpr::testing::TempTree& tree) {
    // admin extends the schema. It stays logged in for the application objects that follow.
    tree.Org("acme").User("admin.acme").User("jdoe.acme");
    tree.LogIn("admin.acme");
    DIR_CONTEXT admin = KMAPPAllocContextHandle();
    KMAPPExtendSchema(admin, KMAPP_SCHEMA_APPLICATIONS);
    KMAPPFreeContextHandle(admin);
}

void Distribution() {
    // A temporary NT4 machine for jdoe, with C:\SOURCE created on the host through HostPath.
    vpr::testing::TempMachine machine(vpr::machine::Platform::NT4, "jdoe");
    vpr::testing::TempTree tree;
    MakeTree(tree);

    // 1,000 files of 1 to 64 KiB against CopyFileA; then 1,000 and 10,000
    // files of 1 to 8 KiB in one folder and in ten against a host copy.
    std::mt19937 random(42);
    std::string source = machine.HostPath("C:\\SOURCE");
    fs::create_directories(source);
    // Files 0 to 999 are 1024 + r % 64512 bytes (1 KiB up to just under 64 KiB); the rest are 1
    // KiB up to just under 8 KiB. Seed 42 keeps the sizes the same every run, and each file is
    // filled with a single letter, 'a' + i % 26.
    for (int i = 0; i < kLargeFiles; ++i) {
        size_t size = i < kFiles ? 1024 + random() % (63 * 1024) : 1024 + random() % (7 * 1024);
        std::ofstream(source + "/F" + std::to_string(i) + ".DAT", std::ios::binary)
            << std::string(size, static_cast<char>('a' + i % 26));
    }
    // name becomes both the application object "<name>.acme" and the target folder C:\T<name>.
    struct Workload {
        std::string name;
        int files;
        int folders;
    };
    // The order is relied on below: index 0 is the CopyFileA line, and layout L uses indices 1 +
    // 2L and 2 + 2L (One1k/One10k, then Ten1k/Ten10k).
    const Workload workloads[] = {{"Big", kFiles, 1}, {"One1k", kFiles, 1}, {"One10k", kLargeFiles, 1},
                                  {"Ten1k", kFiles, 10}, {"Ten10k", kLargeFiles, 10}};
    std::vector<std::string> associations;
    for (const auto& w : workloads) {
        MakeApplication(tree, machine, w.name, "T" + w.name, w.files, w.folders);
        associations.push_back(w.name + ".acme;1;0");
    }
    // All five associations are written to jdoe in one Set.
    tree.Set("jdoe.acme", "App:Associations", associations);
    // The context is allocated after jdoe logs in, so it belongs to the user the applications were
    // granted to.
    tree.LogIn("jdoe.acme");
    DIR_CONTEXT context = KMAPPAllocContextHandle();

    // Each distribution starts from a removed target folder, and only KMAPPProcessApplication is
    // timed. The buffer holds 1254 characters plus the terminator, hence 1255 bytes. A nonzero
    // result throws with the text the library left in the buffer.
    auto distribute = [&](const Workload& w) {
        fs::remove_all(machine.HostPath("C:\\T" + w.name));
        char buffer[1255] = {};
        DWORD detail = 0;
        auto start = Clock::now();
        DWORD result = KMAPPProcessApplication(context, (w.name + ".acme").c_str(), &detail, buffer, 1254, nullptr);
        double seconds = Seconds(start);
        if (result != 0) throw std::runtime_error("distribution failed: " + std::to_string(result) + " " + buffer);
        return seconds;
    };
    vpr::testing::BenchRounds first;
    for (int round = 0; round < kRounds; ++round) {
        // The folder is removed through its host path and recreated through the machine's Windows
        // call, so every CopyFileA writes a new file. The copy results are not checked.
        fs::remove_all(machine.HostPath("C:\\COPY"));
        CreateDirectoryA("C:\\COPY", nullptr);
        auto start = Clock::now();
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "F" + std::to_string(i) + ".DAT";
            CopyFileA(("C:\\SOURCE\\" + name).c_str(), ("C:\\COPY\\" + name).c_str(), FALSE);
        }
        double copy = Seconds(start);
        // Each round adds the Big distribution paired with this round's copy time.
        first.Add(distribute(workloads[0]), copy);
    }
    first.Print("launcher distribute 1,000 files", kFiles, kFiles, ">= 0.5");

    // Each workload against the host copy of its files, and 10,000 files
    // against 1,000 in the same layout.
    for (int layout = 0; layout < 2; ++layout) {
        // layout 0 gives workloads 1 and 2 (one folder), layout 1 gives 3 and 4 (ten folders).
        const Workload& small = workloads[1 + 2 * layout];
        const Workload& large = workloads[2 + 2 * layout];
        std::string where = layout == 0 ? "one folder" : "ten folders";
        vpr::testing::BenchRounds copies, growth;
        for (int round = 0; round < kScaleRounds; ++round) {
            double copy = HostCopySeconds(source, machine.root() + "/hostcopy", large.files, large.folders);
            double ours = distribute(large);
            // copies pairs the 10,000-file distribution with a host copy of the same files. growth
            // pairs it with the 1,000-file distribution.
            copies.Add(ours, copy);
            growth.Add(ours, distribute(small));
        }
        copies.Print("launcher 10,000 files, " + where, large.files, large.files, ">= 0.5 of a host copy");
        // The files grow 10,000 / 1,000 = 10x, and the time may grow at most 11x, so the limit is
        // 10 / 11 ≈ 0.909.
        growth.Print("launcher 10,000 vs 1,000 files, " + where, large.files, small.files,
                     ">= 0.909 (time <= 11x)");
    }
    KMAPPFreeContextHandle(context);
}

// The reads KMAPPGetFoldersEx needs, made directly: the user's object info,
// its group membership, each source's associations, each application's GUID.
size_t DirectReads(DIR_CONTEXT context, const std::string& user, int levels) {
    // Returns the number of values read across all the reads it makes.
    size_t values = 0;
    // Reads one attribute of one object. It allocates request and reply buffers of 0x4000 bytes,
    // repeats DirSearch until the iteration handle says no more, and stops early when a search
    // fails. When names is given, each value's name or text is appended to it.
    auto read = [&](const std::string& object, const char* attribute, std::vector<std::string>* names) {
        DirBuffer* request = nullptr;
        DirBuffer* reply = nullptr;
        DirAllocBuffer(0x4000, &request);
        DirAllocBuffer(0x4000, &reply);
        DirInitRequest(context, DIR_OP_READ, request);
        DirPutAttributeName(context, request, attribute);
        int32_t iteration = DIR_NO_MORE_ITERATIONS;
        do {
            if (DirSearch(context, object.c_str(), 1, 0, request, &iteration, reply) != DIR_SUCCESS) break;
            uint32_t count = 0;
            DirGetResultAttributeCount(context, reply, &count);
            for (uint32_t a = 0; a < count; ++a) {
                char name[DIR_MAX_SCHEMA_NAME];
                uint32_t valueCount = 0, syntax = 0;
                DirGetNextResultAttribute(context, reply, name, &valueCount, &syntax);
                for (uint32_t v = 0; v < valueCount; ++v) {
                    size_t size = 0;
                    DirComputeValueSize(context, reply, static_cast<int>(syntax), &size);
                    std::vector<uint8_t> value(size);
                    DirGetResultValue(context, reply, static_cast<int>(syntax), value.data());
                    ++values;
                    // The typed name is copied out with memcpy because the vector's bytes need not
                    // be aligned for a DirTypedName.
                    if (names && syntax == DIR_SYNTAX_TYPED_NAME) {
                        DirTypedName typed;
                        std::memcpy(&typed, value.data(), sizeof typed);
                        names->push_back(typed.name);
                    } else if (names) {
                        // Any other syntax is taken as NUL-terminated text.
                        names->push_back(reinterpret_cast<const char*>(value.data()));
                    }
                }
            }
        } while (iteration != DIR_NO_MORE_ITERATIONS);
        DirFreeBuffer(request);
        DirFreeBuffer(reply);
    };
    DirObjectInfo info;
    char complete[DIR_MAX_NAME];
    // The user's complete name is the first source; its groups are appended by the read on the
    // next line.
    DirReadObjectInfo(context, user.c_str(), complete, &info);
    std::vector<std::string> sources = {complete};
    read(complete, "Group Membership", &sources);
    std::string container = complete;
    // Each level drops the text up to the first '.': with 3 levels, "jdoe.c.b.acme" gives
    // "c.b.acme", "b.acme" and "acme". A name with no '.' gives npos + 1 = 0 and stays whole.
    for (int level = 0; level < levels; ++level) {
        container = container.substr(container.find('.') + 1);
        sources.push_back(container);
    }
    std::vector<std::string> applications;
    for (const std::string& source : sources) read(source, "App:Associations", &applications);
    // The GUID reads only add to the count, so no names are kept.
    for (const std::string& application : applications) read(application, "App:GUID", nullptr);
    return values;
}

// Distributes an application whose macros stream holds `macros` macros and
// whose one file is copied to a folder a macro names.
void Macros(int macros) {
    vpr::testing::TempMachine machine(vpr::machine::Platform::NT4, "jdoe");
    vpr::testing::TempTree tree;
    MakeTree(tree);
    fs::create_directories(machine.HostPath("C:\\SOURCE"));
    std::ofstream(machine.HostPath("C:\\SOURCE\\F.DAT"), std::ios::binary) << "data";
    // few is at least 1. From main, macros is at least 8, so few is at least 1 there anyway; the
    // default 80,000 gives 10,000.
    int few = std::max(1, macros / 8);
    std::vector<std::string> associations;
    for (int count : {macros, few}) {
        std::string name = "Macros" + std::to_string(count);
        // Created with no files, then its "App:Copy Files" is replaced by a single entry whose
        // target goes through %TARGET%.
        MakeApplication(tree, machine, name, "T" + name, 0, 1);
        tree.Stream(name + ".acme", "App:Copy Files", Template(machine.root() + "/t.qmt", [&](HFILE f) {
            kmapptWriteFileEntry(f, 1, 0x1, "C:\\SOURCE\\F.DAT", "%TARGET%\\F.DAT");
        }));
        tree.Stream(name + ".acme", "App:Macros", Template(machine.root() + "/t.qmt", [&](HFILE f) {
            char macro[32];
            for (int i = 0; i < count; ++i) {
                // Multiplying i by the constant, with unsigned wrap-around, spreads the names out
                // of order, while the "_i" suffix keeps each one unique. The longest name is "M" +
                // 8 hex digits + "_" + 10 digits, 20 characters, which fits in 32.
                std::snprintf(macro, sizeof macro, "M%08X_%d", static_cast<unsigned>(i) * 2654435761u, i);
                kmapptWriteMacroEntry(f, 1, macro, ("C:\\VALUE" + std::to_string(i)).c_str());
            }
            // TARGET is written after all count other macros and names C:\T<name>, the folder
            // where F.DAT must arrive.
            kmapptWriteMacroEntry(f, 1, "TARGET", ("C:\\T" + name).c_str());
        }));
        associations.push_back(name + ".acme;1;0");
    }
    tree.Set("jdoe.acme", "App:Associations", associations);
    tree.LogIn("jdoe.acme");
    DIR_CONTEXT context = KMAPPAllocContextHandle();
    auto distribute = [&](int count) {
        std::string name = "Macros" + std::to_string(count);
        fs::remove_all(machine.HostPath("C:\\T" + name));
        char buffer[1255] = {};
        DWORD detail = 0;
        auto start = Clock::now();
        DWORD result = KMAPPProcessApplication(context, (name + ".acme").c_str(), &detail, buffer, 1254, nullptr);
        double seconds = Seconds(start);
        // A failure is also raised when F.DAT is missing from the folder TARGET names, so a
        // distribution that did not use the macro does not count as timed.
        if (result != 0 || !fs::exists(machine.HostPath("C:\\T" + name + "\\F.DAT")))
            throw std::runtime_error("distribution failed: " + std::to_string(result) + " " + buffer);
        return seconds;
    };
    vpr::testing::BenchRounds growth;
    // The macros grow 8x and the time may grow at most 9x, so the limit is 8 / 9 ≈ 0.889.
    for (int round = 0; round < kRounds; ++round) growth.Add(distribute(macros), distribute(few));
    KMAPPFreeContextHandle(context);
    growth.Print("launcher verify " + std::to_string(macros) + " vs " + std::to_string(few) + " macros", macros, few,
                 ">= 0.889 (time <= 9x)");
}

void Folders() {
    vpr::testing::TempMachine machine(vpr::machine::Platform::NT4, "jdoe");
    vpr::testing::TempTree tree;
    // jdoe sits three containers down (c.b.acme, b.acme, acme) and is a member of three groups,
    // matching levels 3 below.
    tree.Org("acme").Unit("b.acme").Unit("c.b.acme").User("admin.acme").User("jdoe.c.b.acme");
    tree.Group("g1.acme", {"jdoe.c.b.acme"}).Group("g2.acme", {"jdoe.c.b.acme"}).Group("g3.acme", {"jdoe.c.b.acme"});
    tree.LogIn("admin.acme");
    DIR_CONTEXT admin = KMAPPAllocContextHandle();
    KMAPPExtendSchema(admin, KMAPP_SCHEMA_APPLICATIONS);
    const char* holders[] = {"jdoe.c.b.acme", "g1.acme", "g2.acme", "g3.acme", "c.b.acme", "b.acme", "acme"};
    std::vector<std::vector<std::string>> associations(7);
    for (int i = 0; i < 50; ++i) {
        std::string name = "App" + std::to_string(i) + ".acme";
        KMAPPCreateObject(admin, ("." + name).c_str(), "App:Application", "X.EXE", name.c_str(), 0);
        tree.Set(name, "App:GUID", {"{GUID-" + std::to_string(i) + "}"});
        tree.Grant(name, "jdoe.c.b.acme", DIR_ALL_ATTRIBUTES_RIGHTS, DIR_ATTR_READ);  // the directory checks every read
        // Round robin over the seven holders: i % 7 gives the user 8 applications (0, 7, …, 49)
        // and each other holder 7, 50 in all.
        associations[i % 7].push_back(name + ";1;0");
    }
    for (int h = 0; h < 7; ++h) {
        tree.Set(holders[h], "App:Associations", associations[h]);
        // jdoe is granted reads on each holder, so its associations can be read directly in
        // DirectReads.
        tree.Grant(holders[h], "jdoe.c.b.acme", DIR_ALL_ATTRIBUTES_RIGHTS, DIR_ATTR_READ);
    }
    KMAPPFreeContextHandle(admin);
    tree.LogIn("jdoe.c.b.acme");
    DIR_CONTEXT context = KMAPPAllocContextHandle();

    constexpr int kCalls = 50;
    vpr::testing::BenchRounds rounds;
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        size_t apps = 0;
        for (int i = 0; i < kCalls; ++i) {
            // Each call's list is walked, application by application, in every folder and freed
            // before the next call.
            KmappFolder* folders = KMAPPGetFoldersEx(context, nullptr, 3, KMAPP_ASSOC_ALL, 15);
            for (KmappFolder* f = folders; f; f = f->next)
                for (KmappApplication* a = f->applications; a; a = a->next) ++apps;
            KMAPPFreeGetFoldersEx(folders);
        }
        double folders = Seconds(start);
        start = Clock::now();
        size_t values = 0;
        // The same user and number of levels as the folders call, so both sides read the same
        // sources.
        for (int i = 0; i < kCalls; ++i) values += DirectReads(context, "jdoe.c.b.acme", 3);
        double reads = Seconds(start);
        // 50 applications per call are expected, so 2,500 over 50 calls; otherwise the average per
        // call is printed (integer division), and the round still counts.
        if (apps != 50 * kCalls) std::printf("folders listed %zu applications, not %d\n", apps / kCalls, 50);
        (void)values;
        rounds.Add(folders, reads);
    }
    KMAPPFreeContextHandle(context);
    rounds.Print("launcher folders (3 groups, 3 levels, 50)", kCalls, kCalls, ">= 0.333");
}

}  // namespace

int main(int argc, char** argv) {
    // --macros M sets the count to at least 8 (atoi of "3" or of a non-number yields 8) and runs
    // the macros line alone.
    int macros = 80000;
    bool macrosOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--macros") == 0 && i + 1 < argc) {
            macros = std::max(8, std::atoi(argv[++i]));
            macrosOnly = true;
        } else {
            // Any other argument, or --macros without a value, prints the usage; --help exits with
            // 0, anything else with 2.
            std::fprintf(stderr, "usage: launcher_bench [--macros M]   (--macros: the macros line alone, M against M/8)\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    vpr::testing::PrintBenchHeader("launcher_bench: distribution against CopyFileA, folders against direct reads");
    // Failures of Distribution and Macros are reported here and end the run with 1. Folders has no
    // throw of its own and runs after the try, only once the macros line has succeeded.
    try {
        if (!macrosOnly) Distribution();
        Macros(macros);
    } catch (const std::exception& e) {
        std::printf("launcher_bench: %s\n", e.what());
        return 1;
    }
    if (!macrosOnly) Folders();
    return 0;
}
