/*
 * Tests how DirGetEffectiveRights folds ACL grants into one rights mask for a trustee, either on
 * one attribute or on the entry of an object. Each test builds its tree through the fixture's tree
 * helper and adds grants directly to the store, through client modify requests, or from another
 * process. It then asks for rights through the Rights helper, which also fails the test when the
 * call itself does not succeed. Grants are seen to reach a trustee through group membership,
 * through containers above it and through the public trustee, while supervisor rights and the
 * administrator cover everything.
 */
#include "client_fixture.h"
#include "vpr/directory/tree_admin.h"
#include "vpr/testing/child_processes.h"

namespace vpr::directory {
namespace {

// Fixture over ClientTest that adds one more user, placed outside the staff group and the sales
// container, so that tests have a trustee holding only what everybody holds or what the test
// grants it.
class RightsTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        // Made after the base set-up has run, so that the tree the other users live in is already
        // there.
        tree.User("mary.acme");
    }
    // Asks the client for the mask of trustee on attribute of object. The attribute may be a
    // schema attribute or one of the special entry or all-attributes names. A status other than
    // success is reported as a failure naming all three, and the mask returned is then whatever
    // the call left behind.
    uint32_t Rights(const char* trustee, const char* object, const char* attribute) {
        // Sentinel unlike any mask the tests expect, so a call that reports success without
        // writing the mask still fails the comparison.
        uint32_t rights = 0xDEAD;
        EXPECT_EQ(DirGetEffectiveRights(ctx, trustee, object, attribute, &rights), DIR_SUCCESS)
            << trustee << " on " << object << " " << attribute;
        return rights;
    }
};

// In the masks these tests expect, a read grant always shows up together with the compare right,
// so read is checked as this pair.
constexpr uint32_t kRead = DIR_ATTR_READ | DIR_ATTR_COMPARE;
// Likewise, a write grant shows up together with the self right.
constexpr uint32_t kWrite = DIR_ATTR_WRITE | DIR_ATTR_SELF;
// Everything a supervisor grant yields on an attribute: both pairs plus supervisor.
constexpr uint32_t kAllAttributeRights = kRead | kWrite | DIR_ATTR_SUPERVISOR;

TEST_F(RightsTest, NothingGrantedGivesNothing) {
    EXPECT_EQ(Rights("jdoe.sales.acme", "Word.sales.acme", "App Path"), 0u);
    // The empty list replaces the whole root ACL, which drops the public browse grant that a new
    // tree starts with, so even the entry yields nothing.
    tree.Set("[Root]", "ACL", {});  // nobody may browse any more
    EXPECT_EQ(Rights("jdoe.sales.acme", "Word.sales.acme", DIR_ENTRY_RIGHTS), 0u);
}

TEST_F(RightsTest, GrantsReachTheTrusteeThroughGroupsContainersAndPublic) {
    tree.Grant("Word.sales.acme", "staff.acme", "App Path", DIR_ATTR_WRITE)
        .Grant("acme", "sales.acme", DIR_ALL_ATTRIBUTES_RIGHTS, DIR_ATTR_READ)
        .Grant("[Root]", "[Public]", DIR_ENTRY_RIGHTS, DIR_ENTRY_BROWSE);
    // jdoe is in staff (write on App Path), lives in sales (read everything
    // below acme), and is somebody (browse everywhere).
    EXPECT_EQ(Rights("jdoe.sales.acme", "Word.sales.acme", "App Path"), kRead | kWrite);
    // This attribute has no grant of its own, so only the container's all-attributes read reaches
    // it.
    EXPECT_EQ(Rights("jdoe.sales.acme", "Word.sales.acme", "App Flags"), kRead);
    // Attribute grants add nothing to the entry, so only the public browse is left.
    EXPECT_EQ(Rights("jdoe.sales.acme", "Word.sales.acme", DIR_ENTRY_RIGHTS),
              static_cast<uint32_t>(DIR_ENTRY_BROWSE));
    // mary is neither in staff nor in sales.
    EXPECT_EQ(Rights("mary.acme", "Word.sales.acme", "App Path"), 0u);
    // The public trustee can itself be asked about, and it holds just its own grant.
    EXPECT_EQ(Rights("[Public]", "Word.sales.acme", DIR_ENTRY_RIGHTS),
              static_cast<uint32_t>(DIR_ENTRY_BROWSE));
    // Rights on one attribute hold only on the object that carries them.
    tree.Grant("sales.acme", "mary.acme", "Description", DIR_ATTR_WRITE);
    // A write grant alone yields write and self, without the read pair.
    EXPECT_EQ(Rights("mary.acme", "sales.acme", "Description"), kWrite);
    EXPECT_EQ(Rights("mary.acme", "Word.sales.acme", "Description"), 0u);
}

TEST_F(RightsTest, TheObjectItselfCanBeTheTrustee) {
    tree.Grant("staff.acme", "staff.acme", "Description", DIR_ATTR_READ | DIR_ATTR_WRITE);
    // A grant to an object on its own attribute works like any other grant: read gives the read
    // pair and write gives the write pair.
    EXPECT_EQ(Rights("staff.acme", "staff.acme", "Description"), kRead | kWrite);
    // Unlike the user case below, a group gets no read on its own attributes without a grant.
    EXPECT_EQ(Rights("staff.acme", "staff.acme", "Owner"), 0u);
    // A user reads its own attributes and writes what it is granted.
    tree.Grant("jdoe.sales.acme", "jdoe.sales.acme", "Full Name", DIR_ATTR_WRITE);
    // The read pair is held with no read grant at all, and the write grant adds write and self.
    EXPECT_EQ(Rights("jdoe.sales.acme", "jdoe.sales.acme", "Full Name"), kRead | kWrite);
    // With no grant on this attribute, only the user's read of itself remains.
    EXPECT_EQ(Rights("jdoe.sales.acme", "jdoe.sales.acme", "Title"), kRead);
    // That read of itself holds for the user alone and not for another trustee.
    EXPECT_EQ(Rights("mary.acme", "jdoe.sales.acme", "Title"), 0u);
}

TEST_F(RightsTest, TheAdministratorHoldsEveryRightWhateverTheAcls) {
    // The full entry mask, the same value that the supervisor test expects, held with no ACL
    // naming the administrator.
    EXPECT_EQ(Rights("admin.acme", "Word.sales.acme", DIR_ENTRY_RIGHTS), 0x1Fu);
    // Even the root's own ACL attribute gives every attribute right.
    EXPECT_EQ(Rights("admin.acme", "[Root]", "ACL"), kAllAttributeRights);
    EXPECT_EQ(Rights("[Public]", "Word.sales.acme", DIR_ENTRY_RIGHTS),
              static_cast<uint32_t>(DIR_ENTRY_BROWSE));  // a new tree lets everybody browse
}

TEST_F(RightsTest, SupervisorHoldsEverythingBelow) {
    // A supervisor entry right on the root covers the entries and all the attributes of every
    // object below it, the root's own ACL included.
    tree.Grant("[Root]", "mary.acme", DIR_ENTRY_RIGHTS, DIR_ENTRY_SUPERVISOR);
    EXPECT_EQ(Rights("mary.acme", "Word.sales.acme", DIR_ENTRY_RIGHTS), 0x1Fu);
    EXPECT_EQ(Rights("mary.acme", "Word.sales.acme", "App Path"), kAllAttributeRights);
    EXPECT_EQ(Rights("mary.acme", "[Root]", "ACL"), kAllAttributeRights);
    // Supervisor on all attributes of a container gives every attribute right below it, but no
    // entry right: the entry still holds only the public browse.
    tree.Grant("sales.acme", "jdoe.sales.acme", DIR_ALL_ATTRIBUTES_RIGHTS, DIR_ATTR_SUPERVISOR);
    EXPECT_EQ(Rights("jdoe.sales.acme", "Word.sales.acme", "App Icon"), kAllAttributeRights);
    EXPECT_EQ(Rights("jdoe.sales.acme", "Word.sales.acme", DIR_ENTRY_RIGHTS),
              static_cast<uint32_t>(DIR_ENTRY_BROWSE));
}

TEST_F(RightsTest, RightsGrantedThroughTheClientCountAtOnce) {
    // The struct takes non-const char pointers, hence the casts.
    DirAclValue acl{const_cast<char*>("App Path"), const_cast<char*>("jdoe.sales.acme"),
                    DIR_ATTR_READ | DIR_ATTR_WRITE};
    ASSERT_EQ(ModifyWith(ctx, "Word.sales.acme",
                         {{DIR_CHANGE_ADD_VALUE, "ACL", DIR_SYNTAX_OBJECT_ACL, &acl}}),
              DIR_SUCCESS);
    // The next rights request on the same context already sees the grant added by the modify
    // request.
    EXPECT_EQ(Rights("jdoe.sales.acme", "Word.sales.acme", "App Path"), kRead | kWrite);
}

// An ACL value grants what it names or is refused: the two special names
// hold in any case, an attribute the schema does not have is no grant.
TEST_F(RightsTest, AnAclNamesWhatItGrantsOrIsRefused) {
    // Each case adds one ACL value, granting privileges on attribute to the same user, then asks
    // for the rights named by asked and expects held.
    struct Case {
        const char* attribute;
        uint32_t privileges;
        const char* asked;  // the rights asked for afterwards
        uint32_t held;
    } cases[] = {
        {"[all attributes rights]", DIR_ATTR_READ, "App Path", kRead},
        {"[ENTRY RIGHTS]", DIR_ENTRY_DELETE, DIR_ENTRY_RIGHTS, DIR_ENTRY_BROWSE | DIR_ENTRY_DELETE},
        {"app path", DIR_ATTR_WRITE, "App Path", kRead | kWrite},
    };
    // Grants pile up on one object. For example, the third case expects the read pair, which comes
    // from the first case's all-attributes grant and not from its own write grant.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        DirAclValue acl{const_cast<char*>(c.attribute), const_cast<char*>("mary.acme"), c.privileges};
        ASSERT_EQ(ModifyWith(ctx, "Word.sales.acme", {{DIR_CHANGE_ADD_VALUE, "ACL", DIR_SYNTAX_OBJECT_ACL, &acl}}),
                  DIR_SUCCESS);
        EXPECT_EQ(Rights("mary.acme", "Word.sales.acme", c.asked), c.held);
    }
    // The special names are asked for in any case too.
    EXPECT_EQ(Rights("mary.acme", "Word.sales.acme", "[entry Rights]"), DIR_ENTRY_BROWSE | DIR_ENTRY_DELETE);
    EXPECT_EQ(Rights("mary.acme", "Word.sales.acme", "[All attributes rights]"), kRead);

    // Taken before the refused attempts, so the end of the test can show that none of them was
    // stored.
    std::vector<std::string> before = Values("Word.sales.acme", "ACL");
    // An unknown attribute and bracketed names other than the two special ones are refused with
    // the same status by both paths: the client modify request and the direct store grant.
    for (const char* attribute : {"Colour", "[Entry]", "[Root]"}) {
        DirAclValue acl{const_cast<char*>(attribute), const_cast<char*>("mary.acme"), DIR_ATTR_READ};
        EXPECT_EQ(ModifyWith(ctx, "Word.sales.acme", {{DIR_CHANGE_ADD_VALUE, "ACL", DIR_SYNTAX_OBJECT_ACL, &acl}}),
                  DIR_ERR_NO_SUCH_ATTRIBUTE)
            << attribute;
        EXPECT_EQ(GrantRights(tree.store(), "Word.sales.acme", "mary.acme", attribute, DIR_ATTR_READ),
                  DIR_ERR_NO_SUCH_ATTRIBUTE)
            << attribute;
    }
    EXPECT_EQ(Values("Word.sales.acme", "ACL"), before);
}

// What rights are made of is kept between requests; a change another
// process commits (a member added, an ACL replaced) counts at the next one.
TEST_F(RightsTest, ChangesAnotherProcessMakesCountAtTheNextRequest) {
    // The grant names the staff group before the user is a member, so the first two answers are
    // zero and are what the client keeps between requests.
    tree.Grant("Word.sales.acme", "staff.acme", "App Path", DIR_ATTR_READ);
    EXPECT_EQ(Rights("mary.acme", "Word.sales.acme", "App Path"), 0u);
    EXPECT_EQ(Rights("mary.acme", "Word.sales.acme", "App Flags"), 0u);
    // One child opens the store file on its own and commits two changes: it makes both users staff
    // members, and it replaces the organization's ACL with a single all-attributes grant to this
    // user.
    ASSERT_TRUE(vpr::testing::RunInChildProcesses(1, [&](int) {
        std::shared_ptr<Store> store;
        return Store::Open(tree.path(), &store) == DIR_SUCCESS &&
               SetValuesFromText(*store, "staff.acme", "Member", {"jdoe.sales.acme", "mary.acme"}) == DIR_SUCCESS &&
               SetValuesFromText(*store, "acme", "ACL", {"[All Attributes Rights];mary.acme;2"}) == DIR_SUCCESS;
    }));
    // Membership now brings the staff group's read grant on App Path.
    EXPECT_EQ(Rights("mary.acme", "Word.sales.acme", "App Path"), kRead);
    // The new organization grant reaches every attribute below it, this one included.
    EXPECT_EQ(Rights("mary.acme", "Word.sales.acme", "App Flags"), kRead);
    // The replaced ACL names only the other user, so this user, though now a staff member, holds
    // nothing on an attribute the staff grant does not cover.
    EXPECT_EQ(Rights("jdoe.sales.acme", "Word.sales.acme", "App Flags"), 0u);
}

// Trustee, object and attribute are each looked up and reported with their own status. A name with
// an empty part is a bad name, not a missing object.
TEST_F(RightsTest, UnknownNamesAreTold) {
    uint32_t rights;
    EXPECT_EQ(DirGetEffectiveRights(ctx, "ghost.acme", "acme", "ACL", &rights),
              DIR_ERR_NO_SUCH_OBJECT);
    EXPECT_EQ(DirGetEffectiveRights(ctx, "jdoe.sales.acme", "ghost.acme", "ACL", &rights),
              DIR_ERR_NO_SUCH_OBJECT);
    EXPECT_EQ(DirGetEffectiveRights(ctx, "jdoe.sales.acme", "acme", "Colour", &rights),
              DIR_ERR_NO_SUCH_ATTRIBUTE);
    EXPECT_EQ(DirGetEffectiveRights(ctx, "jdoe..acme", "acme", "ACL", &rights), DIR_ERR_BAD_NAME);
}

}  // namespace
}  // namespace vpr::directory
