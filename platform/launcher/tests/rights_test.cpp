/*
 * Tests how the launcher's rights calls grant, merge and take back directory rights, judged both
 * by effective rights and by the raw ACL values that the fixture's Rights and Values helpers read
 * from the test tree. Each test starts from the fixture's tree with two application objects made
 * in SetUp, and associations are written straight into an object's App:Associations value. Hand
 * grants must add to what a trustee already holds, an association must give rights in both
 * directions, revoking must take back only what the association gave, and a backup link must keep
 * rights that another application still needs.
 */
#include <algorithm>

#include "launcher_fixture.h"

namespace vpr::launcher {
namespace {

class RightsTest : public LauncherTest {
protected:
    // The base fixture's setup must run before the applications are made; Word is the one
    // associated in later tests, and Excel serves as a different application.
    void SetUp() override {
        LauncherTest::SetUp();
        App(".Word.sales.acme");
        App(".Excel.sales.acme");
    }
    // Stores the association as one text value, the application name followed by ";1;0"; for
    // example "Word.sales.acme" gives "Word.sales.acme;1;0".
    void Associate(const std::string& object, const std::string& application) {
        tree.Set(object, "App:Associations", {application + ";1;0"});
    }
};

TEST_F(RightsTest, GrantsAddToWhatTheTrusteeHolds) {
    tree.User("mary.acme");
    // Nothing has been granted yet, so the trustee holds no rights on the attribute.
    EXPECT_EQ(Rights("staff.acme", "staff.acme", "Description"), 0u);
    ASSERT_EQ(kmappGrantRightsToDSObject(context, ".staff.acme", "Description", ".staff.acme",
                                         DIR_ATTR_READ),
              0);
    // The trustee is written here without the leading dot and still matches the first grant's
    // trustee, so compare is merged into the same ACL value rather than stored as a second one.
    ASSERT_EQ(kmappGrantRightsToDSObject(context, ".staff.acme", "Description", "staff.acme",
                                         DIR_ATTR_COMPARE),
              0);
    EXPECT_EQ(Rights("staff.acme", "staff.acme", "Description"), DIR_ATTR_READ | DIR_ATTR_COMPARE);
    // One ACL value holds both.
    EXPECT_EQ(Values("staff.acme", "ACL").size(), 1u);
    // A user who is not the trustee gets nothing from a grant made to the object itself.
    EXPECT_EQ(Rights("mary.acme", "staff.acme", "Description"), 0u);

    // A grant to the public trustee reaches every user, so the other user now holds exactly
    // compare.
    ASSERT_EQ(kmappGrantRightsToDSObject(context, ".staff.acme", "Description", DIR_PUBLIC_NAME,
                                         DIR_ATTR_COMPARE),
              0);
    EXPECT_EQ(Rights("mary.acme", "staff.acme", "Description"), DIR_ATTR_COMPARE);
    // Only the ACL value whose trustee is the object itself goes; the public grant survives as the
    // single remaining value.
    kmappRemoveAllRightsFromDSObject(context, ".staff.acme", ".staff.acme");
    EXPECT_EQ(Rights("staff.acme", "staff.acme", "Description"), DIR_ATTR_COMPARE);  // [Public]'s
    EXPECT_EQ(Values("staff.acme", "ACL").size(), 1u);

    // Granting on an object that does not exist fails with the no-such-object code instead of
    // succeeding.
    EXPECT_EQ(kmappGrantRightsToDSObject(context, ".Nobody.acme", "Description", ".staff.acme", 3),
              DIR_ERR_NO_SUCH_OBJECT);
}

// The ACL values an association of staff with Word adds on each side.
const std::vector<std::string> kOnWord = {"[Entry Rights];staff.acme;1", "[All Attributes Rights];staff.acme;3"};
// The mirror of kOnWord: the same two rights on the group, with the application as trustee.
const std::vector<std::string> kOnStaff = {"[Entry Rights];Word.sales.acme;1",
                                           "[All Attributes Rights];Word.sales.acme;3"};

// Takes its argument by value so the caller's vector is untouched; sorting lets ACL values be
// compared whatever order the store returns them in.
std::vector<std::string> Sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Appends b to a copy of a and sorts the result, giving the association's values plus any hand
// grant's kept value as one expected set.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return Sorted(a);
}

TEST_F(RightsTest, AnAssociationGivesRightsBothWaysAndRevokingTakesBackOnlyThose) {
    // Each case makes one hand grant, or none when object is null, either before the association
    // or after it, and names the ACL value that grant leaves; kept is expected on the side of the
    // grant's object.
    struct Case {
        const char* name;
        bool before;                // the hand grant is made before the association, else while it stands
        const char* object;         // the hand grant: on this object ...
        const char* attribute;      // ... this attribute ...
        const char* trustee;        // ... for this trustee ...
        DWORD rights;               // ... these rights
        std::vector<std::string> kept;  // its ACL value, which stays
    } cases[] = {
        {"no other grant", true, nullptr, nullptr, nullptr, 0, {}},
        {"another attribute", false, ".Word.sales.acme", "App:Caption", ".staff.acme", DIR_ATTR_WRITE,
         {"App:Caption;staff.acme;4"}},
        {"more on all attributes, after", false, ".Word.sales.acme", DIR_ALL_ATTRIBUTES_RIGHTS, ".staff.acme",
         DIR_ATTR_READ | DIR_ATTR_WRITE, {"[All Attributes Rights];staff.acme;6"}},
        {"less on all attributes, before", true, ".Word.sales.acme", DIR_ALL_ATTRIBUTES_RIGHTS, ".staff.acme",
         DIR_ATTR_COMPARE, {"[All Attributes Rights];staff.acme;1"}},
        {"entry rights, before", true, ".Word.sales.acme", DIR_ENTRY_RIGHTS, ".staff.acme",
         DIR_ENTRY_BROWSE | DIR_ENTRY_RENAME, {"[Entry Rights];staff.acme;9"}},
        {"the application on the object", false, ".staff.acme", "Description", ".Word.sales.acme",
         DIR_ATTR_WRITE, {"Description;Word.sales.acme;4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ACLs are emptied at the start of each case so no values carry over from the
        // previous one; Set returns the tree, which lets the calls chain.
        tree.Set("Word.sales.acme", "ACL", {}).Set("staff.acme", "ACL", {});
        // An ASSERT inside a lambda returns only from the lambda, so a failed hand grant ends that
        // call but lets the case continue to its other checks.
        auto handGrant = [&] {
            if (c.object) {
                ASSERT_EQ(kmappGrantRightsToDSObject(context, c.object, c.attribute, c.trustee, c.rights), 0);
            }
        };
        // Every hand-grant object in the table is either Word or staff.acme, so when it is not
        // Word the kept value belongs on the group's side.
        bool onWord = c.object && std::string(c.object) == ".Word.sales.acme";
        if (c.before) handGrant();
        Associate("staff.acme", "Word.sales.acme");
        // Grants the association's rights both ways, giving kOnWord on the application and
        // kOnStaff on the group.
        ASSERT_EQ(kmappGrantAllRights(context, ".staff.acme", ".Word.sales.acme"), 0);
        if (!c.before) handGrant();
        // A hand grant on a pseudo-attribute the association also uses keeps its own value beside
        // the association's; for example, the "after" case expects [All Attributes Rights] for
        // staff at both 3 and 6 on Word.
        EXPECT_EQ(Sorted(Values("Word.sales.acme", "ACL")), Joined(kOnWord, onWord ? c.kept : std::vector<std::string>{}));
        EXPECT_EQ(Sorted(Values("staff.acme", "ACL")), Joined(kOnStaff, onWord ? std::vector<std::string>{} : c.kept));
        // A member of the group may read the application's attributes.
        EXPECT_EQ(Rights("jdoe.sales.acme", "Word.sales.acme", "App:Path") & DIR_ATTR_READ,
                  static_cast<uint32_t>(DIR_ATTR_READ));

        // Still associated, and another application is not the one leaving.
        EXPECT_EQ(kmappRevokeAllRights(context, ".staff.acme", ".Word.sales.acme", ".Excel.sales.acme"), 0);
        // Naming a different application as the one leaving revokes nothing, so the Word ACL still
        // holds the association's values and the kept one.
        EXPECT_EQ(Sorted(Values("Word.sales.acme", "ACL")), Joined(kOnWord, onWord ? c.kept : std::vector<std::string>{}));

        // The association itself is leaving.
        EXPECT_EQ(kmappRevokeAllRights(context, ".staff.acme", ".Word.sales.acme", ".Word.sales.acme"), 0);
        // Once the association's own application leaves, only the hand grant's value remains; the
        // comparison is unsorted because at most one value is left.
        EXPECT_EQ(Values("Word.sales.acme", "ACL"), onWord ? c.kept : std::vector<std::string>{});
        EXPECT_EQ(Values("staff.acme", "ACL"), onWord ? std::vector<std::string>{} : c.kept);
    }
}

TEST_F(RightsTest, ABackupApplicationStaysReadableWhileAnotherApplicationListsIt) {
    // Word lists Excel as its backup; jdoe, associated with Word, may read Excel.
    Associate("jdoe.sales.acme", "Word.sales.acme");
    // Listing Word in Excel's App:Alt Back Link is what ties the user's rights on Excel to the
    // user's association with Word.
    tree.Set("Excel.sales.acme", "App:Alt Back Link", {"Word.sales.acme"});
    ASSERT_EQ(kmappGrantRightsToDSObject(context, ".Excel.sales.acme", DIR_ALL_ATTRIBUTES_RIGHTS,
                                         ".jdoe.sales.acme", 3),
              0);
    // Revoking on behalf of an unrelated application is refused, because the backup link still
    // accounts for the rights.
    EXPECT_FALSE(kmappCanRevokeAllRights(context, ".jdoe.sales.acme", ".Excel.sales.acme", ".Other.acme"));
    // Word drops Excel: nothing else links jdoe to Excel.
    EXPECT_TRUE(kmappCanRevokeAllRights(context, ".jdoe.sales.acme", ".Excel.sales.acme", ".Word.sales.acme"));
    // The check only answers; the removal is a separate call, made here as a caller would make it
    // after a true answer.
    kmappRemoveAllRightsFromDSObject(context, ".Excel.sales.acme", ".jdoe.sales.acme");
    EXPECT_EQ(Rights("jdoe.sales.acme", "Excel.sales.acme", "App:Path"), 0u);
}

}  // namespace
}  // namespace vpr::launcher
