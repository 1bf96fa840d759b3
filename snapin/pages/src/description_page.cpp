/*
 * Shows an object's description attribute in one edit box and writes it back. OnInitDialog reads
 * the value, makes the edit read-only when the attribute cannot be written, and clears the
 * modified flag. Each edit change sets that flag and tells the host. Save sends one modify request
 * holding the whole text, and only when the flag is set and the read did not fail; a zero status
 * clears the flag.
 */
#include "snapin/pages/description_page.h"

#include "snapin/core/directory_helper.h"
#include "snapin/core/schema_names.h"
#include "snapin/core/snapin_object_type.h"
#include "snapin/pages/object_attributes.h"
#include "snapin/pages/pages_resource.h"
#include "snapin/pages/ref_list_kit.h"

namespace {

// What may be typed; a longer stored description shows and saves whole.
constexpr int kDescriptionLimit = 4095;

}  // namespace

BEGIN_MESSAGE_MAP(CDescriptionPage, CAttributePage)
ON_EN_CHANGE(IDC_DESCRIPTION_EDIT, OnChangeDescription)
END_MESSAGE_MAP()

CDescriptionPage::CDescriptionPage() : CAttributePage(IDS_DESCRIPTION_TITLE, IDD_DESCRIPTION, HID_DESCRIPTION) {}

BOOL CDescriptionPage::OnInitDialog() {
    CAttributePage::OnInitDialog();
    SendDlgItemMessage(IDC_DESCRIPTION_EDIT, EM_LIMITTEXT, kDescriptionLimit, 0);
    DIR_CONTEXT context = theDirectoryHelper.CreateContext();
    // A context below zero is kept as the status, so CheckRead sees a failure to create the
    // context as well as a failed read.
    int readStatus = context;
    if (context >= 0) {
        LPCSTR object = GetCurrentObjectName();
        {
            // The reader lives only in this block, so it is destroyed before the rights check and
            // before the context is freed below.
            CObjectAttributes read(context, object, {snapin::kAttrDescription});
            readStatus = read.Status();
            SetDlgItemText(IDC_DESCRIPTION_EDIT, read.Text(snapin::kAttrDescription).c_str());
        }
        if (!theDirectoryHelper.CanWriteAttribute(context, object, snapin::kAttrDescription)) {
            GetDlgItem(IDC_DESCRIPTION_LABEL)->EnableWindow(FALSE);
            SendDlgItemMessage(IDC_DESCRIPTION_EDIT, EM_SETREADONLY, TRUE, 0);
        }
        DirFreeContext(context);
    }
    // Filling the edit fires its change notification, which set the flag; clearing it here keeps
    // an unedited page from writing.
    m_bModified = FALSE;
    CheckRead(readStatus);
    return TRUE;
}

void CDescriptionPage::OnChangeDescription() {
    m_bModified = TRUE;
    TellHostModified();
}

LONG CDescriptionPage::Save() {
    // Returns 0 with nothing written when the text was not edited, when the read failed, or when
    // the edit window no longer exists.
    if (!m_bModified || ReadFailed() || !::IsWindow(::GetDlgItem(m_hWnd, IDC_DESCRIPTION_EDIT))) return 0;
    CString text;
    GetDlgItemText(IDC_DESCRIPTION_EDIT, text);
    LONG status = WriteCurrentObject([&text](DIR_CONTEXT context, LPCSTR object) {
        CRequestBuffer request;
        // The buffer is sized from the text's own length, so a stored description longer than the
        // typing limit still fits whole.
        int result = request.Alloc(PageRequestSizeFor(static_cast<size_t>(text.GetLength())));
        if (result == DIR_SUCCESS) result = DirInitRequest(context, DIR_OP_MODIFY, request.get());
        if (result == DIR_SUCCESS)
            result = theDirectoryHelper.PutStringValue(context, object, request.get(), snapin::kAttrDescription, text);
        if (result == DIR_SUCCESS) result = DirModifyObject(context, object, nullptr, 0, request.get());
        return result;
    });
    // Only a zero status clears the flag; after a failure the page stays modified for a later
    // Save.
    if (status == 0) m_bModified = FALSE;
    return status;
}
