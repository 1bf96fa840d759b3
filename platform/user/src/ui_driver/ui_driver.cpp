/*
 * Stands in for a person at the keyboard and mouse during tests. Tests register handlers by dialog
 * template id, caption, message-box text, file dialog, popup menu or drag. Hook functions called
 * when such an element appears pass it to the first matching handler, and the `ui` functions drive
 * controls by posting real mouse and key input and pumping messages, so each control reacts as it
 * would to a user. The latest constructed driver is the installed one in `g_driver`, guarded by
 * `g_installMutex`. `State::mutex` guards the queues and the records of failures, seen elements,
 * beeps and menus, and handlers and listener callbacks always run after these locks are released.
 */
#include "vpr/user/ui_driver.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "combo_box.h"
#include "common_control.h"
#include "control.h"
#include "dialog.h"
#include "keyboard.h"
#include "ui_driver_hooks.h"
#include "vpr/win/clock.h"

namespace vpr::user {

// `byTemplate`, `fileDialogs`, `menuHandlers` and `dragHandlers` are FIFO queues consumed one
// handler per element. `byMessageText` and `byCaptionOnce` are consumed at their first match in
// registration order. `byCaption` handlers are never consumed and serve every matching dialog.
struct UiDriver::State {
    mutable std::mutex mutex;
    std::map<int, std::deque<Handler>> byTemplate;
    std::map<std::string, Handler> byCaption;
    std::vector<std::pair<std::string, Handler>> byCaptionOnce;
    std::deque<Handler> fileDialogs;
    Listener listener;
    std::vector<std::pair<std::string, Handler>> byMessageText;
    std::vector<std::string> failures;
    std::vector<ModalElement> seen;
    std::vector<UINT> beeps;
    std::deque<MenuHandler> menuHandlers;
    std::deque<DragHandler> dragHandlers;
    std::vector<PopupMenu> menus;
};

namespace {

// Whenever both are held, this lock is taken before a driver's state mutex (see `Fail` and
// `MessageBeep`), keeping one lock order.
std::mutex g_installMutex;
UiDriver* g_driver = nullptr;

// Records a failure and tells the listener, outside every lock, since the
// listener may act again.
void Fail(const std::string& what) {
    // The callback is copied under the locks and called after both are released, since a listener
    // may call back into the driver, which locks again.
    std::function<void(const std::string&)> tell;
    {
        std::lock_guard lock(g_installMutex);
        if (!g_driver) return;
        std::lock_guard stateLock(g_driver->state_->mutex);
        g_driver->state_->failures.push_back(what);
        tell = g_driver->state_->listener.failure;
    }
    if (tell) tell(what);
}

std::string TextOf(HWND hwnd) {
    // Window text longer than 1023 characters is cut off.
    char text[1024] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

ModalElement Describe(HWND dialog) {
    ModalElement element;
    element.window = dialog;
    element.templateId = DialogTemplateId(dialog);
    if (auto* state = DialogOf(dialog)) {
        element.messageBox = state->messageBox;
        element.messageBoxType = state->messageBoxType;
    }
    element.fileDialog = GetPropA(dialog, kFileDialogProperty) != nullptr;
    element.caption = TextOf(dialog);
    // Only direct children that answer DLGC_STATIC count; their non-empty texts are joined with
    // newlines, giving the text message boxes are matched by.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!(SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) continue;
        std::string text = TextOf(child);
        if (text.empty()) continue;
        if (!element.text.empty()) element.text += "\n";
        element.text += text;
    }
    return element;
}

std::string Name(const ModalElement& element) {
    if (element.messageBox) return "message box \"" + element.caption + "\" (" + element.text + ")";
    return "dialog " + std::to_string(element.templateId) + " \"" + element.caption + "\" (" + element.text + ")";
}

// Takes the input the operations posted, as the dialog's message loop would.
void Pump(HWND dialog) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is posted again so the outer message loop still sees it, and pumping stops here.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // While the dialog exists its input goes through IsDialogMessageA for Tab, Enter and
        // mnemonics; after it is gone messages are dispatched directly.
        if (!IsWindow(dialog) || !IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// A control of the dialog by id: a child, else a child of a child (a page
// of a form's notebook holds its controls).
HWND FindControl(HWND parent, int id) {
    // Depth-first through the children; the first control with the id wins.
    if (HWND child = GetDlgItem(parent, id)) return child;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HWND found = FindControl(child, id)) return found;
    return nullptr;
}

HWND UsableControl(HWND dialog, int id, const char* action) {
    HWND control = FindControl(dialog, id);
    std::string where = std::string(action) + " control " + std::to_string(id) + " of dialog " +
                        std::to_string(DialogTemplateId(dialog));
    if (!control) {
        Fail("cannot " + where + ": no such control");
        return nullptr;
    }
    if (!IsWindowVisible(control) || !IsWindowEnabled(control)) {
        Fail("cannot " + where + ": it is hidden or disabled");
        return nullptr;
    }
    return control;
}

// The left button goes down over the control: its window is activated as
// the control asks; false when the control eats the click.
bool ActivateForClick(HWND control) {
    // The control's WM_MOUSEACTIVATE answer decides both whether its top-level window activates
    // and whether the click goes on.
    HWND top = TopLevelOf(control);
    LRESULT activate = SendMessageA(control, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                    MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    if (activate == MA_ACTIVATE || activate == MA_ACTIVATEANDEAT) SetActiveWindow(top);
    if (activate == MA_ACTIVATEANDEAT || activate == MA_NOACTIVATEANDEAT) return false;
    // The pointer over the control takes the cursor the control sets.
    SendMessageA(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    return true;
}

// A click at a point of the control, the way the mouse delivers it.
void ClickAt(HWND dialog, HWND control, POINT at, WPARAM keys, bool twice) {
    // Posts the sequence Windows delivers (down, up, and for a double click double-click and up),
    // then pumps it through the dialog. When the control eats the click nothing is posted.
    if (!ActivateForClick(control)) return;
    PostMouseInput(control, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    PostMouseInput(control, WM_LBUTTONUP, keys, at);
    if (twice) {
        PostMouseInput(control, WM_LBUTTONDBLCLK, MK_LBUTTON | keys, at);
        PostMouseInput(control, WM_LBUTTONUP, keys, at);
    }
    Pump(dialog);
}

POINT Center(HWND control) {
    RECT client;
    GetClientRect(control, &client);
    return POINT{client.right / 2, client.bottom / 2};
}

void PostKey(HWND dialog, int vk, bool down) {
    HWND focus = GetFocus();
    if (!focus) focus = dialog;
    // A key goes to the focused window, else the dialog. Down messages carry a repeat count of 1;
    // up messages also set the previous-state and transition bits as a release does.
    PostMessageA(focus, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), down ? 1 : 0xC0000001);
}

// Selects the focused edit's whole text and deletes it, as a person does
// with Home, Shift+End and Delete.
void ClearFocusedText(HWND dialog) {
    PostKey(dialog, VK_HOME, true);
    PostKey(dialog, VK_HOME, false);
    PostKey(dialog, VK_SHIFT, true);
    PostKey(dialog, VK_END, true);
    PostKey(dialog, VK_END, false);
    PostKey(dialog, VK_SHIFT, false);
    PostKey(dialog, VK_DELETE, true);
    PostKey(dialog, VK_DELETE, false);
    Pump(dialog);
}

void TypeChars(HWND dialog, const std::string& text) {
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        // Letters map to their upper-case virtual key and digits and space to their own code;
        // anything else is 0. Example: 'a' posts key 0x41 alone, 'A' posts it with Shift, '.' goes
        // as WM_CHAR.
        int vk = std::isalpha(u) ? std::toupper(u) : (std::isdigit(u) || c == ' ') ? u : 0;
        if (vk) {
            bool shift = std::isupper(u);
            if (shift) PostKey(dialog, VK_SHIFT, true);
            PostKey(dialog, vk, true);
            Pump(dialog);  // the key turns into its character here
            PostKey(dialog, vk, false);
            if (shift) PostKey(dialog, VK_SHIFT, false);
        } else {
            // Characters without a key of their own arrive as characters.
            HWND focus = GetFocus();
            PostMessageA(focus ? focus : dialog, WM_CHAR, u, 1);
        }
        // The key-up and Shift release are pumped before the next character.
        Pump(dialog);
    }
}

}  // namespace

// Installs this driver, replacing any driver installed before.
UiDriver::UiDriver() : state_(std::make_unique<State>()) {
    std::lock_guard lock(g_installMutex);
    g_driver = this;
}

UiDriver::~UiDriver() {
    std::lock_guard lock(g_installMutex);
    // Uninstalls only when this driver is still the installed one.
    if (g_driver == this) g_driver = nullptr;
}

UiDriver* UiDriver::Installed() {
    std::lock_guard lock(g_installMutex);
    return g_driver;
}

void UiDriver::OnDialog(int templateId, Handler handler) {
    std::lock_guard lock(state_->mutex);
    // Several handlers for one template serve successive appearances in the order registered.
    state_->byTemplate[templateId].push_back(std::move(handler));
}

void UiDriver::OnMessageBox(const std::string& textStart, Handler handler) {
    std::lock_guard lock(state_->mutex);
    // Matched by prefix of the message box's text; the first registered matching prefix wins and
    // is consumed.
    state_->byMessageText.emplace_back(textStart, std::move(handler));
}

void UiDriver::OnDialogCaption(const std::string& caption, Handler handler) {
    std::lock_guard lock(state_->mutex);
    // Replaces any earlier handler for the same caption; it stays for every later dialog with that
    // caption.
    state_->byCaption[caption] = std::move(handler);
}

void UiDriver::OnNextDialogCaption(const std::string& caption, Handler handler) {
    std::lock_guard lock(state_->mutex);
    state_->byCaptionOnce.emplace_back(caption, std::move(handler));
}

void UiDriver::OnFileDialog(Handler handler) {
    std::lock_guard lock(state_->mutex);
    state_->fileDialogs.push_back(std::move(handler));
}

void UiDriver::SetListener(Listener listener) {
    std::lock_guard lock(state_->mutex);
    state_->listener = std::move(listener);
}

std::vector<std::string> UiDriver::Failures() const {
    std::lock_guard lock(state_->mutex);
    return state_->failures;
}

std::vector<ModalElement> UiDriver::Seen() const {
    std::lock_guard lock(state_->mutex);
    return state_->seen;
}

std::vector<UINT> UiDriver::Beeps() const {
    std::lock_guard lock(state_->mutex);
    return state_->beeps;
}

size_t UiDriver::PendingHandlers() const {
    std::lock_guard lock(state_->mutex);
    // Counts only handlers still waiting to be consumed; `byCaption` is left out because its
    // handlers are never consumed.
    size_t count = state_->menuHandlers.size() + state_->dragHandlers.size();
    for (auto& [id, handlers] : state_->byTemplate) count += handlers.size();
    count += state_->byMessageText.size() + state_->byCaptionOnce.size() + state_->fileDialogs.size();
    return count;
}

void UiDriver::OnPopupMenu(MenuHandler handler) {
    std::lock_guard lock(state_->mutex);
    state_->menuHandlers.push_back(std::move(handler));
}

std::vector<PopupMenu> UiDriver::PopupMenus() const {
    std::lock_guard lock(state_->mutex);
    return state_->menus;
}

void UiDriver::OnDrag(DragHandler handler) {
    std::lock_guard lock(state_->mutex);
    state_->dragHandlers.push_back(std::move(handler));
}

// With no driver or no queued handler the drop is cancelled as by Escape, and a missing handler
// also records a failure. The handler is taken under the lock and called outside it.
DropPlace DriverPlaceDrop(const DragStart& start) {
    DropPlace cancel;
    cancel.escape = true;
    UiDriver* driver = UiDriver::Installed();
    if (!driver) return cancel;
    UiDriver::DragHandler handler;
    {
        std::lock_guard lock(driver->state_->mutex);
        auto& state = *driver->state_;
        if (!state.dragHandlers.empty()) {
            handler = std::move(state.dragHandlers.front());
            state.dragHandlers.pop_front();
        }
    }
    if (!handler) {
        Fail("unexpected drag from window \"" + TextOf(start.source) + "\"");
        return cancel;
    }
    return handler(start);
}

// Every opened popup menu is recorded, even with no handler waiting; 0 is returned (no command
// chosen) when none is.
UINT DriverChooseFromMenu(const PopupMenu& open) {
    UiDriver* driver = UiDriver::Installed();
    if (!driver) return 0;
    UiDriver::MenuHandler handler;
    {
        std::lock_guard lock(driver->state_->mutex);
        auto& state = *driver->state_;
        state.menus.push_back(open);
        if (!state.menuHandlers.empty()) {
            handler = std::move(state.menuHandlers.front());
            state.menuHandlers.pop_front();
        }
    }
    return handler ? handler(open) : 0;
}

namespace {

// `kNotExpected` arises only when the caller asked to act on expected elements alone.
enum class Match { kNoDriver, kHandled, kUnexpected, kNotExpected };

// Gives the modal element to the handler waiting for it. A window that is no
// dialog (a modal form) is matched by caption only; with onlyWhenExpected an
// element no handler waits for is left alone and not recorded.
Match ActOnModal(HWND dialog, bool onlyWhenExpected) {
    UiDriver* driver = UiDriver::Installed();
    if (!driver) return Match::kNoDriver;
    ModalElement element = Describe(dialog);
    UiDriver::Handler handler;
    std::string unexpected;
    {
        std::lock_guard lock(driver->state_->mutex);
        auto& state = *driver->state_;
        // Recorded first and removed again if the element is not expected, so `seen` holds only
        // elements handled or failed.
        state.seen.push_back(element);
        auto it = state.byTemplate.find(element.templateId);
        auto byText = std::find_if(state.byMessageText.begin(), state.byMessageText.end(), [&](const auto& entry) {
            return element.text.compare(0, entry.first.size(), entry.first) == 0;
        });
        auto once = std::find_if(state.byCaptionOnce.begin(), state.byCaptionOnce.end(),
                                 [&](const auto& entry) { return entry.first == element.caption; });
        auto byCaption = state.byCaption.find(element.caption);
        // Priority: message boxes match by text alone. Other windows match a queued template
        // handler (template id nonzero), then a one-time caption, then a lasting caption, then a
        // file dialog. Example: template 100 captioned "Open" with both registered uses the
        // template handler until its queue is empty.
        if (element.messageBox) {
            if (byText != state.byMessageText.end()) {
                handler = std::move(byText->second);
                state.byMessageText.erase(byText);
            }
        } else if (element.templateId && it != state.byTemplate.end() && !it->second.empty()) {
            handler = std::move(it->second.front());
            it->second.pop_front();
        } else if (once != state.byCaptionOnce.end()) {
            handler = std::move(once->second);
            state.byCaptionOnce.erase(once);
        } else if (byCaption != state.byCaption.end()) {
            handler = byCaption->second;
        } else if (element.fileDialog && !state.fileDialogs.empty()) {
            handler = std::move(state.fileDialogs.front());
            state.fileDialogs.pop_front();
        }
        if (!handler && onlyWhenExpected) {
            state.seen.pop_back();
            return Match::kNotExpected;
        }
        if (!handler) unexpected = "unexpected " + Name(element);
    }
    // An unexpected element records a failure, is ended with IDCANCEL, and only then is the
    // listener told.
    if (!handler) {
        Fail(unexpected);
        EndDialog(dialog, IDCANCEL);
        std::function<void(const ModalElement&)> tell;
        {
            std::lock_guard lock(driver->state_->mutex);
            tell = driver->state_->listener.unexpected;
        }
        if (tell) tell(element);
        return Match::kUnexpected;
    }
    // Pending input is taken before the handler runs. After it the dialog is pumped again only if
    // the handler left it as a window.
    Pump(dialog);
    handler(element);
    if (IsWindow(dialog)) Pump(dialog);
    return Match::kHandled;
}

}  // namespace

// True whenever a driver is installed, whether the dialog was handled or unexpected.
bool DriverActOnDialog(HWND dialog) { return ActOnModal(dialog, false) != Match::kNoDriver; }

ModalOutcome DriverActOnModalWindow(HWND window, bool onlyWhenExpected) {
    switch (ActOnModal(window, onlyWhenExpected)) {
        case Match::kHandled: return ModalOutcome::kHandled;
        case Match::kUnexpected: return ModalOutcome::kUnexpected;
        default: return ModalOutcome::kNone;
    }
}

// WinHelpA tells the listener of each call.
void DriverHelpCalled(const char* file, UINT command, ULONG_PTR data) {
    UiDriver* driver = UiDriver::Installed();
    if (!driver) return;
    std::function<void(const std::string&, UINT, ULONG_PTR)> tell;
    {
        std::lock_guard lock(driver->state_->mutex);
        tell = driver->state_->listener.help;
    }
    // A null help file reaches the listener as an empty string.
    if (tell) tell(file ? file : "", command, data);
}

namespace {
// Clicks the row-th item a person sees in a tree.
bool SelectTreeRow(HWND dialog, HWND tree, int id, int row);
}  // namespace

namespace ui {

bool Click(HWND dialog, int id) {
    HWND control = UsableControl(dialog, id, "click");
    if (!control) return false;
    ClickAt(dialog, control, Center(control), 0, false);
    return true;
}

bool ClickPoint(HWND dialog, int id, int x, int y) {
    HWND control = UsableControl(dialog, id, "click");
    if (!control) return false;
    ClickAt(dialog, control, POINT{x, y}, 0, false);
    return true;
}

bool Check(HWND dialog, int id, bool checked) {
    HWND control = UsableControl(dialog, id, "check");
    if (!control) return false;
    // Clicks until the state matches, at most three times, enough to cycle a three-state box; an
    // indeterminate box counts as unchecked.
    for (int tries = 0; tries < 3; ++tries) {
        if ((SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked) return true;
        ClickAt(dialog, control, Center(control), 0, false);
    }
    Fail("control " + std::to_string(id) + " does not take the wanted check state");
    return false;
}

bool Type(HWND dialog, int id, const std::string& text) {
    HWND control = UsableControl(dialog, id, "type into");
    if (!control) return false;
    if (GetFocus() != control) {
        // A click puts the caret where it lands: click right of the text.
        RECT client;
        GetClientRect(control, &client);
        // The edit clamps a click past its text to the text's end, so typing appends.
        ClickAt(dialog, control, POINT{client.right - 1, 1}, 0, false);
    }
    TypeChars(dialog, text);
    return true;
}

bool ReplaceText(HWND dialog, int id, const std::string& text) {
    HWND control = UsableControl(dialog, id, "type into");
    if (!control) return false;
    // The clear selects and deletes everything anyway, so where the click lands does not matter.
    if (GetFocus() != control) ClickAt(dialog, control, POINT{1, 1}, 0, false);
    ClearFocusedText(dialog);
    TypeChars(dialog, text);
    return true;
}

bool SelectRow(HWND dialog, int id, int row, WPARAM keys) {
    HWND control = UsableControl(dialog, id, "select a row of");
    if (!control) return false;
    char className[32];
    GetClassNameA(control, className, sizeof className);
    // Combo boxes pick through `ComboPickRow`, trees by visible row, list views by item label; any
    // other class is treated as a list box.
    if (EqualNoCase(className, "ComboBox")) {
        if (!ComboPickRow(control, row)) {
            Fail("combo box " + std::to_string(id) + " has no row " + std::to_string(row));
            return false;
        }
        Pump(dialog);
        return true;
    }
    if (EqualNoCase(className, WC_TREEVIEWA)) return SelectTreeRow(dialog, control, id, row);
    if (EqualNoCase(className, WC_LISTVIEWA)) {
        if (row < 0 || row >= SendMessageA(control, LVM_GETITEMCOUNT, 0, 0)) {
            Fail("list view " + std::to_string(id) + " has no row " + std::to_string(row));
            return false;
        }
        SendMessageA(control, LVM_ENSUREVISIBLE, row, FALSE);
        // LVM_GETITEMRECT reads the wanted part from `left`, so LVIR_LABEL is placed there before
        // the call.
        RECT item{LVIR_LABEL, 0, 0, 0};
        SendMessageA(control, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item));
        ClickAt(dialog, control, POINT{item.left + 1, item.top + 1}, keys, false);
        return true;
    }
    if (row < 0 || row >= SendMessageA(control, LB_GETCOUNT, 0, 0)) {
        Fail("list box " + std::to_string(id) + " has no row " + std::to_string(row));
        return false;
    }
    // Scroll the row into view first, as a person would.
    RECT item;
    SendMessageA(control, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item));
    RECT client;
    GetClientRect(control, &client);
    // A row partly outside the client area is made the top row, and its rectangle is read again.
    if (item.top < 0 || item.bottom > client.bottom) {
        SendMessageA(control, LB_SETTOPINDEX, row, 0);
        SendMessageA(control, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item));
    }
    // In the middle of the row, where a person clicks a row's text (its left
    // edge may hold controls of its own, such as check boxes).
    ClickAt(dialog, control, POINT{(item.left + item.right) / 2, item.top + 1}, keys, false);
    return true;
}

namespace {

// The label rectangle of a list view's or tree view's item, scrolled into
// view; false (a failure) when the control has no such item.
bool ItemLabel(HWND control, LPARAM item, POINT* at) {
    // The class name decides which messages apply; any other class never finds an item.
    char className[32] = {};
    GetClassNameA(control, className, sizeof className);
    RECT rect{};
    bool found = false;
    if (EqualNoCase(className, WC_LISTVIEWA)) {
        if (item >= 0 && item < SendMessageA(control, LVM_GETITEMCOUNT, 0, 0)) {
            SendMessageA(control, LVM_ENSUREVISIBLE, item, FALSE);
            rect.left = LVIR_LABEL;
            found = SendMessageA(control, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&rect)) != 0;
        }
    } else if (EqualNoCase(className, WC_TREEVIEWA)) {
        SendMessageA(control, TVM_ENSUREVISIBLE, 0, item);
        std::memcpy(&rect, &item, sizeof item);  // the item goes in, its rectangle comes out
        found = SendMessageA(control, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)) != 0;
    }
    if (!found) {
        Fail(std::string("the ") + className + " has no item " + std::to_string(item));
        return false;
    }
    *at = POINT{rect.left + 1, rect.top + 1};
    return true;
}

HWND TopWindow(HWND control) { return TopLevelOf(control); }

}  // namespace

bool ClickItem(HWND control, LPARAM item, WPARAM keys) {
    POINT at;
    if (!ItemLabel(control, item, &at)) return false;
    // The top-level window receives the pumping, since these item functions take no dialog.
    ClickAt(TopWindow(control), control, at, keys, false);
    return true;
}

bool RightClickItem(HWND control, LPARAM item) {
    POINT at;
    if (!ItemLabel(control, item, &at)) return false;
    if (!ActivateForClick(control)) return false;
    // Like `ClickAt`, the click is not posted when activation eats it, and false is returned then.
    PostMouseInput(control, WM_RBUTTONDOWN, MK_RBUTTON, at);
    PostMouseInput(control, WM_RBUTTONUP, 0, at);
    Pump(TopWindow(control));
    return true;
}

bool DoubleClickItem(HWND control, LPARAM item) {
    POINT at;
    if (!ItemLabel(control, item, &at)) return false;
    ClickAt(TopWindow(control), control, at, 0, true);
    return true;
}

bool DragItem(HWND control, LPARAM item) {
    POINT at;
    if (!ItemLabel(control, item, &at)) return false;
    if (!ActivateForClick(control)) return false;
    // One move 20 pixels right and down with the button held, then release there.
    const POINT to{at.x + 20, at.y + 20};
    PostMouseInput(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMouseInput(control, WM_MOUSEMOVE, MK_LBUTTON, to);
    PostMouseInput(control, WM_LBUTTONUP, 0, to);
    Pump(TopWindow(control));
    return true;
}

bool EditItemLabel(HWND control, LPARAM item, const std::string& text) {
    if (!ClickItem(control, item)) return false;
    if (!ClickItem(control, item)) return false;  // a second click on the selected label edits it
    HWND dialog = TopWindow(control);
    // The label edit is expected to have taken focus after the second click.
    HWND edit = GetFocus();
    char className[16] = {};
    if (edit) GetClassNameA(edit, className, sizeof className);
    if (!edit || !EqualNoCase(className, "Edit")) {
        Fail("the item's label cannot be edited");
        return false;
    }
    // (0, -1) selects the whole label text, Delete removes it, the new text is typed and Return
    // commits it.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    PostKey(dialog, VK_DELETE, true);
    PostKey(dialog, VK_DELETE, false);
    Pump(dialog);
    TypeChars(dialog, text);
    PostKey(dialog, VK_RETURN, true);
    PostKey(dialog, VK_RETURN, false);
    Pump(dialog);
    return true;
}

bool DoubleClickRow(HWND dialog, int id, int row) {
    if (!SelectRow(dialog, id, row)) return false;
    // `SelectRow` has already scrolled the row into view; only the double-click and release are
    // posted here.
    HWND control = FindControl(dialog, id);
    RECT item{LVIR_LABEL, 0, 0, 0};
    char className[32] = {};
    GetClassNameA(control, className, sizeof className);
    if (EqualNoCase(className, WC_LISTVIEWA))
        SendMessageA(control, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item));
    else
        SendMessageA(control, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item));
    const POINT at{item.left + 1, item.top + 1};
    PostMouseInput(control, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMouseInput(control, WM_LBUTTONUP, 0, at);
    Pump(dialog);
    return true;
}

bool PressKey(HWND dialog, int vk, bool shift, bool control) {
    if (!IsWindow(dialog)) {
        Fail("cannot press a key: the window is gone");
        return false;
    }
    if (shift) PostKey(dialog, VK_SHIFT, true);
    if (control) PostKey(dialog, VK_CONTROL, true);
    // The key is pumped down first; it may close the window, so releases are posted only while the
    // window exists, in reverse order of pressing.
    PostKey(dialog, vk, true);
    Pump(dialog);
    if (IsWindow(dialog)) {
        PostKey(dialog, vk, false);
        if (control) PostKey(dialog, VK_CONTROL, false);
        if (shift) PostKey(dialog, VK_SHIFT, false);
        Pump(dialog);
    }
    return true;
}

void HoldKeys(const std::vector<int>& keys, bool held) {
    // Sets held state directly, with no messages posted.
    for (int key : keys) SetKeyHeld(key, held);
}

bool PressAltKey(HWND dialog, char letter) {
    if (!IsWindow(dialog)) return false;
    HWND focus = GetFocus();
    // Bit 29 of lParam marks the Alt key as held.
    PostMessageA(focus ? focus : dialog, WM_SYSCHAR, static_cast<unsigned char>(letter), 1 << 29);
    Pump(dialog);
    return true;
}

bool MoveSlider(HWND dialog, int id, int position) {
    HWND control = UsableControl(dialog, id, "move the thumb of");
    if (!control) return false;
    int min = static_cast<int>(SendMessageA(control, TBM_GETRANGEMIN, 0, 0));
    int max = static_cast<int>(SendMessageA(control, TBM_GETRANGEMAX, 0, 0));
    // Positions outside the trackbar's range fail before any input is posted.
    if (position < min || position > max) {
        Fail("trackbar " + std::to_string(id) + " has no position " + std::to_string(position));
        return false;
    }
    RECT thumb;
    SendMessageA(control, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    POINT to = TrackbarPointOf(control, position);
    // When activation eats the click, nothing is posted.
    if (!ActivateForClick(control)) return true;
    // Drags from the thumb's centre to the point `TrackbarPointOf` gives for the position.
    PostMouseInput(control, WM_LBUTTONDOWN, MK_LBUTTON, POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    PostMouseInput(control, WM_MOUSEMOVE, MK_LBUTTON, to);
    PostMouseInput(control, WM_LBUTTONUP, 0, to);
    Pump(dialog);
    return true;
}

bool CloseWindow(HWND dialog) {
    if (!IsWindow(dialog)) return false;
    // Closes as the title bar's close command does, so the window may still refuse.
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump(dialog);
    return true;
}

bool IsOpen(HWND dialog) {
    if (!IsWindow(dialog)) return false;
    // A modal window that is no dialog (a form) is open while it shows.
    if (!DialogOf(dialog)) return IsWindowVisible(dialog);
    // A dialog counts as open until it has been ended, even before its window is destroyed.
    return !DialogEnded(dialog);
}

bool WaitForClose(HWND dialog, DWORD milliseconds) {
    DWORD start = GetTickCount();
    for (;;) {
        Pump(dialog);
        if (!IsOpen(dialog)) return true;
        // Unsigned subtraction keeps `waited` right across a tick-count wrap. Example: limit 500
        // ms, 200 waited, so the next wait lasts at most 300.
        DWORD waited = GetTickCount() - start;
        if (waited >= milliseconds) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - waited, QS_ALLINPUT);
    }
}

}  // namespace ui

namespace {

// The text of a tree item.
std::string TreeItemText(HWND tree, HTREEITEM item) {
    // Item text longer than 1023 characters is cut off.
    char text[1024] = {};
    TVITEMA data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return text;
}

HTREEITEM TreeNext(HWND tree, UINT code, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// A click on a tree item's label, unless it is the selected one already (a
// second click there would start editing its label).
void ClickTreeItem(HWND dialog, HWND tree, HTREEITEM item) {
    // Skipped when the item is already selected in the focused tree, since a second click would
    // start label editing.
    if (TreeNext(tree, TVGN_CARET, nullptr) == item && GetFocus() == tree) return;
    SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    RECT label{};
    std::memcpy(&label, &item, sizeof item);
    SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label));
    ClickAt(dialog, tree, POINT{label.left + 1, label.top + 1}, 0, false);
}

// The items a person sees in a tree, top to bottom.
std::vector<HTREEITEM> VisibleTreeItems(HWND tree) {
    std::vector<HTREEITEM> items;
    // Root, then each next visible item, giving expanded items in display order.
    for (HTREEITEM item = TreeNext(tree, TVGN_ROOT, nullptr); item; item = TreeNext(tree, TVGN_NEXTVISIBLE, item))
        items.push_back(item);
    return items;
}

bool SelectTreeRow(HWND dialog, HWND tree, int id, int row) {
    std::vector<HTREEITEM> items = VisibleTreeItems(tree);
    if (row < 0 || row >= static_cast<int>(items.size())) {
        Fail("tree view " + std::to_string(id) + " has no row " + std::to_string(row));
        return false;
    }
    ClickTreeItem(dialog, tree, items[static_cast<size_t>(row)]);
    return true;
}

bool IsClass(HWND control, const char* name) {
    char className[32] = {};
    GetClassNameA(control, className, sizeof className);
    return EqualNoCase(className, name);
}

}  // namespace

namespace ui {

bool ClickColumn(HWND dialog, int id, int column) {
    HWND control = UsableControl(dialog, id, "click a column header of");
    if (!control) return false;
    int left = 0;
    // The header's x offset is the sum of the widths of the columns before it; the click lands 2
    // pixels inside.
    for (int i = 0; i < column; ++i) left += static_cast<int>(SendMessageA(control, LVM_GETCOLUMNWIDTH, i, 0));
    LVCOLUMNA info{};
    info.mask = LVCF_WIDTH;
    // The column is checked after the sum, so a column past the end fails here.
    if (column < 0 || !SendMessageA(control, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&info))) {
        Fail("list view " + std::to_string(id) + " has no column " + std::to_string(column));
        return false;
    }
    ClickAt(dialog, control, POINT{left + 2, 2}, 0, false);
    return true;
}

bool SelectTreeNode(HWND dialog, int id, const std::vector<std::string>& labels) {
    HWND tree = UsableControl(dialog, id, "select a node of");
    if (!tree) return false;
    HTREEITEM item = nullptr;
    // Each label names a child of the node found so far, starting at the roots; names must match
    // exactly. A collapsed parent with children is opened first. An empty path clicks nothing and
    // returns false.
    for (size_t level = 0; level < labels.size(); ++level) {
        TVITEMA state{};
        state.mask = TVIF_STATE;
        state.hItem = item;
        state.stateMask = TVIS_EXPANDED;
        if (item) SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&state));
        if (item && !(state.state & TVIS_EXPANDED) && TreeNext(tree, TVGN_CHILD, item)) {
            // The parent opens as a person opens it: selected, then the right arrow.
            ClickTreeItem(dialog, tree, item);
            PressKey(dialog, VK_RIGHT);
        }
        HTREEITEM child = item ? TreeNext(tree, TVGN_CHILD, item) : TreeNext(tree, TVGN_ROOT, nullptr);
        while (child && TreeItemText(tree, child) != labels[level]) child = TreeNext(tree, TVGN_NEXT, child);
        if (!child) {
            Fail("tree view " + std::to_string(id) + " has no node " + labels[level]);
            return false;
        }
        item = child;
    }
    if (item) ClickTreeItem(dialog, tree, item);
    return item != nullptr;
}

bool EditLabel(HWND dialog, int id, const std::optional<std::string>& text) {
    HWND control = GetDlgItem(dialog, id);
    // The label edit is asked of a tree view, else of a list view; a missing control or no edit in
    // progress fails.
    UINT get = control && IsClass(control, WC_TREEVIEWA) ? TVM_GETEDITCONTROL : LVM_GETEDITCONTROL;
    HWND edit = control ? reinterpret_cast<HWND>(SendMessageA(control, get, 0, 0)) : nullptr;
    if (!edit) {
        Fail("control " + std::to_string(id) + " edits no label now");
        return false;
    }
    if (GetFocus() != edit) SetFocus(edit);
    if (text) {
        ClearFocusedText(dialog);
        TypeChars(dialog, *text);
    }
    // Return commits the new text; with no text Escape cancels the edit.
    PressKey(dialog, text ? VK_RETURN : VK_ESCAPE);
    return true;
}

}  // namespace ui
}  // namespace vpr::user

// Stands in for the system beep: the type is recorded for `Beeps` when a driver is installed, no
// sound is made and TRUE is always returned. The locks are taken in the same order as `Fail`.
extern "C" BOOL WINAPI MessageBeep(UINT type) {
    std::lock_guard lock(vpr::user::g_installMutex);
    if (vpr::user::g_driver) {
        std::lock_guard stateLock(vpr::user::g_driver->state_->mutex);
        vpr::user::g_driver->state_->beeps.push_back(type);
    }
    return TRUE;
}
