// The loader VprExpLd: installs, registers and starts the shell name-space
// extension, or with "/u" stops it and removes its traces.
#pragma once

#include <string>

#include "loader_run.h"

// The loader's program: the command line (switches anywhere in it, "/u",
// "/n", "/s" in either case) and the Windows directory it runs from, which
// holds what it installs. -1 in safe mode without "/u"; 0 on a Windows it
// does not support; 1 otherwise.
int LoaderWinMain(const std::string& commandLine, const std::string& loaderDirectory);

// Asks the shell to load the extension: while it answers E_FAIL (no shell
// runs yet) every 500 ms, at most 3600 times more; then with `retryForever`
// every 1000 ms for as long as it answers E_FAIL.
void StartExtension(bool retryForever);
