// A window that counts the WM_USER messages posted to it, and how many of
// them were handled while `early()` still held: a test posts one at some
// moment of a run and sees whether the run handled it before a later step.
// One probe at a time: a run's progress callback, which captures nothing,
// posts through Post().
#pragma once

#include "windows.h"

class MessageProbe {
public:
    explicit MessageProbe(bool (*early)()) : early_(early) {
        static const bool registered = [] {
            WNDCLASSA windowClass{};
            windowClass.lpszClassName = "EngineMessageProbe";
            windowClass.lpfnWndProc = Procedure;
            return RegisterClassA(&windowClass) != 0;
        }();
        (void)registered;
        current_ = this;
        window_ = CreateWindowExA(0, "EngineMessageProbe", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    ~MessageProbe() {
        DestroyWindow(window_);
        current_ = nullptr;
    }
    MessageProbe(const MessageProbe&) = delete;
    MessageProbe& operator=(const MessageProbe&) = delete;

    bool made() const { return window_ != nullptr; }
    int handled() const { return handled_; }
    int handledEarly() const { return handledEarly_; }
    // Posts a message to the probe there is.
    static void Post() { PostMessageA(current_->window_, WM_USER, 0, 0); }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_USER || current_ == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
        ++current_->handled_;
        if (current_->early_()) ++current_->handledEarly_;
        return 0;
    }

    static inline MessageProbe* current_ = nullptr;
    bool (*early_)();
    HWND window_ = nullptr;
    int handled_ = 0;
    int handledEarly_ = 0;
};
