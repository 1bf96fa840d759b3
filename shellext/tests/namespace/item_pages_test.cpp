// The item pages in the extension's own sheet: what they read from the
// directory for an item, the contacts list and mailing one of them.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "item_pages_fixture.h"
#include "items/app_tree.h"
#include "items/group_folder_item.h"
#include "mapi.h"

namespace {

TEST_F(ItemPagesTest, InformationShowsTypeAndName) {
    const struct {
        CFolderItem* item;
        const char* type;
        const char* name;
    } cases[] = {
        {new CGroupFolderItem("Personal\t", "Mine", kPersonalItem | 1, RootIdList()), "Personal", "Mine"},
        {new CAppTree("TEST_TREE\t", "TEST_TREE"), "System", "TEST_TREE"},
    };
    for (const auto& c : cases) {
        HWND sheet = Show({new CInformationPage(c.item)});
        c.item->Release();  // the page holds its own reference
        HWND page = Page(sheet);
        EXPECT_EQ(Text(page, IDC_INFO_TYPE), c.type);
        EXPECT_EQ(Text(page, IDC_INFO_NAME), c.name);
        // OK closes the sheet, which goes with its pages.
        ASSERT_TRUE(vpr::user::ui::Click(sheet, IDOK));
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        EXPECT_FALSE(IsWindow(sheet));
    }
    EXPECT_EQ(app->m_nLiveObjects.load(), 0);
}

TEST_F(ItemPagesTest, DescriptionAndContactsOfAnApplication) {
    StartCache();
    cache->CheckSchedules();
    CFolderItem* item = cache->GetItem("TEST_TREE\tEditor.acme", kNoContext);
    ASSERT_NE(item, nullptr);
    HWND sheet = Show({new CItemDescriptionPage(item), new CItemContactsPage(item), new CGeneralPage});
    item->Release();
    HWND page = Page(sheet);
    EXPECT_EQ(Text(page, IDC_DESCRIPTION_TEXT), "Edits letters");
    EXPECT_EQ(Text(page, IDC_DESCRIPTION_TREE), "TEST_TREE");
    EXPECT_EQ(Text(page, IDC_DESCRIPTION_NAME), "Editor.acme");

    SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
    page = Page(sheet);
    // A contact without a full name is listed under the short form of its name.
    EXPECT_EQ(Rows(page, IDC_CONTACTS_LIST), (std::vector<std::string>{"Mary Major\t555-1234\tmary@acme.com", "ann.acme\t555-0000\t"}));
    HWND send = GetDlgItem(page, IDC_CONTACTS_SEND);
    EXPECT_FALSE(IsWindowEnabled(send));
    // Without a mailbox the button stays disabled.
    ASSERT_TRUE(vpr::user::ui::SelectRow(page, IDC_CONTACTS_LIST, 1));
    EXPECT_EQ(Text(page, IDC_CONTACTS_PHONE), "555-0000");
    EXPECT_FALSE(IsWindowEnabled(send));
    ASSERT_TRUE(vpr::user::ui::SelectRow(page, IDC_CONTACTS_LIST, 0));
    EXPECT_EQ(Text(page, IDC_CONTACTS_MAIL), "mary@acme.com");
    EXPECT_TRUE(IsWindowEnabled(send));

    // E-mail: the send-note dialog shows the message, Send writes it.
    std::string to, subject;
    driver.OnDialog(IDD_MAPI_SENDNOTE, [&](const vpr::user::ModalElement& e) {
        to = Text(e.window, IDC_MAPI_TO);
        subject = Text(e.window, IDC_MAPI_SUBJECT);
        vpr::user::ui::Click(e.window, IDOK);
    });
    ASSERT_TRUE(vpr::user::ui::Click(page, IDC_CONTACTS_SEND));
    EXPECT_EQ(to, "mary@acme.com");
    EXPECT_EQ(subject, "Application: Editor.acme");
    std::ifstream mail(machine->HostPath("C:\\WINDOWS\\OUTBOX\\MSG0001.TXT"));
    std::stringstream text;
    text << mail.rdbuf();
    EXPECT_EQ(text.str().substr(0, 21), "To: mary@acme.com\r\nSu");

    // Mail turned off: no contact can be mailed.
    WriteProfileStringA("MAIL", "MAPI", "0");
    ASSERT_TRUE(vpr::user::ui::SelectRow(page, IDC_CONTACTS_LIST, 1));
    ASSERT_TRUE(vpr::user::ui::SelectRow(page, IDC_CONTACTS_LIST, 0));
    EXPECT_EQ(Text(page, IDC_CONTACTS_MAIL), "mary@acme.com");
    EXPECT_FALSE(IsWindowEnabled(send));
    DestroyWindow(sheet);
    EXPECT_TRUE(driver.Failures().empty());
}

// The user's launcher configuration may name the mailbox attribute, unless
// its flag bit 31 (read the container's record too) is set.
TEST_F(ItemPagesTest, TheLauncherConfigurationNamesTheMailboxAttribute) {
    tree.Set("mary.acme", "Email Address", {"mary@mail.acme"});
    StartCache();
    cache->CheckSchedules();
    const struct {
        DWORD flags;
        const char* mailbox;
    } cases[] = {{0, "mary@mail.acme"}, {0x80000000, "mary@acme.com"}};
    for (const auto& c : cases) {
        BYTE record[KMAPP_CONFIG_SIZE] = {};
        KmappConfigSet(record, KMAPP_CONFIG_OFFSET_MAGIC, KMAPP_CONFIG_MAGIC);
        KmappConfigSet(record, KMAPP_CONFIG_OFFSET_FLAGS, c.flags);
        std::strcpy(reinterpret_cast<char*>(record + KMAPP_CONFIG_OFFSET_MAIL_ATTRIBUTE), "Email Address");
        tree.Stream("jdoe.sales.acme", "App:Launcher Config", std::string(reinterpret_cast<char*>(record), sizeof record));
        HWND page = nullptr;
        HWND sheet = ShowContacts(&page);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(vpr::user::ui::SelectRow(page, IDC_CONTACTS_LIST, 0));
        EXPECT_EQ(Text(page, IDC_CONTACTS_MAIL), c.mailbox) << std::hex << c.flags;
        DestroyWindow(sheet);
    }
}

}  // namespace
