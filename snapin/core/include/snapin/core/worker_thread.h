// The one worker thread of a progress dialog (template export and creation,
// the migration), started suspended so that its object outlives it, and the
// dialog that runs one: CWorkerDialog.
#pragma once

#include "afxwin.h"

// Starts `proc` on a worker whose CWinThread the caller deletes through
// JoinWorkerThread; null when no thread could be made.
CWinThread* StartWorkerThread(AFX_THREADPROC proc, LPVOID param);

// Waits until the worker has ended, handling the messages sent to this
// thread's windows meanwhile (the worker sends to the dialogs), then deletes
// it and clears the pointer.
void JoinWorkerThread(CWinThread*& thread);

// The message with which a dialog's worker tells it that the work is done.
constexpr UINT WM_WORKER_DONE = WM_USER + 1;

// A modal dialog behind which one worker thread does the dialog's work
// (Work) and then ends it: the worker posts WM_WORKER_DONE, and the dialog
// waits for the thread and ends with EndCode. A dialog whose window is
// already gone is ended by the worker itself; one whose worker cannot start
// ends at once. Esc and the close box do nothing meanwhile. A dialog ended
// from outside waits for its worker when it is deleted: each derived class's
// destructor calls WaitForWork, so that the worker never outlives what it
// works on.
class CWorkerDialog : public CDialog {
public:
    CWorkerDialog(UINT templateId, CWnd* pParent) : CDialog(templateId, pParent) {}
    ~CWorkerDialog() override { WaitForWork(); }

protected:
    // Starts the worker (from OnInitDialog, once the dialog is set up).
    void StartWork();
    // Waits for a worker still running.
    void WaitForWork() { JoinWorkerThread(m_pThread); }
    // The work, on the worker thread; an exception it throws ends it too.
    virtual void Work() = 0;
    // What DoModal answers once the work is done.
    virtual int EndCode() const = 0;

    void OnCancel() override {}
    afx_msg LRESULT OnWorkerDone(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    static UINT Worker(LPVOID self);

    CWinThread* m_pThread = nullptr;
};
