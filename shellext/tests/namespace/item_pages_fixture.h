// The item pages in the extension's own sheet over the items' workstation:
// Editor.acme, granted to jdoe, with a description and two contacts (Mary
// with a full name, telephone number and mailbox; Ann with a telephone
// number only), and mail turned on in win.ini.
#pragma once

#include <string>
#include <vector>

#include "items/folder_item.h"
#include "items_fixture.h"
#include "namespace/item_pages.h"
#include "namespace/prop_sheet.h"
#include "vpr/user/ui_driver.h"

inline std::string Text(HWND page, int id) {
    char text[512] = {};
    GetDlgItemTextA(page, id, text, sizeof(text));
    return text;
}

inline std::vector<std::string> Rows(HWND page, int id) {
    std::vector<std::string> rows;
    HWND list = GetDlgItem(page, id);
    for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
        char text[512] = {};
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        rows.push_back(text);
    }
    return rows;
}

class ItemPagesTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        App("Editor.acme");
        Associate("jdoe.sales.acme", "Editor.acme", KMAPP_ASSOC_LAUNCHER);
        tree.Set("Editor.acme", "App:Description", {"Edits letters"});
        tree.User("ann.acme");  // no full name
        tree.Set("Editor.acme", "App:Contacts", {"mary.acme", "ann.acme"});
        tree.Set("mary.acme", "Full Name", {"Mary Major"});
        tree.Set("mary.acme", "Telephone Number", {"555-1234"});
        tree.Set("mary.acme", "Mailbox ID", {"mary@acme.com"});
        tree.Set("ann.acme", "Telephone Number", {"555-0000"});
        for (const char* contact : {"mary.acme", "ann.acme"})
            tree.Grant(contact, "[Public]", "[All Attributes Rights]", DIR_ATTR_COMPARE | DIR_ATTR_READ);
        WriteProfileStringA("MAIL", "MAPI", "1");
    }

    // A modeless sheet of the pages; the first page shown.
    HWND Show(std::initializer_list<CPropertyPage*> pages) {
        auto* sheet = new CPropSheet("Properties for: test");
        for (CPropertyPage* page : pages) sheet->AddPage(page);
        EXPECT_TRUE(sheet->Create());
        return sheet->m_hWnd;
    }
    static HWND Page(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
    // A sheet of Editor.acme's Contacts page alone (null when the cache has
    // no item for it); the page in *page.
    HWND ShowContacts(HWND* page) {
        CFolderItem* item = cache->GetItem("TEST_TREE\tEditor.acme", kNoContext);
        EXPECT_NE(item, nullptr);
        if (!item) return nullptr;
        HWND sheet = Show({new CItemContactsPage(item)});
        item->Release();
        *page = Page(sheet);
        return sheet;
    }

    vpr::user::UiDriver driver;
};
