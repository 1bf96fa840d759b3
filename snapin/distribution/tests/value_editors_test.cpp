// The registry value editors and the hex edit control, as tables.
#include <gtest/gtest.h>

#include "afxwin.h"
#include "snapin/distribution/distribution_resource.h"
#include "snapin/distribution/dword_value_dlg.h"
#include "snapin/distribution/hex_edit_ctrl.h"
#include "snapin/distribution/string_value_dlg.h"
#include "vpr/testing/temp_machine.h"
#include "vpr/user/ui_driver.h"

namespace {

namespace ui = vpr::user::ui;
using vpr::user::ModalElement;

// Copies at most 127 characters of the control's text, so a longer text comes back cut short.
std::string Text(HWND dialog, int id) {
    char text[128] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// Each case is a text, its base and the number expected back. A ninth hex digit ("123456789")
// drops the top digit, giving 0x23456789. Decimal "-1" and "4294967296" wrap to 4294967295 and 0.
// Reading stops at the first non-digit ("12abc" gives 12). A leading space or plus sign is passed
// over. An empty text or "x" gives 0.
TEST(DwordValueDlgTest, ParseValueReadsHexadecimalAndDecimalTexts) {
    struct Case {
        const char* text;
        BOOL hex;
        DWORD number;
    };
    const Case cases[] = {
        {"ffffffff", TRUE, 0xFFFFFFFF}, {"FF", TRUE, 255}, {"ff", TRUE, 255},        {"", TRUE, 0},
        {"123456789", TRUE, 0x23456789}, {"-1", FALSE, 4294967295u}, {"12abc", FALSE, 12}, {" 7", FALSE, 7},
        {"4294967296", FALSE, 0},        {"+5", FALSE, 5},           {"x", FALSE, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CDwordValueDlg::ParseValue(c.text, c.hex), c.number) << c.text;
}

class EditorTest : public ::testing::Test {
protected:
    // gtest builds the streamed message only when the check fails, so front() is read only when
    // the list holds something.
    void TearDown() override { EXPECT_TRUE(driver_.Failures().empty()) << driver_.Failures().front(); }
    vpr::testing::TempMachine machine_;
    vpr::user::UiDriver driver_;
};

TEST_F(EditorTest, TheDwordEditorSwitchesBasesAndNeedsData) {
    CDwordValueDlg dialog;
    dialog.SetName("Count");
    dialog.SetValue(0xFFFFFFFF);
    // The handler is registered before DoModal and runs once the dialog opens, acting on it as a
    // person would.
    driver_.OnDialog(IDD_DWORD_VALUE, [](const ModalElement& e) {
        // 0xFFFFFFFF shows in hex as "ffffffff" and as "4294967295" in decimal. OK stays disabled
        // until the data changes, and again while the data is empty.
        EXPECT_EQ(Text(e.window, IDC_DWORD_DATA), "ffffffff");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e.window, IDOK)));
        ui::Check(e.window, IDC_DWORD_DECIMAL, true);
        EXPECT_EQ(Text(e.window, IDC_DWORD_DATA), "4294967295");
        ui::Check(e.window, IDC_DWORD_HEX, true);
        EXPECT_EQ(Text(e.window, IDC_DWORD_DATA), "ffffffff");
        ui::ReplaceText(e.window, IDC_DWORD_DATA, "");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e.window, IDOK)));
        // The hex button is still checked here, so "1F" gives 0x1F.
        ui::Type(e.window, IDC_DWORD_DATA, "1F");
        ui::Click(e.window, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetValue(), 0x1Fu);
}

TEST_F(EditorTest, TheStringEditorWaitsForAChangeAndTheDefaultValueNeedsOnlyData) {
    CStringValueDlg filled;
    filled.SetName("Path");
    filled.SetValue("C:\\APP");
    driver_.OnDialog(IDD_STRING_VALUE, [](const ModalElement& e) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e.window, IDOK)));
        // Typing appends to the given "C:\APP", giving "C:\APPX", and the change is what enables
        // OK.
        ui::Type(e.window, IDC_STRING_DATA, "X");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(e.window, IDOK)));
        ui::Click(e.window, IDOK);
    });
    ASSERT_EQ(filled.DoModal(), IDOK);
    EXPECT_EQ(std::string(filled.GetValue()), "C:\\APPX");

    CStringValueDlg byDefault;
    byDefault.SetDefault(TRUE);
    // For the default value the name is fixed as "(Default)" and disabled, so the data alone
    // enables OK.
    driver_.OnDialog(IDD_STRING_VALUE, [](const ModalElement& e) {
        EXPECT_EQ(Text(e.window, IDC_STRING_NAME), "(Default)");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e.window, IDC_STRING_NAME)));
        ui::Type(e.window, IDC_STRING_DATA, "v");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(e.window, IDOK)));
        ui::Click(e.window, IDOK);
    });
    ASSERT_EQ(byDefault.DoModal(), IDOK);
    EXPECT_EQ(std::string(byDefault.GetName()), "(Default)");
}

// A hex edit control over a placeholder of a modeless dialog, with the focus.
// Public, so that the cases of a table can act on it.
class HexEditTest : public EditorTest {
public:
    // Sizes the dialog's IDC_STRING_DATA placeholder to 400 by the given height (100 when it is 0)
    // before the control is created over it. The tests below treat 1024 as the most bytes the
    // control holds.
    void Make(std::vector<BYTE> bytes, int placeholderHeight = 0) {
        for (BYTE b : bytes) data_.Add(b);
        ASSERT_TRUE(parent_.Create(IDD_STRING_VALUE, nullptr));
        parent_.ShowWindow(SW_SHOW);
        if (placeholderHeight) {
            CRect rect;
            CWnd* placeholder = parent_.GetDlgItem(IDC_STRING_DATA);
            placeholder->GetWindowRect(&rect);
            parent_.ScreenToClient(&rect);
            placeholder->MoveWindow(rect.left, rect.top, 400, placeholderHeight);
        } else {
            CWnd* placeholder = parent_.GetDlgItem(IDC_STRING_DATA);
            CRect rect;
            placeholder->GetWindowRect(&rect);
            parent_.ScreenToClient(&rect);
            placeholder->MoveWindow(rect.left, rect.top, 400, 100);
        }
        hex_ = std::make_unique<CHexEditCtrl>(&data_, 8, 1024, FALSE);
        ASSERT_TRUE(hex_->CreateOverControl(&parent_, IDC_STRING_DATA));
        hex_->SetFocus();
    }
    void TearDown() override {
        // The control goes before its parent window, then the base checks the driver's failures.
        hex_.reset();
        if (parent_.m_hWnd) parent_.DestroyWindow();
        EditorTest::TearDown();
    }
    void Key(int vk, bool control = false) { ui::PressKey(parent_.m_hWnd, vk, false, control); }
    void Type(const std::string& text) { ui::Type(parent_.m_hWnd, IDC_HEX_EDIT, text); }
    std::vector<BYTE> Bytes() const { return std::vector<BYTE>(data_.GetData(), data_.GetData() + data_.GetSize()); }

    CByteArray data_;
    CDialog parent_;
    std::unique_ptr<CHexEditCtrl> hex_;
};

TEST_F(HexEditTest, TypingIntoEmptyDataMakesAByte) {
    Make({});
    // Two hex digits make one byte, and the caret moves past it to offset 1.
    Type("41");
    EXPECT_EQ(Bytes(), (std::vector<BYTE>{0x41}));
    EXPECT_EQ(hex_->GetCaretOffset(), 1);
}

TEST_F(HexEditTest, OneDigitOverAByteClearsItsLowHalf) {
    Make({0xAB, 0xCD});
    // A single digit over 0xAB gives 0x70 once the caret leaves the byte: the low half is cleared,
    // not kept.
    Type("7");
    Key(VK_RIGHT);
    EXPECT_EQ(Bytes(), (std::vector<BYTE>{0x70, 0xCD}));
}

TEST_F(HexEditTest, AtTheLimitInsertingBeepsAndOverwritingStillWorks) {
    Make(std::vector<BYTE>(1024, 0x11));
    // Insert switches to inserting. At 1024 bytes a new byte would exceed the limit, so the
    // control beeps and the size stays put. A second Insert switches back, and "22" overwrites
    // byte 0.
    Key(VK_INSERT);
    Type("2");
    EXPECT_EQ(data_.GetSize(), 1024);
    EXPECT_FALSE(driver_.Beeps().empty());
    Key(VK_INSERT);
    Type("22");
    EXPECT_EQ(data_.GetSize(), 1024);
    EXPECT_EQ(data_[0], 0x22);
}

TEST_F(HexEditTest, HomeTwiceGoesToTheStartAndEndTwiceToTheEnd) {
    Make(std::vector<BYTE>(200, 0));
    // With 200 bytes, End leaves the caret at offset 200, one past the last byte. Home brings the
    // caret and the top line back to 0.
    Key(VK_END);
    Key(VK_END);
    EXPECT_EQ(hex_->GetCaretOffset(), 200);
    Key(VK_HOME);
    Key(VK_HOME);
    EXPECT_EQ(hex_->GetCaretOffset(), 0);
    EXPECT_EQ(hex_->GetTopOffset(), 0);
    Key(VK_TAB, true);
    EXPECT_FALSE(hex_->IsHexActive());
}

// Ctrl+Tab switches to the character column and adds nothing; neither does
// a Ctrl chord there, nor a Tab that leaves the control.
TEST_F(HexEditTest, OnlyTypedCharactersBecomeBytes) {
    Make({});
    // "50" makes 0x50, 'P'. After Ctrl+Tab the letters are stored as typed, one byte each.
    Type("50");
    Key(VK_TAB, true);
    Type("ulsar");
    Key('B', true);
    Key(VK_TAB);
    EXPECT_NE(GetFocus(), hex_->m_hWnd);
    EXPECT_EQ(Bytes(), (std::vector<BYTE>{'P', 'u', 'l', 's', 'a', 'r'}));
}

TEST_F(HexEditTest, MovesPastTheDataAreRefusedSoTypingStaysInside) {
    struct Case {
        const char* name;
        int height;
        std::function<void(HexEditTest&)> move;
    };
    // A height of 6 is lower than one line of text, and 20 shows one line. Each move is tried
    // three times.
    const Case cases[] = {
        {"a window lower than one line, Down", 6, [](HexEditTest& t) { t.Key(VK_DOWN); }},
        {"one line shown, line down", 20,
         [](HexEditTest& t) { t.hex_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0); }},
        {"Page Down", 20, [](HexEditTest& t) { t.Key(VK_NEXT); }},
        {"End", 20, [](HexEditTest& t) { t.Key(VK_END); }},
        {"the thumb past the data", 20,
         [](HexEditTest& t) { t.hex_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 500), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh dialog and control. The control is destroyed before its
        // parent, as in TearDown.
        data_.RemoveAll();
        hex_.reset();
        if (parent_.m_hWnd) parent_.DestroyWindow();
        Make(std::vector<BYTE>(1020, 0x11), c.height);
        for (int i = 0; i < 3; ++i) c.move(*this);
        // Sixteen digits are eight bytes: 1020 + 8 = 1028 would pass the limit. The size must stay
        // at or below 1024, and the caret within the data and not above the top line.
        Type("aabbccddeeff0011");
        EXPECT_LE(data_.GetSize(), 1024);
        EXPECT_LE(hex_->GetCaretOffset(), static_cast<int>(data_.GetSize()));
        EXPECT_LE(hex_->GetTopOffset(), hex_->GetCaretOffset());
    }
}

}  // namespace
