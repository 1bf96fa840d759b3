/*
 * Implements MacroTable: macros are kept in insertion order in macros_, and slots_ is an
 * open-addressed index over them whose slots hold a name's hash and its position plus one. Add
 * strips surrounding percent signs, grows the index, then either overwrites the value of a name
 * already present or appends a new macro. Find looks a name up the same way, and Expand
 * substitutes %NAME% pairs over repeated rounds. Names compare without case under the code page
 * taken at construction, and the hash must agree with that comparison for look-ups to work.
 */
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
    // Folder macros go in first, so an App:Macros entry of the same name added later replaces its
    // value.
    for (const auto& [name, folder] : folders) Add(name, WellKnownFolderPath(folder));
}

uint32_t MacroTable::HashOf(std::string_view name) const {
    // The high bits of a multiplication mix every bit of the hash into the
    // low ones the index uses.
    return static_cast<uint32_t>((vpr::machine::HashNoCase(name, codePage_) * 0x9E3779B97F4A7C15ull) >> 32);
}

size_t MacroTable::SlotOf(std::string_view name, uint32_t hash) const {
    // The mask needs a power-of-two size; the probe always ends because Grow keeps the index at
    // most half full, so a free slot exists.
    size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.macro == 0) return at;
        if (slot.hash == hash && vpr::machine::SameNoCase(macros_[slot.macro - 1].name, name, codePage_)) return at;
    }
}

void MacroTable::Rehash(size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});
    for (const Slot& slot : old) {
        if (slot.macro == 0) continue;
        // Stored hashes are reused, so no name is hashed again.
        size_t at = slot.hash & (slots - 1);
        while (slots_[at].macro != 0) at = (at + 1) & (slots - 1);
        slots_[at] = slot;
    }
}

void MacroTable::Reserve(size_t count) {
    macros_.reserve(macros_.size() + count);
    Grow(macros_.size() + count);
}

void MacroTable::Grow(size_t macros) {
    size_t slots = slots_.empty() ? 16 : slots_.size();
    while (macros * 2 > slots) slots *= 2;
    if (slots != slots_.size()) Rehash(slots);
}

void MacroTable::Add(const std::string& name, const std::string& value) {
    std::string_view bare = name;
    // "%PATH%" becomes "PATH"; "%%" becomes empty and is ignored.
    if (bare.size() >= 2 && bare.front() == '%' && bare.back() == '%') bare = bare.substr(1, bare.size() - 2);
    if (bare.empty()) return;
    bare = bare.substr(0, bare.find('\0'));
    // Grow runs before SlotOf because a rehash moves every slot; the slot taken afterwards stays
    // valid.
    Grow(macros_.size() + 1);
    uint32_t hash = HashOf(bare);
    Slot& slot = slots_[SlotOf(bare, hash)];
    if (slot.macro != 0) {
        macros_[slot.macro - 1].value = value;
        return;
    }
    macros_.push_back(Macro{std::string(bare), value});
    slot = Slot{hash, static_cast<uint32_t>(macros_.size())};
}

const std::string* MacroTable::Find(std::string_view name) const {
    name = name.substr(0, name.find('\0'));
    // On an empty index the mask in SlotOf would wrap to the largest size_t.
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[SlotOf(name, HashOf(name))];
    return slot.macro == 0 ? nullptr : &macros_[slot.macro - 1].value;
}

std::string MacroTable::Expand(const std::string& text) const {
    std::string current = text;
    // A macro whose value names itself stops after kDepth rounds instead of looping.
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
                // Example: in "50% of %X%" the text " of " is no macro, so "50% of " is copied and
                // scanning resumes at the second percent sign, which then opens %X%.
                at = close;
            }
        }
        current = next;
        if (!replaced) break;
    }
    return current;
}

}  // namespace vpr::launcher
