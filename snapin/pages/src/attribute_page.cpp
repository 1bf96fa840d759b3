/*
 * Base class for the property pages. Each page is a dialog whose `m_part` holds the title,
 * template, owner and help context, and carries the OK, Cancel and Help buttons over to the host.
 * The page itself offers shared helpers: stop-icon message boxes built from string resources, a
 * read check that disables the whole page when loading failed, and a count of the text in a set of
 * controls.
 */
#include "snapin/pages/attribute_page.h"

#include "snapin/core/common_resource.h"
#include "snapin/pages/pages_resource.h"
#include "vpr/directory/client.h"

CAttributePage::CAttributePage(UINT titleId, UINT templateId, DWORD helpContext)
    : CDialog(templateId), m_part(titleId, templateId, this, helpContext) {}

// OK and Cancel never close the page here; the button id is passed to the host through `m_part`,
// and the host decides what happens next.
void CAttributePage::OnOK() { m_part.PassButtonToHost(IDOK); }

void CAttributePage::OnCancel() { m_part.PassButtonToHost(IDCANCEL); }

// With `append` the name is simply joined to the end of the loaded text with no formatting.
// Otherwise the loaded text is used as a `Format` pattern that takes the name.
void CAttributePage::ShowNameMessage(UINT textId, LPCSTR name, UINT captionId, bool append) {
    CString format, text, caption;
    format.LoadString(textId);
    caption.LoadString(captionId);
    if (append)
        text = format + name;
    else
        text.Format(format, name);
    MessageBox(text, caption, MB_OK | MB_ICONSTOP);
}

// The format receives both the name and the `DIR_ERR_NO_SUCH_OBJECT` code, so the message can show
// the error number.
void CAttributePage::ShowObjectGone(LPCSTR name) {
    CString format, text, caption;
    format.LoadString(IDS_OBJECT_GONE);
    text.Format(format, name, DIR_ERR_NO_SUCH_OBJECT);
    caption.LoadString(IDS_DRAVIK_WARNING);
    MessageBox(text, caption, MB_OK | MB_ICONSTOP);
}

// A refusal caused by a vanished object gets the "object gone" warning. Any other refusal code
// gets the page's own rights text, formatted with the name.
void CAttributePage::ShowRefusal(UINT rightsTextId, LPCSTR name, int refusal) {
    if (refusal == DIR_ERR_NO_SUCH_OBJECT)
        ShowObjectGone(name);
    else
        ShowNameMessage(rightsTextId, name, IDS_DRAVIK_WARNING, false);
}

// The status is stored even when it is zero. A nonzero status disables every child control, so the
// page stays visible but inert. `DIR_ERR_NO_ACCESS` selects the no-read-right text; every other
// code selects the generic not-read text, which is formatted with that code.
void CAttributePage::CheckRead(int status) {
    m_readStatus = status;
    if (status == 0) return;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::EnableWindow(child, FALSE);
    CString format, text, caption;
    format.LoadString(status == DIR_ERR_NO_ACCESS ? IDS_PAGE_NO_READ_RIGHT : IDS_PAGE_NOT_READ);
    text.Format(format, status);
    caption.LoadString(IDS_DRAVIK_WARNING);
    MessageBox(text, caption, MB_OK | MB_ICONSTOP);
}

// Ids with no control add nothing. For example, two edits holding 5 and 12 characters plus one
// missing id give 17.
size_t CAttributePage::TextBytes(std::initializer_list<int> ids) const {
    size_t bytes = 0;
    for (int id : ids)
        if (HWND control = ::GetDlgItem(m_hWnd, id)) bytes += static_cast<size_t>(::GetWindowTextLengthA(control));
    return bytes;
}

// Help opens at the page's own help context and always reports the message as handled.
BOOL CAttributePage::CPart::OnHelp() {
    m_pOwner->WinHelp(m_helpContext, HELP_CONTEXT);
    return TRUE;
}
