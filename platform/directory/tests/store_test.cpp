// The store file itself: shared by processes, damaged files, the check.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "vpr/testing/child_processes.h"
#include "vpr/directory/client.h"
#include "vpr/directory/tree_admin.h"
#include "vpr/directory/trees.h"
#include "vpr/directory/value_codec.h"
#include "vpr/testing/temp_tree.h"
#include "vpr/win/clock.h"
#include "vpr/win/sqlite_database.h"

namespace vpr::directory {
namespace {

// Each child process adds its own numbers to one attribute through the
// client calls, one modify request per number.
TEST(StoreTest, TwoProcessesWritingOneTreeLoseNothing) {
    // The tree is built before the children start, so both children write to the same store file.
    vpr::testing::TempTree tree;
    tree.Org("acme").User("jdoe.acme").LogIn("jdoe.acme");
    // Needed for the modify requests: a user holds no write on its own attributes without a grant.
    tree.Grant("jdoe.acme", "jdoe.acme", "Telephone Number", DIR_ATTR_WRITE);
    constexpr int kPerChild = 25;
    ASSERT_TRUE(vpr::testing::RunInChildProcesses(2, [&](int child) {
        DIR_CONTEXT ctx = DirCreateContext();
        // A context that is not positive counts as one failure, so the child reports false even if
        // every later call returns 0.
        int failures = ctx > 0 ? 0 : 1;
        DirBuffer* buf = nullptr;
        DirAllocBuffer(0x4000, &buf);
        for (int i = 0; i < kPerChild; ++i) {
            // Values are unique per child and per index (child 1, index 24 gives "1-24"), so no
            // add can be taken as a duplicate of another.
            std::string phone = std::to_string(child) + "-" + std::to_string(i);
            // The buffer is reinitialised for each request and filled with one add change and one
            // value before it is sent. The first nonzero status skips the remaining steps of that
            // request.
            int status = DirInitRequest(ctx, DIR_OP_MODIFY, buf);
            if (status == 0) status = DirPutChange(ctx, buf, DIR_CHANGE_ADD_VALUE, "Telephone Number");
            if (status == 0) status = DirPutValue(ctx, buf, DIR_SYNTAX_TEL_NUMBER, phone.c_str());
            if (status == 0) status = DirModifyObject(ctx, "jdoe.acme", nullptr, 0, buf);
            failures += status != 0;
        }
        DirFreeBuffer(buf);
        return failures == 0;
    }));
    std::vector<AttributeValues> values;
    ASSERT_EQ(tree.store().ReadValues({"jdoe", "acme"}, {"Telephone Number"}, &values), DIR_SUCCESS);
    // One attribute comes back, and it must hold every add from both children: 2 * 25 = 50 values.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].values.size(), 2u * kPerChild);
}

TEST(StoreTest, DamagedOrForeignFileIsRefusedAndLeftAlone) {
    vpr::testing::TempTree tree;
    std::string path = tree.path() + ".broken";
    {
        std::ofstream out(path, std::ios::binary);
        out << "this is not a tree store at all, just some text that fills a page";
    }
    std::shared_ptr<Store> store;
    // Text that is not a store fails as damaged, while a file that does not exist is only a store
    // error.
    EXPECT_EQ(Store::Open(path, &store), DIR_ERR_STORE_DAMAGED);
    EXPECT_EQ(Store::Open(tree.path() + ".missing", &store), DIR_ERR_STORE);
    // Create refuses the path of the existing store rather than replacing it.
    EXPECT_EQ(Store::Create(tree.path(), "AGAIN", &store), DIR_ERR_STORE);  // never overwritten
    // This path does not exist yet, so the refusal comes from the tree name alone.
    EXPECT_EQ(Store::Create(path + "2", "BAD.NAME", &store), DIR_ERR_BAD_NAME);

    // The broken file is attached as a tree so that a client context reaches it. The context can
    // still be made, is not authenticated, and reports the damage on its first read.
    SetAttachedTrees(std::vector<AttachedTree>{{"BROKEN", path, "x.acme", true}});
    DIR_CONTEXT ctx = DirCreateContext();
    ASSERT_GT(ctx, 0);
    EXPECT_EQ(DirIsContextAuthenticated(ctx), 0);
    DirObjectInfo info;
    EXPECT_EQ(DirReadObjectInfo(ctx, "[Root]", nullptr, &info), DIR_ERR_STORE_DAMAGED);
    DirFreeContext(ctx);
    // The bytes are unchanged: neither the open attempts nor the client rewrote the file.
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "this is not a tree store at all, just some text that fills a page");
}

// A damaged page of an index is a damaged store, never a read that finds
// nothing: the store's reads go through a memory map, under which SQLite
// would take a page whose cells point outside it as an empty one.
TEST(StoreTest, ADamagedIndexIsNoEmptyRead) {
    vpr::testing::TempTree tree;
    tree.Org("acme").User("jdoe.acme").Set("jdoe.acme", "Description", {"kept"});
    // A TRUNCATE checkpoint moves everything from the write-ahead log into the main file, so the
    // copy taken below holds the index and damaging the file damages what the store reads.
    ASSERT_EQ(tree.store().database().Exec("PRAGMA wal_checkpoint(TRUNCATE)"), vpr::win::StoreFault::kNone);
    int64_t root = 0, pageSize = 0;
    {
        // rootpage is the 1-based number of the index's root page, and together with the page size
        // it gives the byte offset of that page.
        auto page = tree.store().database().Prepare("SELECT rootpage FROM sqlite_master WHERE name = 'values_by_object'");
        ASSERT_EQ(page.Step(), SQLITE_ROW);
        root = page.Int(0);
        auto size = tree.store().database().Prepare("PRAGMA page_size");
        ASSERT_EQ(size.Step(), SQLITE_ROW);
        pageSize = size.Int(0);
    }
    std::string path = tree.path() + ".damaged-index";
    std::filesystem::copy_file(tree.path(), path);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Page N starts at (N - 1) * pageSize, and a leaf page's cell pointer array follows its
        // 8-byte header. For example, root 5 with 4096-byte pages gives 16384 + 8 = 16392.
        file.seekp((root - 1) * pageSize + 8);  // the cell pointers of the index's only page
        // Overwrites the cell pointers with 0xFF bytes.
        file.write(std::string(64, '\xFF').data(), 64);
    }
    std::shared_ptr<Store> store;
    // Opening still succeeds; the damage shows only when a read walks the index.
    ASSERT_EQ(Store::Open(path, &store), DIR_SUCCESS);
    std::vector<AttributeValues> values;
    EXPECT_EQ(store->ReadValues({"jdoe", "acme"}, {"Description"}, &values), DIR_ERR_STORE_DAMAGED);
}

// A store whose file may not be written is read; a change to it, a disk that
// takes no more pages and a store another process holds past the one busy
// timeout each fail with their own status and leave what was stored.
TEST(StoreTest, ReadOnlyDiskFullAndLockedStoresAreToldApart) {
    vpr::testing::TempTree tree;
    tree.Org("acme").User("jdoe.acme").Set("jdoe.acme", "Description", {"kept"});
    std::string readOnlyPath = tree.path() + ".read-only";
    {
        std::shared_ptr<Store> made;
        ASSERT_EQ(Store::Create(readOnlyPath, "READ_ONLY", &made), DIR_SUCCESS);
        ASSERT_EQ(AddObjectFromText(*made, "acme", "Organization", {}), DIR_SUCCESS);
    }  // the last connection leaves everything in the file itself
    // The write permission is taken away only after the store was made and closed, so the open
    // below finds a finished file.
    ASSERT_EQ(chmod(readOnlyPath.c_str(), 0444), 0);
    std::shared_ptr<Store> readOnly;
    ASSERT_EQ(Store::Open(readOnlyPath, &readOnly), DIR_SUCCESS);
    ObjectRecord acme;
    EXPECT_EQ(readOnly->FindObject({"acme"}, &acme), DIR_SUCCESS);
    // The change is refused as read-only, and the find that follows shows that no partial object
    // was left.
    EXPECT_EQ(AddObjectFromText(*readOnly, "sales.acme", "Organizational Unit", {}), DIR_ERR_STORE_READ_ONLY);
    EXPECT_EQ(readOnly->FindObject({"sales", "acme"}, &acme), DIR_ERR_NO_SUCH_OBJECT);
    // Released so that nothing holds the read-only file for the rest of the test.
    readOnly.reset();

    Store& store = tree.store();
    std::string limit;
    {
        auto pages = store.database().Prepare("PRAGMA page_count");
        ASSERT_EQ(pages.Step(), SQLITE_ROW);
        // Capping max_page_count at the current count stops the file from growing, so a
        // 200000-byte value cannot fit and fails as disk full.
        limit = "PRAGMA max_page_count = " + std::to_string(pages.Int(0));
    }
    ASSERT_EQ(store.database().Exec(limit.c_str()), vpr::win::StoreFault::kNone);
    EXPECT_EQ(SetValuesFromText(store, "jdoe.acme", "Description", {std::string(200000, 'x')}),
              DIR_ERR_DISK_FULL);
    // Lifts the cap again before reading back, so that the check of the stored text does not
    // depend on the limit.
    ASSERT_EQ(store.database().Exec("PRAGMA max_page_count = 1073741823"), vpr::win::StoreFault::kNone);
    EXPECT_EQ(tree.Text("jdoe.acme", "Description"), "kept");

    // A manual clock lets the test pass the busy timeout at once instead of waiting for it in real
    // time.
    auto clock = std::make_shared<vpr::win::ManualClock>();
    vpr::win::SetClock(clock);
    sqlite3* holder = nullptr;  // another process's connection, holding the write lock
    ASSERT_EQ(sqlite3_open(tree.path().c_str(), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, so the store's write below must wait for it.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    int status = DIR_SUCCESS;
    std::thread writer([&] { status = SetValuesFromText(store, "jdoe.acme", "Description", {"late"}); });
    // Waits until the writer is blocked on the clock; advancing earlier would pass with no waiter
    // and the writer would then wait in vain.
    clock->WaitForTimedWaiters(1);
    // Advancing by exactly the one timeout is enough for the writer to give up.
    clock->Advance(vpr::win::kStoreBusyTimeoutMs);
    writer.join();
    EXPECT_EQ(status, DIR_ERR_STORE_LOCKED);
    // The lock and the clock are released only after the writer has returned, and the value read
    // back afterwards is still the old one.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    vpr::win::SetClock(nullptr);
    EXPECT_EQ(tree.Text("jdoe.acme", "Description"), "kept");

    // Each has its own words.
    std::set<std::string> texts;
    // Five statuses must give five distinct texts; the set would be smaller if any two of them
    // shared their words.
    for (int code : {DIR_ERR_STORE, DIR_ERR_STORE_DAMAGED, DIR_ERR_STORE_LOCKED, DIR_ERR_DISK_FULL,
                     DIR_ERR_STORE_READ_ONLY})
        texts.insert(StatusText(code));
    EXPECT_EQ(texts.size(), 5u);
}

TEST(StoreTest, CheckFindsValuesThatBreakTheSchema) {
    vpr::testing::TempTree tree;
    tree.Org("acme").User("jdoe.acme", "John");
    std::vector<std::string> problems;
    // A freshly built tree reports nothing, which is the baseline for the rows added below.
    ASSERT_EQ(tree.store().Check(&problems), DIR_SUCCESS);
    EXPECT_TRUE(problems.empty());
    // Rows written behind the store's back: a value of another syntax, one of
    // an attribute users do not have, and a value of an unknown attribute.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(tree.path().c_str(), &db), SQLITE_OK);
    // Lets this connection wait if the store is holding a lock.
    sqlite3_busy_timeout(db, 5000);
    EXPECT_EQ(sqlite3_exec(db,
                           "INSERT INTO object_values(object, attribute, syntax, data) SELECT id, "
                           "'Title', 8, x'01000000' FROM objects WHERE name = 'jdoe';"
                           "INSERT INTO object_values(object, attribute, syntax, data) SELECT id, "
                           "'Member', 1, CAST('acme' AS BLOB) FROM objects WHERE name = 'jdoe';"
                           "INSERT INTO object_values(object, attribute, syntax, data) VALUES "
                           "(1, 'Nothing', 3, x'00');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(tree.store().Check(&problems), DIR_SUCCESS);
    // Problems on known objects name the object and the attribute, in an order other than the
    // order of the inserts. The row on an unknown attribute is only counted, in one closing line.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "jdoe.acme: \"Member\" is not an attribute of its class",
                            "jdoe.acme: \"Title\" holds a value of syntax 8",
                            "1 values of unknown attributes or missing objects"}));
}

TEST(StoreTest, SchemaExtensionAddsClassesAndAttributesOnce) {
    vpr::testing::TempTree tree;
    Store& store = tree.store();
    EXPECT_EQ(store.DefineAttribute({"App:Flags", DIR_SYNTAX_INTEGER, true}), DIR_SUCCESS);
    // Defining the same attribute again with the same syntax is accepted.
    EXPECT_EQ(store.DefineAttribute({"App:Flags", DIR_SYNTAX_INTEGER, true}), DIR_SUCCESS);
    // The same name with another syntax is a conflict.
    EXPECT_EQ(store.DefineAttribute({"App:Flags", DIR_SYNTAX_CI_STRING, true}),
              DIR_ERR_SCHEMA_CONFLICT);
    EXPECT_EQ(store.DefineAttribute({"Odd", 99, true}), DIR_ERR_BAD_SYNTAX);
    // A 40-character name is refused as a bad name.
    EXPECT_EQ(store.DefineAttribute({std::string(40, 'x'), DIR_SYNTAX_INTEGER, true}),
              DIR_ERR_BAD_NAME);
    ClassDef app{"App:Application", false, true, {"Top"}, {"Organization", "Organizational Unit"},
                 {}, {}, {"App:Flags"}};
    EXPECT_EQ(store.DefineClass(app), DIR_SUCCESS);
    // Unlike an attribute, a class cannot be defined twice, even with the same definition.
    EXPECT_EQ(store.DefineClass(app), DIR_ERR_SCHEMA_CONFLICT);
    app.name = "Other";
    app.optional = {"Missing Attribute"};
    // A class listing an optional attribute the schema lacks is refused.
    EXPECT_EQ(store.DefineClass(app), DIR_ERR_NO_SUCH_ATTRIBUTE);
    EXPECT_EQ(store.AddOptionalAttribute("User", "App:Flags"), DIR_SUCCESS);
    // Adding the same optional attribute twice is accepted, and the count below shows it listed
    // once.
    EXPECT_EQ(store.AddOptionalAttribute("User", "App:Flags"), DIR_SUCCESS);
    ClassDef user;
    // Lookup ignores case: "user" finds User.
    ASSERT_EQ(store.GetClass("user", &user), DIR_SUCCESS);
    EXPECT_EQ(std::count(user.optional.begin(), user.optional.end(), "App:Flags"), 1);
}

TEST(StoreTest, DumpShowsObjectsValuesAndStreams) {
    vpr::testing::TempTree tree;
    tree.Org("acme").User("jdoe.acme", "John Doe").Group("staff.acme", {"jdoe.acme"});
    tree.Object("Calc.acme", "Application (Windows NT)", {{"App Flags", {"0x80"}}});
    tree.Stream("Calc.acme", "App Icon", "12345").Grant("acme", "[Public]", DIR_ENTRY_RIGHTS, 1);
    std::string text;
    ASSERT_EQ(DumpTree(tree.store(), false, &text), DIR_SUCCESS);
    // Given as 0x80, App Flags prints as decimal 128. A stream shows only its length. The user
    // shows Group Membership after being made a member of the group.
    EXPECT_EQ(text,
              "tree TEST_TREE\n"
              "object [Root] (Tree Root)\n"
              "  ACL = [Entry Rights];[Public];1\n"
              "object acme (Organization)\n"
              "  ACL = [Entry Rights];[Public];1\n"
              "object Calc.acme (Application (Windows NT))\n"
              "  App Flags = 128\n"
              "  App Icon = stream of 5 bytes\n"
              "object jdoe.acme (User)\n"
              "  Full Name = John Doe\n"
              "  Group Membership = staff.acme\n"
              "object staff.acme (Group)\n"
              "  Member = jdoe.acme\n");
}

}  // namespace
}  // namespace vpr::directory
