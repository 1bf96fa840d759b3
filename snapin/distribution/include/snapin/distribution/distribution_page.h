// CDistributionPage: what the six distribution pages do alike with the
// template stream of their attribute. A page reads its stream when its
// window is initialised, saves it when it was modified, and merges a
// template file into what it shows when the person imports one. The page
// says which entries become which rows (AddEntry), writes its rows (WriteRows)
// and switches its controls (DisableForReading, OnReadFinished, ApplyRights).
//
// Large streams and files (over 1024 bytes, or always for a page that says
// so) are parsed on a worker thread behind the wait dialog. The worker only
// parses and frees: it works on a state it shares with the page (the open
// file, the parsed list, a cancel flag under a lock) and hands the list over
// with message WM_READER_DONE (0x401); the rows are built on the user
// interface thread, which alone touches the page, its windows and its rows,
// and which then hands the list back for the worker to free. From the
// start of a worker read until its rows are built the page answers 0 to
// CanClose. When the page's window is destroyed first, the page cancels and
// waits for the worker at most 30 seconds; a worker still running after that
// sees the cancel flag, frees its list and ends without touching the page.
//
// A stream the page cannot show whole loses nothing: records that become no
// row are kept as stored and written back after the rows; a stream that
// cannot be read whole, or holds a record that cannot be written back, is
// not saved over. The page says so when it has read the stream. A save
// writes the whole stream to a temporary file first and replaces the stored
// one only when every record was written.
//
// The duplicate test of a read: while a read adds its entries, the page
// tests each against the keys of the lines it shows (ReadKeys, a
// CLineIndex filled by IndexShownLines when the read begins, a key added
// for every line the read adds, emptied when it ends), so that a large read
// or import merges quickly; outside a read a page tests its lines itself.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "afxwin.h"
#include "snapin/core/snapin_page.h"
#include "snapin/distribution/line_index.h"
#include "template/template_library.h"

class CReadingRegistryDlg;

// The message a reader posts to its page when the list is parsed.
constexpr UINT WM_READER_DONE = WM_USER + 1;
// Streams and files up to this size are parsed at once.
constexpr DWORD kReadAtOnceLimit = 1024;

class CDistributionPage : public CDialog {
public:
    struct Description {
        UINT titleId;
        UINT dialogId;
        DWORD helpId;
        LPCSTR attribute;       // the stream attribute
        int listId;             // the control that shows the rows
        UINT readingTextId;     // 0: reading is never on the worker
        UINT importingTextId;
        bool importAlwaysOnWorker;
        UINT importFilterId;    // file-open filter of Import
    };

    explicit CDistributionPage(const Description& description);
    ~CDistributionPage() override;

    // The host's messages: 0 while the reader runs, else 1.
    BOOL CanClose();
    BOOL OnHelpPage();
    // Writes the stream when the page was modified: 0, or the first failure.
    LONG Save();

    BOOL IsModified() const { return m_bModified; }
    BOOL CanWrite() const { return m_bCanWrite; }
    BOOL IsReaderRunning() const { return m_bReaderRunning; }
    // Editing may be enabled: the write right, or not yet tested.
    BOOL MayEdit() const { return !m_bRightsChecked || m_bCanWrite; }
    // Marks the page changed, for the host too.
    void SetModified();

protected:
    // Reading at initialisation: the stream, CheckRights, modified flag 0.
    void ReadStream();
    // The Import button.
    void OnImport();

    // ---- what the page supplies
    // One entry of the stream or file; only the page's own kinds become rows.
    // False when the entry is shown by no row (nor merged into one).
    virtual bool AddEntry(const TemplateEntry& entry) = 0;
    // Before the first and after the last entry of one read.
    virtual void BeginEntries() {}
    virtual void EndEntries() {}
    // When a read begins: the keys of the lines the page shows into
    // ReadKeys (none, for a page that keeps no read keys).
    virtual void IndexShownLines() {}
    // Disables the list and the editing controls while a read runs.
    virtual void DisableForReading() = 0;
    // After a read: enables what reading disabled (editing controls and
    // Import only with the write right) and finishes the display.
    virtual void OnReadFinished() = 0;
    // Without the write right: disables the editing controls and Import.
    virtual void ApplyRights() = 0;
    // Writes the rows in their order: 0, or the first failing writer's code.
    virtual LONG WriteRows(HFILE file) = 0;

    // A counted template field as the pages show it: the core's field
    // (FieldBytes, FieldText of snapin_utilities.h) ended at a zero byte
    // inside it; an empty field {0, null} included.
    static CString FieldText(const TemplateField& field);
    // The same text, without a copy (not the core's FieldBytes, which keeps
    // every byte).
    static std::string_view FieldTextBytes(const TemplateField& field);

    // ---- the duplicate test of a read (see above)
    // A read is adding entries: ReadKeys holds the shown lines' keys.
    bool IsIndexingRead() const { return m_bIndexingRead; }
    CLineIndex& ReadKeys() { return m_readKeys; }
    const CLineIndex& ReadKeys() const { return m_readKeys; }
    // The key of a line from its texts (LineKey), in the page's buffer:
    // valid until the next key.
    std::string_view LineKeyOf(std::initializer_list<std::string_view> texts, bool fold) const {
        return LineKey(m_lineKey, texts, fold);
    }
    static std::string_view View(const CString& text) {
        return std::string_view(text, static_cast<size_t>(text.GetLength()));
    }

    afx_msg void OnDestroy();
    afx_msg LRESULT OnReaderDone(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    class CPart : public CSnapinPage {
    public:
        CPart(const Description& d, CDistributionPage* owner)
            : CSnapinPage(d.titleId, d.dialogId, owner), m_pPage(owner) {}
        DLGPROC GetDialogProc() override { return SnapinPageDialogProc; }
        BOOL CanClose() override { return m_pPage->CanClose(); }
        BOOL OnHelp() override { return m_pPage->OnHelpPage(); }
        LONG Save() override { return m_pPage->Save(); }

    private:
        CDistributionPage* m_pPage;
    };
    struct ReaderState;
    static DWORD WINAPI ReaderThreadProc(LPVOID param);

    // Reads the open file: at once, or on the worker behind the wait dialog.
    void Read(HFILE file, bool onWorker, UINT textId);
    // After a read's rows are built: what the stream's read left unshown is
    // told, then the controls are enabled again.
    void FinishRead(LONG result);
    // Keeps an entry of the page's stream that became no row, in its file
    // form; an entry that cannot be written back makes the stream unsavable.
    void KeepEntry(const TemplateEntry& entry);
    // The whole stream into a new temporary file (`path`): 0 or the first failure.
    LONG WriteWholeStream(CString* path);
    // Puts the file's bytes in place of the stored stream: 0 or the failure.
    LONG StoreStream(LPCSTR path);
    // Parses the file and builds rows on this thread: 0, a template code, or
    // -1 when the list control is gone.
    LONG ReadEntries(HFILE file);
    // Builds the rows of a parsed list (the caller frees it).
    LONG AddEntries(EntryList* list);
    void StartReader(HFILE file, UINT textId);
    void WaitForReader();
    void RemoveWaitDialog();
    bool ListExists() const;

    Description m_description;
    CPart m_part;
    BOOL m_bModified = FALSE;
    BOOL m_bCanWrite = FALSE;
    BOOL m_bRightsChecked = FALSE;
    BOOL m_bReaderRunning = FALSE;
    HANDLE m_hReaderThread = nullptr;
    std::shared_ptr<ReaderState> m_reader;
    // The read under way is of the page's own stream (not an import).
    bool m_bReadingStream = false;
    // Records of the stream shown by no row, in their file form.
    std::vector<std::string> m_keptRecords;
    // Not 0 when the stream cannot be saved over: why it could not be read
    // whole, or why a record of it could not be kept.
    LONG m_unsavableStatus = 0;
    CReadingRegistryDlg* m_pWaitDialog = nullptr;
    CLineIndex m_readKeys;
    bool m_bIndexingRead = false;
    mutable std::string m_lineKey;  // LineKeyOf's buffer
};
