/*
 * Tests the launcher's schema extension on a temporary directory tree: whether the application
 * attributes and class changes appear, with which syntaxes and value counts, and who may make
 * them. Each test builds a tree, logs a user in, allocates a context for the calls and frees it at
 * the end. The extension is checked both through the launcher's own queries and by reading the
 * store's attribute and class definitions directly. A refused extension is shown to change nothing
 * by comparing full tree dumps taken before and after the attempts.
 */
#include "launcher_fixture.h"

namespace vpr::launcher {
namespace {

TEST(SchemaTest, ExtendingATreeAddsTheApplicationSchemaOnce) {
    testing::TempTree tree;
    tree.Org("acme").User("admin.acme").LogIn("admin.acme");
    DIR_CONTEXT context = KMAPPAllocContextHandle();
    // A handle that is not positive means allocation failed, and every later call on it would say
    // nothing.
    ASSERT_GT(context, 0);
    // Before extension no bit is set and the application attributes are unknown, while a base
    // attribute such as Full Name already exists.
    EXPECT_EQ(KMAPPIsSchemaExtended(context), 0u);
    EXPECT_FALSE(kmappIsAttributeDefined(context, "App:GUID"));
    EXPECT_TRUE(kmappIsAttributeDefined(context, "Full Name"));

    ASSERT_EQ(KMAPPExtendSchema(context, KMAPP_SCHEMA_APPLICATIONS), 0);
    // Masking with the requested bit keeps the check independent of any other extension bits.
    EXPECT_EQ(KMAPPIsSchemaExtended(context) & KMAPP_SCHEMA_APPLICATIONS, KMAPP_SCHEMA_APPLICATIONS);
    EXPECT_TRUE(kmappIsAttributeDefined(context, "App:GUID"));
    // A second extension finds everything in place.
    EXPECT_EQ(KMAPPExtendSchema(context, KMAPP_SCHEMA_APPLICATIONS), 0);
    KMAPPFreeContextHandle(context);
}

TEST(SchemaTest, AttributesCarryTheirSyntaxesAndClassesTheirAttributes) {
    testing::TempTree tree;
    tree.Org("acme").User("admin.acme").LogIn("admin.acme");
    DIR_CONTEXT context = KMAPPAllocContextHandle();
    ASSERT_EQ(KMAPPExtendSchema(context, KMAPP_SCHEMA_APPLICATIONS), 0);
    // Each row is one attribute the extension adds, with the syntax and single-valued flag its
    // definition must carry.
    struct Case {
        const char* attribute;
        uint32_t syntax;
        bool single;
    } cases[] = {
        {"App:Caption", DIR_SYNTAX_CI_STRING, true},        {"App:Path", DIR_SYNTAX_OCTET_STRING, true},
        {"App:Flags", DIR_SYNTAX_INTEGER, true},            {"App:Drive Mappings", DIR_SYNTAX_OCTET_STRING, false},
        {"App:Back Link", DIR_SYNTAX_DIST_NAME, false},     {"App:Fault Tolerance", DIR_SYNTAX_TYPED_NAME, false},
        {"App:Icon", DIR_SYNTAX_STREAM, true},              {"App:Launcher Config", DIR_SYNTAX_STREAM, true},
        {"App:Associations", DIR_SYNTAX_TYPED_NAME, false}, {"App:Macros", DIR_SYNTAX_STREAM, true},
    };
    for (const Case& c : cases) {
        directory::AttributeDef def;
        // Reads the definition from the store itself rather than through the launcher, so the
        // check sees what the extension actually wrote.
        ASSERT_EQ(tree.store().GetAttribute(c.attribute, &def), DIR_SUCCESS) << c.attribute;
        EXPECT_EQ(def.syntax, c.syntax) << c.attribute;
        EXPECT_EQ(def.singleValued, c.single) << c.attribute;
    }
    directory::ClassDef cls;
    ASSERT_EQ(tree.store().GetClass("App:Application", &cls), DIR_SUCCESS);
    // The application class must offer App:Schedule as an optional attribute.
    EXPECT_NE(std::find(cls.optional.begin(), cls.optional.end(), "App:Schedule"), cls.optional.end());
    // Each of these classes must list App:Associations as optional, since associations are stored
    // as a value on such objects.
    for (const char* holder : {"User", "Group", "Organizational Unit", "Organization"}) {
        ASSERT_EQ(tree.store().GetClass(holder, &cls), DIR_SUCCESS);
        EXPECT_NE(std::find(cls.optional.begin(), cls.optional.end(), "App:Associations"),
                  cls.optional.end())
            << holder;
    }
    KMAPPFreeContextHandle(context);
}

// The same test the administration module makes before it offers the
// extension: write on the root's "ACL". Everybody else is refused and the
// schema stays as it was.
TEST(SchemaTest, OnlyAUserWhoMayWriteTheRootsAclExtendsTheSchema) {
    testing::TempTree tree;
    tree.Org("acme").User("admin.acme").User("jdoe.acme").User("mary.acme");
    // Near misses: write on the root's ACL for one user, and for another only read on the root's
    // attributes together with supervisor over the organization below the root.
    tree.Grant("[Root]", "mary.acme", "ACL", DIR_ATTR_WRITE)
        .Grant("[Root]", "jdoe.acme", DIR_ALL_ATTRIBUTES_RIGHTS, DIR_ATTR_READ)
        .Grant("acme", "jdoe.acme", DIR_ENTRY_RIGHTS, DIR_ENTRY_SUPERVISOR);  // everything below the root
    std::string before;
    // The dump is taken before any attempt so the refused attempts can be shown to leave the tree
    // exactly as it was.
    ASSERT_EQ(directory::DumpTree(tree.store(), true, &before), DIR_SUCCESS);
    struct Case {
        const char* user;
        bool authenticated;
    } refused[] = {{"jdoe.acme", true}, {"mary.acme", false}, {"ghost.acme", true}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.user);
        tree.LogIn(c.user, c.authenticated);
        // A plain directory context rather than the launcher's handle; the allowed case below uses
        // the launcher's handle.
        DIR_CONTEXT context = DirCreateContext();
        ASSERT_GT(context, 0);
        EXPECT_EQ(KMAPPExtendSchema(context, KMAPP_SCHEMA_APPLICATIONS), DIR_ERR_NO_ACCESS);
        EXPECT_EQ(KMAPPIsSchemaExtended(context), 0u);
        DirFreeContext(context);
    }
    std::string after;
    ASSERT_EQ(directory::DumpTree(tree.store(), true, &after), DIR_SUCCESS);
    EXPECT_EQ(after, before);

    // mary is no administrator but may change the root's rights; a name
    // context elsewhere does not change who she is.
    tree.LogIn("mary.acme");
    DIR_CONTEXT context = KMAPPAllocContextHandle();
    ASSERT_GT(context, 0);
    // The name context is moved to the organization, yet the check is still made against the
    // root's ACL for the logged-in user.
    ASSERT_EQ(DirSetContextInfo(context, DIR_KEY_NAME_CONTEXT, "acme"), DIR_SUCCESS);
    EXPECT_EQ(KMAPPExtendSchema(context, KMAPP_SCHEMA_APPLICATIONS), 0);
    EXPECT_EQ(KMAPPIsSchemaExtended(context) & KMAPP_SCHEMA_APPLICATIONS, KMAPP_SCHEMA_APPLICATIONS);
    KMAPPFreeContextHandle(context);
}

TEST(SchemaTest, NoBitAskedChangesNothing) {
    testing::TempTree tree;
    tree.Org("acme").User("admin.acme").LogIn("admin.acme");
    DIR_CONTEXT context = KMAPPAllocContextHandle();
    // A mask of zero asks for nothing: the call succeeds and no bit becomes set.
    EXPECT_EQ(KMAPPExtendSchema(context, 0), 0);
    EXPECT_EQ(KMAPPIsSchemaExtended(context), 0u);
    KMAPPFreeContextHandle(context);
}

}  // namespace
}  // namespace vpr::launcher
