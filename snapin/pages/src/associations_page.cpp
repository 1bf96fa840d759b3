// The Associations page: both sides of each association, written row by row.
#include "snapin/pages/associations_page.h"

#include <cstring>

#include "snapin/core/app_library.h"
#include "snapin/core/common_resource.h"
#include "snapin/core/directory_helper.h"
#include "snapin/core/schema_names.h"
#include "snapin/core/snapin_object_type.h"
#include "snapin/pages/pages_resource.h"
#include "snapin/pages/ref_list_kit.h"

namespace {

// These are the rights `GrantAssociatedObjectRights` gives an object over its own attributes:
// compare and read.
constexpr DWORD kOwnRights = DIR_ATTR_COMPARE | DIR_ATTR_READ;

// The object may read its own attribute.
bool ObjectReadsOwn(DIR_CONTEXT context, LPCSTR object, LPCSTR attribute) {
    // `rights` starts at zero, so a failed effective-rights call counts as "cannot read".
    uint32_t rights = 0;
    return DirGetEffectiveRights(context, object, object, attribute, &rights) == DIR_SUCCESS &&
           (rights & DIR_ATTR_READ) != 0;
}

// One change of the object's associations with one typed-name value, in a
// fresh modify request.
int ModifyTypedName(DIR_CONTEXT context, DirBuffer* request, LPCSTR object, int change, LPCSTR name,
                    DWORD level) {
    // The typed-name structure holds a non-const name pointer, which is why the cast is needed.
    // The value lives only for the duration of this call.
    DirTypedName value{const_cast<char*>(name), level, 0};
    return theDirectoryHelper.ModifyOneValue(context, object, request, change, snapin::kAttrAssociations,
                                             DIR_SYNTAX_TYPED_NAME, &value);
}

}  // namespace

// This lets an associated user, group or container read its own name-like attribute and its
// associations. Each object gets one attribute chosen by class, plus the associations attribute.
// Both grants use `kOwnRights`, and their results are ignored.
void GrantAssociatedObjectRights(DIR_CONTEXT context, LPCSTR object) {
    DirObjectInfo info{};
    DirReadObjectInfo(context, object, nullptr, &info);
    // A user gets the right on "Full Name". Any other base class, such as a group, gets it on
    // "Description".
    LPCSTR own = std::strcmp(info.baseClass, snapin::kClassUser) == 0 ? "Full Name" : "Description";
    theAppLibrary.GrantRightsToObject(context, object, own, object, kOwnRights);
    theAppLibrary.GrantRightsToObject(context, object, snapin::kAttrAssociations, object, kOwnRights);
}

BEGIN_MESSAGE_MAP(CAssociationsPage, CAttributePage)
ON_BN_CLICKED(IDC_ASSOC_ADD, OnAdd)
ON_BN_CLICKED(IDC_ASSOC_DELETE, OnDelete)
ON_LBN_SELCHANGE(IDC_ASSOC_LIST, OnSelChange)
ON_WM_DRAWITEM()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CAssociationsPage::CAssociationsPage()
    : CAttributePage(IDS_ASSOC_TITLE, IDD_ASSOCIATIONS, HID_ASSOCIATIONS),
      m_objects(IDC_ASSOC_LIST, IDC_ASSOC_DELETE, {"User", "Group", "Organization", "Organizational Unit"}) {}

// The rows come from the application's back-link attribute, that is, the objects that point at it.
// Rights are set whether or not a context could be made, and the context is freed only when it was
// created.
BOOL CAssociationsPage::OnInitDialog() {
    CAttributePage::OnInitDialog();
    m_objects.Attach(this);
    LPCSTR application = GetCurrentObjectName();
    m_browseContext = BrowseStartContext(application);
    DIR_CONTEXT context = theDirectoryHelper.CreateContext();
    if (context >= 0) {
        m_objects.Load(context, application, snapin::kAttrBackLink);
        SetRights(context, application);
        DirFreeContext(context);
    } else {
        // A negative context makes `SetRights` disable editing, because `m_bCanEdit` requires
        // `context >= 0`.
        SetRights(context, application);
    }
    // Delete waits for a selection. `OnSelChange` is what enables it.
    GetDlgItem(IDC_ASSOC_DELETE)->EnableWindow(FALSE);
    return TRUE;
}

void CAssociationsPage::SetRights(DIR_CONTEXT context, LPCSTR application) {
    // Either right is enough for editing: write access to the back link, or to the ACL.
    m_objects.m_bCanEdit = context >= 0 && (theDirectoryHelper.CanWriteAttribute(context, application, snapin::kAttrBackLink) ||
                                  theDirectoryHelper.CanWriteAttribute(context, application, "ACL"));
    if (m_objects.m_bCanEdit) return;
    // A read-only page disables its label and both buttons. Rows can still be viewed.
    for (int id : {IDC_ASSOC_LABEL, IDC_ASSOC_ADD, IDC_ASSOC_DELETE}) GetDlgItem(id)->EnableWindow(FALSE);
}

void CAssociationsPage::OnAdd() {
    // The host hears of a change only when `Add` reports that something was actually added.
    if (m_objects.Add(m_browseContext)) TellHostModified();
}

void CAssociationsPage::OnDelete() {
    if (m_objects.Delete()) TellHostModified();
}

void CAssociationsPage::OnSelChange() { m_objects.SelChange(); }

void CAssociationsPage::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT item) {
    // Items that `DrawRefRow` does not draw fall through to the base class. The list rows start at
    // x = 0 because this page has no flag columns.
    if (!DrawRefRow(m_hWnd, item, 0)) CAttributePage::OnDrawItem(nIDCtl, item);
}

void CAssociationsPage::OnDestroy() {
    // The row helper is closed before the base teardown runs.
    m_objects.Close();
    CAttributePage::OnDestroy();
}

LONG CAssociationsPage::Save() {
    // Saving is skipped, with status 0, when nothing changed or the list is not shown. The
    // modified flag is cleared only when the write succeeds, so a failed save can be tried again.
    if (!m_objects.m_bModified || !m_objects.IsShown()) return 0;
    LONG status = WriteCurrentObject(
        [this](DIR_CONTEXT context, LPCSTR application) { return WriteAssociations(context, application); });
    if (status == 0) m_objects.m_bModified = FALSE;
    return status;
}

// Changing a target object first needs write access to its associations; otherwise the refusal
// holds that right check's result. After that, either write access to the object's ACL, or the
// object already being able to read its own associations and launcher configuration, is enough.
// Failing both, the refusal becomes `DIR_ERR_NO_ACCESS`.
BOOL CAssociationsPage::CanChangeTarget(DIR_CONTEXT context, LPCSTR object, int* refusal) {
    *refusal = theDirectoryHelper.WriteRight(context, object, snapin::kAttrAssociations);
    if (*refusal != DIR_SUCCESS) return 0;
    if (theDirectoryHelper.CanWriteAttribute(context, object, "ACL")) return 1;
    if (ObjectReadsOwn(context, object, snapin::kAttrAssociations) &&
        ObjectReadsOwn(context, object, snapin::kAttrLauncherConfig))
        return 1;
    *refusal = DIR_ERR_NO_ACCESS;
    return 0;
}

// The application's back links collect in request A, sent at the end (and
// whenever it fills); each object's typed name goes in its own request B.
// A row whose step fails is left and the others go on; the first failure
// is what the save reports.
int CAssociationsPage::WriteAssociations(DIR_CONTEXT context, LPCSTR application) {
    // The rows are owned by `m_objects`. Only rows marked deleted or added are acted on.
    CRefItemList& rows = m_objects.Rows();
    if (rows.IsEmpty()) return 0;
    CRequestBuffer a, b;
    // Each setup step runs only if the one before succeeded. Any failure returns before anything
    // is written.
    int status = a.Alloc(kPageRequestSize);
    if (status == DIR_SUCCESS) status = DirInitRequest(context, DIR_OP_MODIFY, a.get());
    if (status == DIR_SUCCESS) status = b.Alloc(kPageRequestSize);
    if (status != DIR_SUCCESS) return status;
    CFirstFailure failure;
    bool changed = false;
    // The change and the value are queued in request `a` and sent later. A nonzero result makes
    // the loops skip the rest of that row.
    auto putBackLink = [&](int change, LPCSTR object) {
        int put = theDirectoryHelper.PutChange(context, application, a.get(), change, snapin::kAttrBackLink);
        if (put == DIR_SUCCESS)
            put = theDirectoryHelper.PutValue(context, application, a.get(), change, snapin::kAttrBackLink,
                                              DIR_SYNTAX_DIST_NAME, object);
        return failure.Keep(put);
    };

    // All removals run before any additions, so an object both removed and re-added is handled in
    // that order.
    for (POSITION pos = rows.GetHeadPosition(); pos;) {
        auto* row = static_cast<CRefItem*>(rows.GetNext(pos));
        if (!row->GetDeleted()) continue;
        CString object = row->GetName();
        int refusal = 0;
        if (!CanChangeTarget(context, object, &refusal)) {
            ShowRefusal(IDS_CANNOT_REMOVE_TARGET, object, refusal);
            continue;
        }
        // `changed` is set as soon as a row passes the rights check, even if its later steps fail.
        // That is enough to make the final send of `a` happen.
        changed = true;
        // If queuing the back-link removal fails, the object's rights and typed name are left
        // untouched.
        if (putBackLink(DIR_CHANGE_REMOVE_VALUE, object)) continue;
        // The result of revoking rights is not checked, so the removal goes on either way.
        theAppLibrary.RevokeAllRights(context, object, application, application);
        SearchValueResult found{};
        // A return of 1 means the value was found. The stored name and level then identify the
        // exact typed value to remove. Any other result removes nothing from the object.
        if (theDirectoryHelper.SearchValue(context, object, snapin::kAttrAssociations, application, &found) == 1)
            failure.Keep(ModifyTypedName(context, b.get(), object, DIR_CHANGE_REMOVE_VALUE, found.name, found.level));
    }

    for (POSITION pos = rows.GetHeadPosition(); pos;) {
        auto* row = static_cast<CRefItem*>(rows.GetNext(pos));
        if (!row->GetAdded()) continue;
        CString object = row->GetName();
        int refusal = 0;
        if (!CanChangeTarget(context, object, &refusal)) {
            ShowRefusal(IDS_CANNOT_ADD_TARGET, object, refusal);
            continue;
        }
        changed = true;
        // Rights come first. When the grant fails, a message is shown and nothing is queued or
        // written for that object.
        if (theAppLibrary.GrantAllRights(context, object, application) != 0) {
            ShowNameMessage(IDS_GRANT_FAILED, object, IDS_DRAVIK_ERROR, true);
            continue;
        }
        if (putBackLink(DIR_CHANGE_ADD_VALUE, object)) continue;
        // The new typed name is written straight away in its own request `b`, at the launcher
        // level. The back link, by contrast, waits in `a`.
        if (failure.Keep(ModifyTypedName(context, b.get(), object, DIR_CHANGE_ADD_VALUE, application,
                                         snapin::kAssocLauncher)))
            continue;
        // Object rights are granted only once the rights, back link and typed name all succeeded.
        GrantAssociatedObjectRights(context, object);
    }

    // Only here does request `a` reach the application. Every per-object write through `b` has
    // already happened by this point.
    if (changed) failure.Keep(DirModifyObject(context, application, nullptr, 0, a.get()));
    return failure.Get();
}
