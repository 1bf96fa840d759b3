/*
 * Gives every wizard page the same window placement, read from and written to the one RECT behind
 * m_pWindowRect. Every page also shares one name check, which reports the first invalid character.
 */
#include "snapin/core/create_wizard_pages.h"

#include "snapin/core/snapin_utilities.h"

void CCreateWizardPage::MoveToStoredPosition() {
    SetWindowPos(nullptr, m_pWindowRect->left, m_pWindowRect->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CCreateWizardPage::StorePosition() { GetWindowRect(m_pWindowRect); }

bool CCreateWizardPage::CheckName(const CString& name) {
    int at = theSnapinUtilities.FindInvalidChar(name);
    if (at < 0) return true;
    ShowMessage(m_hWnd, IDS_DRAVIK_ERROR, MB_OK | MB_ICONERROR, IDS_INVALID_NAME_CHAR, name[at]);
    return false;
}
