// The Fault Tolerance page: two lists of applications, their back links on
// the listed applications, the rights of the associated objects, and bits
// 0x18 of "App:Flags".
#include "snapin/pages/fault_tolerance_page.h"

#include <algorithm>
#include <vector>

#include "snapin/core/app_library.h"
#include "snapin/core/directory_helper.h"
#include "snapin/core/schema_names.h"
#include "snapin/core/snapin_object_type.h"
#include "snapin/core/snapin_utilities.h"
#include "snapin/pages/object_attributes.h"
#include "snapin/pages/pages_resource.h"
#include "snapin/pages/ref_list_kit.h"

namespace {

// Four states of the up button, then the same four of the down button, in the order that
// DrawUpDown's offsets of 1 to 3 rely on.
constexpr LPCSTR kBitmapNames[] = {"UP_BUTTON_BMP", "UP_DISBUT_BMP", "UP_FOCBUT_BMP", "UP_CLICKBUT_BMP",
                                   "DN_BUTTON_BMP", "DN_DISBUT_BMP", "DN_FOCBUT_BMP", "DN_CLICKBUT_BMP"};
// Rights granted to each listed application on every object associated with this application.
constexpr DWORD kListedRights = DIR_ATTR_COMPARE | DIR_ATTR_READ;
// Prefixed to the listed application's name in the message shown when granting rights fails.
constexpr char kGrantFailed[] = "Error making the association to: ";
constexpr char kGrantFailedCaption[] = "Error";

// A row of the other list still lists the application unless the person
// deleted it there; a stored row that only moved (marked both ways) does.
bool ListedIn(const CRefItemList& rows, LPCSTR name) {
    // A row both deleted and added has been reordered by Renumber and still counts; a missing row,
    // or one only deleted, does not.
    const CRefItem* row = FindRefItem(&rows, name);
    return row && !(row->GetDeleted() && !row->GetAdded());
}

// One change of "App:Alt Back Link" naming this application, in a fresh
// request for the listed application: its status.
int ModifyAltBackLink(DIR_CONTEXT context, DirBuffer* request, LPCSTR listed, int change, LPCSTR application) {
    return theDirectoryHelper.ModifyOneValue(context, listed, request, change, snapin::kAttrAltBackLink,
                                             DIR_SYNTAX_DIST_NAME, application);
}

}  // namespace

BEGIN_MESSAGE_MAP(CFaultTolerancePage, CAttributePage)
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_FT_LB_ADD, OnAddLoadBalancing)
ON_BN_CLICKED(IDC_FT_LB_DELETE, OnDeleteLoadBalancing)
ON_LBN_SELCHANGE(IDC_FT_LB_LIST, OnSelChangeLoadBalancing)
ON_WM_DRAWITEM()
ON_BN_CLICKED(IDC_FT_ADD, OnAddFaultTolerance)
ON_BN_CLICKED(IDC_FT_DELETE, OnDeleteFaultTolerance)
ON_LBN_SELCHANGE(IDC_FT_LIST, OnSelChangeFaultTolerance)
ON_BN_CLICKED(IDC_FT_DOWN, OnMoveDown)
ON_BN_CLICKED(IDC_FT_UP, OnMoveUp)
ON_BN_CLICKED(IDC_FT_ENABLE, OnEnableFaultTolerance)
ON_BN_CLICKED(IDC_FT_LB_ENABLE, OnEnableLoadBalancing)
END_MESSAGE_MAP()

CFaultTolerancePage::CFaultTolerancePage()
    : CAttributePage(IDS_FT_TITLE, IDD_FAULT_TOLERANCE, HID_FAULT_TOLERANCE),
      m_loadBalancing(IDC_FT_LB_LIST, IDC_FT_LB_DELETE, {snapin::kClassApplication}),
      m_faultTolerance(IDC_FT_LIST, IDC_FT_DELETE, {snapin::kClassApplication}) {}

// Bitmaps are released here and again at destroy; ReleaseBitmaps nulls each handle, so the second
// pass deletes nothing twice.
CFaultTolerancePage::~CFaultTolerancePage() { ReleaseBitmaps(); }

void CFaultTolerancePage::ReleaseBitmaps() {
    for (HBITMAP& bitmap : m_bitmaps) {
        if (bitmap) DeleteObject(bitmap);
        bitmap = nullptr;
    }
}

void CFaultTolerancePage::EnableControls(std::initializer_list<int> ids, BOOL enable) {
    for (int id : ids) GetDlgItem(id)->EnableWindow(enable);
}

BOOL CFaultTolerancePage::OnInitDialog() {
    CAttributePage::OnInitDialog();
    m_loadBalancing.Attach(this);
    m_faultTolerance.Attach(this);
    LPCSTR application = GetCurrentObjectName();
    m_browseContext = BrowseStartContext(application);
    DIR_CONTEXT context = theDirectoryHelper.CreateContext();
    // Releasing first keeps a repeated init from losing the earlier handles.
    ReleaseBitmaps();
    // A bitmap that fails to load stays null, and DrawUpDown then draws nothing for that state.
    for (int i = 0; i < kBitmaps; ++i) m_bitmaps[i] = LoadBitmapA(AfxGetResourceHandle(), kBitmapNames[i]);
    DWORD flags = 0;
    int readStatus = context;
    if (context >= 0) {
        CObjectAttributes read(context, application,
                               {snapin::kAttrFaultTolerance, snapin::kAttrLoadBalancing, snapin::kAttrFlags});
        readStatus = read.Status();
        theDirectoryHelper.AppendRefItems(read.First(snapin::kAttrFaultTolerance), &m_faultTolerance.Rows());
        CRefItemList loadBalancing;
        theDirectoryHelper.AppendRefItems(read.First(snapin::kAttrLoadBalancing), &loadBalancing);
        m_loadBalancing.Take(loadBalancing);
        flags = read.Word(snapin::kAttrFlags);
    }
    // Rows are put in stored level order before the list is filled, so the list's order is the
    // saved priority order that Renumber writes back.
    SortByLevel();
    // Each entry's item data is read back as its CRefItem by MoveSelected and Renumber.
    for (POSITION pos = m_faultTolerance.Rows().GetHeadPosition(); pos;)
        AddRowEntry(m_faultTolerance.List(), static_cast<CRefItem*>(m_faultTolerance.Rows().GetNext(pos)));
    // A clear enable bit leaves the list and its Add button disabled; Delete and the arrows start
    // disabled in any case.
    if (flags & snapin::kFlagLoadBalancing)
        CheckDlgButton(IDC_FT_LB_ENABLE, BST_CHECKED);
    else
        EnableControls({IDC_FT_LB_ADD, IDC_FT_LB_LIST}, FALSE);
    if (flags & snapin::kFlagFaultTolerance)
        CheckDlgButton(IDC_FT_ENABLE, BST_CHECKED);
    else
        EnableControls({IDC_FT_ADD, IDC_FT_LIST}, FALSE);
    EnableControls({IDC_FT_LB_DELETE, IDC_FT_DELETE, IDC_FT_DOWN, IDC_FT_UP}, FALSE);
    // Rights run last, so a user who cannot write an attribute loses its controls even where a
    // flag enabled them.
    SetRights(context, application);
    if (context >= 0) DirFreeContext(context);
    // Clearing the flags mark discards anything set while the controls were being filled.
    m_bFlagsModified = FALSE;
    CheckRead(readStatus);
    return TRUE;
}

// Stable by level (unsigned), as passes of neighbour swaps leave it.
void CFaultTolerancePage::SortByLevel() {
    CRefItemList& list = m_faultTolerance.Rows();
    std::vector<CRefItem*> rows;
    while (!list.IsEmpty()) rows.push_back(static_cast<CRefItem*>(list.RemoveHead()));
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CRefItem* a, const CRefItem* b) { return a->GetLevel() < b->GetLevel(); });
    for (CRefItem* row : rows) list.AddTail(row);
}

void CFaultTolerancePage::SetRights(DIR_CONTEXT context, LPCSTR application) {
    // With no context both lists count as not editable.
    m_faultTolerance.m_bCanEdit =
        context >= 0 && theDirectoryHelper.CanWriteAttribute(context, application, snapin::kAttrFaultTolerance);
    if (!m_faultTolerance.m_bCanEdit)
        EnableControls({IDC_FT_ADD, IDC_FT_DELETE, IDC_FT_DOWN, IDC_FT_UP, IDC_FT_ENABLE}, FALSE);
    m_loadBalancing.m_bCanEdit =
        context >= 0 && theDirectoryHelper.CanWriteAttribute(context, application, snapin::kAttrLoadBalancing);
    if (!m_loadBalancing.m_bCanEdit) EnableControls({IDC_FT_LB_ADD, IDC_FT_LB_DELETE, IDC_FT_LB_ENABLE}, FALSE);
}

void CFaultTolerancePage::OnAddLoadBalancing() {
    if (m_loadBalancing.Add(m_browseContext)) TellHostModified();
}

void CFaultTolerancePage::OnAddFaultTolerance() {
    if (m_faultTolerance.Add(m_browseContext)) TellHostModified();
}

void CFaultTolerancePage::OnDeleteLoadBalancing() {
    if (m_loadBalancing.Delete()) TellHostModified();
}

void CFaultTolerancePage::OnDeleteFaultTolerance() {
    if (m_faultTolerance.Delete()) TellHostModified();
}

void CFaultTolerancePage::OnSelChangeLoadBalancing() { m_loadBalancing.SelChange(); }

void CFaultTolerancePage::OnSelChangeFaultTolerance() {
    // On a list the user cannot edit, selection changes leave Delete and the arrows disabled.
    if (!m_faultTolerance.m_bCanEdit) return;
    m_faultTolerance.SelChange();
    CListBox& list = m_faultTolerance.List();
    // The arrows need exactly one selected row: Up unless it is the first, Down unless it is the
    // last. With 3 rows and the third selected, Up is enabled and Down is not.
    int selected = list.GetSelCount();
    int count = list.GetCount();
    int index = -1;
    if (selected == 1) list.GetSelItems(1, &index);
    GetDlgItem(IDC_FT_UP)->EnableWindow(selected == 1 && index > 0 && count > 1);
    GetDlgItem(IDC_FT_DOWN)->EnableWindow(selected == 1 && count >= 2 && index != count - 1);
}

void CFaultTolerancePage::OnMoveUp() { MoveSelected(-1); }
void CFaultTolerancePage::OnMoveDown() { MoveSelected(+1); }

// Moves the single selected row one place by deleting and reinserting its string with the same
// item data pointer. The new position reaches the directory only through Renumber at save.
void CFaultTolerancePage::MoveSelected(int step) {
    CListBox& list = m_faultTolerance.List();
    int index = -1;
    if (list.GetSelItems(1, &index) != 1) return;
    int to = index + step;
    int count = list.GetCount();
    // A move past either end does nothing.
    if (to < 0 || to >= count) return;
    auto* row = static_cast<CRefItem*>(list.GetItemDataPtr(index));
    list.DeleteString(static_cast<UINT>(index));
    if (list.InsertString(to, row->GetName()) == to) {
        list.SetItemDataPtr(to, row);
        list.SetSel(to, TRUE);
    }
    GetDlgItem(IDC_FT_UP)->EnableWindow(to != 0);
    GetDlgItem(IDC_FT_DOWN)->EnableWindow(to != count - 1);
    m_faultTolerance.m_bModified = TRUE;
    TellHostModified();
}

void CFaultTolerancePage::OnEnableFaultTolerance() {
    // Unchecking also disables Delete and the arrows; checking brings back only Add and the list,
    // and a selection change brings back the rest.
    if (IsDlgButtonChecked(IDC_FT_ENABLE))
        EnableControls({IDC_FT_ADD, IDC_FT_LIST}, TRUE);
    else
        EnableControls({IDC_FT_ADD, IDC_FT_DELETE, IDC_FT_LIST, IDC_FT_UP, IDC_FT_DOWN}, FALSE);
    m_bFlagsModified = TRUE;
    TellHostModified();
}

void CFaultTolerancePage::OnEnableLoadBalancing() {
    if (IsDlgButtonChecked(IDC_FT_LB_ENABLE))
        EnableControls({IDC_FT_LB_ADD, IDC_FT_LB_LIST}, TRUE);
    else
        EnableControls({IDC_FT_LB_ADD, IDC_FT_LB_DELETE, IDC_FT_LB_LIST}, FALSE);
    m_bFlagsModified = TRUE;
    TellHostModified();
}

// The arrow buttons draw from bitmaps; other owner-drawn items go to DrawRefRow, and only the ones
// it does not draw reach the base class.
void CFaultTolerancePage::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT item) {
    if (nIDCtl == IDC_FT_UP || nIDCtl == IDC_FT_DOWN)
        DrawUpDown(nIDCtl, item);
    else if (!DrawRefRow(m_hWnd, item, 0))
        CAttributePage::OnDrawItem(nIDCtl, item);
}

void CFaultTolerancePage::DrawUpDown(int id, const DRAWITEMSTRUCT* item) {
    int first = id == IDC_FT_UP ? kUp : kDown;
    // Disabled beats pressed, which beats focused, so a focused, pressed button uses the clicked
    // bitmap at first + 3.
    int which = (item->itemState & ODS_DISABLED)   ? first + 1
                : (item->itemState & ODS_SELECTED) ? first + 3
                : (item->itemState & ODS_FOCUS)    ? first + 2
                                                   : first;
    if (m_bitmaps[which])
        theSnapinUtilities.DrawTransparentBitmap(item->hDC, m_bitmaps[which], item->rcItem.left, item->rcItem.top);
}

void CFaultTolerancePage::OnDestroy() {
    m_loadBalancing.Close();
    m_faultTolerance.Close();
    ReleaseBitmaps();
    CAttributePage::OnDestroy();
}

// Stores each row's list position in its flags, which WriteAppList sends as the level of added
// rows. A stored row whose position differs from its saved level is marked both deleted and added.
// A row saved at level 0 and moved to index 2 is therefore removed at level 0 and added at level
// 2.
void CFaultTolerancePage::Renumber() {
    CListBox& list = m_faultTolerance.List();
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* row = static_cast<CRefItem*>(list.GetItemDataPtr(i));
        // Entries with no row pointer, or whose item data cannot be read, are skipped.
        if (!row || row == reinterpret_cast<CRefItem*>(LB_ERR)) continue;
        DWORD position = static_cast<DWORD>(i);
        row->SetFlags(position);
        if (!row->GetAdded() && row->GetLevel() != position) {
            row->SetAdded(1);
            row->SetDeleted(1);
        }
    }
}

// Each step that succeeds clears its own mark; the first failing step's
// status is what the save reports.
LONG CFaultTolerancePage::Save() {
    // Nothing is written, and 0 is returned, when neither list nor the flags changed.
    if (!m_faultTolerance.m_bModified && !m_loadBalancing.m_bModified && !m_bFlagsModified) return 0;
    if (ReadFailed()) return 0;
    return WriteCurrentObject([this](DIR_CONTEXT context, LPCSTR application) {
        CFirstFailure failure;
        if (m_faultTolerance.m_bModified && m_faultTolerance.IsShown()) {
            // Only the fault tolerance list is ordered, so Renumber runs only before that list is
            // written.
            Renumber();
            if (!failure.Keep(WriteAppList(context, m_faultTolerance.Rows(), m_loadBalancing.Rows(),
                                           snapin::kAttrFaultTolerance, application)))
                m_faultTolerance.m_bModified = FALSE;
        }
        if (m_loadBalancing.m_bModified && m_loadBalancing.IsShown()) {
            // Each list gets the other's rows, so removing an application that the other list
            // still names keeps its back link and rights.
            if (!failure.Keep(WriteAppList(context, m_loadBalancing.Rows(), m_faultTolerance.Rows(),
                                           snapin::kAttrLoadBalancing, application)))
                m_loadBalancing.m_bModified = FALSE;
        }
        if (m_bFlagsModified && ::IsWindow(::GetDlgItem(m_hWnd, IDC_FT_ENABLE))) {
            if (!failure.Keep(WriteFlags(context, application))) m_bFlagsModified = FALSE;
        }
        return failure.Get();
    });
}

// The list's changes collect in request A for this application, sent at
// the end (and whenever it fills); each listed application's back link
// goes in its own request B.
int CFaultTolerancePage::WriteAppList(DIR_CONTEXT context, CRefItemList& rows, CRefItemList& otherRows,
                                      LPCSTR attribute, LPCSTR application) {
    uint32_t syntax = 0;
    // The syntax decides whether values go as plain names or as typed names carrying level and
    // interval. Any other syntax puts the change with no value.
    int status = DirGetAttributeSyntax(context, attribute, &syntax);
    // An empty list writes nothing and reports success before the syntax status is looked at.
    if (rows.IsEmpty()) return 0;
    if (status != DIR_SUCCESS) return status;
    CRefItemList associated;
    // associated holds the objects whose back links name this application; each listed
    // application's rights on them are granted or revoked below.
    theDirectoryHelper.ReadRefList(context, application, &associated, snapin::kAttrBackLink);
    CRequestBuffer a, b;
    status = a.Alloc(kPageRequestSize);
    if (status == DIR_SUCCESS) status = DirInitRequest(context, DIR_OP_MODIFY, a.get());
    if (status == DIR_SUCCESS) status = b.Alloc(kPageRequestSize);
    if (status != DIR_SUCCESS) {
        // associated is freed by DeleteRows on this return and on the final one.
        DeleteRows(associated);
        return status;
    }
    CFirstFailure failure;
    bool changed = false;
    // Puts one change of this application's list attribute into request A and keeps any failure.
    // Removals pass the stored level, and additions pass the position from Renumber.
    auto putListed = [&](int change, const CRefItem* row, DWORD level) {
        CString name = row->GetName();
        int put = theDirectoryHelper.PutChange(context, application, a.get(), change, attribute);
        if (put != DIR_SUCCESS) return failure.Keep(put);
        if (syntax == DIR_SYNTAX_DIST_NAME) {
            put = theDirectoryHelper.PutValue(context, application, a.get(), change, attribute, DIR_SYNTAX_DIST_NAME,
                                              static_cast<LPCSTR>(name));
        } else if (syntax == DIR_SYNTAX_TYPED_NAME) {
            DirTypedName value{const_cast<char*>(static_cast<LPCSTR>(name)), level, row->GetInterval()};
            put = theDirectoryHelper.PutValue(context, application, a.get(), change, attribute, DIR_SYNTAX_TYPED_NAME,
                                              &value);
        }
        return failure.Keep(put);
    };

    // Removals go before additions, so a reordered row is removed at its old level before it is
    // added at its new one.
    for (POSITION pos = rows.GetHeadPosition(); pos;) {
        auto* row = static_cast<CRefItem*>(rows.GetNext(pos));
        if (!row->GetDeleted()) continue;
        changed = true;
        CString listed = row->GetName();
        // The back link and rights stay while the other list still names the application; the
        // value leaves this list either way.
        if (!ListedIn(otherRows, listed)) {
            // An application removed meanwhile took its back links with it.
            int unlinked = ModifyAltBackLink(context, b.get(), listed, DIR_CHANGE_REMOVE_VALUE, application);
            // A listed application that no longer exists counts as unlinked, not as a failure.
            if (unlinked != DIR_ERR_NO_SUCH_OBJECT) failure.Keep(unlinked);
            for (POSITION user = associated.GetHeadPosition(); user;) {
                CString object = static_cast<CRefItem*>(associated.GetNext(user))->GetName();
                // Only the low byte of the result decides whether all rights are removed.
                if (theAppLibrary.CanRevokeAllRights(context, object, listed, application) & 0xFF)
                    theAppLibrary.RemoveAllRightsFromObject(context, listed, object);
            }
        }
        putListed(DIR_CHANGE_REMOVE_VALUE, row, row->GetLevel());
    }

    for (POSITION pos = rows.GetHeadPosition(); pos;) {
        auto* row = static_cast<CRefItem*>(rows.GetNext(pos));
        if (!row->GetAdded()) continue;
        changed = true;
        CString listed = row->GetName();
        LONG granted = 0;
        // granted holds the status of the last grant in the loop; with no associated objects it
        // stays 0 and the row goes on to its back link.
        for (POSITION user = associated.GetHeadPosition(); user;) {
            CString object = static_cast<CRefItem*>(associated.GetNext(user))->GetName();
            granted = theAppLibrary.GrantRightsToObject(context, listed, DIR_ALL_ATTRIBUTES_RIGHTS, object,
                                                        kListedRights);
        }
        // A row is written only with its rights and back link: an
        // application removed since it was added is named and left out, as
        // one whose rights or back link failed is; the rest is saved.
        if (granted == DIR_ERR_NO_SUCH_OBJECT) {
            ShowObjectGone(listed);
            continue;
        }
        if (granted != 0) {
            // This failure is shown but not kept, so it does not change the status the save
            // reports.
            MessageBox(CString(kGrantFailed) + listed, kGrantFailedCaption, MB_OK);
            continue;
        }
        int linked = ModifyAltBackLink(context, b.get(), listed, DIR_CHANGE_ADD_VALUE, application);
        if (linked == DIR_ERR_NO_SUCH_OBJECT) {
            ShowObjectGone(listed);
            continue;
        }
        // Keep returns nonzero on a failure, so that row's value is left out of request A.
        if (failure.Keep(linked)) continue;
        putListed(DIR_CHANGE_ADD_VALUE, row, row->GetFlags());
    }

    // Request A is sent once, after all removals and additions, and only if some row was deleted
    // or added; its failure counts only if nothing failed earlier.
    if (changed) failure.Keep(DirModifyObject(context, application, nullptr, 0, a.get()));
    DeleteRows(associated);
    return failure.Get();
}

// Writes only the two enable bits from the check boxes, put under the fault tolerance mask by
// PutAppFlags. put is set unconditionally, even when both bits are clear.
int CFaultTolerancePage::WriteFlags(DIR_CONTEXT context, LPCSTR application) {
    CRequestBuffer request;
    int status = request.Alloc(kPageRequestSize);
    if (status != DIR_SUCCESS) return status;
    DWORD pageBits = (IsDlgButtonChecked(IDC_FT_ENABLE) ? snapin::kFlagFaultTolerance : 0) |
                     (IsDlgButtonChecked(IDC_FT_LB_ENABLE) ? snapin::kFlagLoadBalancing : 0);
    return theDirectoryHelper.ModifyWithAppFlags(context, application, request.get(), [&](DirBuffer* buffer, bool* put) {
        *put = true;
        return theDirectoryHelper.PutAppFlags(context, application, buffer, pageBits,
                                              snapin::kFaultToleranceFlagsMask);
    });
}
