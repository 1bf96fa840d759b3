/*
 * Runs a dialog's Work on a separate MFC thread: StartWork launches it, Worker posts
 * WM_WORKER_DONE when Work returns, and OnWorkerDone joins the thread while still pumping
 * messages, then ends the dialog.
 */
#include "snapin/core/worker_thread.h"

CWinThread* StartWorkerThread(AFX_THREADPROC proc, LPVOID param) {
    // Created suspended so m_bAutoDelete is cleared before it runs; the thread object must outlive
    // the thread for the join.
    CWinThread* thread = AfxBeginThread(proc, param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread) return nullptr;
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    return thread;
}

void JoinWorkerThread(CWinThread*& thread) {
    if (!thread) return;
    HANDLE handle = thread->m_hThread;
    // WAIT_OBJECT_0 + 1 means input is waiting: the queue is drained and the wait resumed; any
    // other result, such as the thread ending, leaves the loop.
    while (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    // The caller's pointer is nulled, so a second join does nothing.
    delete thread;
    thread = nullptr;
}

BEGIN_MESSAGE_MAP(CWorkerDialog, CDialog)
ON_MESSAGE(WM_WORKER_DONE, OnWorkerDone)
END_MESSAGE_MAP()

void CWorkerDialog::StartWork() {
    m_pThread = StartWorkerThread(Worker, this);
    // If no thread starts, the dialog ends at once.
    if (!m_pThread) EndDialog(EndCode());
}

// The worker's one run; whatever happens, the dialog is told.
UINT CWorkerDialog::Worker(LPVOID self) {
    auto* dialog = static_cast<CWorkerDialog*>(self);
    try {
        dialog->Work();
    } catch (...) {
    }
    // With the window gone no message can arrive, so the dialog is ended from the worker.
    if (::IsWindow(dialog->m_hWnd))
        dialog->PostMessage(WM_WORKER_DONE);
    else
        dialog->EndDialog(dialog->EndCode());
    return 0;
}

LRESULT CWorkerDialog::OnWorkerDone(WPARAM, LPARAM) {
    // Joined first, so m_pThread is null and the thread object deleted before the dialog ends.
    JoinWorkerThread(m_pThread);
    EndDialog(EndCode());
    return 0;
}
