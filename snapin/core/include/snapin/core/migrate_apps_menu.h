// The module's Tools item that migrates old application objects. It tells
// the host its state from the host's selection and the user's rights in the
// directory, and starts its dialog when chosen.
#pragma once

#include "snapin/core/snapin_menu.h"

class CMigrateAppsMenu : public CSnapinMenu {
public:
    CMigrateAppsMenu();
    void BindExports() override;
    // Enabled when every selected object is an old application object and
    // the user may read and write the entries of the first one's container.
    unsigned QueryState() override;
    // Runs the migration dialog (dialog 393).
    void Execute() override;
    static void CALLBACK MenuValid(unsigned* state);
    static void CALLBACK MenuAction();
};
