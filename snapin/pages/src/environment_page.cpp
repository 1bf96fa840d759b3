/*
 * Edits an application object's launch parameters, working directory, monitor module, error log
 * path and launch flags. OnInitDialog fills the edits, radio buttons and check boxes from one
 * read, enables the dependent controls, then locks what the user may not write. Each control's
 * handler sets a per-field mark and tells the host. Save writes only the marked fields, all in one
 * request built through ModifyWithAppFlags. PageFlags rebuilds the flags from the controls and
 * they are put under the environment mask, and a zero status clears every mark.
 */
#include "snapin/pages/environment_page.h"

#include "snapin/core/directory_helper.h"
#include "snapin/core/schema_names.h"
#include "snapin/core/snapin_object_type.h"
#include "snapin/core/snapin_utilities.h"
#include "snapin/pages/object_attributes.h"
#include "snapin/pages/pages_resource.h"
#include "snapin/pages/ref_list_kit.h"

BEGIN_MESSAGE_MAP(CEnvironmentPage, CAttributePage)
ON_EN_CHANGE(IDC_ENV_PARAMETERS, OnChangeParameters)
ON_EN_CHANGE(IDC_ENV_WORKING_DIRECTORY, OnChangeWorkingDirectory)
ON_EN_CHANGE(IDC_ENV_MONITOR_MODULE, OnChangeMonitorModule)
ON_EN_CHANGE(IDC_ENV_ERROR_LOG, OnChangeErrorLog)
ON_BN_CLICKED(IDC_ENV_NORMAL, OnFlagClicked)
ON_BN_CLICKED(IDC_ENV_MINIMIZED, OnFlagClicked)
ON_BN_CLICKED(IDC_ENV_MAXIMIZED, OnFlagClicked)
ON_BN_CLICKED(IDC_ENV_SHARED, OnFlagClicked)
ON_BN_CLICKED(IDC_ENV_SEPARATE, OnFlagClicked)
ON_BN_CLICKED(IDC_ENV_CLEAN_UP, OnCleanUpClicked)
ON_BN_CLICKED(IDC_ENV_ERROR_LOGGING, OnErrorLoggingClicked)
ON_BN_CLICKED(IDC_ENV_BROWSE_DIRECTORY, OnBrowseWorkingDirectory)
ON_BN_CLICKED(IDC_ENV_BROWSE_LOG, OnBrowseErrorLog)
END_MESSAGE_MAP()

CEnvironmentPage::CEnvironmentPage() : CAttributePage(IDS_ENVIRONMENT_TITLE, IDD_ENVIRONMENT, HID_ENVIRONMENT) {}

// The edits' limits say what may be typed; longer stored texts show and
// save whole.
BOOL CEnvironmentPage::OnInitDialog() {
    CAttributePage::OnInitDialog();
    SendDlgItemMessage(IDC_ENV_MONITOR_MODULE, EM_LIMITTEXT, 127, 0);
    SendDlgItemMessage(IDC_ENV_PARAMETERS, EM_LIMITTEXT, 99, 0);
    SendDlgItemMessage(IDC_ENV_WORKING_DIRECTORY, EM_LIMITTEXT, 255, 0);
    SendDlgItemMessage(IDC_ENV_ERROR_LOG, EM_LIMITTEXT, 255, 0);
    DIR_CONTEXT context = theDirectoryHelper.CreateContext();
    LPCSTR object = GetCurrentObjectName();
    DWORD flags = 0;
    // A failed context's negative value stands as the read status.
    int readStatus = context;
    if (context >= 0) {
        CObjectAttributes read(context, object,
                               {snapin::kAttrParameters, snapin::kAttrWorkingDirectory, snapin::kAttrFlags,
                                snapin::kAttrMonitorModule, snapin::kAttrErrorLogPath});
        readStatus = read.Status();
        SetDlgItemText(IDC_ENV_PARAMETERS, read.Text(snapin::kAttrParameters).c_str());
        SetDlgItemText(IDC_ENV_WORKING_DIRECTORY, read.Text(snapin::kAttrWorkingDirectory).c_str());
        SetDlgItemText(IDC_ENV_MONITOR_MODULE, read.Text(snapin::kAttrMonitorModule).c_str());
        SetDlgItemText(IDC_ENV_ERROR_LOG, read.Text(snapin::kAttrErrorLogPath).c_str());
        // With no context flags stays 0, so the page shows a normal window, a shared VDM, clean-up
        // on and logging off.
        flags = read.Word(snapin::kAttrFlags);
    }
    // Minimized wins when both launch bits are stored; PageFlags writes back at most one of the
    // two.
    int run = (flags & snapin::kFlagLaunchMinimized)   ? IDC_ENV_MINIMIZED
              : (flags & snapin::kFlagLaunchMaximized) ? IDC_ENV_MAXIMIZED
                                                       : IDC_ENV_NORMAL;
    CheckRadioButton(IDC_ENV_NORMAL, IDC_ENV_MAXIMIZED, run);
    CheckRadioButton(IDC_ENV_SHARED, IDC_ENV_SEPARATE,
                     (flags & snapin::kFlagSeparateVdm) ? IDC_ENV_SEPARATE : IDC_ENV_SHARED);
    // Clean-up is the inverse of the keep-network-resources bit, and the monitor module edit and
    // label are usable only while clean-up is on.
    bool cleanUp = !(flags & snapin::kFlagKeepNetworkResources);
    CheckDlgButton(IDC_ENV_CLEAN_UP, cleanUp ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(IDC_ENV_MONITOR_MODULE)->EnableWindow(cleanUp);
    GetDlgItem(IDC_ENV_MONITOR_LABEL)->EnableWindow(cleanUp);
    bool logging = (flags & snapin::kFlagErrorLogging) != 0;
    CheckDlgButton(IDC_ENV_ERROR_LOGGING, logging ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(IDC_ENV_ERROR_LOG)->EnableWindow(logging);
    GetDlgItem(IDC_ENV_BROWSE_LOG)->EnableWindow(logging);
    // Rights are applied after the enabling above, so a denied attribute's controls end up
    // disabled whatever the flags enabled.
    if (context >= 0) {
        ApplyRights(context, object);
        DirFreeContext(context);
    }
    for (BOOL& mark : m_marks) mark = FALSE;  // filling the controls marked them
    CheckRead(readStatus);
    return TRUE;
}

// Each attribute the user cannot write disables its label and buttons and makes its edit read-only
// rather than disabled, so its text still shows.
void CEnvironmentPage::ApplyRights(DIR_CONTEXT context, LPCSTR object) {
    auto denied = [&](LPCSTR attribute) { return !theDirectoryHelper.CanWriteAttribute(context, object, attribute); };
    auto disable = [this](std::initializer_list<int> ids) {
        for (int id : ids) GetDlgItem(id)->EnableWindow(FALSE);
    };
    auto readOnly = [this](int id) { SendDlgItemMessage(id, EM_SETREADONLY, TRUE, 0); };
    if (denied(snapin::kAttrParameters)) {
        disable({IDC_ENV_PARAMETERS_LABEL});
        readOnly(IDC_ENV_PARAMETERS);
    }
    if (denied(snapin::kAttrWorkingDirectory)) {
        disable({IDC_ENV_WORKING_DIRECTORY_LABEL, IDC_ENV_BROWSE_DIRECTORY});
        readOnly(IDC_ENV_WORKING_DIRECTORY);
    }
    // Denied flags lock every radio button and check box, together with their group boxes and
    // label.
    if (denied(snapin::kAttrFlags))
        disable({IDC_ENV_RUN_GROUP, IDC_ENV_NT_GROUP, IDC_ENV_NORMAL, IDC_ENV_MINIMIZED, IDC_ENV_MAXIMIZED,
                 IDC_ENV_SHARED, IDC_ENV_SEPARATE, IDC_ENV_CLEAN_UP, IDC_ENV_ERROR_LOGGING, IDC_ENV_SESSION_LABEL});
    if (denied(snapin::kAttrMonitorModule)) {
        disable({IDC_ENV_MONITOR_LABEL});
        readOnly(IDC_ENV_MONITOR_MODULE);
    }
    if (denied(snapin::kAttrErrorLogPath)) {
        // The logging check box is locked here too, because unchecking it would empty the log
        // path.
        disable({IDC_ENV_ERROR_LOGGING, IDC_ENV_BROWSE_LOG});
        readOnly(IDC_ENV_ERROR_LOG);
    }
}

// Records which field changed so Save writes only those fields; the host is told on every call,
// even a repeated one.
void CEnvironmentPage::SetMark(Mark mark) {
    m_marks[mark] = TRUE;
    TellHostModified();
}

void CEnvironmentPage::OnChangeParameters() { SetMark(kParameters); }
void CEnvironmentPage::OnChangeWorkingDirectory() { SetMark(kWorkingDirectory); }
void CEnvironmentPage::OnChangeMonitorModule() { SetMark(kMonitorModule); }
void CEnvironmentPage::OnFlagClicked() { SetMark(kFlags); }

// Bit 0x400 depends on the log path being empty.
void CEnvironmentPage::OnChangeErrorLog() {
    SetMark(kErrorLog);
    SetMark(kFlags);
}

// Toggling clean-up marks both fields, because PutChanges writes an empty monitor module while
// clean-up is off.
void CEnvironmentPage::OnCleanUpClicked() {
    BOOL checked = IsDlgButtonChecked(IDC_ENV_CLEAN_UP) == BST_CHECKED;
    GetDlgItem(IDC_ENV_MONITOR_MODULE)->EnableWindow(checked);
    GetDlgItem(IDC_ENV_MONITOR_LABEL)->EnableWindow(checked);
    SetMark(kMonitorModule);
    SetMark(kFlags);
}

void CEnvironmentPage::OnErrorLoggingClicked() {
    BOOL checked = IsDlgButtonChecked(IDC_ENV_ERROR_LOGGING) == BST_CHECKED;
    // Emptying the path fires the edit's change notification, and the marks below also cover a
    // path that was already empty.
    if (!checked) SetDlgItemText(IDC_ENV_ERROR_LOG, "");
    GetDlgItem(IDC_ENV_ERROR_LOG)->EnableWindow(checked);
    GetDlgItem(IDC_ENV_BROWSE_LOG)->EnableWindow(checked);
    SetMark(kErrorLog);
    SetMark(kFlags);
}

void CEnvironmentPage::OnBrowseWorkingDirectory() {
    CString path, context;
    // No mark is set here: setting the text fires the edit's change notification, and
    // OnChangeWorkingDirectory marks the field.
    if (theSnapinUtilities.BrowseDirectory(m_hWnd, path, context)) SetDlgItemText(IDC_ENV_WORKING_DIRECTORY, path);
}

void CEnvironmentPage::OnBrowseErrorLog() {
    CString path, context;
    if (!theSnapinUtilities.BrowseFile(m_hWnd, path, context)) return;
    SetDlgItemText(IDC_ENV_ERROR_LOG, path);
    SetMark(kFlags);
    SetMark(kErrorLog);
}

// Rebuilds the page's bits from the controls alone. For example, Maximized, Separate, clean-up
// unchecked and logging checked with an empty path give kFlagLaunchMaximized, kFlagSeparateVdm and
// kFlagKeepNetworkResources, without the logging bit.
DWORD CEnvironmentPage::PageFlags() {
    DWORD bits = 0;
    if (IsDlgButtonChecked(IDC_ENV_MAXIMIZED) == BST_CHECKED)
        bits |= snapin::kFlagLaunchMaximized;
    else if (IsDlgButtonChecked(IDC_ENV_MINIMIZED) == BST_CHECKED)
        bits |= snapin::kFlagLaunchMinimized;
    if (IsDlgButtonChecked(IDC_ENV_SEPARATE) == BST_CHECKED) bits |= snapin::kFlagSeparateVdm;
    if (IsDlgButtonChecked(IDC_ENV_CLEAN_UP) != BST_CHECKED) bits |= snapin::kFlagKeepNetworkResources;
    if (IsDlgButtonChecked(IDC_ENV_ERROR_LOGGING) == BST_CHECKED &&
        GetDlgItem(IDC_ENV_ERROR_LOG)->GetWindowTextLength() > 0)
        bits |= snapin::kFlagErrorLogging;
    return bits;
}

// Appends each marked text field and then, if marked, the flags to request, and sets put once
// anything goes in. The first failing put's status is returned at once, and later fields are left
// out.
int CEnvironmentPage::PutChanges(DIR_CONTEXT context, LPCSTR object, DirBuffer* request, bool* put) {
    struct Text {
        Mark mark;
        int editId;
        LPCSTR attribute;
    };
    const Text texts[] = {{kParameters, IDC_ENV_PARAMETERS, snapin::kAttrParameters},
                          {kWorkingDirectory, IDC_ENV_WORKING_DIRECTORY, snapin::kAttrWorkingDirectory},
                          {kMonitorModule, IDC_ENV_MONITOR_MODULE, snapin::kAttrMonitorModule},
                          {kErrorLog, IDC_ENV_ERROR_LOG, snapin::kAttrErrorLogPath}};
    for (const Text& text : texts) {
        // A field whose edit no longer exists is skipped rather than read as empty.
        if (!m_marks[text.mark] || !::IsWindow(::GetDlgItem(m_hWnd, text.editId))) continue;
        CString value;
        GetDlgItemText(text.editId, value);
        // The monitor module goes when clean-up is off.
        if (text.mark == kMonitorModule && IsDlgButtonChecked(IDC_ENV_CLEAN_UP) != BST_CHECKED) value.Empty();
        int status = theDirectoryHelper.PutOctetStringValue(context, object, request, text.attribute, value);
        if (status != DIR_SUCCESS) return status;
        *put = true;
    }
    // The flags are written only while the page's controls exist, which is checked through the
    // maximized button.
    if (m_marks[kFlags] && ::IsWindow(::GetDlgItem(m_hWnd, IDC_ENV_MAXIMIZED))) {
        int status = theDirectoryHelper.PutAppFlags(context, object, request, PageFlags(),
                                                    snapin::kEnvironmentFlagsMask);
        if (status != DIR_SUCCESS) return status;
        *put = true;
    }
    return DIR_SUCCESS;
}

LONG CEnvironmentPage::Save() {
    bool marked = false;
    for (BOOL mark : m_marks) marked = marked || mark;
    if (!marked || ReadFailed()) return 0;
    // The four edits are measured before the write so the request buffer can hold all their texts,
    // whatever their length.
    size_t textBytes = TextBytes({IDC_ENV_PARAMETERS, IDC_ENV_WORKING_DIRECTORY, IDC_ENV_MONITOR_MODULE,
                                  IDC_ENV_ERROR_LOG});
    LONG status = WriteCurrentObject([this, textBytes](DIR_CONTEXT context, LPCSTR object) {
        CRequestBuffer request;
        int result = request.Alloc(PageRequestSizeFor(textBytes));
        if (result != DIR_SUCCESS) return result;
        return theDirectoryHelper.ModifyWithAppFlags(context, object, request.get(), [&](DirBuffer* buffer, bool* put) {
            return PutChanges(context, object, buffer, put);
        });
    });
    // Only a zero status clears the marks; after a failure every mark stays, including those of
    // fields that did go into the request.
    if (status == 0)
        for (BOOL& mark : m_marks) mark = FALSE;
    return status;
}
