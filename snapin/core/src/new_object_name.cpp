/*
 * Creates a new application object, either directly from a name and path or through a template,
 * and keeps one directory context open for the object's whole life. RunWizard moves between the
 * name, template, target and review pages in a loop driven by a state value that each page sets.
 * It returns 1 once an object has been created and 0 when a page is cancelled.
 * CreateApplicationObject does the creation and reports any failure itself.
 */
#include "snapin/core/new_object_name.h"

#include <cstring>
#include <memory>

#include "snapin/core/app_library.h"
#include "snapin/core/create_wizard_pages.h"
#include "snapin/core/creation_error_dlg.h"
#include "snapin/core/creation_resource.h"
#include "snapin/core/directory_helper.h"
#include "snapin/core/schema_names.h"
#include "snapin/core/snapin_utilities.h"
#include "snapin/core/template_progress_dlg.h"

CNewObjectName::CNewObjectName() : m_context(theDirectoryHelper.CreateContext()) {}

CNewObjectName::~CNewObjectName() {
    if (m_context > 0) DirFreeContext(m_context);
}

int CNewObjectName::CreateApplicationObject(CString fullName, CString path, CString caption) {
    // An empty path marks an install-only object: the object is created with the install-only
    // path, and its flags are then set.
    const bool installOnly = path.IsEmpty();
    if (installOnly) path = snapin::kInstallOnlyPath;
    int result = theAppLibrary.CreateObject(m_context, fullName, snapin::kClassApplication, path, caption, 0);

    // An install-only object carries the install-only bit and no other.
    if (result == 0 && installOnly) {
        DirBuffer* request = nullptr;
        result = DirAllocBuffer(0x1000, &request);
        if (result == 0) result = DirInitRequest(m_context, DIR_OP_MODIFY, request);
        if (result == 0) result = theDirectoryHelper.ReplaceValue(m_context, fullName, request, snapin::kAttrFlags, snapin::kFlagInstallOnly);
        if (result == 0) result = DirModifyObject(m_context, fullName, nullptr, 0, request);
        if (request) DirFreeBuffer(request);
    }

    // An object that already exists gets its own message naming it; other errors show their status
    // number.
    if (result == DIR_ERR_OBJECT_EXISTS)
        ShowMessage(nullptr, IDS_DRAVIK_ERROR, MB_OK | MB_ICONERROR, IDS_OBJECT_EXISTS, static_cast<LPCSTR>(fullName));
    else if (result != 0)
        ShowMessage(nullptr, IDS_DRAVIK_ERROR, MB_OK | MB_ICONERROR, IDS_CREATE_FAILED, result);
    return result;
}

void CNewObjectName::GetFullName(LPSTR buffer, size_t size) const {
    if (!buffer || size == 0) return;
    CString full = FullName(m_strName);
    // Copies at most size - 1 characters and always ends with a terminator, so with size 5 and
    // "Word.Sales" the buffer holds "Word".
    std::strncpy(buffer, full, size - 1);
    buffer[size - 1] = 0;
}

int CNewObjectName::RunWizard() {
    // The pages live for the whole loop, so the values entered on them are kept when the user goes
    // back.
    auto namePage = std::make_unique<CCreateWizardNamePage>(m_context, &m_windowRect);
    auto templatePage = std::make_unique<CCreateWizardTemplatePage>(&m_windowRect);
    auto targetPage = std::make_unique<CCreateWizardTargetPage>(&m_windowRect);
    auto reviewPage = std::make_unique<CCreateWizardReviewPage>(&m_windowRect);
    auto errorDialog = std::make_unique<CCreationErrorDlg>();
    CString report;
    int state = kWizardStateName;
    for (;;) {
        switch (state) {
            case kWizardStateTemplate:
                if (templatePage->DoModal() != IDOK) return 0;
                state = templatePage->m_nNextState;
                break;
            case kWizardStateTarget:
                // The target page needs the template path chosen on the template page.
                targetPage->m_strTemplatePath = templatePage->m_strTemplatePath;
                if (targetPage->DoModal() != IDOK) return 0;
                state = targetPage->m_nNextState;
                break;
            case kWizardStateReview: {
                // The review shows string 197 for a value the template does
                // not use; the template itself gets the empty value.
                CString notUsed, format;
                notUsed.LoadString(IDS_VALUE_NOT_USED);
                format.LoadString(IDS_WIZARD_REVIEW);
                const CString& target = targetPage->m_strTarget;
                const CString& source = targetPage->m_strSource;
                reviewPage->m_strReview.Format(format, static_cast<LPCSTR>(templatePage->m_strName),
                                               static_cast<LPCSTR>(templatePage->m_strDescription),
                                               static_cast<LPCSTR>(templatePage->m_strTemplatePath),
                                               static_cast<LPCSTR>(target.IsEmpty() ? notUsed : target),
                                               static_cast<LPCSTR>(source.IsEmpty() ? notUsed : source));
                if (reviewPage->DoModal() != IDOK) return 0;
                // Declining creation returns to the target page with its values kept.
                if (!reviewPage->m_bCreate) {
                    state = kWizardStateTarget;
                    break;
                }
                CString fullName = FullName(templatePage->m_strName);
                const CString& caption = templatePage->m_strDescription.IsEmpty() ? templatePage->m_strName
                                                                                  : templatePage->m_strDescription;
                // A failed creation has already been reported. The break keeps the review state,
                // so the review page is shown again.
                if (CreateApplicationObject(fullName, templatePage->m_strTemplatePath, caption) != 0) break;
                CTemplateProgressDlg progress;
                progress.SetParameters(fullName, templatePage->m_strTemplatePath, target, source,
                                       reinterpret_cast<ULONG_PTR>(&report), m_context);
                progress.DoModal();
                // The name is kept even when the template fails, because the object was created by
                // then. A report with the status is then shown, and 1 is still returned.
                m_strName = templatePage->m_strName;
                if (progress.GetResult() == 0) return 1;
                format.LoadString(IDS_CREATION_REPORT);
                report.Format(format, static_cast<LPCSTR>(fullName), progress.GetResult());
                errorDialog->SetWindowRect(&m_windowRect);
                errorDialog->SetReportText(report);
                errorDialog->DoModal();
                return 1;
            }
            default:
                if (namePage->DoModal() != IDOK) return 0;
                m_bCreateAnother = namePage->m_bCreateAnother;
                m_bMoreProperties = namePage->m_bMoreProperties;
                // Choosing a template moves on to the template page; otherwise the object is made
                // at once from the name page's name and path.
                if (namePage->m_bUseTemplate) {
                    state = kWizardStateTemplate;
                    break;
                }
                m_strName = namePage->m_strName;
                m_strPath = namePage->m_strPath;
                if (CreateApplicationObject(FullName(m_strName), m_strPath, m_strName) == 0) return 1;
                // A failed direct creation shows the name page again.
                state = kWizardStateName;
                break;
        }
    }
}
