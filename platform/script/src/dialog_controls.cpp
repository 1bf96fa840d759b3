/*
 * Carries out a script's commands on dialog controls by reading controls through window messages
 * and acting on them through the UI driver. Each control is first looked up with ControlOwner, so
 * on a property sheet the page now shown is searched before the sheet itself. KindOf then sorts
 * the control by window class, and Rows turns every list-like kind into one list of text and
 * selection. FindRow, ChooseRow and ShowControl all match against or print that list. A row is
 * named by its exact text or by "#N" counted from 1, and it reaches the driver counted from 0.
 */
#include "dialog_controls.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "commctrl.h"
#include "prsht.h"
#include "vpr/user/dialog.h"
#include "vpr/script/script_session.h"
#include "vpr/user/ui_driver.h"

namespace vpr::script {
namespace {

namespace ui = vpr::user::ui;

// Every class that KindOf does not recognise counts as kText, which covers edits, buttons and
// statics; commands that need rows refuse such controls.
enum class Kind { kText, kListBox, kComboBox, kListView, kTreeView };

// The class name is compared without regard to case, so "listbox" and "ListBox" give the same
// kind. A name longer than the 64-byte buffer is cut and then matches none of the names, so it
// falls to kText.
Kind KindOf(HWND control) {
    char name[64] = {};
    GetClassNameA(control, name, sizeof name);
    if (!strcasecmp(name, "ListBox")) return Kind::kListBox;
    if (!strcasecmp(name, "ComboBox")) return Kind::kComboBox;
    if (!strcasecmp(name, WC_LISTVIEWA)) return Kind::kListView;
    if (!strcasecmp(name, WC_TREEVIEWA)) return Kind::kTreeView;
    return Kind::kText;
}

// One entry of a list, combo, list view or tree, in the form that the matching and printing code
// shares.
struct Row {
    std::string text;
    bool selected = false;
};

// A tree item's text and whether it is selected.
Row TreeRow(HWND tree, HTREEITEM item) {
    // Item text longer than 1023 characters is cut to fit this buffer.
    char text[1024] = {};
    TVITEMA data{};
    data.mask = TVIF_TEXT | TVIF_STATE;
    data.hItem = item;
    data.stateMask = TVIS_SELECTED;
    data.pszText = text;
    data.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return Row{text, (data.state & TVIS_SELECTED) != 0};
}

// Gives the rows in control order, so index i here is the 0-based row number handed to the driver.
// A kText control yields an empty list.
std::vector<Row> Rows(HWND control, Kind kind) {
    std::vector<Row> rows;
    if (kind == Kind::kListBox) {
        int count = static_cast<int>(SendMessageA(control, LB_GETCOUNT, 0, 0));
        int current = static_cast<int>(SendMessageA(control, LB_GETCURSEL, 0, 0));
        // In a multiple- or extended-selection list box, LB_GETCURSEL does not describe every
        // selected row, so each row is then asked with LB_GETSEL instead.
        bool several = GetWindowLongA(control, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXTLEN returns LB_ERR (-1) on failure; clamping it to 0 keeps the size from
            // wrapping to a huge unsigned value.
            std::string text(static_cast<size_t>(std::max<LRESULT>(SendMessageA(control, LB_GETTEXTLEN, i, 0), 0)), '\0');
            std::vector<char> buffer(text.size() + 1);
            SendMessageA(control, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
            bool selected = several ? SendMessageA(control, LB_GETSEL, i, 0) > 0 : i == current;
            rows.push_back(Row{buffer.data(), selected});
        }
    } else if (kind == Kind::kComboBox) {
        int count = static_cast<int>(SendMessageA(control, CB_GETCOUNT, 0, 0));
        // CB_GETCURSEL gives -1 when nothing is chosen, which matches no index, so every row then
        // shows as unselected.
        int current = static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::vector<char> buffer(static_cast<size_t>(std::max<LRESULT>(SendMessageA(control, CB_GETLBTEXTLEN, i, 0), 0)) + 1);
            SendMessageA(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
            rows.push_back(Row{buffer.data(), i == current});
        }
    } else if (kind == Kind::kTreeView) {
        // The items a person sees, top to bottom.
        auto next = [control](UINT code, HTREEITEM item) {
            return reinterpret_cast<HTREEITEM>(SendMessageA(control, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
        };
        // TVGN_NEXTVISIBLE skips the children of collapsed items, so row numbers count only
        // expanded items. ShowTree, by contrast, walks every item.
        for (HTREEITEM item = next(TVGN_ROOT, nullptr); item; item = next(TVGN_NEXTVISIBLE, item))
            rows.push_back(TreeRow(control, item));
    } else if (kind == Kind::kListView) {
        int count = static_cast<int>(SendMessageA(control, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[1024] = {};
            LVITEMA item{};
            item.pszText = text;
            item.cchTextMax = sizeof text;
            // The zero-initialised iSubItem asks for the first column, so only the item's main
            // label is compared and shown.
            SendMessageA(control, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
            bool selected = SendMessageA(control, LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED;
            rows.push_back(Row{text, selected});
        }
    }
    return rows;
}

// Prints the siblings starting at item, each followed at once by its own subtree at one level
// deeper. The marker takes one character, then 1 + 2*level spaces come before the text. For
// example, a selected item at level 1 prints as "*" followed by three spaces and the text.
void ShowTree(HWND tree, HTREEITEM item, int level, std::ostream& out) {
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        Row row = TreeRow(tree, item);
        out << (row.selected ? "*" : " ") << std::string(1 + 2 * level, ' ') << row.text << "\n";
        ShowTree(tree,
                 reinterpret_cast<HTREEITEM>(
                     SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
                 level + 1, out);
    }
}

std::string WindowText(HWND window) {
    int length = GetWindowTextLengthA(window);
    std::vector<char> text(static_cast<size_t>(length) + 1);
    // The buffer holds length + 1 bytes so the terminating NUL fits; a window with no text gives
    // "".
    GetWindowTextA(window, text.data(), length + 1);
    return text.data();
}

}  // namespace

// The tab control is the sign of a property sheet. A control that the current page lacks, or any
// control on an ordinary dialog, is looked up on the dialog itself.
HWND ControlOwner(HWND dialog, int id) {
    if (GetDlgItem(dialog, IDC_PROPSHEET_TABS)) {
        auto page = reinterpret_cast<HWND>(SendMessageA(dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
        if (page && GetDlgItem(page, id)) return page;
    }
    return dialog;
}

namespace {

// The row (from 0) that a text or "#N" names; -1 with the problem set.
int FindRow(HWND dialog, int id, const std::string& which, HWND* owner, std::string* problem) {
    *owner = ControlOwner(dialog, id);
    HWND control = GetDlgItem(*owner, id);
    if (!control) {
        *problem = "no control " + std::to_string(id);
        return -1;
    }
    Kind kind = KindOf(control);
    if (kind == Kind::kText) {
        *problem = "control " + std::to_string(id) + " has no rows";
        return -1;
    }
    std::vector<Row> rows = Rows(control, kind);
    int row = -1;
    long number = 0;
    // ParseNumber accepts signs and the 0x and 0 prefixes, so "#0" and "#-2" parse and are then
    // refused by the range check. "#x" does not parse and is matched as the literal text "#x".
    if (which.size() > 1 && which[0] == '#' && ParseNumber(which.substr(1), &number)) {
        row = static_cast<int>(number) - 1;
        if (number < 1 || row >= static_cast<int>(rows.size())) {
            *problem = "control " + std::to_string(id) + " has no row " + which.substr(1);
            return -1;
        }
    } else {
        // The loop stops at the first match, so when two rows share a text the upper one is
        // chosen.
        for (size_t i = 0; i < rows.size() && row < 0; ++i)
            if (rows[i].text == which) row = static_cast<int>(i);
        if (row < 0) *problem = "control " + std::to_string(id) + " has no row \"" + which + "\"";
    }
    return row;
}

// Gives the virtual-key code for a key name, or 0 when the name is unknown. Names in the table
// match without regard to case.
int VirtualKey(const std::string& name) {
    static const std::pair<const char*, int> kKeys[] = {
        {"left", VK_LEFT},     {"right", VK_RIGHT},   {"up", VK_UP},       {"down", VK_DOWN},
        {"pgup", VK_PRIOR},    {"pageup", VK_PRIOR},  {"pgdn", VK_NEXT},   {"pagedown", VK_NEXT},
        {"home", VK_HOME},     {"end", VK_END},       {"insert", VK_INSERT}, {"delete", VK_DELETE},
        {"tab", VK_TAB},       {"enter", VK_RETURN},  {"escape", VK_ESCAPE}, {"esc", VK_ESCAPE},
        {"backspace", VK_BACK}, {"space", VK_SPACE},
    };
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [text, vk] : kKeys)
        if (lower == text) return vk;
    // F1 to F12 follow each other.
    std::string digits = lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f' ? lower.substr(1) : "";
    if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(c) != 0; })) {
        int function = std::stoi(digits);
        if (function >= 1 && function <= 12) return VK_F1 + function - 1;
    }
    // Letter and digit virtual-key codes equal their upper-case ASCII codes, so "a" gives 'A'. A
    // lone "f" also ends here, as the F key.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return std::toupper(static_cast<unsigned char>(name[0]));
    return 0;
}

}  // namespace

std::string OpenRow(HWND dialog, int id, const std::string& which) {
    HWND owner = nullptr;
    std::string problem;
    int row = FindRow(dialog, id, which, &owner, &problem);
    if (row < 0) return problem;
    // The driver receives the page or dialog that owns the control, not necessarily the sheet,
    // together with the 0-based row.
    ui::DoubleClickRow(owner, id, row);
    return "";
}

std::string PressNamedKey(HWND dialog, int id, const std::string& name, bool shift, bool control) {
    HWND owner = ControlOwner(dialog, id);
    HWND window = GetDlgItem(owner, id);
    if (!window) return "no control " + std::to_string(id);
    int vk = VirtualKey(name);
    if (!vk) return "no key " + name;
    // Typing an empty text is the way used to click the control into focus. If it does not
    // succeed, no key is pressed and no problem is returned here.
    if (GetFocus() != window && !ui::Type(owner, id, "")) return "";
    ui::PressKey(owner, vk, shift, control);
    return "";
}

std::string PressKeyAtFocus(HWND dialog, const std::string& name) {
    int vk = VirtualKey(name);
    if (!vk) return "no key " + name;
    // No control is named, so the key goes to whatever has the focus inside the dialog.
    ui::PressKey(dialog, vk);
    return "";
}

std::string ChooseRow(HWND dialog, int id, const std::string& which, bool add) {
    HWND owner = ControlOwner(dialog, id);
    HWND control = GetDlgItem(owner, id);
    if (!control) return "no control " + std::to_string(id);
    Kind kind = KindOf(control);
    if (kind == Kind::kText) return "control " + std::to_string(id) + " has no rows";
    std::vector<Row> rows = Rows(control, kind);
    int row = -1;
    long number = 0;
    // The same number-or-text rules as FindRow apply: "#3" selects the third row (index 2), and
    // otherwise the first row with exactly that text is chosen.
    if (which.size() > 1 && which[0] == '#' && ParseNumber(which.substr(1), &number)) {
        row = static_cast<int>(number) - 1;
        if (number < 1 || row >= static_cast<int>(rows.size()))
            return "control " + std::to_string(id) + " has no row " + which.substr(1);
    } else {
        for (size_t i = 0; i < rows.size() && row < 0; ++i)
            if (rows[i].text == which) row = static_cast<int>(i);
        if (row < 0) return "control " + std::to_string(id) + " has no row \"" + which + "\"";
    }
    // MK_CONTROL makes the click act as a Ctrl-click, which keeps rows that were already selected.
    ui::SelectRow(owner, id, row, add ? MK_CONTROL : 0);  // the driver reports what a person could not do
    return "";
}

std::string ShowControl(HWND dialog, int id, std::ostream& out) {
    // Printing never changes the control; a missing control is the only failure.
    HWND control = GetDlgItem(ControlOwner(dialog, id), id);
    if (!control) return "no control " + std::to_string(id);
    Kind kind = KindOf(control);
    if (kind == Kind::kText) {
        out << id << ": " << WindowText(control) << "\n";
        return "";
    }
    out << id << ":\n";
    if (kind == Kind::kTreeView) {
        // Printing starts from the first root item at level 0, and ShowTree then reaches the rest
        // through sibling and child links.
        ShowTree(control, reinterpret_cast<HTREEITEM>(SendMessageA(control, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, out);
        return "";
    }
    // Each row prints as "* " when selected and as two spaces otherwise, followed by the row's
    // text.
    for (const Row& row : Rows(control, kind)) out << (row.selected ? "* " : "  ") << row.text << "\n";
    return "";
}

namespace {
std::string TabTitle(HWND tabs, int index) {
    char title[128] = {};
    // The fields in order are the mask, two state fields, the text buffer and its size, the image
    // and the lParam. Only the text is asked for, and it is cut to 127 characters.
    TCITEMA item{TCIF_TEXT, 0, 0, title, sizeof title, 0, 0};
    SendMessageA(tabs, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item));
    return title;
}
}  // namespace

std::string CurrentPageTitle(HWND sheet) {
    HWND tabs = GetDlgItem(sheet, IDC_PROPSHEET_TABS);
    // On a sheet with no tab selected, TCM_GETCURSEL gives -1 and the tab query finds nothing, so
    // the title stays empty.
    return tabs ? TabTitle(tabs, static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0))) : "";
}

std::string GotoPage(HWND sheet, const std::string& which) {
    HWND tabs = GetDlgItem(sheet, IDC_PROPSHEET_TABS);
    if (!tabs) return "the dialog has no pages";
    int count = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    int index = -1;
    long number = 0;
    // A number is tried first. "2" means the second tab, while "0" or a negative number leaves
    // index at -1, so the same text is then looked up as a title.
    if (ParseNumber(which, &number)) index = static_cast<int>(number) - 1;
    for (int i = 0; index < 0 && i < count; ++i)
        if (which == TabTitle(tabs, i)) index = i;
    // For example, "5" on a sheet with 3 tabs gives index 4, which is at least count and so is
    // refused.
    if (index < 0 || index >= count) return "no page " + which;
    ui::ClickTab(sheet, index);
    // If the selection did not move after the click, the current page refused to be left.
    if (SendMessageA(tabs, TCM_GETCURSEL, 0, 0) != index) return "the page may not be left now";
    return "";
}

std::string DialogName(HWND dialog) {
    // The result has the form: dialog, then the template number, then the caption in double
    // quotes. It names the dialog in output lines and in errors.
    return "dialog " + std::to_string(vpr::user::DialogTemplateId(dialog)) + " \"" + WindowText(dialog) + "\"";
}

}  // namespace vpr::script
