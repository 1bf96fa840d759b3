// Mailing a contact from the Contacts page when mail cannot go. This program
// runs from a folder of its own (bin/nomail): a program's folder is where
// MAPI32.DLL is looked for first, and bin/ holds the built one, so only here
// does the machine's system folder decide what the page loads. Beside it lie
// copies of KMAPP32.DLL, which the items' fixture places, and of the
// extension's language library, which stands in for a library of MAPI32.DLL's
// name without its entry point.
#include <filesystem>
#include <functional>
#include <string>

#include "item_pages_fixture.h"
#include "mapi.h"
#include "vpr/testing/build_folder.h"

namespace fs = std::filesystem;

namespace {

// Mail that cannot go says why in a message: the mail library cannot be
// loaded (10411), a library of its name lacks MAPISendMail (10412), the send
// fails (10413: the outbox is a file). A person who cancels the note is told
// nothing.
TEST_F(ItemPagesTest, MailThatCannotGoSaysWhy) {
    StartCache();
    cache->CheckSchedules();
    HWND page = nullptr;
    HWND sheet = ShowContacts(&page);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(vpr::user::ui::SelectRow(page, IDC_CONTACTS_LIST, 0));
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_CONTACTS_SEND)));

    const std::string mapi = machine->HostPath(machine->machine()->SystemDirectory() + "\\MAPI32.DLL");
    const std::string kept = mapi + ".kept";
    const std::string noEntryPoint = vpr::testing::BuildBinFolder() + "/VprExpRs.dll";
    const auto over = fs::copy_options::overwrite_existing;
    fs::copy_file(mapi, kept, over);
    const struct {
        const char* what;
        std::function<void()> arrange;
        int noteButton;  // pressed in the send-note dialog; 0: it does not open
        const char* message;
    } cases[] = {
        {"no mail library", [&] { fs::remove(mapi); }, 0, "Unable to load mail system support."},
        {"no MAPISendMail", [&] { fs::copy_file(noEntryPoint, mapi, over); }, 0, "Mail system DLL is invalid."},
        {"the send fails",
         [&] {
             fs::copy_file(kept, mapi, over);
             WriteFile("C:\\WINDOWS\\OUTBOX", "a file where the outbox goes");
         },
         IDOK, "Send Mail failed to send message."},
        {"the note is cancelled", [] {}, IDCANCEL, nullptr},
    };
    for (const auto& c : cases) {
        c.arrange();
        if (c.noteButton)
            driver.OnDialog(IDD_MAPI_SENDNOTE, [&](const vpr::user::ModalElement& e) { vpr::user::ui::Click(e.window, c.noteButton); });
        if (c.message)
            driver.OnMessageBox(c.message, [](const vpr::user::ModalElement& e) { vpr::user::ui::Click(e.window, IDOK); });
        ASSERT_TRUE(vpr::user::ui::Click(page, IDC_CONTACTS_SEND)) << c.what;
        EXPECT_EQ(driver.PendingHandlers(), 0u) << c.what;
        EXPECT_TRUE(driver.Failures().empty()) << c.what << ": " << driver.Failures().front();
    }
    EXPECT_FALSE(Exists("C:\\WINDOWS\\OUTBOX\\MSG0001.TXT"));
    DestroyWindow(sheet);
}

}  // namespace
