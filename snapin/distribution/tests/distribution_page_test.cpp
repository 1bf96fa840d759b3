// What every distribution page does alike with its stream, on the
// Application Files page: the size that moves reading to the worker, the
// sheet held open while it reads, a page whose window goes while its worker
// is held, saves that fail, and imports.
#include <thread>

#include "hold_library/hold_library.h"
#include "page_host_fixture.h"
#include "stored_values.h"
#include "snapin/core/schema_names.h"
#include "snapin/distribution/app_files_page.h"
#include "snapin/distribution/distribution_resource.h"

namespace {

namespace ui = vpr::user::ui;
namespace faults = vpr::directory::faults;
using vpr::user::ModalElement;

// The page, with what CanClose answered at the end of each initialisation.
class CProbedAppFilesPage : public CAppFilesPage {
public:
    // CanClose is recorded straight after the base initialisation, before any message is pumped,
    // so a test can see whether the sheet refuses to close from the very start of a read.
    BOOL OnInitDialog() override {
        BOOL result = CAppFilesPage::OnInitDialog();
        answers.push_back(CanClose());
        return result;
    }
    std::vector<BOOL> answers;
};

// MakePage sets this each time the host builds the page, so tests reach the page of the current
// Details call through it.
CProbedAppFilesPage* g_page = nullptr;
CDialog* MakePage() { return g_page = new CProbedAppFilesPage; }
const std::vector<PageSlot> kSlots = {{58, 321, 1, MakePage}};

// A template of exactly `size` bytes: one directory entry after the signature.
void SizedTemplate(HFILE file, size_t size) {
    // The signature takes 8 bytes, and a directory record takes 12 header bytes, a 4-byte value
    // and a 4-byte length, 20 in all. For size 1024, path is 996, which is "C:\\" plus 993 D's. A
    // size under 31 would wrap path - 3.
    size_t path = size - 8 - 20;
    kmapptWriteDirEntry(file, 1, 0, ("C:\\" + std::string(path - 3, 'D')).c_str());
}

// The wait dialog over the page, when there is one.
HWND WaitDialog() {
    // Returning FALSE from the callback stops the enumeration at the first visible window built
    // from IDD_READING_REGISTRY; if there is none, found stays null.
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM out) -> BOOL {
            if (vpr::user::DialogTemplateId(window) != IDD_READING_REGISTRY || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(out) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string Text(HWND window, int id) {
    // Longer texts are cut to fit the 256-byte buffer.
    char text[256] = {};
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

// The control functions of the held library are looked up by name in hold_. A missing export is
// reported by EXPECT_NE, but the test then goes on with a null pointer.
class HeldReaderTest : public PageHostFixture {
protected:
    void SetUp() override {
        StartHeld(kSlots);
        arm_ = Hold<HoldArmFn>("HoldArm");
        release_ = Hold<HoldReleaseFn>("HoldRelease");
        waitHeld_ = Hold<HoldWaitUntilHeldFn>("HoldWaitUntilHeld");
        waitFreed_ = Hold<HoldWaitUntilFreedFn>("HoldWaitUntilFreed");
        lastCaller_ = Hold<HoldLastCallerFn>("HoldLastCaller");
    }
    template <class Fn>
    Fn Hold(const char* name) {
        auto fn = reinterpret_cast<Fn>(GetProcAddress(hold_, name));
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }
    HoldArmFn arm_ = nullptr;
    HoldReleaseFn release_ = nullptr;
    HoldWaitUntilHeldFn waitHeld_ = nullptr;
    HoldWaitUntilFreedFn waitFreed_ = nullptr;
    HoldLastCallerFn lastCaller_ = nullptr;
};

TEST_F(HeldReaderTest, UpTo1024BytesAreReadAtOnceAndMoreOnTheWorkerBehindTheWaitDialog) {
    Stream(snapin::kAttrCopyFiles, [](HFILE f) { SizedTemplate(f, 1024); });
    Details(0, [&](HWND, HWND page) {
        // At 1024 bytes the library is called from the test's own thread, and the row is there
        // with no wait dialog.
        EXPECT_EQ(lastCaller_(), GetCurrentThreadId());
        EXPECT_EQ(SendDlgItemMessageA(page, IDC_APP_FILES_LIST, LVM_GETITEMCOUNT, 0, 0), 1);
        EXPECT_EQ(WaitDialog(), nullptr);
    });

    Stream(snapin::kAttrCopyFiles, [](HFILE f) { SizedTemplate(f, 1025); });
    // Armed before Details, so the read started by the page's initialisation is the call that gets
    // held.
    arm_();
    Details(0, [&](HWND sheet, HWND page) {
        // Waiting until the worker is inside the library means the checks below see the reading
        // state rather than racing the worker.
        waitHeld_();
        EXPECT_NE(lastCaller_(), GetCurrentThreadId());
        HWND wait = WaitDialog();
        EXPECT_NE(wait, nullptr);
        if (wait) {
            EXPECT_EQ(Text(wait, IDC_READING_TEXT), "Loading Application Files...");
        }
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_APP_FILES_LIST)));
        // OK does not close the sheet while the page reads.
        ui::Click(sheet, IDOK);
        EXPECT_TRUE(ui::IsOpen(sheet));
        release_();
        // PumpUntil keeps the sheet's messages flowing while it waits for the reader to stop.
        PumpUntil([] { return !g_page->IsReaderRunning(); });
        EXPECT_EQ(WaitDialog(), nullptr);
        EXPECT_EQ(SendDlgItemMessageA(page, IDC_APP_FILES_LIST, LVM_GETITEMCOUNT, 0, 0), 1);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_APP_FILES_ADD)));
    });
    // An empty failure list means no unexpected dialog appeared during the run.
    EXPECT_TRUE(driver_.Failures().empty());
}

// Run twenty times without arming, so the worker runs freely. Any round in which CanClose answered
// nonzero right after initialisation would show up among the answers.
TEST_F(HeldReaderTest, TheSheetCannotCloseFromTheFirstMomentOfALargeRead) {
    Stream(snapin::kAttrCopyFiles, [](HFILE f) { SizedTemplate(f, 4000); });
    for (int round = 0; round < 20; ++round) {
        Details(0, [&](HWND, HWND) { PumpUntil([] { return !g_page->IsReaderRunning(); }); });
    }
    ASSERT_EQ(g_page->answers.size(), 20u);
    for (BOOL answer : g_page->answers) EXPECT_EQ(answer, 0);
}

TEST_F(HeldReaderTest, ACancelledPageGoesAfter30SecondsAndItsWorkerTouchesNothingOnceReleased) {
    // With a manual clock, the page's 30-second wait for its worker passes without real time going
    // by.
    auto clock = std::make_shared<vpr::win::ManualClock>();
    vpr::win::SetClock(clock);
    Stream(snapin::kAttrCopyFiles, [](HFILE f) { SizedTemplate(f, 5000); });
    arm_();
    std::thread advance;
    auto outcome = Details(
        0,
        [&](HWND sheet, HWND) {
            waitHeld_();
            // The page waits for its worker on the clock when its window goes.
            advance = std::thread([&] {
                // Advancing only once one timed waiter exists means the jump comes after the page
                // has begun waiting, and not before.
                clock->WaitForTimedWaiters(1);
                clock->Advance(30000);
            });
            ui::Click(sheet, IDCANCEL);
        },
        false);
    // Joined before the checks, so the thread never outlives the locals it captured by reference.
    advance.join();
    EXPECT_FALSE(outcome.confirmed);
    host_.Stop();  // the pages are deleted
    // Released only after the pages are deleted, so the worker resumes with its page gone;
    // waitFreed_ shows that it finished.
    release_();
    waitFreed_();  // the worker freed its list and touched nothing else
}

// One record in its file form, written by hand: a header, the values and
// counted texts, whatever its subtype carries.
std::string Record(uint32_t kind, uint32_t subtype, std::vector<uint32_t> values, std::vector<std::string> texts) {
    // The body is built first so that its size is known for the header. For example, Record(6, 1,
    // {0}, {"ab"}) has a body of 4 + 4 + 2 = 10 bytes and a length field of 22.
    std::string body;
    auto put = [&body](uint32_t v) {
        // Each value is stored low byte first, in four bytes.
        for (int shift = 0; shift < 32; shift += 8) body += static_cast<char>(v >> shift);
    };
    for (uint32_t v : values) put(v);
    for (const std::string& t : texts) {
        put(static_cast<uint32_t>(t.size()));
        body += t;
    }
    // body is reused to build the header: kind, subtype, then the record's full length with the 12
    // header bytes counted.
    std::string record = body;
    body.clear();
    put(kind);
    put(subtype);
    put(static_cast<uint32_t>(12 + record.size()));
    return body + record;
}

class SaveFailureTest : public PageHostFixture {
protected:
    // Three directory rows, a fault, OK: the page's code, the page still
    // modified, the host's message shown once, and the stream as it was.
    void ExpectSaveFails(const std::function<void()>& fault, LONG code) {
        // Captured before the page opens, so a failed save can be compared byte for byte with what
        // was stored.
        std::string before = StoredStream(context_, kObject, snapin::kAttrCopyFiles);
        int messages = 0;
        driver_.OnMessageBox("The \"Application Files\" page failed to save data to KDS.  Error code: " +
                                 std::to_string(code),
                             [&](const ModalElement& box) {
                                 ++messages;
                                 ui::Click(box.window, IDOK);
                             });
        auto outcome = Details(0, [&](HWND, HWND) {
            for (const char* path : {"C:\\A3", "C:\\A1", "C:\\A2"}) g_page->AddFileRow("<directory>", path, 2, 1, 0);
            g_page->SetModified();
            fault();
        });
        // Reset after each stage, so later stages and the checks below run without the injected
        // failure.
        faults::Reset();
        // The host reports -1; the page's own code appears only in the message text.
        EXPECT_EQ(outcome.saveResult, -1);
        EXPECT_EQ(messages, 1);
        EXPECT_TRUE(g_page->IsModified());
        EXPECT_EQ(StoredStream(context_, kObject, snapin::kAttrCopyFiles), before);
        EXPECT_TRUE(driver_.Failures().empty()) << driver_.Failures().front();
    }
};

TEST_F(SaveFailureTest, AFailedSaveReturnsItsCodeAndLeavesTheStreamAsItWas) {
    Start(kSlots);
    {
        SCOPED_TRACE("the stream value cannot be made");
        // The code of the failed modify is passed on unchanged as the page's code.
        ExpectSaveFails([] { faults::FailModify(-650); }, -650);
    }
    // A stored record now exists, so the following stages show that a failed save leaves it in
    // place.
    tree_.Stream(kObject, snapin::kAttrCopyFiles,
                 TemplateBytes([](HFILE f) { kmapptWriteDirEntry(f, 1, 0, "C:\\STORED"); }));
    {
        SCOPED_TRACE("the stream takes nothing");
        ExpectSaveFails([] { faults::FailStreamWritesAfter(0); }, -2);
    }
    {
        SCOPED_TRACE("the stream takes two records and then nothing");
        // Each directory record here is 20 + 5 = 25 bytes, so 58 bytes let the signature and two
        // records through and stop the third.
        ExpectSaveFails([] { faults::FailStreamWritesAfter(8 + 2 * 25); }, -2);
    }
    {
        SCOPED_TRACE("a row its writer refuses");
        ExpectSaveFails([] { g_page->AddFileRow("\\\\SRV\\odd.dat", "C:\\odd.dat", 1, 3, 0); }, -5);
    }
}

TEST_F(SaveFailureTest, AnObjectWithoutTheAttributeFailsWithItsCode) {
    // The second argument leaves the object without the attribute, which the page reports as -603.
    Start(kSlots, false);
    ExpectSaveFails([] {}, -603);
}

// A stream the page cannot show whole: the page says so when it has read it,
// and its save keeps what it could not show, or refuses and leaves the
// stream as it was.
TEST_F(SaveFailureTest, WhatThePageCannotShowIsKeptOrNotSavedOver) {
    Start(kSlots);
    const std::string lost = Record(1, 1, {16}, {"\\\\ARRAY\\DISK\\lost.dll", "C:\\Lost\\lost.dll"});
    // A kind 6 record, which this page does not show, sits next to a file record that it does
    // show.
    const std::string key = Record(6, 1, {0}, {"HKEY_CURRENT_USER\\Software\\Odd"});
    const struct {
        const char* name;
        std::string stored;
        std::string told;  // the message's start
        LONG saved;        // the host's save result
        Records after;     // the stream's records after OK, when it was saved
    } cases[] = {
        {"a record cut short by two texts where one belongs",
         "QMT FILE" + Record(1, 3, {0}, {"C:\\Lost\\odd.dat", "\\\\ARRAY\\DISK\\odd.dat"}) + lost,
         "The settings stored for this page cannot all be read and kept (error code ", -1, {}},
        {"a subtype no writer takes", "QMT FILE" + Record(1, 3, {0}, {"C:\\Lost\\odd.dat"}) + lost,
         "The settings stored for this page cannot all be read and kept (error code -5)", -1, {}},
        {"a record of another page", "QMT FILE" + key + lost,
         "1 of the settings stored for this page cannot be shown here.", 0,
         ExpectedRecords([](HFILE f) {
             kmapptWriteFileEntry(f, 1, 16, "\\\\ARRAY\\DISK\\lost.dll", "C:\\Lost\\lost.dll");
             kmapptWriteDirEntry(f, 1, 0, "C:\\NEW");
             kmapptWriteKeyEntry(f, 1, 0, "HKEY_CURRENT_USER\\Software\\Odd");
         })},
    };
    // The first case's code is not fixed, so only the message's opening is matched. The third is
    // saved with the page's rows first and the record it could not show written after them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree_.Stream(kObject, snapin::kAttrCopyFiles, c.stored);
        int told = 0, failed = 0;
        driver_.OnMessageBox(c.told, [&](const ModalElement& box) {
            ++told;
            ui::Click(box.window, IDOK);
        });
        // The failure message is expected only when the save fails, and is matched without its
        // code.
        if (c.saved != 0)
            driver_.OnMessageBox("The \"Application Files\" page failed to save data to KDS.",
                                 [&](const ModalElement& box) {
                                     ++failed;
                                     ui::Click(box.window, IDOK);
                                 });
        auto outcome = Details(0, [&](HWND, HWND) {
            g_page->AddFileRow("<directory>", "C:\\NEW", 2, 1, 0);
            g_page->SetModified();
        });
        EXPECT_EQ(told, 1);
        EXPECT_EQ(outcome.saveResult, c.saved);
        EXPECT_EQ(failed, c.saved != 0 ? 1 : 0);
        if (c.saved != 0)
            EXPECT_EQ(StoredStream(context_, kObject, snapin::kAttrCopyFiles), c.stored);
        else
            EXPECT_EQ(Saved(snapin::kAttrCopyFiles), c.after);
        EXPECT_TRUE(driver_.Failures().empty()) << driver_.Failures().front();
    }
}

class ImportTest : public PageHostFixture {
protected:
    void SetUp() override { Start(kSlots); }
    // The handler is registered before the click, because the click opens the file dialog at once.
    void Import(HWND page, const std::string& path) {
        driver_.OnFileDialog([path](const ModalElement& dialog) {
            ui::ReplaceText(dialog.window, 1152, path);  // the file name edit
            ui::Click(dialog.window, IDOK);
        });
        ui::Click(page, IDC_APP_FILES_IMPORT);
    }
};

TEST_F(ImportTest, AFileWithoutTheSignatureChangesNothingAndTheSameTemplateTwiceAddsOnce) {
    std::string folder = machine_.root() + "/c";
    std::string bytes = TemplateBytes([](HFILE f) {
        kmapptWriteFileEntry(f, 1, 0x8, "\\\\SRV\\SYS\\A.EXE", "C:\\APP\\A.EXE");
        kmapptWriteDirEntry(f, 1, 0, "C:\\APP\\DATA");
    });
    {
        FILE* out = std::fopen((folder + "/APP.QMT").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        out = std::fopen((folder + "/BAD.QMT").c_str(), "wb");
        // Fourteen bytes without the signature, which the page rejects without changing its list.
        std::fwrite("NOT A TEMPLATE", 1, 14, out);
        std::fclose(out);
    }
    auto outcome = Details(0, [&](HWND, HWND page) {
        Import(page, "C:\\BAD.QMT");
        EXPECT_FALSE(g_page->IsModified());
        EXPECT_EQ(SendDlgItemMessageA(page, IDC_APP_FILES_LIST, LVM_GETITEMCOUNT, 0, 0), 0);
        Import(page, "C:\\APP.QMT");
        // The second import of the same template adds no row, so the count stays at two.
        Import(page, "C:\\APP.QMT");
        EXPECT_TRUE(g_page->IsModified());
        EXPECT_EQ(SendDlgItemMessageA(page, IDC_APP_FILES_LIST, LVM_GETITEMCOUNT, 0, 0), 2);
    });
    EXPECT_EQ(outcome.saveResult, 0);
    // The value 0x8 given to the file entry is saved as Flag=Update Create.
    EXPECT_EQ(Saved(snapin::kAttrCopyFiles), (Records{"[File Copy]\nFlag=Update Create\nSource=\\\\SRV\\SYS\\A.EXE\nTarget=C:\\APP\\A.EXE",
                                              "[Directory Create]\nDirectory=C:\\APP\\DATA"}));
    EXPECT_TRUE(driver_.Failures().empty()) << driver_.Failures().front();
}

}  // namespace
