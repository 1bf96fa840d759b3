// CAttributePage: the base of the module's attribute pages. A page is a
// dialog whose window the host makes from the page's record; its page part
// answers the host (may the page close: always; help: the page's own help
// context; save: the page's Save). OK and Cancel of a page end nothing: they
// go on to the host, which presses the details dialog's buttons.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "snapin/core/snapin_page.h"
#include "vpr/mfc/dialog.h"

class CAttributePage : public CDialog {
public:
    CAttributePage(UINT titleId, UINT templateId, DWORD helpContext);

    // Writes what the person changed: 0, or the directory status to report.
    virtual LONG Save() = 0;
    // Whether the host may leave or close the page (a page that checks its
    // fields says why not).
    virtual BOOL CanClose() { return TRUE; }

    CSnapinPage& PagePart() { return m_part; }

protected:
    void OnOK() override;
    void OnCancel() override;
    // Tells the host that the page holds changes.
    void TellHostModified() { m_part.SetModified(TRUE); }
    // A message box owned by the page: the text (string textId, with the
    // name put in at its %s, or, when `append`, after it) and the caption
    // string, with the stop icon.
    void ShowNameMessage(UINT textId, LPCSTR name, UINT captionId, bool append);
    // The box of a change left out because the object it names no longer
    // exists (DIR_ERR_NO_SUCH_OBJECT): the name and the code.
    void ShowObjectGone(LPCSTR name);
    // The box of a change of the object `name` left out because the rights
    // test answered `refusal`: an object that no longer exists is said to be
    // gone, anything else is a refused right (string rightsTextId, with the
    // name at its %s, caption "Dravik Warning").
    void ShowRefusal(UINT rightsTextId, LPCSTR name, int refusal);
    // Keeps the status of the page's read at opening (0: what it shows is
    // what is stored). A failed read disables every control and names the
    // status in a box: blank fields must not pass for "nothing set", nor be
    // saved over values the person never saw. Called last in OnInitDialog.
    void CheckRead(int status);
    // The page could not read the object: it saves nothing.
    bool ReadFailed() const { return m_readStatus != 0; }
    // The bytes of the texts these controls hold, in all.
    size_t TextBytes(std::initializer_list<int> ids) const;

private:
    class CPart : public CSnapinPage {
    public:
        CPart(UINT titleId, UINT templateId, CAttributePage* owner, DWORD helpContext)
            : CSnapinPage(titleId, templateId, owner), m_helpContext(helpContext) {}
        DLGPROC GetDialogProc() override { return SnapinPageDialogProc; }
        BOOL OnHelp() override;
        BOOL CanClose() override { return static_cast<CAttributePage*>(m_pOwner)->CanClose(); }
        LONG Save() override { return static_cast<CAttributePage*>(m_pOwner)->Save(); }

    private:
        DWORD m_helpContext;
    };

    CPart m_part;
    int m_readStatus = 0;
};
