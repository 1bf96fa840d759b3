// The Select Dates dialog: single days on the twelve months of a year.
#include "snapin/pages/select_dates_dlg.h"

#include <cstdio>
#include <ctime>

#include "snapin/core/common_resource.h"
#include "snapin/pages/calendar_ctrl.h"
#include "snapin/pages/local_date.h"
#include "snapin/pages/pages_resource.h"
#include "snapin/pages/set_date_dlg.h"
#include "vpr/win/clock.h"

namespace {

// The calendars of January to December; the template places them in rows
// of four, not in the order of their ids.
constexpr int kMonthIds[12] = {5146, 5147, 5148, 5149, 5150, 5153, 5152, 5151, 5154, 5155, 5156, 5157};
// The years shown: 1972 to 2035.
constexpr int kLastYearBefore = 2034;
// Each bound is checked against the year being left: OnNextYear moves on only from 2034 or
// earlier, so 2034 goes to 2035 and 2035 stays; OnPrevYear moves back only from 1973 or later, so
// 1973 goes to 1972 and 1972 stays.
constexpr int kFirstYearAfter = 1973;

}  // namespace

// OnToggle reads the day from wParam and answers 1 when it took or freed a slot, 0 when it
// refused.
BEGIN_MESSAGE_MAP(CSelectDatesDlg, CDialog)
ON_MESSAGE(WM_CALENDAR_TOGGLE, OnToggle)
ON_BN_CLICKED(IDC_SELECT_NEXT_YEAR, OnNextYear)
ON_BN_CLICKED(IDC_SELECT_PREV_YEAR, OnPrevYear)
ON_BN_CLICKED(IDC_SELECT_RESET, OnReset)
ON_WM_DRAWITEM()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSelectDatesDlg::CSelectDatesDlg(CWnd* pParent) : CDialog(IDD_SELECT_DATES, pParent) {}

// Zero marks an empty slot; dates must hold at least kSlots entries, and m_count becomes the
// number of nonzero ones, so a day given twice is counted twice.
void CSelectDatesDlg::SetDates(const int32_t* dates) {
    m_count = 0;
    for (int i = 0; i < kSlots; ++i) {
        m_slots[i] = dates[i];
        if (dates[i]) ++m_count;
    }
}

// Picked days are packed to the front in slot order: slots {0, A, 0, B} give dates[0] = A and
// dates[1] = B, and entries past the last picked day keep what they held.
void CSelectDatesDlg::GetDates(int32_t* dates) const {
    int at = 0;
    for (int32_t date : m_slots)
        if (date) dates[at++] = date;
}

// Yields null when the control is missing or is not a CCalendarCtrl; month runs from 0 for January
// to 11 and is not checked.
CCalendarCtrl* CSelectDatesDlg::Month(int month) const {
    return dynamic_cast<CCalendarCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, kMonthIds[month])));
}

BOOL CSelectDatesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    int32_t now = static_cast<int32_t>(vpr::win::CurrentTime());
    int year = LocalTimeOf(now).tm_year + 1900;
    ShowYear(year);
    CCalendarCtrl* january = Month(0);
    if (january) {
        january->SetMonth(LocalMidnight(now));
        // Steps January's calendar back from today's month until it shows January, or until
        // PrevMonth reports it cannot move; from April that is three steps.
        while (LocalTimeOf(january->GetMonthDate()).tm_mon != 0 && january->PrevMonth()) {
        }
    }
    // Each calendar copies the month of the one before and moves one on, so they must be set in
    // order from February for the twelve to show one year.
    for (int month = 1; month < 12; ++month) {
        CCalendarCtrl* previous = Month(month - 1);
        CCalendarCtrl* calendar = Month(month);
        if (!previous || !calendar) continue;
        calendar->SetMonth(previous->GetMonthDate());
        calendar->NextMonth();
    }
    m_faces.Attach(this, {
        {IDC_SELECT_PREV_YEAR, IDI_PREV_YEAR, true, IDB_PREV_YEAR_NORMAL, IDB_PREV_YEAR_PRESSED,
         IDB_PREV_YEAR_FOCUSED, IDB_PREV_YEAR_DISABLED},
        {IDC_SELECT_NEXT_YEAR, IDI_NEXT_YEAR, true, IDB_NEXT_YEAR_NORMAL, IDB_NEXT_YEAR_PRESSED,
         IDB_NEXT_YEAR_FOCUSED, IDB_NEXT_YEAR_DISABLED},
    });
    // Marking waits until every calendar shows its month, since each day is handed to the calendar
    // of its own month.
    MarkYear(year);
    return TRUE;
}

void CSelectDatesDlg::ShowYear(int year) {
    char text[16];
    // Zero-padded to four digits, so 987 shows as "0987".
    std::snprintf(text, sizeof text, "%04d", year);
    SetDlgItemText(IDC_SELECT_YEAR, text);
}

void CSelectDatesDlg::MarkYear(int year) {
    for (int32_t& date : m_slots) {
        if (!date) continue;
        // Only days of the year shown are selected, one at a time on the calendar of their month.
        std::tm local = LocalTimeOf(date);
        if (local.tm_year + 1900 != year) continue;
        if (CCalendarCtrl* calendar = Month(local.tm_mon)) calendar->SelectDates(&date, 1);
    }
}

// A picked day is taken out of its slot; a new one goes into the first
// empty slot while fewer than 350 are picked.
LRESULT CSelectDatesDlg::OnToggle(WPARAM wParam, LPARAM) {
    int32_t date = static_cast<int32_t>(wParam);
    for (int32_t& slot : m_slots)
        if (slot == date) {
            slot = 0;
            --m_count;
            return 1;
        }
    if (m_count >= kSlots) {
        CString format, text, caption;
        format.LoadString(IDS_TOO_MANY_DATES);
        text.Format(format, kSlots);
        caption.LoadString(IDS_DRAVIK_WARNING);
        MessageBox(text, caption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    for (int32_t& slot : m_slots)
        if (!slot) {
            slot = date;
            ++m_count;
            return 1;
        }
    return 0;
}

void CSelectDatesDlg::OnNextYear() {
    CCalendarCtrl* january = Month(0);
    if (!january) return;
    // The year comes from January's calendar, not from the year text.
    int year = LocalTimeOf(january->GetMonthDate()).tm_year + 1900;
    if (year > kLastYearBefore) return;
    ShowYear(year + 1);
    for (int month = 0; month < 12; ++month)
        if (CCalendarCtrl* calendar = Month(month)) calendar->NextYear();
    MarkYear(year + 1);
}

void CSelectDatesDlg::OnPrevYear() {
    CCalendarCtrl* january = Month(0);
    if (!january) return;
    int year = LocalTimeOf(january->GetMonthDate()).tm_year + 1900;
    if (year < kFirstYearAfter) return;
    ShowYear(year - 1);
    for (int month = 0; month < 12; ++month)
        if (CCalendarCtrl* calendar = Month(month)) calendar->PrevYear();
    MarkYear(year - 1);
}

// The year shown stays; only the slots, the count and every calendar's selection are cleared.
void CSelectDatesDlg::OnReset() {
    m_count = 0;
    m_slots.fill(0);
    for (int month = 0; month < 12; ++month)
        if (CCalendarCtrl* calendar = Month(month)) calendar->ClearSelection();
}

void CSelectDatesDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT item) {
    // Draw answers false for controls it does not paint, and those get the default drawing.
    if (!m_faces.Draw(item)) CDialog::OnDrawItem(nIDCtl, item);
}

void CSelectDatesDlg::OnDestroy() {
    // The button faces are released while the dialog's controls still exist.
    m_faces.Release();
    CDialog::OnDestroy();
}
