// The module's Tools item that exports an application object to a template
// file. It tells the host its state from the host's selection and starts the
// template progress dialog when chosen.
#pragma once

#include "snapin/core/snapin_menu.h"

class CExportAppObject : public CSnapinMenu {
public:
    CExportAppObject();
    void BindExports() override;
    // Enabled for one selected application object.
    unsigned QueryState() override;
    // Asks for the template file to write and writes it behind the template
    // progress dialog; a failure is told in a message box.
    void Execute() override;
    static void CALLBACK MenuValid(unsigned* state);
    static void CALLBACK MenuAction();
};
