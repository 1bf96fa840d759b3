// Texts, status, progress, message boxes, the copy error dialog and the stop.
#include "snapshot/engine/engine_ui.h"

#include <cstdlib>
#include <cstring>

#include "snapshot/engine/engine_resource.h"
#include "snapshot/engine/engine_settings.h"
#include "text.h"

namespace snapshot {

namespace {

// The handler StopProgram calls, set by SetProgramStop. While it is empty, StopProgram shows a
// plain error box instead.
ProgramStop g_stop;

// The byte limit for the copy error text. CutAtCharacter keeps it to whole characters.
constexpr size_t kCopyErrorTextLimit = 500;

// The text arrives as lParam from DialogBoxParamA. Only Retry and Ignore close the dialog, and the
// pressed button's id becomes the dialog's result.
INT_PTR CALLBACK CopyErrorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, LoadResString(kStrCaption).c_str());
        SetDlgItemTextA(dialog, IDC_IMPRX_COPY_ERROR_TEXT, reinterpret_cast<const char*>(lParam));
        SendDlgItemMessageA(dialog, IDC_IMPRX_COPY_ERROR_ICON, STM_SETICON,
                            reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_HAND)), 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDRETRY || LOWORD(wParam) == IDIGNORE) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

std::string LoadResString(UINT id) {
    char buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    // A missing string gives a length of 0 and so an empty text. Longer strings are cut by
    // LoadStringA to fit the 256-byte buffer.
    int length = LoadStringA(Settings().resourceModule, id, buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

void ProcessMessages() {
    MSG message;
    // Drains every waiting message, so windows keep painting and answering during long work.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Leave the end of the message loop to the program's own loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void ShowStatus(const std::string& text) {
    if (Settings().statusLabel) Settings().statusLabel(text);
}

void Report(IMPRXPROGRESS progress, const std::string& text) {
    if (progress != nullptr) progress(text.c_str());
}

// A left-out item goes to the leftOut handler when one is set, otherwise to the progress callback
// like any other report.
void ReportLeftOut(IMPRXPROGRESS progress, const std::string& text) {
    if (Settings().leftOut) Settings().leftOut(text);
    else Report(progress, text);
}

int ShowMessage(UINT textId, UINT captionId, UINT type) {
    return MessageBoxA(nullptr, LoadResString(textId).c_str(), LoadResString(captionId).c_str(), type);
}

void SetProgramStop(ProgramStop stop) { g_stop = std::move(stop); }

void StopProgram(UINT stringId) {
    if (g_stop) g_stop(stringId);
    else ShowMessage(stringId, kStrCaption, MB_OK | MB_ICONERROR);
    // Whether the handler ran or the box was shown, the process ends with exit code 1, so this
    // never returns to its caller.
    std::exit(1);
}

CopyOutcome CopyFileWithRetry(const std::string& source, const std::string& destination) {
    // Each failed copy asks again. Retry loops to another CopyFileA, Ignore returns kLeftOut and
    // Stop returns kStopped.
    while (!CopyFileA(source.c_str(), destination.c_str(), FALSE)) {
        // The error code is taken at once, before loading strings or showing dialogs can overwrite
        // it.
        CopyFailure failure{source, destination, GetLastError()};
        CopyAnswer answer;
        if (Settings().copyFailed) {
            answer = Settings().copyFailed(failure);
        } else {
            std::string text = LoadResString(kStrCopyError) + LoadResString(kStrCopySource) + source + "." +
                               LoadResString(kStrCopyDestination) + destination + "." +
                               LoadResString(kStrCopyRetryIgnore);
            // The text is cut to at most 500 bytes, on a character boundary.
            text = CutAtCharacter(text, kCopyErrorTextLimit);
            INT_PTR button = DialogBoxParamA(Settings().resourceModule, MAKEINTRESOURCEA(IDD_IMPRX_COPY_ERROR),
                                             nullptr, CopyErrorProc, reinterpret_cast<LPARAM>(text.c_str()));
            if (button == -1) {
                // Without its dialog the person could not be asked: say so
                // rather than answer for them.
                MessageBoxA(nullptr, ("Resource " + std::to_string(IDD_IMPRX_COPY_ERROR) + " not found").c_str(),
                            LoadResString(kStrCaption).c_str(), MB_OK | MB_ICONERROR);
            }
            // Any result other than Retry counts as Ignore, including -1 from a missing dialog.
            // The file is then left out rather than retried without end.
            answer = button == IDRETRY ? CopyAnswer::kRetry : CopyAnswer::kIgnore;
        }
        if (answer == CopyAnswer::kStop) return CopyOutcome::kStopped;
        if (answer == CopyAnswer::kIgnore) return CopyOutcome::kLeftOut;
    }
    return CopyOutcome::kCopied;
}

}  // namespace snapshot
