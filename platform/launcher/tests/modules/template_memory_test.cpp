// Both modules that carry the template entry points, bound by name in one
// process that links neither: what one reads, the other frees.
#include <gtest/gtest.h>

#include <string>

#include "template/template_library.h"
#include "vpr/testing/build_folder.h"
#include "vpr/testing/temp_machine.h"
#include "windows.h"

namespace {

// Loads one module from the build's bin folder by file name and resolves the template entry points
// into typed pointers whose types come from the declarations in template_library.h, so a changed
// signature stops the test from compiling. GetProcAddress gives null for a name the module does
// not export, and that pointer then stays null.
struct TemplateCalls {
    explicit TemplateCalls(const char* name) : module(LoadLibraryA((vpr::testing::BuildBinFolder() + "/" + name).c_str())) {
        // EXPECT rather than ASSERT, because a constructor cannot return early; a failed load is
        // reported with the module's name and construction goes on.
        EXPECT_NE(module, nullptr) << name;
        Create = reinterpret_cast<decltype(Create)>(GetProcAddress(module, "kmapptCreate"));
        Open = reinterpret_cast<decltype(Open)>(GetProcAddress(module, "kmapptOpen"));
        Close = reinterpret_cast<decltype(Close)>(GetProcAddress(module, "kmapptClose"));
        WriteBaseString = reinterpret_cast<decltype(WriteBaseString)>(GetProcAddress(module, "kmapptWriteBaseString"));
        ReadEntry = reinterpret_cast<decltype(ReadEntry)>(GetProcAddress(module, "kmapptReadEntry"));
        GetEntries = reinterpret_cast<decltype(GetEntries)>(GetProcAddress(module, "kmapptGetEntries"));
        FreeReadEntry = reinterpret_cast<decltype(FreeReadEntry)>(GetProcAddress(module, "kmapptFreeReadEntry"));
        FreeEntries = reinterpret_cast<decltype(FreeEntries)>(GetProcAddress(module, "kmapptFreeEntries"));
    }
    // Unloads the module, after which no pointer resolved from it may be called, so both instances
    // must outlive every read and free made through them.
    ~TemplateCalls() { FreeLibrary(module); }

    HMODULE module;
    decltype(&kmapptCreate) Create = nullptr;
    decltype(&kmapptOpen) Open = nullptr;
    decltype(&kmapptClose) Close = nullptr;
    decltype(&kmapptWriteBaseString) WriteBaseString = nullptr;
    decltype(&kmapptReadEntry) ReadEntry = nullptr;
    decltype(&kmapptGetEntries) GetEntries = nullptr;
    decltype(&kmapptFreeReadEntry) FreeReadEntry = nullptr;
    decltype(&kmapptFreeEntries) FreeEntries = nullptr;
};

TEST(TemplateModulesTest, AnEntryReadThroughOneModuleIsFreedThroughTheOther) {
    // Declared before the two modules so it exists while they load and is destroyed after they
    // unload, since locals are destroyed in reverse order.
    vpr::testing::TempMachine machine;
    TemplateCalls app("KMAPP32.DLL");
    TemplateCalls qmt("KMQMT32.DLL");
    ASSERT_NE(app.FreeEntries, nullptr);
    ASSERT_NE(qmt.FreeEntries, nullptr);
    const char* path = "C:\\shared.qmt";
    HFILE file = HFILE_ERROR;
    // The file is created and filled through one module only, so both directions below read the
    // same entries.
    ASSERT_EQ(qmt.Create(path, &file), 0);
    // Three base strings are written, which is why the list read back below must hold exactly
    // three nodes.
    for (const char* text : {"first", "second", "third"}) ASSERT_EQ(qmt.WriteBaseString(file, 1, text), 0);
    ASSERT_EQ(qmt.Close(file), 0);

    struct Direction {
        const TemplateCalls& reader;
        const TemplateCalls& freer;
    };
    // The first pass reads through the application module and frees through the other; the second
    // swaps them, so memory allocated by either module is released by the other.
    for (const Direction& d : {Direction{app, qmt}, Direction{qmt, app}}) {
        ASSERT_EQ(d.reader.Open(path, &file), 0);
        EntryList* list = nullptr;
        ASSERT_EQ(d.reader.GetEntries(file, 0, 1, &list), 0);
        int count = 0;
        // Counts nodes by following next until it is null; with the three strings written above
        // the count is 3.
        for (EntryList* node = list; node != nullptr; node = node->next) ++count;
        EXPECT_EQ(count, 3);
        EXPECT_EQ(d.freer.FreeEntries(list), 0);
        ASSERT_EQ(d.reader.Close(file), 0);

        // The file is reopened before ReadEntry, and the entry it returns is expected to be the
        // first one written.
        ASSERT_EQ(d.reader.Open(path, &file), 0);
        TemplateEntry* entry = nullptr;
        ASSERT_EQ(d.reader.ReadEntry(file, &entry), 0);
        ASSERT_NE(entry, nullptr);
        // The string is built from data and length rather than read as a terminated string, so
        // exactly length bytes are compared with "first".
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry->fields[0].data), entry->fields[0].length), "first");
        EXPECT_EQ(d.freer.FreeReadEntry(entry), 0);
        ASSERT_EQ(d.reader.Close(file), 0);
    }
}

}  // namespace
