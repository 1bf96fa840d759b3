// CMigrateProgressDlg ("Migrating Application Objects", dialog 394) converts
// the old application objects the migration dialog lists one after the
// other on a worker thread (MigrateApplicationObjects),
// ConvertOldApplicationObject carrying one object's attributes over.
#pragma once

#include "afxwin.h"
#include "kmapp32.h"
#include "snapin/core/migration_resource.h"
#include "vpr/directory/client.h"

class CMigrateProgressDlg : public CDialog {
public:
    explicit CMigrateProgressDlg(CWnd* pParent = nullptr);
    // Waits for a worker still running (a dialog ended from outside).
    ~CMigrateProgressDlg() override;

    // The two lists of the migration dialog and its options, before DoModal;
    // DoModal answers 1 when any object was converted, else 0.
    void SetLists(CListBox* oldNames, CListBox* newNames, BOOL deleteOld, BOOL migrateAssociations);

    // The worker's one run over the lists.
    friend void MigrateApplicationObjects(CMigrateProgressDlg* dialog);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    afx_msg LRESULT OnWorkerDone(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    static UINT Worker(LPVOID self);

    CListBox* m_pOldNames = nullptr;
    CListBox* m_pNewNames = nullptr;
    BOOL m_bDeleteOld = FALSE;
    BOOL m_bMigrateAssociations = FALSE;
    BOOL m_bSuccess = FALSE;
    BOOL m_bRunning = FALSE;
    CWinThread* m_pThread = nullptr;
    CAnimateCtrl m_clip;
};

void MigrateApplicationObjects(CMigrateProgressDlg* dialog);

// Carries the old object's attributes into the new object in one modify
// request; with `migrateAssociations`, its "See Also" objects get the
// rights, a back link and an association (level 0x1) of the new object. 0 or
// the first failing status; on failure the old object is to be kept.
int ConvertOldApplicationObject(DIR_CONTEXT context, KmappAttribute* list, LPCSTR oldName, LPCSTR newName,
                                BOOL migrateAssociations);
