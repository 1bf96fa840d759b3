// The migration of old application objects as an administrator runs it:
// the objects selected in the host, the dialog's choices as a script, then
// what the directory holds.
#include <gtest/gtest.h>

#include "application_tree_fixture.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "snapin/core/app_library.h"
#include "snapin/core/directory_helper.h"
#include "snapin/core/migrate_apps_dlg.h"
#include "stored_values.h"
#include "vpr/adminhost/admin_host.h"
#include "vpr/directory/faults.h"
#include "vpr/directory/tree_admin.h"
#include "vpr/directory/value_codec.h"
#include "vpr/script/script_session.h"
#include "vpr/testing/temp_machine.h"
#include "vpr/testing/temp_tree.h"

namespace faults = vpr::directory::faults;
using Texts = std::vector<std::string>;

namespace {

class MigrationTest : public ApplicationTreeTest {
protected:
    void SetUp() override {
        ApplicationTreeTest::SetUp();
        tree_.User("jdoe.sales.acme", "John Doe")
            .Object("Edit.sales.acme", "Application (Windows NT)",
                    {{"Description", {"Editor"}},
                     {"App Blurb", {"Edits texts"}},
                     {"App Path", {"SYS:\\APPS\\EDIT.EXE"}},
                     {"App Flags", {"5"}},
                     {"App Drive Mappings", {"ROOT:=SYS:\\APPS", "E:=SYS:\\EDIT"}},
                     {"App Contacts", {"admin.acme"}},
                     {"See Also", {"jdoe.sales.acme"}}})
            .Stream("Edit.sales.acme", "App Icon", "ICON BYTES")
            .Object("Calc.sales.acme", "Application (Windows 3.x)", {{"Description", {"Calculator"}}});
    }

    // The objects selected, then the script's blocks armed and the Tools
    // item's dialog run (the `migrate` line); the script's output.
    std::string Run(const std::vector<std::string>& selected, const std::string& script, int* exitCode = nullptr) {
        EXPECT_EQ(host_.Select(selected), 0);
        std::istringstream in(script + "migrate\n");
        std::ostringstream out;
        vpr::script::ScriptSession session(in, out);
        session.AddCommand("migrate", {[&](const vpr::script::Line&) {
                                           CMigrateAppsDlg dialog;
                                           INT_PTR result = dialog.DoModal();
                                           out << "migration dialog answered " << result << "\n";
                                       },
                                       false, false});
        int code = session.Run();
        if (exitCode) *exitCode = code;
        return out.str();
    }

    // The typed names of "App:Associations" as name;level;interval.
    Texts Associations(const std::string& object) {
        vpr::directory::NameParts name;
        std::vector<vpr::directory::AttributeValues> values;
        EXPECT_EQ(vpr::directory::ParseFullName(object, &name), 0);
        EXPECT_EQ(tree_.store().ReadValues(name, {"App:Associations"}, &values), 0);
        Texts texts;
        for (const auto& attribute : values)
            for (const auto& value : attribute.values) texts.push_back(vpr::directory::ValueToText(value));
        return texts;
    }
    std::string Stream(const char* object, const char* attribute) {
        HFILE file = HFILE_ERROR;
        if (DirOpenStreamAttribute(context_, object, attribute, DIR_STREAM_READ, &file) != 0) return "(none)";
        char bytes[256] = {};
        UINT n = _lread(file, bytes, sizeof bytes);
        _lclose(file);
        return std::string(bytes, n == static_cast<UINT>(HFILE_ERROR) ? 0 : n);
    }

};

const char kMigrate[] =
    "  dialog 394\n"
    "    wait\n"
    "  end\n"
    "  answer ok You will need to manually refresh\n"
    "  press 1\n"
    "end\n";

// Both selected objects are migrated with the dialog's defaults: the new names take the "-20"
// modifier, the old objects are deleted, and each user named in "See Also" gets an association to
// the new object.
TEST_F(MigrationTest, AnNtObjectBecomesAnApplicationWithItsAssociations) {
    int exitCode = -1;
    // Showing 5223 and 5224 before the press records which objects are selected and which names
    // will be created, in selection order.
    std::string out = Run({"Edit.sales.acme", "Calc.sales.acme"},
                          "dialog 393\n  show 5223\n  show 5224\n" + std::string(kMigrate), &exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    // The script's echo and the dialog's own result share one stream, so the expected text runs
    // from the first dialog through the progress dialog and its notice to "answered 1", the IDOK
    // value returned by DoModal.
    EXPECT_EQ(out,
              "dialog 393 \"Migrate Application Objects\"\n"
              "5223:\n  Edit.sales.acme\n  Calc.sales.acme\n"
              "5224:\n  Edit-20.sales.acme\n  Calc-20.sales.acme\n"
              "dialog 394 \"Migrating Application Objects\"\n"
              "message Dravik: You will need to manually refresh the view in KMAdmin in order to view the migration "
              "changes.\n"
              "answered ok\n"
              "pressed 1\n"
              "migration dialog answered 1\n");
    const char* edit = "Edit-20.sales.acme";
    // The two old classes are told apart by the platform value written to the new object: "4" for
    // the NT object here and "7" for the 3.x one below.
    EXPECT_EQ(Values(edit, "App:Platform"), Texts{"4"});
    EXPECT_EQ(Values(edit, "App:Caption"), Texts{"Editor"});
    EXPECT_EQ(Values(edit, "App:Description"), Texts{"Edits texts"});
    EXPECT_EQ(Values(edit, "App:Path"), Texts{"SYS:\\APPS\\EDIT.EXE"});
    EXPECT_EQ(Values(edit, "App:Flags"), Texts{"5"});
    EXPECT_EQ(Values(edit, "App:Drive Mappings"), (Texts{"ROOT:=SYS:\\APPS", "E:=SYS:\\EDIT"}));
    EXPECT_EQ(Values(edit, "App:Contacts"), Texts{"admin.acme"});
    EXPECT_EQ(Stream(edit, "App:Icon"), "ICON BYTES");
    // The old object's "See Also" becomes the new object's back link.
    EXPECT_EQ(Values(edit, "App:Back Link"), Texts{"jdoe.sales.acme"});
    // The association is written on the user as name;level;interval, so "Edit-20.sales.acme;1;0"
    // is the new object at level 1 with interval 0.
    EXPECT_EQ(Associations("jdoe.sales.acme"), Texts{"Edit-20.sales.acme;1;0"});
    // As after an association made on the pages, jdoe may see and read the new object.
    Texts acl = Values(edit, "ACL");
    // Only these two ACL entries for jdoe are required; other entries on the object are allowed.
    for (const char* granted : {"[Entry Rights];jdoe.sales.acme;1", "[All Attributes Rights];jdoe.sales.acme;3"})
        EXPECT_NE(std::find(acl.begin(), acl.end(), granted), acl.end()) << granted;
    EXPECT_EQ(Values("Calc-20.sales.acme", "App:Platform"), Texts{"7"});
    EXPECT_EQ(Values("Calc-20.sales.acme", "App:Caption"), Texts{"Calculator"});
    EXPECT_FALSE(Exists("Edit.sales.acme"));  // "Delete old" was on
    EXPECT_FALSE(Exists("Calc.sales.acme"));
}

// 5225 and 5226 are the two boxes that, when cleared, keep the old object in place and leave the
// user without a back link or an association. The new object is still created with its copied
// values.
TEST_F(MigrationTest, WithTheBoxesClearedTheOldObjectsAndTheirUsersStayAsTheyWere) {
    int exitCode = -1;
    std::string out = Run({"Edit.sales.acme"},
                          "dialog 393\n  check 5225 off\n  check 5226 off\n" + std::string(kMigrate), &exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_TRUE(Exists("Edit.sales.acme"));
    EXPECT_EQ(Values("Edit-20.sales.acme", "App:Caption"), Texts{"Editor"});
    // An empty list rather than "(none)": the attribute is read through Values, which returns no
    // texts when nothing was written.
    EXPECT_EQ(Values("Edit-20.sales.acme", "App:Back Link"), Texts{});
    EXPECT_EQ(Associations("jdoe.sales.acme"), Texts{});
}

// Traces the modifier: while 5227 is on, the names follow the text typed in 5228; a '+' brings up
// an error and the names keep the last valid text; turning 5227 off puts back "-20".
TEST_F(MigrationTest, TheModifierNamesTheNewObjectsAndMayHoldNoInvalidCharacter) {
    int exitCode = -1;
    // Typing "-v+" over the modifier: the names follow "-v", then the "+" is
    // refused and they stay.
    std::string out = Run({"Edit.sales.acme"},
                          "dialog 393\n"
                          "  check 5227 on\n"
                          "  set 5228 -v2\n"
                          "  show 5224\n"
                          "  answer ok\n"
                          "  set 5228 -v+\n"
                          "  show 5224\n"
                          "  check 5227 off\n"
                          "  show 5228\n"
                          "  show 5224\n"
                          "  choose 5224 #1\n"
                          "  press 5230\n"
                          "  show 5223\n"
                          "  press 1\n"  // nothing left to migrate: disabled
                          "  cancel\n"
                          "end\n",
                          &exitCode);
    // The script ends with code 1 because the press on the disabled control 1 produced an "error:"
    // line; the later cancel still closes the dialog.
    EXPECT_EQ(exitCode, 1);
    // After 5230 removes the row chosen in 5224, 5223 lists nothing, and that empty selection is
    // what disables control 1. "answered 2" is the IDCANCEL result of DoModal.
    EXPECT_EQ(out,
              "dialog 393 \"Migrate Application Objects\"\n"
              "checked 5227 on\n"
              "set 5228\n"
              "5224:\n  Edit-v2.sales.acme\n"
              "message Dravik Error: The modifier text contains the invalid character '+'.  Remove the invalid "
              "character before migrating.\n"
              "answered ok\n"
              "set 5228\n"
              "5224:\n  Edit-v.sales.acme\n"
              "checked 5227 off\n"
              "5228: -20\n"
              "5224:\n  Edit-20.sales.acme\n"
              "chose 5224 #1\n"
              "pressed 5230\n"
              "5223:\n"
              "error: cannot click control 1 of dialog 393: it is hidden or disabled\n"
              "migration dialog answered 2\n");
    // Cancelling after nothing was migrated leaves the directory as it was: the old object stays
    // and no new one is created.
    EXPECT_TRUE(Exists("Edit.sales.acme"));
    EXPECT_FALSE(Exists("Edit-20.sales.acme"));
}

// Clearing the modifier leaves nothing to name the new objects with.
TEST_F(MigrationTest, AnEmptyModifierCannotMigrate) {
    int exitCode = -1;
    // Setting 5228 with no text clears the modifier; the press on control 1 must then be refused.
    std::string out = Run({"Edit.sales.acme"}, "dialog 393\n  check 5227 on\n  set 5228\n  press 1\n  cancel\nend\n",
                          &exitCode);
    EXPECT_NE(out.find("error: cannot click control 1 of dialog 393: it is hidden or disabled\n"), std::string::npos)
        << out;
}

// An old object that cannot be read, or whose associations cannot be carried
// over, is kept and reported; the others are migrated.
TEST_F(MigrationTest, AFailedConversionKeepsTheOldObjectAndSaysWhy) {
    // The selection is made before the fault is armed; Run selects the same objects again.
    ASSERT_EQ(host_.Select({"Edit.sales.acme", "Calc.sales.acme"}), 0);
    // The add of the new object succeeds, its icon stream's value, then the
    // association request on the user fails.
    faults::FailModify(DIR_ERR_NOT_ALLOWED, 2);
    int exitCode = -1;
    // Edit fails and is reported, while Calc is migrated and deleted, so only one error box comes
    // up and one "answer ok" is enough for it.
    std::string out = Run({"Edit.sales.acme", "Calc.sales.acme"},
                          // The worker shows its box as soon as the progress
                          // dialog starts it, maybe before the dialog's own
                          // lines run: the answer is given before the press.
                          "dialog 393\n"
                          "  answer ok There was a problem\n"
                          "  dialog 394\n"
                          "    wait\n"
                          "  end\n"
                          "  answer ok You will need to manually refresh\n"
                          "  press 1\n"
                          "end\n",
                          &exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    // The message names the new object, says the old one is kept, and ends with the numeric code
    // of the injected fault.
    EXPECT_NE(out.find("message Dravik Error: There was a problem creating the new application object: "
                       "Edit-20.sales.acme.  The previous application object Edit.sales.acme will not be removed.  "
                       "Error code: " + std::to_string(DIR_ERR_NOT_ALLOWED) + ".\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(Exists("Edit.sales.acme"));
    // A failure on one object does not stop the loop: Calc was still migrated and its old object
    // deleted.
    EXPECT_FALSE(Exists("Calc.sales.acme"));
    // The failed modify was the association request, so jdoe holds no association at all.
    EXPECT_EQ(Associations("jdoe.sales.acme"), Texts{});
}

}  // namespace
