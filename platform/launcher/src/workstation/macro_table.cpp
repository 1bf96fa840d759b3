#include "macro_table.h"

#include "../well_known_folders.h"
#include "vpr/locale/locale.h"
#include "vpr/machine/code_page.h"

namespace vpr::launcher {

MacroTable::MacroTable() : codePage_(vpr::locale::CurrentCodePage()) {
    const std::pair<const char*, WellKnownFolder> folders[] = {
        {"*WINDIR", WellKnownFolder::Windows},
        {"*WINSYSDIR", WellKnownFolder::System},
        {"*WINSYS16DIR", WellKnownFolder::System16},
        {"*WINDESKTOP", WellKnownFolder::Desktop},
        {"*COMMONWINDESKTOP", WellKnownFolder::CommonDesktop},
        {"*STARTMENU", WellKnownFolder::StartMenu},
        {"*COMMONSTARTMENU", WellKnownFolder::CommonStartMenu},
    };
    for (const auto& [name, folder] : folders) Add(name, WellKnownFolderPath(folder));
}

std::string MacroTable::Key(std::string_view name) const {
    return vpr::machine::FoldNoCase(name.substr(0, name.find('\0')), codePage_);
}

void MacroTable::Add(const std::string& name, const std::string& value) {
    std::string_view bare = name;
    if (bare.size() >= 2 && bare.front() == '%' && bare.back() == '%') bare = bare.substr(1, bare.size() - 2);
    if (bare.empty()) return;
    macros_.insert_or_assign(Key(bare), value);
}

const std::string* MacroTable::Find(std::string_view name) const {
    auto found = macros_.find(Key(name));
    return found == macros_.end() ? nullptr : &found->second;
}

std::string MacroTable::Expand(const std::string& text) const {
    std::string current = text;
    for (int round = 0; round < kDepth; ++round) {
        std::string next;
        bool replaced = false;
        size_t at = 0;
        while (at < current.size()) {
            size_t open = current.find('%', at);
            size_t close = open == std::string::npos ? std::string::npos : current.find('%', open + 1);
            if (close == std::string::npos) {
                next += current.substr(at);
                break;
            }
            const std::string* value = Find(std::string_view(current).substr(open + 1, close - open - 1));
            if (value) {
                next += current.substr(at, open - at) + *value;
                replaced = true;
                at = close + 1;
            } else {
                // Not a macro: the first percent sign stays, the second may open one.
                next += current.substr(at, close - at);
                at = close;
            }
        }
        current = next;
        if (!replaced) break;
    }
    return current;
}

}  // namespace vpr::launcher
