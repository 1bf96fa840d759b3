// The month calendar: its window class, layout, painting, keyboard, mouse
// and the moves between months and years.
#include "snapin/pages/calendar_ctrl.h"

#include <ctime>

#include "snapin/pages/local_date.h"
#include "snapin/pages/pages_resource.h"
#include "vpr/mfc/dc.h"
#include "vpr/user/controls.h"
#include "vpr/user/gdi.h"
#include "vpr/user/images.h"
#include "vpr/win/clock.h"

namespace {

// Only years 1971 to 2037 can be shown; dates whose year falls outside this range are ignored.
constexpr int kFirstYear = 1971;
constexpr int kLastYear = 2037;
// These are the first string ids. A month's name is `kMonthNames + tm_mon` (0 to 11), and a day's
// letter is `kDayNames + i` (0 to 6, starting on Sunday).
constexpr int kMonthNames = IDS_MONTH_JANUARY;
constexpr int kDayNames = IDS_DAY_SUNDAY;
constexpr int kSecondsPerDay = 86400;

bool YearShown(int year) { return year >= kFirstYear && year <= kLastYear; }

int YearOf(int32_t date) { return LocalTimeOf(date).tm_year + 1900; }

// The same day at the given hour, with the daylight-saving state left to the
// run-time library; 12:00 and midnight keep the day.
int32_t AtHour(int32_t date, int hour) {
    std::tm tm = LocalTimeOf(date);
    tm.tm_hour = hour;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return static_cast<int32_t>(vpr::win::FromLocalTime(&tm));
}
// Noon keeps day arithmetic safe from daylight-saving shifts of an hour, which could otherwise
// push a midnight onto the day before.
int32_t AtNoon(int32_t date) { return AtHour(date, 12); }

// The day `days` after (before, when negative) the date's day, at 12:00.
int32_t AddDays(int32_t date, int days) {
    // `tm_mday` can leave 1 to 31 here; for example, 1 March minus one day gives 0. The day walks
    // in `BuildGrid` and the month moves count on `FromLocalTime` carrying such values into the
    // neighbouring month.
    std::tm tm = LocalTimeOf(date);
    tm.tm_mday += days;
    tm.tm_hour = 12;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return static_cast<int32_t>(vpr::win::FromLocalTime(&tm));
}

// The same day a year later or earlier, as a difference in seconds;
// 29 February becomes 28 February.
int64_t YearStep(int32_t base, int years) {
    // The hour of `base` is kept. For example, 29 February 2024 plus one year becomes 28 February
    // 2025. The result is returned as a 64-bit difference so that `MoveBy` can range-check it.
    std::tm tm = LocalTimeOf(base);
    tm.tm_year += years;
    if (tm.tm_mon == 1 && tm.tm_mday == 29) tm.tm_mday = 28;
    tm.tm_isdst = -1;
    return vpr::win::FromLocalTime(&tm) - base;
}

// The window procedure of the class until the object takes the window over
// on WM_NCCREATE.
LRESULT CALLBACK CalendarWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // If subclassing fails, the object is deleted and FALSE is returned, which makes window
    // creation fail.
    if (message == WM_NCCREATE) {
        // From here on the object's handlers run; it deletes itself after
        // WM_NCDESTROY.
        auto* calendar = new CCalendarCtrl;
        if (!calendar->SubclassWindow(hwnd)) {
            delete calendar;
            return FALSE;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The height is in logical units. A width of 0 lets the font mapper choose.
HFONT MakeFont(int height, int weight, const char* face) {
    return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0,
                       VARIABLE_PITCH | FF_SWISS, face);
}

// Each call creates and deletes its own brush.
void Fill(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// The old pen is selected back in before the new one is deleted.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The rectangle is taken by value, so `DrawText` cannot alter the caller's rectangle.
void Text(HDC dc, const CString& text, RECT rect, UINT format) {
    DrawTextA(dc, text, text.GetLength(), &rect, format | DT_SINGLELINE | DT_VCENTER);
}

}  // namespace

// An already registered class counts as success, so repeated calls do nothing. The class has no
// background brush because `OnEraseBkgnd` paints the background.
BOOL RegisterCalendarClass(HINSTANCE instance) {
    WNDCLASSA existing{};
    if (GetClassInfoA(instance, CCalendarCtrl::kClassName, &existing)) return TRUE;
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = CalendarWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = CCalendarCtrl::kClassName;
    return RegisterClassA(&wc) != 0;
}

BEGIN_MESSAGE_MAP(CCalendarCtrl, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEACTIVATE()
ON_WM_KEYDOWN()
ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

void CCalendarCtrl::PostNcDestroy() { delete this; }

// The layout is derived from the client size. For a 150×140 client: the title bar bottom is
// 140/7+2 = 22, a cell is (140−22)/7 = 16 high, and the grid starts at 22+16 = 38. The grid is
// 150−4 = 146 wide, so a cell is 146/7 = 20 wide. That leaves one day-name row and six week rows.
int CCalendarCtrl::OnCreate(LPCREATESTRUCTA) {
    if (Default() == -1) return -1;
    GetClientRect(&m_client);
    m_singleSelection = 0;
    m_parent = ::GetParent(m_hWnd);

    m_titleBar = m_client;
    m_titleBar.bottom = m_client.Height() / 7 + 2;
    m_cellHeight = (m_client.bottom - m_titleBar.Height()) / 7;
    m_titleText = m_titleBar;
    // The title text rectangle is copied before the bar is narrowed, so the text keeps its own 4
    // and 2 pixel insets.
    m_titleText.DeflateRect(4, 2);
    m_titleBar.DeflateRect(1, 0);
    m_grid = m_client;
    m_grid.top = m_titleBar.bottom + m_cellHeight;
    m_grid.DeflateRect(2, 0);
    m_cellWidth = m_grid.Width() / 7;

    m_monthFont = MakeFont(11, FW_BOLD, "Arial");
    m_titleSideFont = MakeFont(9, FW_DONTCARE, "Small Fonts");
    m_dayFont = MakeFont(9, FW_BOLD, "Small Fonts");
    m_dayNameFont = MakeFont(8, FW_NORMAL, "Small Fonts");
    // −1 in both means no focus cell.
    m_focusColumn = m_focusRow = -1;

    // Any day name missing from the resources falls back to its one-letter form.
    static const char* const kLetters[7] = {"S", "M", "T", "W", "T", "F", "S"};
    for (int i = 0; i < 7; ++i)
        if (!m_dayNames[i].LoadString(kDayNames + i)) m_dayNames[i] = kLetters[i];

    // Both values are noon times, the same as the cell dates built by `AddDays`. That is what lets
    // `OnPaint` find today with a plain equality test.
    m_monthDate = AtNoon(static_cast<int32_t>(vpr::win::CurrentTime()));
    m_today = m_monthDate;
    BuildTitle();
    BuildGrid();
    return 0;
}

void CCalendarCtrl::OnDestroy() {
    // Fonts are set to null after deletion, so a second pass deletes nothing twice.
    for (HFONT* font : {&m_monthFont, &m_titleSideFont, &m_dayFont, &m_dayNameFont}) {
        if (*font) DeleteObject(*font);
        *font = nullptr;
    }
    Default();
}

// The year is split for the title. For example, 2024 gives "20", drawn at the left, and "24",
// drawn at the right.
void CCalendarCtrl::BuildTitle() {
    std::tm tm = LocalTimeOf(m_monthDate);
    m_monthName.LoadString(kMonthNames + tm.tm_mon);
    CString year;
    year.Format("%d", tm.tm_year + 1900);
    m_century = year.Left(2);
    m_year = year.Right(2);
}

// The walk goes back to the 1st, then back to a Sunday, and 42 cells (six weeks) follow. `inMonth`
// flips at each 1st. For a 31-day month starting on Wednesday, cells 0 to 2 are outside it,
// `m_firstDayColumn` is 3, the next 1st lands at cell 34, and so the last day is at row 4, column
// 5. A second 1st always appears, since at the latest it falls at cell 6+31 = 37.
void CCalendarCtrl::BuildGrid() {
    int32_t day = m_monthDate;
    while (LocalTimeOf(day).tm_mday != 1) day = AddDays(day, -1);
    while (LocalTimeOf(day).tm_wday != 0) day = AddDays(day, -1);
    int inMonth = 0;
    bool firstSeen = false;
    for (int i = 0; i < 42; ++i) {
        std::tm tm = LocalTimeOf(day);
        if (tm.tm_mday == 1) {
            inMonth = !inMonth;
            if (!firstSeen) {
                firstSeen = true;
                m_firstDayColumn = i;
            } else {
                m_lastDayRow = (i - 1) / 7;
                m_lastDayColumn = (i - 1) % 7;
            }
        }
        // Every rebuild clears all of the marks.
        m_cells[i] = Cell{tm.tm_mday, day, inMonth, 0};
        day = AddDays(day, 1);
    }
}

// For example, index 9 is column 2, row 1.
CRect CCalendarCtrl::GetCellRect(int index) const {
    int left = m_grid.left + (index % 7) * m_cellWidth;
    int top = m_grid.top + (index / 7) * m_cellHeight;
    return CRect(left, top, left + m_cellWidth, top + m_cellHeight);
}

void CCalendarCtrl::Repaint() {
    // Nothing is invalidated before the window exists.
    if (m_hWnd) Invalidate(TRUE);
}

// ---- operations -------------------------------------------------------------

void CCalendarCtrl::SetSingleSelection() { m_singleSelection = 1; }

// Dates whose year cannot be shown are ignored. The grid rebuild drops all existing marks.
void CCalendarCtrl::SetMonth(int32_t date) {
    if (!YearShown(YearOf(date))) return;
    m_monthDate = AtNoon(date);
    BuildTitle();
    BuildGrid();
    Repaint();
}

// After `SetMonth`, `m_monthDate` is the date at noon. It therefore matches exactly one cell,
// which gets the focus and the mark.
void CCalendarCtrl::SelectDate(int32_t date) {
    if (!YearShown(YearOf(date))) return;
    SetMonth(date);
    for (int i = 0; i < 42; ++i)
        if (m_cells[i].date == m_monthDate) {
            SetFocusCell(i % 7, i / 7);
            m_cells[i].selected = 1;
        }
    Repaint();
}

// Each date is compared with the cell's local midnight, so only midnights match. Existing marks
// stay, and cells outside the month can be marked too, although they are painted blank.
void CCalendarCtrl::SelectDates(const int32_t* dates, int count) {
    for (Cell& cell : m_cells) {
        int32_t midnight = LocalMidnight(cell.date);
        for (int i = 0; i < count; ++i)
            if (dates[i] == midnight) cell.selected = 1;
    }
    Repaint();
}

void CCalendarCtrl::ClearSelection() {
    ClearAll();
    Repaint();
}

// This clears the marks without repainting, for callers that repaint afterwards.
void CCalendarCtrl::ClearAll() {
    for (Cell& cell : m_cells) cell.selected = 0;
}

int32_t CCalendarCtrl::GetMonthDate() const { return LocalMidnight(m_monthDate); }

// The result is 0 unless the calendar is in single-selection mode and a cell has the focus.
int32_t CCalendarCtrl::GetFocusDate() const {
    if (!m_singleSelection || m_focusRow < 0) return 0;
    return LocalMidnight(m_cells[GetFocusIndex()].date);
}

// The focus cell's day is used when there is one; otherwise the shown month's noon is used.
int32_t CCalendarCtrl::BaseDate() const { return m_focusRow < 0 ? m_monthDate : m_cells[GetFocusIndex()].date; }

// The walk goes from the 1st of the base month, 27 days on, then day by day to the next 1st. For
// example, 15 January leads to 28 January and then to 1 February, whatever the month length.
int CCalendarCtrl::NextMonth() {
    int32_t base = BaseDate();
    std::tm first = LocalTimeOf(base);
    first.tm_mday = 1;
    first.tm_isdst = -1;
    int32_t target = AddDays(static_cast<int32_t>(vpr::win::FromLocalTime(&first)), 27);
    while (LocalTimeOf(target).tm_mday != 1) target = AddDays(target, 1);
    return MoveBy(base, static_cast<int64_t>(target) - base);
}

// Stepping 27 days back from the 1st always lands in the previous month. For example, 1 August
// minus 27 days is 5 July, which then walks back to 1 July.
int CCalendarCtrl::PrevMonth() {
    int32_t base = BaseDate();
    std::tm first = LocalTimeOf(base);
    first.tm_mday = 1;
    first.tm_isdst = -1;
    int32_t target = AddDays(static_cast<int32_t>(vpr::win::FromLocalTime(&first)), -27);
    while (LocalTimeOf(target).tm_mday != 1) target = AddDays(target, -1);
    return MoveBy(base, static_cast<int64_t>(target) - base);
}

int CCalendarCtrl::NextYear() {
    int32_t base = BaseDate();
    return MoveBy(base, YearStep(base, 1));
}

int CCalendarCtrl::PrevYear() {
    int32_t base = BaseDate();
    return MoveBy(base, YearStep(base, -1));
}

// Shows the month of base + seconds when its year can be shown; the focus
// cell goes either way.
int CCalendarCtrl::MoveBy(int32_t base, int64_t seconds) {
    // The focus cell is dropped even when the move is refused. The 64-bit sum catches targets that
    // do not fit the 32-bit date.
    SetFocusCell(-1, -1);
    int64_t target = static_cast<int64_t>(base) + seconds;
    if (target < 0 || target > INT32_MAX || !YearShown(YearOf(static_cast<int32_t>(target)))) {
        Repaint();
        return 0;
    }
    SetMonth(static_cast<int32_t>(target));
    return 1;
}

// ---- input ------------------------------------------------------------------

void CCalendarCtrl::SetFocusCell(int column, int row) {
    m_focusColumn = column;
    m_focusRow = row;
}

// Asks the parent, then inverts the focus cell's mark when it agrees.
void CCalendarCtrl::ToggleFocusCell() {
    // Cells outside the month never toggle, and the parent is not asked about them. The parent
    // gets the cell's local midnight and this control's id, and a nonzero reply allows the toggle.
    Cell& cell = m_cells[GetFocusIndex()];
    if (!cell.inMonth) return;
    LRESULT allowed = ::SendMessageA(m_parent, WM_CALENDAR_TOGGLE, static_cast<WPARAM>(LocalMidnight(cell.date)),
                                     static_cast<LPARAM>(GetDlgCtrlID()));
    if (allowed) cell.selected = !cell.selected;
}

// In single-selection mode every mark is cleared before the toggle. Clicking the already marked
// day therefore leaves it marked, unless the parent refuses, in which case nothing is marked.
void CCalendarCtrl::OnLButtonDown(UINT, CPoint point) {
    if (m_grid.PtInRect(point) && m_cellWidth > 0 && m_cellHeight > 0) {
        if (m_singleSelection) ClearAll();
        int column = (point.x - m_grid.left) / m_cellWidth;
        int row = (point.y - m_grid.top) / m_cellHeight;
        // Leftover pixels to the right and below the grid give a column of 7 or a row of 6, which
        // are rejected here. In the 146-wide example, x offsets 140 to 145 give column 7.
        if (column >= 0 && column <= 6 && row >= 0 && row <= 5) {
            SetFocusCell(column, row);
            ToggleFocusCell();
        }
    }
    Repaint();
    Default();
}

// A click gives the calendar the keyboard focus before activation goes on.
int CCalendarCtrl::OnMouseActivate(CWnd*, UINT, UINT) {
    SetFocus();
    return static_cast<int>(Default());
}

// Arrows and the space bar belong to the calendar, not to the dialog's
// keyboard navigation.
UINT CCalendarCtrl::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

// The focus only ever moves among the month's own days, wrapping between the first and last day.
// With no focus cell, Left and Up start at the last day, while Right and Down start at the first.
void CCalendarCtrl::OnKeyDown(UINT key, UINT, UINT) {
    int column = m_focusColumn, row = m_focusRow;
    bool none = row < 0;
    bool onLastDay = !none && row == m_lastDayRow && column == m_lastDayColumn;
    switch (key) {
    case VK_SPACE:
        if (!none) {
            if (m_singleSelection) ClearAll();
            ToggleFocusCell();
            Repaint();
        }
        break;
    case VK_LEFT:
        // This also catches the no-focus case, where both row and column are −1.
        if (row <= 0 && column <= m_firstDayColumn)
            SetFocusCell(m_lastDayColumn, m_lastDayRow);
        else if (column == 0)
            SetFocusCell(6, row - 1);
        else
            SetFocusCell(column - 1, row);
        Repaint();
        break;
    case VK_RIGHT:
        if (none || onLastDay)
            SetFocusCell(m_firstDayColumn, 0);
        else if (column == 6)
            SetFocusCell(row == m_lastDayRow ? m_firstDayColumn : 0, row == m_lastDayRow ? 0 : row + 1);
        else
            SetFocusCell(column + 1, row);
        Repaint();
        break;
    case VK_UP:
    case VK_DOWN: {
        bool up = key == VK_UP;
        if (none) {
            if (up)
                SetFocusCell(m_lastDayColumn, m_lastDayRow);
            else
                SetFocusCell(m_firstDayColumn, 0);
        } else {
            // The loop always ends, because rows 1 to `m_lastDayRow`−1 lie entirely inside the
            // month.
            do {
                if (up)
                    row = row == 0 ? m_lastDayRow : row - 1;
                else
                    row = row == m_lastDayRow ? 0 : row + 1;
            } while (!m_cells[row * 7 + column].inMonth);
            SetFocusCell(column, row);
        }
        Repaint();
        break;
    }
    default: break;
    }
    // Every key, whether handled or not, still gets default processing.
    Default();
}

void CCalendarCtrl::OnSetFocus(CWnd*) {
    // `m_hasFocus` drives the title colour and the focus rectangle.
    m_hasFocus = 1;
    Repaint();
    Default();
}

void CCalendarCtrl::OnKillFocus(CWnd*) {
    m_hasFocus = 0;
    Repaint();
    Default();
}

// ---- painting ---------------------------------------------------------------

BOOL CCalendarCtrl::OnEraseBkgnd(CDC* pDC) {
    // The whole client is filled here, which stands in for the class background brush.
    Fill(pDC->GetSafeHdc(), m_client, GetSysColor(COLOR_WINDOW));
    return TRUE;
}

void CCalendarCtrl::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    COLORREF window = GetSysColor(COLOR_WINDOW), windowText = GetSysColor(COLOR_WINDOWTEXT);

    // The title bar shows the active caption colour only while the calendar has the focus.
    Fill(dc, m_titleBar, GetSysColor(m_hasFocus ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    HGDIOBJ oldFont = SelectObject(dc, m_titleSideFont);
    Text(dc, m_century, m_titleText, DT_LEFT);
    Text(dc, m_year, m_titleText, DT_RIGHT);
    SelectObject(dc, m_monthFont);
    Text(dc, m_monthName, m_titleText, DT_CENTER);

    SelectObject(dc, m_dayNameFont);
    SetTextColor(dc, windowText);
    for (int c = 0; c < 7; ++c) {
        // The day-name row sits between the title bar and the grid, one cell high.
        CRect name(m_grid.left + c * m_cellWidth, m_titleBar.bottom, m_grid.left + (c + 1) * m_cellWidth,
                   m_titleBar.bottom + m_cellHeight);
        Fill(dc, name, window);
        Text(dc, m_dayNames[c], name, DT_CENTER);
    }

    SelectObject(dc, m_dayFont);
    for (int i = 0; i < 42; ++i) {
        const Cell& cell = m_cells[i];
        CRect rect = GetCellRect(i);
        if (!cell.inMonth) {
            Fill(dc, rect, window);
            continue;
        }
        // Marked days are inverted, with window-text colour behind window-colour digits.
        Fill(dc, rect, cell.selected ? windowText : window);
        COLORREF text = cell.selected ? window : windowText;
        // Today's number is red whether or not it is marked.
        if (cell.date == m_today) text = RGB(255, 0, 0);
        SetTextColor(dc, text);
        CString number;
        number.Format("%d", cell.day);
        Text(dc, number, rect, DT_CENTER);
    }
    // The original font is restored before painting ends.
    SelectObject(dc, oldFont);

    // The focus rectangle is drawn only with the keyboard focus and on a day of the month.
    if (m_hasFocus && m_focusRow >= 0 && m_cells[GetFocusIndex()].inMonth) {
        CRect focus = GetCellRect(GetFocusIndex());
        DrawFocusRect(dc, &focus);
    }

    // This draws a sunken border: shadow on the top and left, highlight on the bottom and right.
    // The bottom line runs to `right + 1` because `LineTo` leaves out its end point.
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    int right = m_client.right - 1, bottom = m_client.bottom - 1;
    Line(dc, 0, 0, right, 0, shadow);
    Line(dc, 0, 0, 0, bottom, shadow);
    Line(dc, 0, bottom, right + 1, bottom, light);
    Line(dc, right, 0, right, bottom, light);
    EndPaint(m_hWnd, &ps);
}
