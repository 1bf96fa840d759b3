// The client calls refuse what the logged-in user lacks the rights for.
#include <functional>

#include "client_fixture.h"
#include "vpr/win/error.h"
#include "vpr/win/file.h"

namespace vpr::directory {
namespace {

// Tests of rights checks in the client calls. The fixture's `ctx` stays the administrator's, while
// `user` holds the one context of the user under test.
class AccessTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        // mary.acme is a user with no grants on the application, the contrast to jdoe.sales.acme
        // in the tests.
        tree.User("mary.acme");
        tree.Set("Word.sales.acme", "App Path", {"C:\\WORD"}).Set("Word.sales.acme", "App Blurb", {"words"});
        // The application gets a stream attribute whose stored content is the four bytes "ICON",
        // which later tests write over.
        tree.Stream("Word.sales.acme", "App Icon", "ICON");
    }
    void TearDown() override {
        // The user context is freed before the fixture's own teardown.
        if (user > 0) DirFreeContext(user);
        ClientTest::TearDown();
    }

    // A context of `name` logged in to the tree (the fixture's own context
    // stays the administrator's).
    DIR_CONTEXT As(const std::string& name, bool authenticated = true) {
        // Only one user context exists at a time. Switching users frees the previous one, so a
        // context returned earlier must not be used after another call to As.
        if (user > 0) DirFreeContext(user);
        tree.LogIn(name, authenticated);
        user = DirCreateContext();
        EXPECT_GT(user, 0);
        return user;
    }

    // Reads the attributes (all of them when none is named); the texts read,
    // "name=value", go to `out`.
    int Read(DIR_CONTEXT context, const char* object, const std::vector<const char*>& attributes,
             std::vector<std::string>* out = nullptr) {
        // Request and reply buffers are allocated per call and freed before returning, so each
        // Read stands alone.
        DirBuffer *request = nullptr, *reply = nullptr;
        DirAllocBuffer(0x1000, &request);
        DirAllocBuffer(0x4000, &reply);
        DirInitRequest(context, DIR_OP_READ, request);
        for (const char* attribute : attributes) DirPutAttributeName(context, request, attribute);
        int32_t iteration = DIR_NO_MORE_ITERATIONS;
        // The last argument but three is true exactly when no attribute is named, which asks for
        // every attribute. The returned status is the request's overall status, checked before any
        // result is read.
        int status = DirSearch(context, object, 1, attributes.empty(), request, &iteration, reply);
        char name[DIR_MAX_SCHEMA_NAME];
        uint32_t count = 0, syntax = 0;
        // Only case-insensitive string values are recorded, so the expected `out` lists never show
        // stream or name values.
        while (status == DIR_SUCCESS && DirGetNextResultAttribute(context, reply, name, &count, &syntax) == 0) {
            if (out && syntax == DIR_SYNTAX_CI_STRING) {
                char value[256] = {};
                DirGetResultValue(context, reply, static_cast<int>(syntax), value);
                out->push_back(std::string(name) + "=" + value);
            }
        }
        // A search that left an iteration open has it closed here, so a long reply does not leave
        // one behind for the next test.
        if (iteration != DIR_NO_MORE_ITERATIONS) DirCloseIteration(context, iteration, DIR_OP_READ);
        DirFreeBuffer(request);
        DirFreeBuffer(reply);
        return status;
    }

    int OpenStream(DIR_CONTEXT context, int mode) {
        HFILE file = HFILE_ERROR;
        int status = DirOpenStreamAttribute(context, "Word.sales.acme", "App Icon", mode, &file);
        // The handle is closed straight away; only whether the open was allowed is tested.
        if (status == DIR_SUCCESS) _lclose(file);
        return status;
    }

    int AddObject(DIR_CONTEXT context, const char* name) {
        DirBuffer* request = nullptr;
        DirAllocBuffer(0x4000, &request);
        DirInitRequest(context, DIR_OP_ADD_OBJECT, request);
        DirPutAttributeName(context, request, "Object Class");
        // The new object is a Group with only its class given, so the one right being tested is
        // the right to add.
        DirPutValue(context, request, DIR_SYNTAX_CLASS_NAME, "Group");
        int status = DirAddObject(context, name, nullptr, 0, request);
        DirFreeBuffer(request);
        return status;
    }

    DIR_CONTEXT user = 0;
};

TEST_F(AccessTest, AUserGrantedAnApplicationReadsItAnotherIsRefused) {
    tree.Grant("Word.sales.acme", "jdoe.sales.acme", DIR_ALL_ATTRIBUTES_RIGHTS, DIR_ATTR_READ);
    std::vector<std::string> read;
    EXPECT_EQ(Read(As("jdoe.sales.acme"), "Word.sales.acme", {"App Path"}, &read), DIR_SUCCESS);
    EXPECT_EQ(read, std::vector<std::string>{"App Path=C:\\WORD"});
    EXPECT_EQ(OpenStream(user, DIR_STREAM_READ), DIR_SUCCESS);
    // A read grant does not allow opening for writing.
    EXPECT_EQ(OpenStream(user, DIR_STREAM_WRITE), DIR_ERR_NO_ACCESS);  // read only

    EXPECT_EQ(Read(As("mary.acme"), "Word.sales.acme", {"App Path"}), DIR_ERR_NO_ACCESS);
    EXPECT_EQ(OpenStream(user, DIR_STREAM_READ), DIR_ERR_NO_ACCESS);
    DirObjectInfo info;
    // Without read rights the object's information is still returned, so the object can be seen
    // but its values cannot be read.
    EXPECT_EQ(DirReadObjectInfo(user, "Word.sales.acme", nullptr, &info), DIR_SUCCESS);  // seen, not read
}

TEST_F(AccessTest, GrantsReachUsersThroughContainersGroupsAndPublic) {
    struct Case {
        const char* what;
        const char* object;   // where the grant is
        const char* trustee;
        bool jdoeReads, maryReads;
    };
    const Case cases[] = {
        {"a grant on a container reaches the objects below", "sales.acme", "jdoe.sales.acme", true, false},
        {"a grant to a container reaches the users in it", "Word.sales.acme", "sales.acme", true, false},
        {"a grant to the root reaches everybody in the tree", "Word.sales.acme", "[Root]", true, true},
        {"a grant to a group reaches its members", "Word.sales.acme", "staff.acme", true, false},
        {"a grant to [Public] reaches everybody", "Word.sales.acme", "[Public]", true, true},
        {"a grant on another object reaches nothing here", "staff.acme", "[Public]", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Grant(c.object, c.trustee, DIR_ALL_ATTRIBUTES_RIGHTS, DIR_ATTR_READ);
        EXPECT_EQ(Read(As("jdoe.sales.acme"), "Word.sales.acme", {"App Blurb"}),
                  c.jdoeReads ? DIR_SUCCESS : DIR_ERR_NO_ACCESS);
        EXPECT_EQ(Read(As("mary.acme"), "Word.sales.acme", {"App Blurb"}),
                  c.maryReads ? DIR_SUCCESS : DIR_ERR_NO_ACCESS);
        // Granting 0 rights undoes this case's grant, so each case starts with no grant left over
        // from the case before.
        tree.Grant(c.object, c.trustee, DIR_ALL_ATTRIBUTES_RIGHTS, 0);
    }
}

// Every kind of request is refused without its right and changes nothing;
// the administrator's own context does each of them.
TEST_F(AccessTest, EveryRequestNeedsItsRight) {
    // A supervisor entry-rights grant for mary.acme, used as the value of the rights-change
    // request.
    DirAclValue grant{const_cast<char*>(DIR_ENTRY_RIGHTS), const_cast<char*>("mary.acme"), DIR_ENTRY_SUPERVISOR};
    const std::vector<std::pair<const char*, std::function<int(DIR_CONTEXT)>>> requests = {
        {"read", [&](DIR_CONTEXT c) { return Read(c, "Word.sales.acme", {"App Path"}); }},
        {"modify", [&](DIR_CONTEXT c) {
             return ModifyWith(c, "Word.sales.acme", {{DIR_CHANGE_ADD_VALUE, "App Parameters", DIR_SYNTAX_CI_STRING, "x"}});
         }},
        {"rights change", [&](DIR_CONTEXT c) {
             return ModifyWith(c, "Word.sales.acme", {{DIR_CHANGE_ADD_VALUE, "ACL", DIR_SYNTAX_OBJECT_ACL, &grant}});
         }},
        {"add", [&](DIR_CONTEXT c) { return AddObject(c, "new.sales.acme"); }},
        {"stream write", [&](DIR_CONTEXT c) { return OpenStream(c, DIR_STREAM_WRITE); }},
        {"delete", [&](DIR_CONTEXT c) { return DirRemoveObject(c, "Word.sales.acme"); }},
    };
    // The dump taken before the refused requests must equal the dump after them, which shows a
    // refusal leaves nothing half done.
    std::string before = Dump();
    for (const auto& [what, request] : requests) EXPECT_EQ(request(As("mary.acme")), DIR_ERR_NO_ACCESS) << what;
    EXPECT_EQ(Dump(), before);
    // The administrator runs the requests in list order, and delete is last because the requests
    // before it need Word.sales.acme to exist.
    for (const auto& [what, request] : requests) EXPECT_EQ(request(ctx), DIR_SUCCESS) << what;
}

TEST_F(AccessTest, WhatAUserMayDoFollowsItsGrants) {
    // Write on one attribute, add-self on a group's members, add in a container.
    tree.Grant("Word.sales.acme", "mary.acme", "App Parameters", DIR_ATTR_WRITE)
        .Grant("staff.acme", "mary.acme", "Member", DIR_ATTR_SELF)
        .Grant("sales.acme", "mary.acme", DIR_ENTRY_RIGHTS, DIR_ENTRY_ADD);
    DIR_CONTEXT mary = As("mary.acme");
    EXPECT_EQ(ModifyWith(mary, "Word.sales.acme", {{DIR_CHANGE_ADD_VALUE, "App Parameters", DIR_SYNTAX_CI_STRING, "x"}}),
              DIR_SUCCESS);
    EXPECT_EQ(ModifyWith(mary, "Word.sales.acme", {{DIR_CHANGE_ADD_VALUE, "App Path", DIR_SYNTAX_CI_STRING, "y"}}),
              DIR_ERR_NO_ACCESS);
    // The self right on "Member" lets mary add her own name; adding admin.acme in the next request
    // is refused.
    EXPECT_EQ(ModifyWith(mary, "staff.acme", {{DIR_CHANGE_ADD_VALUE, "Member", DIR_SYNTAX_DIST_NAME, "mary.acme"}}),
              DIR_SUCCESS);
    EXPECT_EQ(ModifyWith(mary, "staff.acme", {{DIR_CHANGE_ADD_VALUE, "Member", DIR_SYNTAX_DIST_NAME, "admin.acme"}}),
              DIR_ERR_NO_ACCESS);
    // The add right on sales.acme covers objects added below it but not in acme itself.
    EXPECT_EQ(AddObject(mary, "team.sales.acme"), DIR_SUCCESS);
    EXPECT_EQ(AddObject(mary, "team.acme"), DIR_ERR_NO_ACCESS);
    // A user reads its own attributes, not another's.
    std::vector<std::string> read;
    // With no attributes named, jdoe's read of its own object returns only its one string value,
    // the full name.
    EXPECT_EQ(Read(As("jdoe.sales.acme"), "jdoe.sales.acme", {}, &read), DIR_SUCCESS);
    EXPECT_EQ(read, std::vector<std::string>{"Full Name=John Doe"});
    // Uses jdoe's context from the line above; another user's attributes are refused.
    EXPECT_EQ(Read(user, "admin.acme", {"Full Name"}), DIR_ERR_NO_ACCESS);
}

TEST_F(AccessTest, AnAllAttributeReadLeavesOutWhatTheUserMayNotRead) {
    tree.Grant("Word.sales.acme", "mary.acme", "App Blurb", DIR_ATTR_READ);
    std::vector<std::string> read;
    EXPECT_EQ(Read(As("mary.acme"), "Word.sales.acme", {}, &read), DIR_SUCCESS);
    // A read of all attributes drops App Path, which mary may not read, instead of failing.
    EXPECT_EQ(read, std::vector<std::string>{"App Blurb=words"});
    // Naming an attribute she may not read fails the whole request, even though App Blurb could be
    // read.
    EXPECT_EQ(Read(user, "Word.sales.acme", {"App Blurb", "App Path"}), DIR_ERR_NO_ACCESS);
}

// Rights are checked before the stream is: whether it has a value, or is a
// stream at all, is nothing a user without them learns.
TEST_F(AccessTest, AUserWithoutRightsLearnsNothingAboutAStream) {
    DIR_CONTEXT mary = As("mary.acme");
    // Covers a stream with a value, a stream attribute the object may not have, a string attribute
    // and a name that is no attribute. All four must give the same refusal in both modes, and the
    // handle stays unset.
    for (const char* attribute : {"App Icon", "App Startup Script", "App Path", "No Such"}) {
        for (int mode : {DIR_STREAM_READ, DIR_STREAM_WRITE}) {
            HFILE file = HFILE_ERROR;
            EXPECT_EQ(DirOpenStreamAttribute(mary, "Word.sales.acme", attribute, mode, &file), DIR_ERR_NO_ACCESS)
                << attribute << " mode " << mode;
            EXPECT_EQ(file, HFILE_ERROR);
        }
    }
}

// A handle opened for writing without the read right keeps the stored
// content behind it, so a write over part of it keeps the rest, but hands
// none of it out; with the read right it reads as before.
TEST_F(AccessTest, AWriterWithoutTheReadRightReadsNothingStored) {
    auto stored = [&] {
        std::vector<uint8_t> content;
        EXPECT_EQ(tree.store().ReadStream({"Word", "sales", "acme"}, "App Icon", &content), DIR_SUCCESS);
        return std::string(content.begin(), content.end());
    };
    // Write and self, but not read, on the stream attribute only.
    tree.Grant("Word.sales.acme", "mary.acme", "App Icon", DIR_ATTR_WRITE | DIR_ATTR_SELF);
    DIR_CONTEXT mary = As("mary.acme");
    EXPECT_EQ(OpenStream(mary, DIR_STREAM_READ), DIR_ERR_NO_ACCESS);
    HFILE file = HFILE_ERROR;
    ASSERT_EQ(DirOpenStreamAttribute(mary, "Word.sales.acme", "App Icon", DIR_STREAM_WRITE, &file), DIR_SUCCESS);
    char buffer[16] = {};
    // The read fails with HFILE_ERROR and sets the last error to ERROR_ACCESS_DENIED, which is how
    // StreamFile::Read's refusal reaches the file API.
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Writing "ic" at offset 0 over the stored "ICON" replaces the first two bytes; the other two
    // are kept because the handle holds the stored content.
    EXPECT_EQ(_lwrite(file, "ic", 2), 2u);
    EXPECT_EQ(_llseek(file, 0, FILE_BEGIN), 0);
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), static_cast<UINT>(HFILE_ERROR));  // not even what was written
    EXPECT_EQ(std::string(buffer), "");
    EXPECT_EQ(_lclose(file), 0);
    // Close stored "ic" followed by the kept "ON", giving "icON".
    EXPECT_EQ(stored(), "icON");

    tree.Grant("Word.sales.acme", "mary.acme", "App Icon", DIR_ATTR_READ | DIR_ATTR_WRITE);
    ASSERT_EQ(DirOpenStreamAttribute(mary, "Word.sales.acme", "App Icon", DIR_STREAM_WRITE, &file), DIR_SUCCESS);
    // With the read right the whole stored content is read, and the position is then at 4, so the
    // next write appends: "icON" becomes "icON!".
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "icON");
    EXPECT_EQ(_lwrite(file, "!", 1), 1u);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(stored(), "icON!");
}

TEST_F(AccessTest, WithoutAnAuthenticatedLoginOnlyPublicRightsHold) {
    tree.Grant("Word.sales.acme", "jdoe.sales.acme", DIR_ALL_ATTRIBUTES_RIGHTS, DIR_ATTR_READ);
    // An unauthenticated login of jdoe does not get jdoe's own grant.
    EXPECT_EQ(Read(As("jdoe.sales.acme", false), "Word.sales.acme", {"App Path"}), DIR_ERR_NO_ACCESS);
    // A grant to [Public] does hold for the unauthenticated context.
    tree.Grant("Word.sales.acme", "[Public]", "App Path", DIR_ATTR_READ);
    EXPECT_EQ(Read(user, "Word.sales.acme", {"App Path"}), DIR_SUCCESS);
    // Once the root's browse right for everybody is taken away, nobody sees.
    tree.Set("[Root]", "ACL", {});
    DirObjectInfo info;
    EXPECT_EQ(DirReadObjectInfo(As("mary.acme"), "Word.sales.acme", nullptr, &info), DIR_ERR_NO_ACCESS);
    // The administrator's context still reads the object after the root's ACL is cleared.
    EXPECT_EQ(DirReadObjectInfo(ctx, "Word.sales.acme", nullptr, &info), DIR_SUCCESS);  // the administrator
}

}  // namespace
}  // namespace vpr::directory
