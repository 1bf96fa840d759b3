// imprxcmd: the snapshot engine from a shell. An administrator records what
// an installer changes on a workstation and gets it as a template:
//
//     imprxcmd before            # the first picture
//     (run the installer)
//     imprxcmd after             # the second picture
//     imprxcmd make C:\OUT\app.qmt C:\OUT\FILES --name App
//
// The program answers the engine's questions itself: a file that cannot be
// read is left out of the template; a copy that cannot be written stops
// `make`, which keeps the pictures so that it can run again; after a disk
// write or memory failure while a picture is taken the program ends with 1.
// Whatever a picture or the template leaves out (a file that cannot be
// read, a host name no Windows path can hold) is named on standard error
// with or without --verbose, and counted at the end; the exit code stays 0
// when the rest is whole.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The program's exit codes.
enum ImprxExitCode : int {
    kImprxDone = 0,
    kImprxFailed = 1,
    kImprxBadCommandLine = 2,  // also: no machine to run on
};

class ImprxCommand {
public:
    // Printed output (the usage, `print`) goes to `out`, messages and
    // progress to `err`.
    ImprxCommand(FILE* out, FILE* err) : out_(out), err_(err) {}

    // Runs the program on its command line (argv[0] is the program's name).
    int Run(int argc, char** argv);

private:
    struct Options;
    int Before(const Options& options);
    int After(const Options& options);
    int Make(const Options& options);
    int Print(const Options& options);
    int Fail(const std::string& message);
    int Refuse(const std::string& message);
    void PrintUsage();

    FILE* out_;
    FILE* err_;
};
