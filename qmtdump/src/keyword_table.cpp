/*
 * Maps keyword ids to the fixed texts the dump prints, and maps texts back to ids. kRows holds one
 * row per id in id order, and a compile-time check proves that order, so Text and View can index
 * the table directly by id while Lookup scans it for a matching text. View hands out string_views
 * whose lengths were worked out at compile time, so callers can append words without measuring
 * them. Ids at or past kRowCount give an empty text or view instead of reading past the table.
 */
#include "qmtdump/keyword_table.h"

#include <array>

#include "vpr/locale/locale.h"

namespace {

// Pairs an id with the text printed for it. The id is kept in the row so that Lookup can return it
// and the compile-time check can compare it with the row's position.
struct KeywordRow {
    uint32_t id;
    const char* text;
};

// Rows must appear in id order: kFirstToken at row 0, kSectionFileCopy at row 1, and so on. A new
// keyword goes in at the row its id names, and kRowCount must grow with it. If the list is shorter
// than kRowCount, the rows left over are zero-filled with id 0, so the check below fails on them
// too.
constexpr KeywordRow kRows[KeywordTable::kRowCount] = {
    {kFirstToken, "First Token"},
    {kSectionFileCopy, "[File Copy]"},
    {kSectionFileDelete, "[File Delete]"},
    {kSectionFileUnknown, "[File **Unknown**]"},
    {kSectionDirectoryCreate, "[Directory Create]"},
    {kSectionDirectoryDelete, "[Directory Delete]"},
    {kSectionDirectoryUnknown, "[Directory **Unknown**"},
    {kSectionINIIdentifierCreate, "[INI Identifier Create]"},
    {kSectionINIIdentifierDelete, "[INI Identifier Delete]"},
    {kSectionINIIdentifierUnknown, "[INI Identifier **Unknown**]"},
    {kSectionINISectionDelete, "[INI Section Delete]"},
    {kSectionINISectionUnknown, "[INI Section **Unknown**]"},
    {kSectionRegistryValueCreate, "[Registry Value Create]"},
    {kSectionRegistryValueDelete, "[Registry Value Delete]"},
    {kSectionRegistryValueUnknown, "[Registry Value **Unknown**]"},
    {kSectionRegistryKeyCreate, "[Registry Key Create]"},
    {kSectionRegistryKeyDelete, "[Registry Key Delete]"},
    {kSectionRegistryKeyUnknown, "[Registry Key **Unknown**]"},
    {kSectionApplicationName, "[Application Name]"},
    {kSectionApplicationCaption, "[Application Caption]"},
    {kSectionApplicationPath, "[Application Path]"},
    {kSectionApplicationDecription, "[Application Decription]"},
    {kSectionApplicationDriveMapping, "[Application Drive Mapping]"},
    {kSectionApplicationParameters, "[Application Parameters]"},
    {kSectionApplicationPrinterPort, "[Application Printer Port]"},
    {kSectionApplicationShutdownScript, "[Application Shutdown Script]"},
    {kSectionApplicationStartupScript, "[Application Startup Script]"},
    {kSectionApplicationWorkingDirectory, "[Application Working Directory]"},
    {kSectionApplicationErrorLogPath, "[Application Error Log Path]"},
    {kSectionApplicationVersion, "[Application Version]"},
    {kSectionApplicationMonitorModule, "[Application Monitor Module]"},
    {kSectionApplicationAdminNotes, "[Application Admin Notes]"},
    {kSectionApplicationStringUnknown, "[Application String **Unknown**]"},
    {kSectionApplicationTime, "[Application Time]"},
    {kSectionApplicationDate, "[Application Date]"},
    {kSectionApplicationFlags, "[Application Flags]"},
    {kSectionApplicationPlatform, "[Application Platform]"},
    {kSectionApplicationValueUnknown, "[Application Value **Unknown**]"},
    {kSectionMacro, "[Macro]"},
    {kSectionTextAddBegin, "[Text Add Begin]"},
    {kSectionTextAddEnd, "[Text Add End]"},
    {kSectionTextAddUnknown, "[Text Add **Unknown**]"},
    {kSectionTextFindReplace, "[Text Find Replace]"},
    {kSectionTextFindDelete, "[Text Find Delete]"},
    {kSectionTextFindUnknown, "Text Find **Unknown**]"},
    {kSectionInventoryRAM, "[Inventory RAM]"},
    {kSectionInventoryDisk, "[Inventory Disk]"},
    {kSectionInventoryProcessor, "[Inventory Processor]"},
    {kSectionInventoryOSVersion, "[Inventory OS Version]"},
    {kSectionApplicationIcon, "[Application Icon]"},
    {kSectionApplicationSchedule, "[Application Schedule]"},
    {kSectionApplicationDataUnknown, "[Application Data **Unknown**]"},
    {kSectionProgramManagerGroupCreate, "[Program Manager Group Create]"},
    {kSectionProgramManagerGroupDelete, "[Program Manager Group Delete]"},
    {kSectionProgramManagerGroupUnknown, "[Program Manager Group **Unknown**]"},
    {kSectionProgramManagerAddItem, "[Program Manager Add Item]"},
    {kSectionProgramManagerDeleteItem, "[Program Manager Delete Item]"},
    {kSectionShortcutAdd, "[Shortcut Add]"},
    {kSectionShortcutDelete, "[Shortcut Delete]"},
    {kSectionUserIconUnknown, "[User Icon **Unknown**]"},
    {kSectionUnknownEntry, "[Unknown Entry]"},
    {kDay, "Day"},
    {kSunday, "Sunday"},
    {kMonday, "Monday"},
    {kTuesday, "Tuesday"},
    {kWednesday, "Wednesday"},
    {kThursday, "Thursday"},
    {kFriday, "Friday"},
    {kSaturday, "Saturday"},
    {kFlag, "Flag"},
    {kWriteAlways, "Write Always"},
    {kReplaceExisting, "Replace Existing"},
    {kCreateNew, "Create New"},
    {kUpdateCreate, "Update Create"},
    {kUpdateExisting, "Update Existing"},
    {kRequestConfirmation, "Request Confirmation"},
    {kINIAdd, "INI Add"},
    {kMatchExact, "Match Exact"},
    {kMatchSubstring, "Match Substring"},
    {kSharedFile, "Shared File"},
    {kWindows3x, "Windows 3.x"},
    {kWindows95, "Windows 95"},
    {kWindowsNT, "Windows NT"},
    {kDOS, "DOS"},
    {kLaunchMinimized, "Launch Minimized"},
    {kDoNotCleanupResources, "Do not Cleanup Resources"},
    {kLaunchMaximized, "Launch Maximized"},
    {kSeparateWOWVDM, "Separate WOW VDM"},
    {kInstallOnly, "Install Only"},
    {kRunOnce, "Run Once"},
    {kAlwaysReboot, "Always Reboot"},
    {kEnableErrorLogging, "Enable Error logging"},
    {kNeverReboot, "Never Reboot"},
    {kAlwaysDistribute, "Always Distribute"},
    {kProcessor386, "386"},
    {kProcessor486, "486"},
    {kPentium, "Pentium"},
    {kBinary, "Binary"},
    {kString, "String"},
    {kDWORD, "DWORD"},
    {kDefault, "Default"},
    {kNone, "None"},
    {kExpandString, "Expand String"},
    {kDWORDBigEndian, "DWORD Big Endian"},
    {kLink, "Link"},
    {kMultiString, "Multi String"},
    {kResourceList, "Resource List"},
    {kFullResourceDescriptor, "Full Resource Descriptor"},
    {kResourceRequirementsList, "Resource Requirements List"},
    {kStartStop, "Start Stop"},
    {kDayMask, "Day Mask"},
    {kSelected, "Selected"},
    {kGMT, "GMT"},
    {kDirectory, "Directory"},
    {kSource, "Source"},
    {kTarget, "Target"},
    {kFile, "File"},
    {kSubType, "SubType"},
    {kType, "Type"},
    {kValue, "Value"},
    {kSize, "Size"},
    {kReplace, "Replace"},
    {kSection, "Section"},
    {kIdentifier, "Identifier"},
    {kKey, "Key"},
    {kName, "Name"},
    {kDrive, "Drive"},
    {kMajorVersion, "Major Version"},
    {kMinorVersion, "Minor Version"},
    {kSpreadTime, "Spread Time"},
    {kTimezone, "Timezone"},
    {kStartDate, "Start Date"},
    {kStopDate, "Stop Date"},
    {kSelectedDate, "Selected Date"},
    {kStartTime, "Start Time"},
    {kStopTime, "Stop Time"},
    {kGroup, "Group"},
    {kItemName, "Item Name"},
    {kEXEPath, "EXE Path"},
    {kCommandLine, "Command-line"},
    {kIconPath, "Icon Path"},
    {kIconIndex, "Icon Index"},
    {kWorkingDirectory, "Working Directory"},
    {kShowCommand, "Show Command"},
    {kSeparateMemorySpace, "Separate Memory Space"},
    {kLinkFilePath, "Link File Path"},
    {kLength, "Length"},
};

// Runs at compile time. It walks every row and fails on the first one whose id differs from its
// position, for example a row with id 5 placed at row 4.
constexpr bool IdsAreRowNumbers() {
    for (uint32_t row = 0; row < KeywordTable::kRowCount; ++row) {
        if (kRows[row].id != row) return false;
    }
    return true;
}
// Stops the build rather than letting Text and View silently return the word of a neighbouring id.
static_assert(IdsAreRowNumbers(), "every keyword's id is its row number");

}  // namespace

// Indexes by id directly, which the static_assert makes valid. Any id at or past kRowCount gets an
// empty text, so callers that format with it still print the key.
const char* KeywordTable::Text(uint32_t id) { return id < kRowCount ? kRows[id].text : ""; }

std::string_view KeywordTable::View(uint32_t id) {
    // The lambda builds this array once, at compile time. Each view takes its row's length there,
    // so a call costs only one index.
    static constexpr auto kViews = [] {
        std::array<std::string_view, kRowCount> views{};
        for (uint32_t row = 0; row < kRowCount; ++row) views[row] = kRows[row].text;
        return views;
    }();
    // An out-of-range id gives an empty view, which appends nothing to a line.
    return id < kRowCount ? kViews[id] : std::string_view();
}

// Scans the rows in order and compares each text with word through KMLstricmp. The first row whose
// comparison returns 0 wins, and its id is returned. If none of the kRowCount rows matches, the
// result is kNotFound.
uint32_t KeywordTable::Lookup(const char* word) {
    for (const KeywordRow& row : kRows) {
        if (KMLstricmp(row.text, word) == 0) return row.id;
    }
    return kNotFound;
}
