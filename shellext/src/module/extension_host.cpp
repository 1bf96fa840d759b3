/*
 * Finds the module that holds texts and icons, and loads one text from it.
 */
#include "module/extension_host.h"

#include "vpr/win/module.h"

HINSTANCE CExtensionHost::GetResources() const { return m_hResources ? m_hResources : vpr::win::ThisModule(); }

CString CExtensionHost::LoadText(UINT id) const {
    CString text;
    text.LoadStringFrom(GetResources(), id);
    return text;
}
