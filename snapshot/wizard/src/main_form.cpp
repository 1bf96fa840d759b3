/*
 * Drives the snapshot wizard's main form. The form is a notebook whose pages are walked with
 * Previous and Next. Leaving GeneralInfo or Locations validates the input there. Entering
 * TakingPicture or GeneratingTemplate calls the engine to take the first or second picture and to
 * build the template. kPageRules sets the buttons and help context for each page, and every page
 * change writes a status that ResumeFromStatus reads at the next start. The program is added to
 * the start-up load on creation, and the entry is removed on Finished or on destruction unless a
 * resume after restart is pending. A Windows shutdown during the install pages is caught in
 * WndProc, and ApplicationIdle then presses Next.
 */
#include "main_form.h"

#include "pickers.h"
#include "restart_windows.h"
#include "snapshot/engine/check_path.h"
#include "snapshot/engine/engine_settings.h"
#include "snapshot/engine/engine_ui.h"
#include "snapshot/engine/imprx_exports.h"
#include "snapshot/engine/mb_strings.h"
#include "snapshot/engine/work_directory.h"
#include "startup_load.h"

namespace snapshot {

using namespace vpr::forms;

namespace {

// Texts of the wizard (the string table).
enum : UINT {
    // These are string-table identifiers for LoadResString, so changing a number changes which
    // text appears.
    kStrTitle = 4,
    kStrResumeQuestion = 5,
    kStrClose = 7,
    kStrStartOver = 21,
    kStrExcludeFileTitle = 24,
    kStrTextFileTitle = 25,
    kStrTemplateTitle = 26,
    kStrTemplatePathInvalid = 27,
    kStrInvalidPath = 28,
    kStrTemplateNameInvalid = 29,
    kStrNewFilesPathInvalid = 31,
    kStrInvalidPath2 = 32,
    kStrSetupTitle = 33,
    kStrShutdownQuestion = 34,
    kStrRestartQuestion = 36,
    kStrDirectory = 37,
    kStrDirectoryMissing = 38,
    kStrTheFile = 40,
    kStrAlreadyExists = 41,
    kStrFileExists = 42,
    kStrExitQuestion = 45,
};

// The enabled state of Previous, Next and Help, and the help context, applied when a page is
// entered.
struct PageRule {
    bool back, next, help;
    int helpContext;
};
// This table is indexed by the notebook page index, so its row order must follow the page order.
// nbkMainPageChanged ignores indexes outside the table. For example, the TakingPicture row
// disables all three buttons while the engine works.
constexpr PageRule kPageRules[kPageCount] = {
    {false, true, true, 100},   // Welcome
    {true, true, true, 200},    // GeneralInfo (Next only with a name)
    {true, true, true, 300},    // Locations
    {true, true, true, 400},    // Definitions
    {true, true, false, 100},   // ConfirmPicture
    {false, false, false, 100}, // TakingPicture
    {false, true, true, 500},   // RunInstall
    {true, true, true, 100},    // Continue
    {true, true, true, 600},    // TargetDirectory
    {false, false, false, 100}, // GeneratingTemplate
    {false, false, false, 100}, // Finished
};

// Set in FormCreate and cleared in FormDestroy, so the plain progress callbacks below can reach
// the form's labels. While it is null they do nothing.
TfrmMain* g_mainForm = nullptr;
// Stored by ProgramMain so FormCreate can parse the command line.
int g_argc = 0;
char** g_argv = nullptr;
// Filled by ProgramMain. FormDestroy frees it only when ownModule is false.
ResourceLibrary g_resources;

// Progress callback for IMPRXTakePicture pass 0; it puts the engine's text on the TakingPicture
// label.
void FirstPictureProgress(LPCSTR text) {
    if (g_mainForm) g_mainForm->lblTakingSnapshotStatus->SetCaption(text);
}

// Progress callback for pass 1 and for IMPRXMakeTemplate; it writes to the GeneratingTemplate
// label.
void SecondPictureProgress(LPCSTR text) {
    if (g_mainForm) g_mainForm->lblGeneratingTemplate->SetCaption(text);
}

// Walks backwards so that a deletion never shifts a row still to be visited. With rows 1 and 2
// selected in a three-row list, row 2 goes first and row 1 is still at index 1.
void RemoveSelectedRows(TListBox* list) {
    if (list->SelCount() == 0) return;
    for (int row = list->Items().Count() - 1; row >= 0; --row)
        if (list->Selected(row)) list->Items().Delete(row);
}

// Copies the rows in display order.
std::vector<std::string> Rows(TListBox* list) {
    std::vector<std::string> rows;
    for (int row = 0; row < list->Items().Count(); ++row) rows.push_back(list->Items().Get(row));
    return rows;
}

// The film runs while a picture is taken, whatever ends the step.
class FilmRunning {
public:
    // The constructor starts the timer and the destructor stops it, so the animation also stops
    // when an engine step throws.
    explicit FilmRunning(TTimer* timer) : timer_(timer) { timer_->SetEnabled(true); }
    ~FilmRunning() { timer_->SetEnabled(false); }

private:
    // Not owned; it belongs to the form.
    TTimer* timer_;
};

}  // namespace

// Maps each name in the form description to a member pointer or handler; the strings must match
// the names used there.
void TfrmMain::DeclareMembers(FormMembers<TfrmMain>& m) {
    m.Field("nbkMain", &TfrmMain::nbkMain);
    m.Field("btnPrevious", &TfrmMain::btnPrevious);
    m.Field("btnNext", &TfrmMain::btnNext);
    m.Field("btnExit", &TfrmMain::btnExit);
    m.Field("btnHelp", &TfrmMain::btnHelp);
    m.Field("lblDir", &TfrmMain::lblDir);
    m.Field("imgFilm1", &TfrmMain::imgFilm1);
    m.Field("imgFilm2", &TfrmMain::imgFilm2);
    m.Field("tmrTimer", &TfrmMain::tmrTimer);
    m.Field("dlgRunOpen", &TfrmMain::dlgRunOpen);
    m.Field("edtDistName", &TfrmMain::edtDistName);
    m.Field("edtDistDesc", &TfrmMain::edtDistDesc);
    m.Field("lblApplicationInformation", &TfrmMain::lblApplicationInformation);
    m.Field("edtTemplateFile", &TfrmMain::edtTemplateFile);
    m.Field("edtNewFile", &TfrmMain::edtNewFile);
    m.Field("drvWindowsDrive", &TfrmMain::drvWindowsDrive);
    m.Field("drvBootDrive", &TfrmMain::drvBootDrive);
    m.Field("btnTemplateFileLookup", &TfrmMain::btnTemplateFileLookup);
    m.Field("btnNewFilesLookup", &TfrmMain::btnNewFilesLookup);
    m.Field("lstExcludeFile", &TfrmMain::lstExcludeFile);
    m.Field("lstExcludeDir", &TfrmMain::lstExcludeDir);
    m.Field("lstIncludeDrive", &TfrmMain::lstIncludeDrive);
    m.Field("lstTextFileCompare", &TfrmMain::lstTextFileCompare);
    m.Field("btnDriveAdd", &TfrmMain::btnDriveAdd);
    m.Field("lblTakingSnapshotStatus", &TfrmMain::lblTakingSnapshotStatus);
    m.Field("btnRunSetup", &TfrmMain::btnRunSetup);
    m.Field("edtInstallDirectory", &TfrmMain::edtInstallDirectory);
    m.Field("lblGeneratingTemplate", &TfrmMain::lblGeneratingTemplate);
    m.Field("edtShowTemplateFile", &TfrmMain::edtShowTemplateFile);
    m.Field("edtNewFilesPath", &TfrmMain::edtNewFilesPath);
    m.Event("FormCreate", &TfrmMain::FormCreate);
    m.Event("FormDestroy", &TfrmMain::FormDestroy);
    m.Event("nbkMainPageChanged", &TfrmMain::nbkMainPageChanged);
    m.Event("btnPreviousClick", &TfrmMain::btnPreviousClick);
    m.Event("btnNextClick", &TfrmMain::btnNextClick);
    m.Event("btnExitClick", &TfrmMain::btnExitClick);
    m.Event("btnHelpClick", &TfrmMain::btnHelpClick);
    m.Event("edtDistNameChange", &TfrmMain::edtDistNameChange);
    m.Event("edtTemplateFileExit", &TfrmMain::edtTemplateFileExit);
    m.Event("btnTemplateFileLookupClick", &TfrmMain::btnTemplateFileLookupClick);
    m.Event("btnNewFilesLookupClick", &TfrmMain::btnNewFilesLookupClick);
    m.Event("btnInstallDirectoryLookupClick", &TfrmMain::btnInstallDirectoryLookupClick);
    m.Event("btnExcludeDirAddClick", &TfrmMain::btnExcludeDirAddClick);
    m.Event("btnExcludeFileAddClick", &TfrmMain::btnExcludeFileAddClick);
    m.Event("btnTextAddClick", &TfrmMain::btnTextAddClick);
    m.Event("btnDriveAddClick", &TfrmMain::btnDriveAddClick);
    m.Event("btnExcludeFileRemoveClick", &TfrmMain::btnExcludeFileRemoveClick);
    m.Event("btnExcludeDirRemoveClick", &TfrmMain::btnExcludeDirRemoveClick);
    m.Event("btnDriveRemoveClick", &TfrmMain::btnDriveRemoveClick);
    m.Event("btnTextRemoveClick", &TfrmMain::btnTextRemoveClick);
    m.Event("btnRunSetupClick", &TfrmMain::btnRunSetupClick);
    m.Event("tmrTimerTimer", &TfrmMain::tmrTimerTimer);
}

// The caption is given as a string-table id, while the text is already resolved. Returns the
// button pressed, such as IDYES.
int TfrmMain::ShowMessageBox(const std::string& text, UINT captionId, UINT type) const {
    return MessageBoxA(Handle(), text.c_str(), LoadResString(captionId).c_str(), type);
}

// The drive letter from the boot picker; every engine call and the defaults file are keyed on it.
char TfrmMain::BootDrive() const { return drvBootDrive->Drive(); }

// ---- creation and destruction ------------------------------------------

void TfrmMain::FormCreate(TObject*) {
    // Set first, so callbacks fired during start-up already find the form.
    g_mainForm = this;
    FastScan = ParseCommandLine(g_argc, g_argv);
    HelpContext = 100;
    // In fast-scan mode an asterisk is put in front of the application information caption.
    if (FastScan) lblApplicationInformation->SetCaption("*" + lblApplicationInformation->Caption());
    ResumeAfterReboot = ShutdownPending = RunInterrupted = false;
    ApplyLanguageFont(this);
    SetCaption(LoadResString(kStrTitle));

    // The Windows, system and desktop directories and the platform code.
    std::string error;
    // An engine failure aborts creation with an exception; ProgramMain shows it and returns 1.
    if (!StartEngine(Settings().resourceModule, &error)) throw Exception(error);
    Settings().fastScan = FastScan;
    // The engine reports directory progress through this lambda into lblDir. FormDestroy clears it
    // before the form goes.
    Settings().statusLabel = [this](const std::string& text) { lblDir->SetCaption(text); };
    // Without a Windows directory, 'c' is used. Otherwise its first character is used, so
    // "D:\WINDOWS" gives 'D' for both pickers.
    char windows = Settings().windowsDirectory.empty() ? 'c' : Settings().windowsDirectory[0];
    drvWindowsDrive->SetDrive(windows);
    drvBootDrive->SetDrive(windows);
    edtDistName->SetText("");
    edtDistDesc->SetText("");

    // This may jump to RunInstall and press Next, so it runs only after the engine and the pickers
    // are set up.
    ResumeFromStatus();
    // The previous idle handler is kept so ApplicationIdle can put it back once the pending
    // shutdown has been handled.
    previousIdle_ = Application->OnIdle;
    Application->OnIdle = [this](TObject* sender, bool& done) { ApplicationIdle(sender, done); };
    // Still on the first page means no change event has run yet, so the handler is called directly
    // to apply that page's rule and status.
    if (nbkMain->PageIndex() == 0) nbkMainPageChanged(this);
}

void TfrmMain::FormDestroy(TObject*) {
    // The start-up entry stays only when the person chose to finish after a restart. A failure to
    // remove it is swallowed.
    if (!ResumeAfterReboot) {
        try {
            RemoveFromStartupLoad();
        } catch (const std::exception&) {
            // The program ends regardless; the entry starts it once more.
        }
    }
    // Cleared before StopEngine so no status text reaches lblDir after the form is gone.
    Settings().statusLabel = nullptr;
    StopEngine();
    g_mainForm = nullptr;
    // Only a separately loaded resource library is freed. The settings then point back at the
    // executable's module instead of the freed one.
    if (!g_resources.ownModule) {
        FreeResourceLibrary(&g_resources);
        Settings().resourceModule = GetModuleHandleA(nullptr);
    }
}

// Registers the program in the start-up load on every launch, then reads the saved status. Status
// 5 only shows a notice. Status 6 or 7 offers to resume; on yes, the form jumps to RunInstall,
// restores the fields from the run's defaults file and presses Next, which lands on
// TargetDirectory.
bool TfrmMain::ResumeFromStatus() {
    AddToStartupLoad(ProgramPath());
    int status = ReadStatus();
    if (status == 5) {
        ShowMessageBox(LoadResString(kStrStartOver), kStrCaption, MB_OK | MB_ICONQUESTION);
    } else if ((status == 6 || status == 7) &&
               ShowMessageBox(LoadResString(kStrResumeQuestion), kStrCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // The form is shown and painted before the page switch and the Next press.
        Show();
        Application->ProcessMessages();
        nbkMain->SetPageIndex(kPageRunInstall);
        // The run's own boot drive: the picker shows the Windows drive now.
        char boot = ReadBootDrive(BootDrive());
        ResumeValues values = ReadResumeValues(DefaultsFile(boot), Settings().windowsDirectory);
        edtDistName->SetText(values.distName);
        edtDistDesc->SetText(values.distDesc);
        edtTemplateFile->SetText(values.templateFile);
        edtNewFile->SetText(values.newFilePath);
        drvWindowsDrive->SetDrive(values.windowsDrive);
        drvBootDrive->SetDrive(values.bootDrive);
        // If the restored template path fails the test, the person is told. The form then stays on
        // RunInstall and Next is not pressed.
        if (!TestTemplatePath(values.templateFile)) {
            ShowMessageBox(LoadResString(kStrTemplateCreateFailed), kStrInvalidFileName, MB_OK | MB_ICONERROR);
            return false;
        }
        // Handed to the engine as settings.runInterrupted when the template is made.
        RunInterrupted = true;
        btnNextClick(this);
    }
    return true;
}

// ---- pages -------------------------------------------------------------

void TfrmMain::nbkMainPageChanged(TObject*) {
    // Copies the Locations values into the display fields of later pages on every page change.
    edtShowTemplateFile->SetText(edtTemplateFile->Text());
    edtNewFilesPath->SetText(edtNewFile->Text());
    // Reset first, so an out-of-range page keeps the default context.
    HelpContext = 100;
    const int page = nbkMain->PageIndex();
    if (page < 0 || page >= kPageCount) return;
    const PageRule& rule = kPageRules[page];
    btnPrevious->SetEnabled(rule.back);
    // On GeneralInfo, Next is enabled only when a name is present; edtDistNameChange keeps this up
    // to date while typing.
    btnNext->SetEnabled(rule.next && (page != kPageGeneralInfo || !edtDistName->Text().empty()));
    btnHelp->SetEnabled(rule.help);
    HelpContext = rule.helpContext;
    // Each valid page change writes its status; this is what ResumeFromStatus reads after a
    // restart.
    WriteStatus(StatusOfPage(page));
    switch (page) {
    case kPageGeneralInfo:
        edtDistName->SetFocus();
        break;
    case kPageLocations:
        edtTemplateFile->SetFocus();
        break;
    case kPageDefinitions:
        CheckPathValid(MBExtractFileDir(edtTemplateFile->Text()));
        CheckPathValid(edtNewFile->Text());
        break;
    case kPageRunInstall:
        btnRunSetup->SetFocus();
        break;
    case kPageFinished:
        // Reaching Finished removes the start-up entry, so the next boot does not start the wizard
        // again.
        RemoveFromStartupLoad();
        break;
    default:
        break;
    }
}

// There is no lower-bound check here; Previous is disabled on the first page by its rule.
void TfrmMain::btnPreviousClick(TObject*) { nbkMain->SetPageIndex(nbkMain->PageIndex() - 1); }

// Checks the page being left, switches to the next page, then runs the engine step that belongs to
// the new page.
void TfrmMain::btnNextClick(TObject*) {
    const int page = nbkMain->PageIndex();
    if (page == kPageGeneralInfo) {
        const std::string name = edtDistName->Text();
        // A name containing '.', '+' or '=' is refused; for example, "App.1" keeps the person on
        // GeneralInfo.
        if (MBPos(".", name) || MBPos("+", name) || MBPos("=", name)) {
            ShowMessageBox(LoadResString(kStrInvalidName), kStrInvalidNameCaption, MB_OK | MB_ICONERROR);
            edtDistName->SetFocus();
            return;
        }
    }
    if (page == kPageLocations && !CheckLocations()) return;
    // Next from RunInstall skips Continue.
    const int next = page + (page == kPageRunInstall ? 2 : 1);
    nbkMain->SetPageIndex(next);
    // Lets the new page paint before a long engine step begins.
    Application->ProcessMessages();
    if (next == kPageDefinitions) {
        DefinitionLists lists;
        // Every entry into Definitions through Next refills all four lists with the defaults,
        // replacing earlier edits.
        SetDefaultExclusions(BootDrive(), drvWindowsDrive->Drive(), &lists);
        SetDefinitions(lists);
    } else if (next == kPageTakingPicture) {
        // Blocks until the picture is taken; TakeFirstPicture advances the page itself.
        TakeFirstPicture();
    } else if (next == kPageGeneratingTemplate) {
        MakeTheTemplate();
    }
}

// A trailing backslash is stripped, so "C:\T\" is tested as "C:\T". An empty result only moves
// focus, with no message. A missing directory is accepted if the person answers yes.
bool TfrmMain::EnsureTemplateDir(const std::string& path, TEdit* field) {
    std::string directory = path;
    if (!directory.empty() && MBLastChar(directory) == "\\") directory.pop_back();
    if (directory.empty()) {
        field->SetFocus();
        return false;
    }
    char previous[MAX_PATH] = "";
    // Existence is tested by changing into the directory, then the previous working directory is
    // restored.
    GetCurrentDirectoryA(sizeof previous, previous);
    bool exists = SetCurrentDirectoryA(directory.c_str()) != FALSE;
    SetCurrentDirectoryA(previous);
    if (exists) return true;
    std::string question =
        LoadResString(kStrDirectory) + " \"" + directory + "\" " + LoadResString(kStrDirectoryMissing);
    if (ShowMessageBox(question, kStrCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) return true;
    field->SetFocus();
    return false;
}

// Runs the checks in order: the template directory exists or is accepted, and its path is valid.
// Then the template file is handled. Finally the new-files directory gets the same two checks.
// Each failure focuses the field at fault and returns false.
bool TfrmMain::CheckLocations() {
    const std::string templateFile = edtTemplateFile->Text();
    const std::string directory = MBExtractFileDir(templateFile);
    if (!EnsureTemplateDir(directory, edtTemplateFile)) return false;
    if (!CheckPathValid(directory)) {
        ShowMessageBox(LoadResString(kStrTemplatePathInvalid), kStrInvalidPath, MB_OK | MB_ICONERROR);
        edtTemplateFile->SetFocus();
        return false;
    }
    // An existing template file needs the person's consent to overwrite. Otherwise a trial create
    // proves that the name can be written.
    if (GetFileAttributesA(templateFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::string question =
            LoadResString(kStrTheFile) + " \"" + templateFile + "\" " + LoadResString(kStrAlreadyExists);
        if (ShowMessageBox(question, kStrFileExists, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            edtTemplateFile->SetFocus();
            return false;
        }
    } else {
        HANDLE created = CreateFileA(templateFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE) {
            ShowMessageBox(LoadResString(kStrTemplateNameInvalid), kStrInvalidFileName, MB_OK | MB_ICONERROR);
            edtTemplateFile->SetFocus();
            return false;
        }
        CloseHandle(created);
        // Deleted at once, so the check leaves no file behind.
        DeleteFileA(templateFile.c_str());
    }
    if (!EnsureTemplateDir(edtNewFile->Text(), edtNewFile)) return false;
    if (!CheckPathValid(edtNewFile->Text())) {
        ShowMessageBox(LoadResString(kStrNewFilesPathInvalid), kStrInvalidPath2, MB_OK | MB_ICONERROR);
        edtNewFile->SetFocus();
        return false;
    }
    return true;
}

DefinitionLists TfrmMain::Definitions() const {
    DefinitionLists lists;
    lists.excludeFiles = Rows(lstExcludeFile);
    lists.excludeDirectories = Rows(lstExcludeDir);
    lists.drives = Rows(lstIncludeDrive);
    lists.textFiles = Rows(lstTextFileCompare);
    return lists;
}

// Assign replaces the whole content of each list.
void TfrmMain::SetDefinitions(const DefinitionLists& lists) {
    lstExcludeFile->Items().Assign(lists.excludeFiles);
    lstExcludeDir->Items().Assign(lists.excludeDirectories);
    lstIncludeDrive->Items().Assign(lists.drives);
    lstTextFileCompare->Items().Assign(lists.textFiles);
}

// Inside the film block, the order is: clear the hidden directory, create the before directory,
// save the definitions, record the boot drive, take pass 0, then advance from TakingPicture to
// RunInstall.
void TfrmMain::TakeFirstPicture() {
    const char boot = BootDrive();
    {
        FilmRunning film(tmrTimer);
        IMPRXDeleteHiddenDir(boot);
        IMPRXCreateBeforeDir(boot);
        std::string error;
        // A save failure throws out of the step; the FilmRunning destructor still stops the timer.
        if (!SaveDefinitions(boot, Definitions(), &error)) throw EIniFileException(error);
        WriteBootDrive(boot);
        Settings().fastScan = FastScan;
        IMPRXTakePicture(boot, DefaultsFile(boot).c_str(), 0, FirstPictureProgress);
        nbkMain->SetPageIndex(nbkMain->PageIndex() + 1);
    }
    // After the picture, the field values go into the defaults file so that ResumeFromStatus can
    // restore them after a restart.
    ResumeValues values;
    values.distName = edtDistName->Text();
    values.distDesc = edtDistDesc->Text();
    values.templateFile = edtTemplateFile->Text();
    values.newFilePath = edtNewFile->Text();
    values.windowsDrive = drvWindowsDrive->Drive();
    values.bootDrive = boot;
    try {
        WriteResumeValues(DefaultsFile(boot), values);
    } catch (const IniWriteError& error) {
        throw EIniFileException(error.what());
    }
}

void TfrmMain::MakeTheTemplate() {
    const char boot = BootDrive();
    LONG made;
    {
        FilmRunning film(tmrTimer);
        IMPRXCreateAfterDir(boot);
        // Pass 1 is taken first. The engine settings are then filled from the form just before
        // IMPRXMakeTemplate.
        IMPRXTakePicture(boot, DefaultsFile(boot).c_str(), 1, SecondPictureProgress);
        EngineSettings& settings = Settings();
        settings.distName = edtDistName->Text();
        settings.distDesc = edtDistDesc->Text();
        settings.installDirectory = edtInstallDirectory->Text();
        settings.runInterrupted = RunInterrupted;
        made = IMPRXMakeTemplate(boot, edtTemplateFile->Text().c_str(), edtNewFile->Text().c_str(),
                                 SecondPictureProgress);
    }
    // A non-zero result counts as failure. The message is skipped when the engine set
    // failureShown.
    if (made != 0) {
        // The pictures stay; the person can look into the work directory
        // and make the template again from TargetDirectory.
        if (!Settings().failureShown) ShowMessageBox(LoadResString(kStrTemplateNotMade), kStrCaption, MB_OK | MB_ICONERROR);
        nbkMain->SetPageIndex(kPageTargetDirectory);
        return;
    }
    nbkMain->SetPageIndex(kPageFinished);
    // On Finished, the Exit button becomes Close.
    btnExit->SetCaption(LoadResString(kStrClose));
    btnExit->SetFocus();
}

// ---- buttons and fields ------------------------------------------------

void TfrmMain::btnHelpClick(TObject*) { Application->HelpContext(HelpContext); }

void TfrmMain::edtDistNameChange(TObject*) { btnNext->SetEnabled(!edtDistName->Text().empty()); }

// Adds ".qmt" when the file name has no extension, so "C:\T\app" becomes "C:\T\app.qmt". An empty
// file name, as with a trailing backslash, leaves the text unchanged.
void TfrmMain::edtTemplateFileExit(TObject*) {
    const std::string path = edtTemplateFile->Text();
    const std::string name = MBExtractFileName(path);
    if (!name.empty() && MBExtractFileExt(name).empty()) edtTemplateFile->SetText(path + ".qmt");
}

void TfrmMain::btnTemplateFileLookupClick(TObject*) {
    // The dialog is shared, so each caller sets its own filter, default extension, title and
    // options.
    dlgRunOpen->Filter = "Template files (*.QMT)|*.QMT|All files (*.*)|*.*";
    dlgRunOpen->DefaultExt = "qmt";
    dlgRunOpen->Title = LoadResString(kStrTemplateTitle);
    dlgRunOpen->Options = {ofOverwritePrompt, ofNoChangeDir};
    if (dlgRunOpen->Execute()) edtTemplateFile->SetText(dlgRunOpen->FileName);
}

// The path is read before Free. Any result other than OK gives an empty string, which callers
// treat as no choice.
std::string TfrmMain::ChooseDirectory() {
    TfrmOpenDir* picker = NewForm<TfrmOpenDir>(this);
    int result = picker->ShowModal();
    std::string path = picker->edtPath->Text();
    picker->Free();
    return result == mrOk ? path : std::string();
}

void TfrmMain::btnNewFilesLookupClick(TObject*) {
    std::string path = ChooseDirectory();
    if (!path.empty()) edtNewFile->SetText(path);
}

void TfrmMain::btnInstallDirectoryLookupClick(TObject*) {
    std::string path = ChooseDirectory();
    if (!path.empty()) edtInstallDirectory->SetText(path);
}

void TfrmMain::btnExcludeDirAddClick(TObject*) {
    std::string path = ChooseDirectory();
    if (path.empty()) return;
    // The trailing backslash is dropped, so "C:\Temp\" is stored as "C:\Temp".
    if (MBLastChar(path) == "\\") path.pop_back();
    lstExcludeDir->Items().Add(path);
}

void TfrmMain::btnExcludeFileAddClick(TObject*) {
    dlgRunOpen->Filter = "All files (*.*)|*.*";
    dlgRunOpen->DefaultExt = "";
    dlgRunOpen->Title = LoadResString(kStrExcludeFileTitle);
    dlgRunOpen->Options = {ofAllowMultiSelect};
    if (!dlgRunOpen->Execute()) return;
    // Only bare file names are stored, in reverse order of the dialog's Files.
    for (auto file = dlgRunOpen->Files.rbegin(); file != dlgRunOpen->Files.rend(); ++file)
        lstExcludeFile->Items().Add(MBExtractFileName(*file));
}

void TfrmMain::btnTextAddClick(TObject*) {
    dlgRunOpen->Filter = "Text files (*.txt)|*.txt|Batch files (*.bat)|*.bat|All files (*.*)|*.*";
    dlgRunOpen->DefaultExt = "";
    dlgRunOpen->Title = LoadResString(kStrTextFileTitle);
    dlgRunOpen->Options = {ofAllowMultiSelect};
    if (!dlgRunOpen->Execute()) return;
    // Full paths are kept here, unlike in the exclude-file list.
    for (const auto& file : dlgRunOpen->Files) lstTextFileCompare->Items().Add(file);
}

void TfrmMain::btnDriveAddClick(TObject*) {
    TfrmIncludeDrives* picker = NewForm<TfrmIncludeDrives>(this);
    // Places the picker with its right edge on the form's right edge, just below the Add button.
    picker->SetBounds(Left() + Width() - picker->Width(), Top() + btnDriveAdd->Top() + btnDriveAdd->Height(),
                      picker->Width(), picker->Height());
    int result = picker->ShowModal();
    char drive = picker->cbxDrives->Drive();
    picker->Free();
    // Any result but Cancel adds the letter with a colon, so 'E' gives "E:". Duplicates are not
    // checked.
    if (result != mrCancel) lstIncludeDrive->Items().Add(std::string(1, drive) + ":");
}

void TfrmMain::btnExcludeFileRemoveClick(TObject*) { RemoveSelectedRows(lstExcludeFile); }
void TfrmMain::btnExcludeDirRemoveClick(TObject*) { RemoveSelectedRows(lstExcludeDir); }
void TfrmMain::btnDriveRemoveClick(TObject*) { RemoveSelectedRows(lstIncludeDrive); }
void TfrmMain::btnTextRemoveClick(TObject*) { RemoveSelectedRows(lstTextFileCompare); }

// Moves from RunInstall to Continue before the dialog, and a cancelled dialog goes back. The
// chosen setup is started with ShellExecuteA and is not waited on.
void TfrmMain::btnRunSetupClick(TObject*) {
    btnNext->SetFocus();
    nbkMain->SetPageIndex(nbkMain->PageIndex() + 1);
    dlgRunOpen->Filter = "Executable files (*.exe)|*.exe|All files (*.*)|*.*";
    dlgRunOpen->DefaultExt = "";
    dlgRunOpen->Title = LoadResString(kStrSetupTitle);
    dlgRunOpen->Options = {};
    if (dlgRunOpen->Execute()) {
        ShellExecuteA(Handle(), "open", dlgRunOpen->FileName.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else {
        nbkMain->SetPageIndex(nbkMain->PageIndex() - 1);
    }
}

// Swaps the two images on each tick, which animates the film.
void TfrmMain::tmrTimerTimer(TObject*) {
    bool first = imgFilm1->Visible();
    imgFilm1->SetVisible(!first);
    imgFilm2->SetVisible(first);
}

void TfrmMain::btnExitClick(TObject*) {
    const int page = nbkMain->PageIndex();
    // With a pending shutdown on Finished, the person is offered a Windows restart.
    if (ShutdownPending && page == kPageFinished &&
        ShowMessageBox(LoadResString(kStrRestartQuestion), kStrCaption, MB_YESNO | MB_ICONQUESTION) == IDYES)
        RestartWindows();
    // Pages from TakingPicture to GeneratingTemplate, which include RunInstall, Continue and
    // TargetDirectory, need confirmation before closing.
    bool running = page >= kPageTakingPicture && page <= kPageGeneratingTemplate;
    if (running && ShowMessageBox(LoadResString(kStrExitQuestion), kStrCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    Close();
}

// ---- shutdown of Windows ---------------------------------------------------

void TfrmMain::WndProc(TMessage& message) {
    // nbkMain can still be null when messages arrive before the fields are bound.
    const int page = nbkMain ? nbkMain->PageIndex() : -1;
    // Only WM_QUERYENDSESSION on pages from RunInstall to TargetDirectory is handled here;
    // everything else goes to the base class.
    if (message.Msg != WM_QUERYENDSESSION || page < kPageRunInstall || page > kPageTargetDirectory) {
        TFormInDLL::WndProc(message);
        return;
    }
    if (ShowMessageBox(LoadResString(kStrShutdownQuestion), kStrCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // Finish now: the shutdown is refused and the idle Next goes on.
        ShutdownPending = true;
        // Result 0 refuses the end of the session. The page steps back one so the idle Next moves
        // forward again; from Continue it goes back to RunInstall, and Next then lands on
        // TargetDirectory.
        message.Result = 0;
        nbkMain->SetPageIndex(page - 1);
    } else {
        // Finish after the restart: the start-up entry stays.
        ResumeAfterReboot = true;
        // Result 1 lets Windows end the session, and ResumeAfterReboot stops FormDestroy from
        // removing the start-up entry.
        message.Result = 1;
    }
    RunInterrupted = true;
    Application->ProcessMessages();
}

// Once ShutdownPending is set, the previous handler is restored first so that Next is pressed only
// once. The flag stays set for btnExitClick's restart offer.
void TfrmMain::ApplicationIdle(TObject*, bool& Done) {
    if (ShutdownPending) {
        Application->OnIdle = previousIdle_;
        btnNextClick(this);
    }
    Done = true;
}

// ---- the program -----------------------------------------------------------

int ProgramMain(int argc, char** argv) {
    // Order: store the arguments, initialise strings and the application, then load the resource
    // library before any form exists. Next comes the optional help file, then the splash, then the
    // main form. An exception from the splash or the form creation is shown, and the program
    // returns 1.
    g_argc = argc;
    g_argv = argv;
    MBStringsInit();
    InitApplication();
    g_resources = LoadResourceLibrary();
    // The engine settings get the resource module before StartEngine runs in FormCreate.
    Settings().resourceModule = g_resources.module;
    if (!g_resources.helpFile.empty()) Application->HelpFile = g_resources.helpFile;
    RegisterDirectoryListBox();
    try {
        TfrmSplash* splash = NewForm<TfrmSplash>(nullptr);
        splash->ShowModal();
        splash->Free();
        Application->Title = "Imprix 32";
        Application->CreateForm<TfrmMain>();
    } catch (const std::exception& error) {
        // A form without its description, or the template library missing.
        MessageBoxA(nullptr, error.what(), "Imprix 32", MB_OK | MB_ICONERROR);
        return 1;
    }
    // The message loop runs until the main form closes; the exit code is then 0.
    Application->Run();
    return 0;
}

}  // namespace snapshot
