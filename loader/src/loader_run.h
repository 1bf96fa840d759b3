// What every step of one loader run shares: its switches and the platform,
// the directory it runs from and the files found from there, the extension's
// class identifier, the texts of the string table, the summary of messages
// and the restart question. Start-up, installation and removal all use this
// file and none of them calls back into another's. The summary is shown at
// most once, only on failure and never with "/s"; restart questions are
// asked even with "/s".
#pragma once

#include <string>

#include "afxwin.h"

// Switches of the running loader and the platform it runs on.
extern bool SilentMode;
extern DWORD PlatformId;

// The extension's class identifier, as text and as bytes.
extern const char kExtensionClsidText[];
extern const CLSID kExtensionClsid;

// Begins a run from `loaderDirectory`: an empty summary.
void StartLoaderRun(const std::string& loaderDirectory);
// The directory the loader runs from.
const std::string& LoaderDirectory();
// A directory's parent: the part before its last backslash ("" without one).
std::string ParentDirectory(const std::string& dir);

// Whether the file lies in the loader's directory.
bool FileBesideLoader(const std::string& name);
// The file in the loader's directory, else by the language search from the
// loader's directory, else from its parent.
bool FindResourceFile(const std::string& name, std::string* path);

// A text of the string table: the resource library's when it is loaded,
// else the loader's own.
std::string LoadText(UINT id);

// Appends a line and "\r\n" to the summary.
void AddStatusLine(const CString& line);
// Appends the text of `id` as a line, its "%s" filled with `texts` in order.
template <typename... Texts>
void AddStatusMessage(UINT id, const Texts&... texts) {
    CString line;
    line.Format(LoadText(id).c_str(), static_cast<const char*>(texts)...);
    AddStatusLine(line);
}
// The summary collected so far.
const std::string& StatusSummary();
// Unless SilentMode: one message box with the summary, captioned 10452.
void ShowStatusMessages();

// Asks the question `id` (Yes/No, captioned 10452, even in SilentMode); Yes
// restarts Windows.
void AskRestart(UINT id);
