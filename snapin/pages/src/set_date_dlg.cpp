// The Set Date dialog: one day on a calendar in single selection.
#include "snapin/pages/set_date_dlg.h"

#include <ctime>

#include "snapin/pages/calendar_ctrl.h"
#include "snapin/pages/pages_resource.h"
#include "vpr/locale/locale.h"
#include "vpr/win/clock.h"

// Formats the day in the locale's date form (%x); when the time cannot be converted to local time
// the text stays empty.
CString DateText(int32_t date) {
    std::tm local{};
    char text[31] = {};
    if (vpr::win::ToLocalTime(date, &local)) LocFormat(text, sizeof text, "%x", &local);
    return text;
}

BEGIN_MESSAGE_MAP(CSetDateDlg, CDialog)
ON_MESSAGE(WM_CALENDAR_TOGGLE, OnToggle)
ON_BN_CLICKED(IDC_SET_DATE_TODAY, OnToday)
ON_BN_CLICKED(IDC_SET_DATE_PREV_YEAR, OnPrevYear)
ON_BN_CLICKED(IDC_SET_DATE_PREV_MONTH, OnPrevMonth)
ON_BN_CLICKED(IDC_SET_DATE_NEXT_MONTH, OnNextMonth)
ON_BN_CLICKED(IDC_SET_DATE_NEXT_YEAR, OnNextYear)
ON_WM_DRAWITEM()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSetDateDlg::CSetDateDlg(CWnd* pParent)
    : CDialog(IDD_SET_DATE, pParent), m_date(static_cast<int32_t>(vpr::win::CurrentTime())) {}

// Null when the calendar control is missing or is not a CCalendarCtrl.
CCalendarCtrl* CSetDateDlg::Calendar() const {
    return dynamic_cast<CCalendarCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_SET_DATE_CALENDAR)));
}

BOOL CSetDateDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Only the four move buttons get faces; OnDrawItem paints them and OnDestroy releases them.
    m_faces.Attach(this, {
        {IDC_SET_DATE_PREV_YEAR, IDI_PREV_YEAR, true, IDB_PREV_YEAR_NORMAL, IDB_PREV_YEAR_PRESSED,
         IDB_PREV_YEAR_FOCUSED, IDB_PREV_YEAR_DISABLED},
        {IDC_SET_DATE_PREV_MONTH, IDI_PREV_MONTH, true, IDB_PREV_MONTH_NORMAL, IDB_PREV_MONTH_PRESSED,
         IDB_PREV_MONTH_FOCUSED, IDB_PREV_MONTH_DISABLED},
        {IDC_SET_DATE_NEXT_MONTH, IDI_NEXT_MONTH, true, IDB_NEXT_MONTH_NORMAL, IDB_NEXT_MONTH_PRESSED,
         IDB_NEXT_MONTH_FOCUSED, IDB_NEXT_MONTH_DISABLED},
        {IDC_SET_DATE_NEXT_YEAR, IDI_NEXT_YEAR, true, IDB_NEXT_YEAR_NORMAL, IDB_NEXT_YEAR_PRESSED,
         IDB_NEXT_YEAR_FOCUSED, IDB_NEXT_YEAR_DISABLED},
    });
    // m_date starts at the moment of construction; single selection is set before that day is
    // selected.
    if (CCalendarCtrl* calendar = Calendar()) {
        calendar->SetSingleSelection();
        calendar->SelectDate(m_date);
    }
    // The text follows m_date even when there is no calendar.
    ShowDate();
    return TRUE;
}

void CSetDateDlg::ShowDate() { SetDlgItemText(IDC_SET_DATE_TEXT, DateText(m_date)); }

LRESULT CSetDateDlg::OnToggle(WPARAM, LPARAM) {
    // wParam is ignored: the picked day is read back as the calendar's focus date.
    if (CCalendarCtrl* calendar = Calendar()) m_date = calendar->GetFocusDate();
    ShowDate();
    return 1;
}

void CSetDateDlg::OnToday() {
    // With a calendar, m_date is reread as its focus date after now is selected, so the text
    // matches what the calendar holds; without one it stays the raw current time.
    m_date = static_cast<int32_t>(vpr::win::CurrentTime());
    if (CCalendarCtrl* calendar = Calendar()) {
        calendar->SelectDate(m_date);
        m_date = calendar->GetFocusDate();
    }
    ShowDate();
}

// The moves change only the month shown; the date stays the one picked.
void CSetDateDlg::OnPrevYear() {
    if (CCalendarCtrl* calendar = Calendar()) calendar->PrevYear();
}
void CSetDateDlg::OnPrevMonth() {
    if (CCalendarCtrl* calendar = Calendar()) calendar->PrevMonth();
}
void CSetDateDlg::OnNextMonth() {
    if (CCalendarCtrl* calendar = Calendar()) calendar->NextMonth();
}
void CSetDateDlg::OnNextYear() {
    if (CCalendarCtrl* calendar = Calendar()) calendar->NextYear();
}

void CSetDateDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT item) {
    // Controls without a face fall through to the default drawing.
    if (!m_faces.Draw(item)) CDialog::OnDrawItem(nIDCtl, item);
}

void CSetDateDlg::OnDestroy() {
    m_faces.Release();
    CDialog::OnDestroy();
}
