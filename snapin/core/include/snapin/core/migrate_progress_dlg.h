// CMigrateProgressDlg ("Migrating Application Objects", dialog 394) converts
// the old application objects the migration dialog lists one after the
// other on the worker of a CWorkerDialog (MigrateApplicationObjects),
// ConvertOldApplicationObject carrying one object's attributes over.
#pragma once

#include "afxwin.h"
#include "kmapp32.h"
#include "snapin/core/migration_resource.h"
#include "snapin/core/worker_thread.h"
#include "vpr/directory/client.h"

class CMigrateProgressDlg : public CWorkerDialog {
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
    void Work() override { MigrateApplicationObjects(this); }
    int EndCode() const override { return m_bSuccess; }

private:
    CListBox* m_pOldNames = nullptr;
    CListBox* m_pNewNames = nullptr;
    BOOL m_bDeleteOld = FALSE;
    BOOL m_bMigrateAssociations = FALSE;
    BOOL m_bSuccess = FALSE;
    CAnimateCtrl m_clip;
};

void MigrateApplicationObjects(CMigrateProgressDlg* dialog);

// Carries the old object's attributes into the new object in one modify
// request; with `migrateAssociations`, its "See Also" objects get the
// rights, a back link and an association (level 0x1) of the new object. 0 or
// the first failing status; on failure the old object is to be kept.
int ConvertOldApplicationObject(DIR_CONTEXT context, KmappAttribute* list, LPCSTR oldName, LPCSTR newName,
                                BOOL migrateAssociations);
