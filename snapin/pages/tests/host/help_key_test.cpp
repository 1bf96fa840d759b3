// F1 in the module's pages and dialogs gives the help that their Help
// button gives: the same call, with the context of the page or dialog, and
// the call lands in the machine's journal.
#include <regex>

#include "page_host_fixture.h"

namespace {

class HelpKeyTest : public PageHostTest {
protected:
    // An application object of the old schema, for its page and the migration.
    void Seed() override { tree_.Object("Edit.sales.acme", "Application (DOS)", {{"Description", {"Editor"}}}); }

    // The contexts of the help calls that F1 made, in order: each is printed
    // right before its "pressed key F1".
    static std::vector<long> F1Contexts(const std::string& output) {
        std::vector<long> contexts;
        static const std::regex kCall("help \\S+ ([0-9]+)\npressed key F1\n");
        for (std::sregex_iterator it(output.begin(), output.end(), kCall), end; it != end; ++it)
            contexts.push_back(std::stol((*it)[1]));
        return contexts;
    }

    // The help contexts in the machine's journal, in order.
    std::vector<long> JournalContexts() {
        std::vector<long> contexts;
        for (const auto& entry : machine_.machine()->ReadJournal()) {
            size_t tab = entry.text.rfind("\tHELP_CONTEXT\t");
            if (entry.kind == "help" && tab != std::string::npos) contexts.push_back(std::stol(entry.text.substr(tab + 14)));
        }
        return contexts;
    }
};

struct PageHelp {
    const char* title;
    long context;
};

// Every page of an application object, in tab order, and of a user: F1 and
// then the Help button, each page once.
TEST_F(HelpKeyTest, F1OnEveryPageGivesTheContextOfItsHelpButton) {
    const struct {
        const char* object;
        std::vector<PageHelp> pages;
    } objects[] = {
        {"WP.sales.acme",
         {{"Identification", 80010}, {"System Requirements", 80160}, {"Environment", 80020},
          {"Description", 80040}, {"Drives/Ports", 80030}, {"Scripts", 80050}, {"Fault Tolerance", 80080},
          {"Contacts", 80060}, {"Associations", 80070}, {"Administrator Notes", 80090}, {"Macros", 80130},
          {"Registry Settings", 80100}, {"INI Files", 80110}, {"Application Files", 80120}, {"Text Files", 80150},
          {"Schedule", 80140}, {"Icons/Shortcuts", 80170}}},
        {"jdoe.sales.acme", {{"Applications", 80310}, {"Launcher Configuration", 80320}}},
        {"Edit.sales.acme", {{"Identification", 80001}}},
    };
    for (const auto& object : objects) {
        SCOPED_TRACE(object.object);
        std::string script = std::string("details ") + object.object + "\n";
        std::vector<long> expected;
        for (const PageHelp& page : object.pages) {
            script += std::string("page ") + page.title + "\nready\nkey F1\nhelp\n";
            expected.push_back(page.context);
        }
        size_t journalBefore = JournalContexts().size();
        EXPECT_EQ(Run(script + "cancel\n"), 0) << output_;
        EXPECT_EQ(F1Contexts(output_), expected) << output_;
        // Each page's Help button gave the same context right after its F1.
        std::vector<long> journal = JournalContexts();
        journal.erase(journal.begin(), journal.begin() + static_cast<long>(journalBefore));
        std::vector<long> twice;
        for (long context : expected) twice.insert(twice.end(), {context, context});
        EXPECT_EQ(journal, twice) << output_;
    }
}

// The dialogs with a Help button: F1 where the focus is when they open.
TEST_F(HelpKeyTest, F1InADialogGivesTheContextOfItsHelpButton) {
    const struct {
        const char* name;
        std::string script;
        long context;
    } cases[] = {
        {"the creation wizard's name page",
         "context sales.acme\ndialog 336\n  key F1\n  cancel\nend\ncreate App:Application\n", 80210},
        {"the creation wizard's template page",
         "context sales.acme\ndialog 336\n  check 5032 on\n  press 5033\nend\n"
         "dialog 337\n  key F1\n  cancel\nend\ncreate App:Application\n",
         80220},
        {"the inherited applications view",
         "select jdoe.sales.acme\ndialog 358\n  key F1\n  ok\nend\nrun Show Inherited &Applications\n", 80410},
        {"a program group item's editor",
         "details WP.sales.acme\npage Icons/Shortcuts\nready\nmenu Program Group &Item\n"
         "dialog 376\n  key F1\n  cancel\nend\npress 4703\ncancel\n",
         80171},
        {"a shortcut's editor",
         "details WP.sales.acme\npage Icons/Shortcuts\nready\nmenu &Shortcut\n"
         "dialog 376\n  key F1\n  cancel\nend\npress 4703\ncancel\n",
         80172},
        {"a text file's editor",
         "details WP.sales.acme\npage Text Files\nready\ndialog 331\n  key F1\n  cancel\nend\npress 1902\ncancel\n",
         80151},
        {"a page whose text takes every key", "details WP.sales.acme\npage Description\ntype 2401 x\nkey F1\ncancel\n",
         80040},
        {"the migration of old application objects",
         "select Edit.sales.acme\ndialog 393\n  key F1\n  cancel\nend\nrun &Migrate Application Objects\n", 80430},
        {"the capture flags of a printer port",
         "details WP.sales.acme\npage Drives/Ports\nchoose 4320 LPT1\nset 4321 Q\n"
         "dialog 332\n  key F1\n  cancel\nend\npress 4324\ncancel\n",
         80031},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t journalBefore = JournalContexts().size();
        EXPECT_EQ(Run(c.script), 0) << output_;
        EXPECT_EQ(F1Contexts(output_), std::vector<long>{c.context}) << output_;
        std::vector<long> journal = JournalContexts();
        EXPECT_EQ(journal.size(), journalBefore + 1) << output_;
        if (journal.size() > journalBefore) { EXPECT_EQ(journal.back(), c.context); }
    }
}

}  // namespace
