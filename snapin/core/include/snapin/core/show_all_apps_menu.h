// The module's Tools item that shows a user's inherited applications. It
// tells the host its state from the host's selection and starts its dialog
// when chosen.
#pragma once

#include "snapin/core/snapin_menu.h"

class CShowAllAppsMenu : public CSnapinMenu {
public:
    CShowAllAppsMenu();
    void BindExports() override;
    // Enabled for one selected user.
    unsigned QueryState() override;
    // Runs the inherited applications view (dialog 358).
    void Execute() override;
    static void CALLBACK MenuValid(unsigned* state);
    static void CALLBACK MenuAction();
};
