// The icon browser as the administrator uses it: the list of a file's icons,
// the preview, the choice handed back, and the fallback to MORICONS.DLL.
#include <gtest/gtest.h>

#include "commdlg.h"
#include "icon_test_files.h"
#include "windows_programs.h"
#include "snapin/pages/icon_browser_dlg.h"
#include "snapin/pages/icon_file.h"
#include "snapin/pages/pages_resource.h"
#include "vpr/user/ui_driver.h"
#include "vpr/win/system.h"

using namespace icon_test;
using vpr::user::GdiCall;
using vpr::user::ModalElement;
namespace ui = vpr::user::ui;

namespace {

// Returns the control's text, cut to at most 299 characters by the fixed buffer.
std::string ControlText(HWND dialog, int id) {
    char text[300] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// lParam is always 0, so this suits only list messages whose answer is the return value: count,
// current selection, item height and item data.
LRESULT ListMessage(HWND dialog, UINT message, WPARAM wParam = 0) {
    return SendDlgItemMessageA(dialog, IDC_ICON_LIST, message, wParam, 0);
}

// True when any recorded GDI call of the given kind covers exactly this rectangle; all four edges
// must match, so an icon drawn one pixel off fails the check.
bool Painted(const std::vector<GdiCall>& record, GdiCall::Kind kind, const RECT& rect) {
    for (const GdiCall& call : record)
        if (call.kind == kind && call.rect.left == rect.left && call.rect.top == rect.top &&
            call.rect.right == rect.right && call.rect.bottom == rect.bottom)
            return true;
    return false;
}

// Each test gets its own temporary machine for the files it writes and a UI driver that runs the
// dialog handlers; TearDown reports every failure the driver collected as a test failure.
class IconBrowserTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& failure : driver_.Failures()) ADD_FAILURE() << failure;
    }
    // Takes a directory query such as GetWindowsDirectoryA or GetSystemDirectoryA and returns the
    // path it writes into a 260-byte buffer.
    std::string Folder(UINT (*folder)(LPSTR, UINT)) {
        char path[260] = "";
        folder(path, sizeof path);
        return path;
    }

    vpr::testing::TempMachine machine_;
    vpr::user::UiDriver driver_;
};

// The program's own module has three icon groups. The first is selected on opening. Item data is
// nonzero for each row that has an icon. Row 1 is picked and handed back.
TEST_F(IconBrowserTest, ListsTheGroupsOfAModuleAndHandsBackTheOnePicked) {
    std::string program = ProgramPath();
    CIconBrowserDlg dialog;
    dialog.SetFileName(program.c_str());
    driver_.OnDialog(IDD_ICON_BROWSER, [&](const ModalElement& e) {
        EXPECT_EQ(e.caption, "VPR Icon Browser");
        EXPECT_EQ(ListMessage(e.window, LB_GETCOUNT), 3);
        EXPECT_EQ(ListMessage(e.window, LB_GETCURSEL), 0);
        EXPECT_EQ(ListMessage(e.window, LB_GETITEMHEIGHT), 36);
        EXPECT_EQ(ControlText(e.window, IDC_ICON_FILE_NAME), program);
        EXPECT_NE(ListMessage(e.window, LB_GETITEMDATA, 0), 0);
        EXPECT_EQ(ListMessage(e.window, LB_GETITEMDATA, 2), 0);  // its only image is 48x48

        // Each item shows its icon 4 pixels in and 2 down; the preview
        // stretches the icon's picture over the whole button.
        HWND list = GetDlgItem(e.window, IDC_ICON_LIST), preview = GetDlgItem(e.window, IDC_ICON_PREVIEW);
        // Painting now makes the list and preview records below hold this paint.
        vpr::user::PaintNow(e.window);
        RECT item{};
        // Row 1's icon is drawn 16 by 16: from left+4 to left+20 and from top+2 to top+18.
        SendMessageA(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
        EXPECT_TRUE(Painted(vpr::user::PaintRecord(list), GdiCall::Kind::kIcon,
                            RECT{item.left + 4, item.top + 2, item.left + 20, item.top + 18}));
        RECT area{};
        GetClientRect(preview, &area);
        EXPECT_TRUE(Painted(vpr::user::PaintRecord(preview), GdiCall::Kind::kBlit, area));

        ui::SelectRow(e.window, IDC_ICON_LIST, 1);
        ui::Click(e.window, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::string(dialog.GetFileName()), program);
    EXPECT_EQ(IconSize(dialog.GetIcon()), 16);
    std::vector<uint8_t> image(kIconImageBufferSize, 0);
    int length = dialog.GetIconImage(image.data());
    // An ICO image starts with a 6-byte header and one 16-byte directory entry, so more than 22
    // bytes are needed before the reads below.
    ASSERT_GT(length, 6 + 16);
    image.resize(static_cast<size_t>(length));
    // The header's count at offset 4 is 1; the entry's width byte at 6 is 16; its data offset at
    // 6+12 is 6 + 16 = 22, right after the directory.
    EXPECT_EQ(U16(image, 4), 1);
    EXPECT_EQ(image[6], 16);
    EXPECT_EQ(U32(image, 6 + 12), 6u + 16u);
}

// The same two groups, a 32-pixel 4-bit image and a 16-pixel 1-bit image, are packed once as a PE
// program and once as an NE library. Each must list both groups, and row 1 must give the 16-pixel
// icon.
TEST_F(IconBrowserTest, ListsTheIconsOfWindowsProgramsPlacedOnTheMachine) {
    const std::vector<Resource> icons = IconResources({{{1, DibImage(32, 4)}}, {{2, DibImage(16, 1)}}});
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } programs[] = {{"C:\\PE.EXE", PeProgram(icons)}, {"C:\\NE.DLL", NeProgram(icons, 4)}};
    for (const auto& program : programs) {
        // Labels failures with the file, since the same checks run for both formats.
        SCOPED_TRACE(program.name);
        WriteBytes(machine_, program.name, program.file);
        CIconBrowserDlg dialog;
        dialog.SetFileName(program.name);
        driver_.OnDialog(IDD_ICON_BROWSER, [&](const ModalElement& e) {
            EXPECT_EQ(ListMessage(e.window, LB_GETCOUNT), 2);
            EXPECT_NE(ListMessage(e.window, LB_GETITEMDATA, 0), 0);
            EXPECT_NE(ListMessage(e.window, LB_GETITEMDATA, 1), 0);
            EXPECT_EQ(ControlText(e.window, IDC_ICON_FILE_NAME), program.name);
            ui::SelectRow(e.window, IDC_ICON_LIST, 1);
            ui::Click(e.window, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(IconSize(dialog.GetIcon()), 16);
        std::vector<uint8_t> image(kIconImageBufferSize, 0);
        int length = dialog.GetIconImage(image.data());
        ASSERT_GT(length, 6 + 16);
        EXPECT_EQ(U16(image, 4), 1);
        EXPECT_EQ(image[6], 16);
    }
}

// A program whose resource directories are shared by 53,000 paths lists
// its 120 groups, each with its icon, and hands back the one picked.
TEST_F(IconBrowserTest, ListsTheGroupsOfAProgramWithSharedDirectories) {
    WriteBytes(machine_, "C:\\CRAFTED.EXE", SharedDirectoriesProgram(0xFFFF, 120));
    CIconBrowserDlg dialog;
    dialog.SetFileName("C:\\CRAFTED.EXE");
    driver_.OnDialog(IDD_ICON_BROWSER, [&](const ModalElement& e) {
        // The ASSERT leaves the handler before the loop if the count differs, so indexes 0 to 119
        // all exist when the loop reads them.
        ASSERT_EQ(ListMessage(e.window, LB_GETCOUNT), 120);
        for (WPARAM i = 0; i < 120; ++i) EXPECT_NE(ListMessage(e.window, LB_GETITEMDATA, i), 0) << i;
        // Picking the last row shows that the final group is reached and handed back.
        ui::SelectRow(e.window, IDC_ICON_LIST, 119);
        ui::Click(e.window, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(IconSize(dialog.GetIcon()), 16);
    std::vector<uint8_t> image(kIconImageBufferSize, 0);
    ASSERT_GT(dialog.GetIconImage(image.data()), 6 + 16);
    EXPECT_EQ(U16(image, 4), 1);
}

TEST_F(IconBrowserTest, AMissingFileFallsBackToTheSystemsMoreIcons) {
    // Neither the file nor MORICONS.DLL: an empty list and nothing to hand back.
    CIconBrowserDlg nothing;
    nothing.SetFileName("C:\\NOWHERE\\APP.EXE");
    driver_.OnDialog(IDD_ICON_BROWSER, [&](const ModalElement& e) {
        EXPECT_EQ(ListMessage(e.window, LB_GETCOUNT), 0);
        EXPECT_EQ(ControlText(e.window, IDC_ICON_FILE_NAME), "");
        ui::Click(e.window, IDOK);
    });
    EXPECT_EQ(nothing.DoModal(), IDOK);
    // The shown name is empty, yet GetFileName reports MORICONS.DLL in the Windows folder, with no
    // icon and an image length of 0.
    EXPECT_EQ(std::string(nothing.GetFileName()), Folder(GetWindowsDirectoryA) + "\\MORICONS.DLL");
    EXPECT_EQ(nothing.GetIcon(), nullptr);
    std::vector<uint8_t> image(kIconImageBufferSize, 0);
    EXPECT_EQ(nothing.GetIconImage(image.data()), 0);

    // MORICONS.DLL in the system folder is listed when no file is given.
    std::string moreIcons = Folder(GetSystemDirectoryA) + "\\MORICONS.DLL";
    // A copy of the program's own module is placed here, so the fallback lists its three groups.
    WriteBytes(machine_, moreIcons, ReadBytes(ProgramPath()));
    CIconBrowserDlg fallback;
    driver_.OnDialog(IDD_ICON_BROWSER, [&](const ModalElement& e) {
        EXPECT_EQ(ListMessage(e.window, LB_GETCOUNT), 3);
        EXPECT_EQ(ControlText(e.window, IDC_ICON_FILE_NAME), moreIcons);
        ui::Click(e.window, IDCANCEL);
    });
    // Even after Cancel, GetFileName and GetIcon give the listed file and a 32-pixel icon.
    EXPECT_EQ(fallback.DoModal(), IDCANCEL);
    EXPECT_EQ(std::string(fallback.GetFileName()), moreIcons);
    EXPECT_EQ(IconSize(fallback.GetIcon()), 32);
}

TEST_F(IconBrowserTest, BrowsingToAnIconFileListsItsOneIcon) {
    WriteBytes(machine_, "C:\\APP.ICO", IcoFile({DibImage(32, 4)}));
    CIconBrowserDlg dialog;
    dialog.SetFileName(ProgramPath().c_str());
    driver_.OnDialog(IDD_ICON_BROWSER, [&](const ModalElement& e) {
        EXPECT_EQ(ListMessage(e.window, LB_GETCOUNT), 3);
        // The Open handler is registered before Browse is clicked, so it is in place when the
        // common dialog opens.
        driver_.OnDialogCaption("Open", [&](const ModalElement& open) {
            // The file types of the filter text, the executables first.
            EXPECT_EQ(SendDlgItemMessageA(open.window, cmb1, CB_GETCOUNT, 0, 0), 4);
            char first[64] = "";
            SendDlgItemMessageA(open.window, cmb1, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
            EXPECT_STREQ(first, "Executables (*.exe)");
            ui::ReplaceText(open.window, edt1, "C:\\APP.ICO");
            ui::Click(open.window, IDOK);
        });
        ui::Click(e.window, IDC_ICON_BROWSE);
        // The list is refilled with the icon file's single entry, which is selected.
        EXPECT_EQ(ListMessage(e.window, LB_GETCOUNT), 1);
        EXPECT_EQ(ListMessage(e.window, LB_GETCURSEL), 0);
        EXPECT_EQ(ControlText(e.window, IDC_ICON_FILE_NAME), "C:\\APP.ICO");
        ui::Click(e.window, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    std::vector<uint8_t> image(kIconImageBufferSize, 0);
    // Cut to the returned length, the handed-back image must equal the .ico file's bytes in full.
    image.resize(static_cast<size_t>(dialog.GetIconImage(image.data())));
    EXPECT_EQ(image, ReadBytes("C:\\APP.ICO"));
    EXPECT_EQ(std::string(dialog.GetFileName()), "C:\\APP.ICO");
}

}  // namespace
