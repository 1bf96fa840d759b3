/*
 * Rewrites a path that begins with one of the settings' well-known directories into that
 * directory's macro. The constructor builds the upper-case directory list once, skipping empty
 * directories, and Apply tries it in table order. A caller with many texts keeps one PathMacros,
 * while PathToMacro builds a fresh one for each text.
 */
#include "path_macros.h"

#include "../core/text.h"
#include "snapshot/engine/engine_settings.h"

namespace snapshot {

PathMacros::PathMacros() {
    const EngineSettings& s = Settings();
    const std::pair<const std::string*, const char*> table[] = {
        {&s.desktopDirectory, "%*WINDESKTOP%"},
        {&s.commonDesktopDirectory, "%*COMMONWINDESKTOP%"},
        {&s.startMenuDirectory, "%*STARTMENU%"},
        {&s.commonStartMenuDirectory, "%*COMMONSTARTMENU%"},
        {&s.system16Directory, "%*WINSYS16DIR%"},
        {&s.systemDirectory, "%*WINSYSDIR%"},
        {&s.windowsDirectory, "%*WINDIR%"},
        {&s.installDirectory, "%TARGET_PATH%"},
    };
    for (const auto& [directory, macro] : table)
        if (!directory->empty()) directories_.push_back({UpperCase(*directory), macro});
}

std::string PathMacros::Apply(const std::string& text) const {
    if (text.empty()) return text;
    std::string upper = UpperCase(text);
    for (const auto& [directory, macro] : directories_) {
        if (directory.size() > text.size()) continue;
        if (upper.compare(0, directory.size(), directory) != 0) continue;
        // The prefix must end at a backslash or at the text's end: with windowsDirectory C:\WIN,
        // C:\WINDOWS\X is skipped while C:\Win\X becomes %*WINDIR%\X, the rest keeping its own
        // case.
        if (text.size() != directory.size() && text[directory.size()] != '\\') continue;
        return macro + text.substr(directory.size());
    }
    return text;
}

std::string PathToMacro(const std::string& text) { return PathMacros().Apply(text); }

}  // namespace snapshot
