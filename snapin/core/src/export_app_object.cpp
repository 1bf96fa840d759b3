/*
 * Adds an export command for a single selected application object. It asks for a target file, then
 * runs the template progress dialog in export mode with the object's name and that path on a new
 * directory context. The context is freed once the dialog closes, and a non-zero result is shown
 * with the path and the result code.
 */
#include "snapin/core/export_app_object.h"

#include <string>

#include "afxwin.h"
#include "snapin/core/creation_resource.h"
#include "snapin/core/directory_helper.h"
#include "snapin/core/module_resource.h"
#include "snapin/core/schema_names.h"
#include "snapin/core/snapin_interface.h"
#include "snapin/core/snapin_utilities.h"
#include "snapin/core/template_progress_dlg.h"
#include "vpr/directory/client.h"

CExportAppObject::CExportAppObject() : CSnapinMenu("ListMenu", IDS_EXPORT_TEXT, IDS_EXPORT_HINT) {}

unsigned CExportAppObject::QueryState() { return OneSelectedOfClass(snapin::kClassApplication); }

void CExportAppObject::Execute() {
    std::string name;
    if (!SelectedObject(0, nullptr, &name)) return;
    CString extension, filter;
    extension.LoadString(IDS_QMT_EXTENSION);
    filter.LoadString(IDS_QMT_FILTER);
    CFileDialog dialog(FALSE, extension, nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, filter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    CString path = dialog.GetPathName();
    // The context is freed only when positive, and only after DoModal returns, because the
    // progress dialog has been handed it and uses it while open.
    DIR_CONTEXT context = theDirectoryHelper.CreateContext();
    CTemplateProgressDlg progress;
    progress.SetParameters(name.c_str(), path, "", "", 0, context);
    progress.SetExportMode();
    progress.DoModal();
    if (context > 0) DirFreeContext(context);
    // A failed export is told, never passed over.
    if (progress.GetResult() != 0)
        ShowMessage(nullptr, IDS_DRAVIK_ERROR, MB_OK | MB_ICONERROR, IDS_EXPORT_FAILED, static_cast<LPCSTR>(path),
                    progress.GetResult());
}

SNAPIN_MENU_EXPORTS(CExportAppObject, m_pExportAppObject)
