// Damaged copies of a built ELF module, each changed in a few bytes where the
// host's dynamic loader reads without a check, so that tests show a damaged
// module refused with an error instead of a crash; and a copy that needs a
// symbol nothing exports, as a build of another release does.
#pragma once

#include <string>

namespace vpr::testing {

enum class ModuleDamage {
    kNeededNamePastStrings,       // a needed library's name offset lies past the string table
    kDynamicOutsideSegments,      // the dynamic table's address lies outside every loaded segment
    kDynamicOfOneMiB,             // the same, with the dynamic table grown to 1 MiB
    kDynamicWithoutEnd,           // the dynamic table holds no DT_NULL entry
    kStringsOutsideSegments,      // the string table's address lies outside every loaded segment
    kStringsPastSegment,          // the string table's size runs past its segment
    kNoStringTable,               // the names have no string table
    kRelocationsOutsideSegments,  // the relocation table lies outside every loaded segment
    kVersionNamePastStrings,      // a version need names its library past the string table
};
inline constexpr ModuleDamage kModuleDamages[] = {
    ModuleDamage::kNeededNamePastStrings,  ModuleDamage::kDynamicOutsideSegments,
    ModuleDamage::kDynamicOfOneMiB,        ModuleDamage::kDynamicWithoutEnd,
    ModuleDamage::kStringsOutsideSegments, ModuleDamage::kStringsPastSegment,
    ModuleDamage::kNoStringTable,          ModuleDamage::kRelocationsOutsideSegments,
    ModuleDamage::kVersionNamePastStrings,
};

// Writes to `to` (which may be `from`) the module at `from` with the damage;
// false with what is wrong in `error` when the module has no part to damage
// so or cannot be read or written.
bool WriteDamagedModule(const std::string& from, const std::string& to, ModuleDamage damage, std::string* error);

// Writes to `to` the module at `from` as a build of another release would
// be: where it needs `symbol` (a name it imports) it needs `renamed` (of the
// same length) instead, which no library here exports, so that loading it
// fails for a missing symbol. False with what is wrong in `error` when the
// module's dynamic string table does not hold `symbol` or the names differ
// in length.
bool WriteModuleNeedingSymbol(const std::string& from, const std::string& to, const std::string& symbol,
                              const std::string& renamed, std::string* error);

}  // namespace vpr::testing
