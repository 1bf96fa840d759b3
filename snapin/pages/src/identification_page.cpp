/*
 * A property page that shows and edits an application object's caption, path, version, GUID, icon
 * and flag bits from the directory. OnInitDialog reads the attributes through a directory context
 * and fills the controls. It gives the object a GUID when needed, then makes read-only or disables
 * the controls of attributes that may not be written. Each edit sets one mark in m_marks and tells
 * the host. Save writes only the marked parts: the text and flags through PutChanges in one
 * request, and the icon through WriteIcon into its stream attribute. An icon picked in
 * CIconBrowserDlg is held as an HICON for painting and as file bytes in m_iconBytes, with
 * m_iconCount as their length, until it is written.
 */
#include "snapin/pages/identification_page.h"

#include <cstring>
#include <new>

#include "snapin/core/app_library.h"
#include "snapin/core/directory_helper.h"
#include "snapin/core/module_resource.h"
#include "snapin/core/common_resource.h"
#include "snapin/core/schema_names.h"
#include "snapin/core/snapin_object_type.h"
#include "snapin/core/snapin_utilities.h"
#include "snapin/pages/icon_browser_dlg.h"
#include "snapin/pages/icon_file.h"
#include "snapin/pages/object_attributes.h"
#include "snapin/pages/pages_resource.h"
#include "snapin/pages/ref_list_kit.h"

namespace {

// What may be typed; a longer stored text shows and saves whole.
constexpr DWORD kCaptionLimit = 99;
constexpr DWORD kPathLimit = 255;
constexpr DWORD kVersionLimit = 127;

// The high bit of GetKeyState is set while the key is down.
bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// A GUID between braces, once: the launcher library stores them braced,
// a GUID stored without them gets them.
std::string Braced(const std::string& guid) {
    // For example, "abc" becomes "{abc}", while "{abc}" is returned unchanged.
    if (guid.size() >= 2 && guid.front() == '{' && guid.back() == '}') return guid;
    return "{" + guid + "}";
}

}  // namespace

BEGIN_MESSAGE_MAP(CIdentificationPage, CAttributePage)
ON_EN_CHANGE(IDC_ID_CAPTION, OnChangeCaption)
ON_EN_CHANGE(IDC_ID_PATH, OnChangePath)
ON_EN_CHANGE(IDC_ID_VERSION, OnChangeVersion)
ON_BN_CLICKED(IDC_ID_RUN_ONCE, OnFlagClicked)
ON_BN_CLICKED(IDC_ID_DISTRIBUTE_ALWAYS, OnFlagClicked)
ON_BN_CLICKED(IDC_ID_REBOOT_ALWAYS, OnFlagClicked)
ON_BN_CLICKED(IDC_ID_REBOOT_AUTO, OnFlagClicked)
ON_BN_CLICKED(IDC_ID_REBOOT_NEVER, OnFlagClicked)
ON_BN_CLICKED(IDC_ID_HAS_PATH, OnPathClicked)
ON_BN_CLICKED(IDC_ID_INSTALL_ONLY, OnInstallOnlyClicked)
ON_BN_CLICKED(IDC_ID_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_ID_CHANGE_ICON, OnChangeIcon)
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CIdentificationPage::CIdentificationPage()
    : CAttributePage(IDS_IDENTIFICATION_TITLE, IDD_IDENTIFICATION, HID_IDENTIFICATION) {}

CIdentificationPage::~CIdentificationPage() { ReleaseIcon(); }

// The page owns m_icon. Setting it to null keeps a second call from destroying the same handle
// again.
void CIdentificationPage::ReleaseIcon() {
    if (m_icon) DestroyIcon(m_icon);
    m_icon = nullptr;
}

void CIdentificationPage::Enable(std::initializer_list<int> ids, BOOL enable) {
    for (int id : ids) GetDlgItem(id)->EnableWindow(enable);
}

BOOL CIdentificationPage::OnInitDialog() {
    CAttributePage::OnInitDialog();
    // This default is set before the read; ShowFlags later checks the stored choice.
    CheckRadioButton(IDC_ID_INSTALL_ONLY, IDC_ID_HAS_PATH, IDC_ID_HAS_PATH);
    SendDlgItemMessage(IDC_ID_CAPTION, EM_LIMITTEXT, kCaptionLimit, 0);
    SendDlgItemMessage(IDC_ID_PATH, EM_LIMITTEXT, kPathLimit, 0);
    SendDlgItemMessage(IDC_ID_VERSION, EM_LIMITTEXT, kVersionLimit, 0);
    // A negative context is an error status, and it becomes readStatus below.
    DIR_CONTEXT context = theDirectoryHelper.CreateContext();
    LPCSTR object = GetCurrentObjectName();
    // An icon from an earlier initialisation is destroyed before a new one is read.
    ReleaseIcon();
    SetDlgItemText(IDC_ID_GUID, "");
    DWORD flags = 0;
    int readStatus = context >= 0 ? DIR_SUCCESS : context;
    if (context >= 0) {
        CObjectAttributes read(context, object,
                               {snapin::kAttrCaption, snapin::kAttrPath, snapin::kAttrIcon, snapin::kAttrGuid,
                                snapin::kAttrVersionString, snapin::kAttrFlags});
        readStatus = read.Status();
        SetDlgItemText(IDC_ID_CAPTION, read.Text(snapin::kAttrCaption).c_str());
        // m_keptPath keeps the stored path so that OnPathClicked can restore it after install-only
        // was chosen.
        m_keptPath = read.Text(snapin::kAttrPath).c_str();
        SetDlgItemText(IDC_ID_PATH, m_keptPath);
        SetDlgItemText(IDC_ID_VERSION, read.Text(snapin::kAttrVersionString).c_str());
        if (const KmappValue* guid = read.First(snapin::kAttrGuid); guid && guid->data)
            SetDlgItemText(IDC_ID_GUID, Braced(std::string(static_cast<const char*>(guid->data), guid->length)).c_str());
        if (const KmappValue* icon = read.First(snapin::kAttrIcon); icon && icon->data)
            m_icon = theAppLibrary.GetIconFromHandle(AfxGetInstanceHandle(), *static_cast<HFILE*>(icon->data));
        flags = read.Word(snapin::kAttrFlags);
    }
    ShowFlags(flags);
    if (readStatus == DIR_SUCCESS) ShowGuid(context, object);
    // The icon browser opens with the path as shown. When ShowFlags chose install-only, that path
    // is empty, so the browser falls back to MORICONS.DLL.
    GetDlgItemText(IDC_ID_PATH, m_iconFile);
    // With nothrow, a failed allocation leaves m_iconBytes null, and OnChangeIcon then takes no
    // icon.
    m_iconBytes.reset(new (std::nothrow) uint8_t[kIconImageBufferSize]);
    if (m_iconBytes) std::memset(m_iconBytes.get(), 0, kIconImageBufferSize);
    m_iconCount = 0;
    // Filling the edit controls above sends change notifications that set marks. Clearing them
    // here keeps the loaded values from counting as edits.
    for (BOOL& mark : m_marks) mark = FALSE;
    // Rights are applied only after a successful read, and the context is freed only if one was
    // created.
    if (readStatus == DIR_SUCCESS) ApplyRights(context, object);
    if (context >= 0) DirFreeContext(context);
    CheckRead(readStatus);
    return TRUE;
}

void CIdentificationPage::ShowFlags(DWORD flags) {
    // Install-only means no path: the field is emptied and both it and Browse are disabled.
    if (flags & snapin::kFlagInstallOnly) {
        CheckRadioButton(IDC_ID_INSTALL_ONLY, IDC_ID_HAS_PATH, IDC_ID_INSTALL_ONLY);
        SetDlgItemText(IDC_ID_PATH, "");
        Enable({IDC_ID_PATH, IDC_ID_BROWSE}, FALSE);
    } else {
        CheckRadioButton(IDC_ID_INSTALL_ONLY, IDC_ID_HAS_PATH, IDC_ID_HAS_PATH);
    }
    CheckDlgButton(IDC_ID_RUN_ONCE, (flags & snapin::kFlagRunOnce) ? BST_CHECKED : BST_UNCHECKED);
    // When both reboot bits are set, always wins. When neither is set, the auto button is checked.
    int reboot = (flags & snapin::kFlagAlwaysReboot)  ? IDC_ID_REBOOT_ALWAYS
                 : (flags & snapin::kFlagNeverReboot) ? IDC_ID_REBOOT_NEVER
                                                      : IDC_ID_REBOOT_AUTO;
    CheckRadioButton(IDC_ID_REBOOT_ALWAYS, IDC_ID_REBOOT_NEVER, reboot);
    CheckDlgButton(IDC_ID_DISTRIBUTE_ALWAYS, (flags & snapin::kFlagAlwaysDistribute) ? BST_CHECKED : BST_UNCHECKED);
}

// Shift, Alt and Ctrl held while the page opens give the object a new GUID;
// otherwise an object without one gets its first. The GUID is written now.
void CIdentificationPage::ShowGuid(DIR_CONTEXT context, LPCSTR object) {
    std::string guid;
    // Only all three keys held together force a new GUID, passed as TRUE. An empty GUID field
    // instead asks for the object's first one.
    if (KeyHeld(VK_SHIFT) && KeyHeld(VK_MENU) && KeyHeld(VK_CONTROL))
        guid = theDirectoryHelper.AssignNewGuid(context, object, TRUE);
    else if (GetDlgItem(IDC_ID_GUID)->GetWindowTextLength() == 0)
        guid = theDirectoryHelper.AssignNewGuid(context, object, FALSE);
    // An empty result leaves the shown GUID as it is.
    if (!guid.empty()) SetDlgItemText(IDC_ID_GUID, Braced(guid).c_str());
}

void CIdentificationPage::ApplyRights(DIR_CONTEXT context, LPCSTR object) {
    auto denied = [&](LPCSTR attribute) { return !theDirectoryHelper.CanWriteAttribute(context, object, attribute); };
    auto readOnly = [this](int id) { SendDlgItemMessage(id, EM_SETREADONLY, TRUE, 0); };
    if (denied(snapin::kAttrCaption)) {
        Enable({IDC_ID_CAPTION_LABEL}, FALSE);
        readOnly(IDC_ID_CAPTION);
    }
    if (denied(snapin::kAttrPath)) {
        readOnly(IDC_ID_PATH);
        Enable({IDC_ID_BROWSE}, FALSE);
    }
    if (denied(snapin::kAttrIcon)) Enable({IDC_ID_CHANGE_ICON}, FALSE);
    // The whole flags group is also disabled when the context does not define the GUID attribute.
    if (denied(snapin::kAttrFlags) || !theAppLibrary.IsAttributeDefined(context, snapin::kAttrGuid))
        Enable({IDC_ID_HAS_PATH, IDC_ID_INSTALL_ONLY, IDC_ID_RUN_ONCE, IDC_ID_REBOOT_ALWAYS, IDC_ID_REBOOT_AUTO,
                IDC_ID_REBOOT_NEVER, IDC_ID_REBOOT_GROUP, IDC_ID_DISTRIBUTE_ALWAYS},
               FALSE);
    // A denied version string also disables the GUID label and field.
    if (denied(snapin::kAttrVersionString)) {
        Enable({IDC_ID_VERSION_LABEL, IDC_ID_GUID_LABEL, IDC_ID_GUID}, FALSE);
        readOnly(IDC_ID_VERSION);
    }
}

BOOL CIdentificationPage::CanClose() {
    if (ReadFailed()) return TRUE;  // it shows nothing and saves nothing
    CString text, part;
    text.LoadString(IDS_INVALID_FIELDS);
    bool invalid = false;
    auto append = [&](UINT id) {
        part.LoadString(id);
        text += part;
        part.LoadString(IDS_NEWLINE);
        text += part;
        invalid = true;
    };
    if (GetDlgItem(IDC_ID_CAPTION)->GetWindowTextLength() == 0) append(IDS_INVALID_CAPTION);
    // A path is required only while the has-path choice is checked.
    if (IsDlgButtonChecked(IDC_ID_INSTALL_ONLY) != BST_CHECKED && GetDlgItem(IDC_ID_PATH)->GetWindowTextLength() == 0)
        append(IDS_INVALID_PATH);
    // Each invalid field adds one line to the message. The page then stays open, because FALSE is
    // returned.
    if (!invalid) return TRUE;
    CString caption;
    caption.LoadString(IDS_DRAVIK_WARNING);
    MessageBox(text, caption, MB_OK | MB_ICONSTOP);
    return FALSE;
}

// Marks stay set until Save clears them for the parts it has written.
void CIdentificationPage::SetMark(Mark mark) {
    m_marks[mark] = TRUE;
    TellHostModified();
}

void CIdentificationPage::OnChangeCaption() { SetMark(kCaption); }
void CIdentificationPage::OnChangeVersion() { SetMark(kVersion); }
void CIdentificationPage::OnFlagClicked() { SetMark(kFlags); }

// m_iconFile follows the typed path, so the next icon browse opens that file.
void CIdentificationPage::OnChangePath() {
    GetDlgItemText(IDC_ID_PATH, m_iconFile);
    SetMark(kPath);
}

void CIdentificationPage::OnPathClicked() {
    // The kept path is restored unless it is empty or equals the stored install-only marker.
    if (!m_keptPath.IsEmpty() && m_keptPath != snapin::kInstallOnlyPath) SetDlgItemText(IDC_ID_PATH, m_keptPath);
    Enable({IDC_ID_PATH, IDC_ID_BROWSE}, TRUE);
    SetMark(kPath);
    SetMark(kFlags);
}

void CIdentificationPage::OnInstallOnlyClicked() {
    // A typed path is kept before the field is cleared, so choosing has-path again brings it back.
    if (GetDlgItem(IDC_ID_PATH)->GetWindowTextLength() > 0) GetDlgItemText(IDC_ID_PATH, m_keptPath);
    SetDlgItemText(IDC_ID_PATH, "");
    Enable({IDC_ID_PATH, IDC_ID_BROWSE}, FALSE);
    SetMark(kPath);
    SetMark(kFlags);
}

void CIdentificationPage::OnBrowse() {
    CString path, context;
    // Setting the field fires its change notification, so OnChangePath records the path and marks
    // it.
    if (theSnapinUtilities.BrowseFile(m_hWnd, path, context)) SetDlgItemText(IDC_ID_PATH, path);
}

// An icon whose bytes cannot be held (too big for the buffer, or no buffer)
// is not taken: the old icon stays shown and stored.
void CIdentificationPage::OnChangeIcon() {
    CIconBrowserDlg browser(nullptr);
    browser.SetFileName(m_iconFile);
    // Any result but IDCANCEL counts as a choice.
    if (browser.DoModal() != IDCANCEL) {
        HICON chosen = browser.GetIcon();
        if (chosen) {
            int count = 0;
            if (m_iconBytes) {
                std::memset(m_iconBytes.get(), 0, kIconImageBufferSize);
                count = browser.GetIconImage(m_iconBytes.get());
            }
            // The icon is taken only when its file bytes were built. With no bytes, the new handle
            // is destroyed and the old icon stays.
            if (count > 0) {
                ReleaseIcon();
                m_icon = chosen;
                m_iconCount = count;
                SetMark(kIcon);
                Invalidate();
            } else {
                DestroyIcon(chosen);
                if (m_iconBytes) std::memset(m_iconBytes.get(), 0, kIconImageBufferSize);
            }
        }
    }
    // The browser's last file is kept even on cancel, so the next browse starts there.
    m_iconFile = browser.GetFileName();
}

void CIdentificationPage::OnPaint() {
    CPaintDC dc(this);
    if (!m_icon) return;
    CRect frame;
    GetDlgItem(IDC_ID_ICON_FRAME)->GetWindowRect(&frame);
    ScreenToClient(&frame);
    // The icon is centred in the frame. For example, a frame at left 10 and 100 wide with a
    // 32-pixel icon gives 10 + 50 - 16 = 44.
    int left = frame.left + frame.Width() / 2 - GetSystemMetrics(SM_CXICON) / 2;
    int top = frame.top + frame.Height() / 2 - GetSystemMetrics(SM_CYICON) / 2;
    DrawIcon(dc.m_hDC, left, top, m_icon);
}

void CIdentificationPage::OnDestroy() {
    // Once the buffer is freed and the count is zeroed, a later WriteIcon writes only the empty
    // stream.
    m_iconBytes.reset();
    m_iconCount = 0;
    CAttributePage::OnDestroy();
}

// Auto reboot and has-path add no bit. The mask given to PutAppFlags decides which stored bits
// this page replaces.
DWORD CIdentificationPage::PageFlags() {
    DWORD bits = 0;
    if (IsDlgButtonChecked(IDC_ID_RUN_ONCE) == BST_CHECKED) bits |= snapin::kFlagRunOnce;
    if (IsDlgButtonChecked(IDC_ID_INSTALL_ONLY) == BST_CHECKED) bits |= snapin::kFlagInstallOnly;
    if (IsDlgButtonChecked(IDC_ID_REBOOT_ALWAYS) == BST_CHECKED) bits |= snapin::kFlagAlwaysReboot;
    if (IsDlgButtonChecked(IDC_ID_REBOOT_NEVER) == BST_CHECKED) bits |= snapin::kFlagNeverReboot;
    if (IsDlgButtonChecked(IDC_ID_DISTRIBUTE_ALWAYS) == BST_CHECKED) bits |= snapin::kFlagAlwaysDistribute;
    return bits;
}

int CIdentificationPage::PutChanges(DIR_CONTEXT context, LPCSTR object, DirBuffer* request, bool* put) {
    // A control whose window no longer exists contributes nothing, even when it is marked.
    auto exists = [this](int id) { return ::IsWindow(::GetDlgItem(m_hWnd, id)) != 0; };
    auto text = [this](int id) {
        CString value;
        GetDlgItemText(id, value);
        return value;
    };
    int status = DIR_SUCCESS;
    // Each put returns at its first failure. *put is set only after a put succeeds.
    if (m_marks[kCaption] && exists(IDC_ID_CAPTION)) {
        status = theDirectoryHelper.PutStringValue(context, object, request, snapin::kAttrCaption, text(IDC_ID_CAPTION));
        if (status != DIR_SUCCESS) return status;
        *put = true;
    }
    if (m_marks[kPath] && exists(IDC_ID_PATH)) {
        // Install-only stores the kInstallOnlyPath marker instead of the field's empty text.
        CString path = IsDlgButtonChecked(IDC_ID_INSTALL_ONLY) == BST_CHECKED ? CString(snapin::kInstallOnlyPath)
                                                                              : text(IDC_ID_PATH);
        status = theDirectoryHelper.PutOctetStringValue(context, object, request, snapin::kAttrPath, path);
        if (status != DIR_SUCCESS) return status;
        *put = true;
    }
    if (m_marks[kVersion] && exists(IDC_ID_VERSION)) {
        status = theDirectoryHelper.PutOctetStringValue(context, object, request, snapin::kAttrVersionString,
                                                        text(IDC_ID_VERSION));
        if (status != DIR_SUCCESS) return status;
        *put = true;
    }
    if (m_marks[kFlags] && exists(IDC_ID_HAS_PATH)) {
        status = theDirectoryHelper.PutAppFlags(context, object, request, PageFlags(),
                                                snapin::kIdentificationFlagsMask);
        if (status != DIR_SUCCESS) return status;
        *put = true;
    }
    return status;
}

// The stream is emptied, then given the held bytes; a short write or a
// failed close is reported.
int CIdentificationPage::WriteIcon(DIR_CONTEXT context, LPCSTR object) {
    HFILE file = HFILE_ERROR;
    int status = theDirectoryHelper.OpenStreamAttribute(context, object, snapin::kAttrIcon, DIR_STREAM_WRITE, &file);
    if (status != DIR_SUCCESS) return status;
    bool written = _lwrite(file, "", 0) == 0;
    UINT count = static_cast<UINT>(m_iconCount);
    // With no bytes held, the stream is left empty.
    if (written && count && m_iconBytes)
        written = _lwrite(file, reinterpret_cast<LPCSTR>(m_iconBytes.get()), count) == count;
    if (_lclose(file) == HFILE_ERROR) written = false;
    return written ? DIR_SUCCESS : kStreamWriteFailed;
}

// The caption, path, version and flags go in one request, sent again when
// another save changed the flags meanwhile; the icon is its own stream,
// written once the puts succeeded. Each part that is written clears its
// marks; the icon's failure comes first (it is written first), then the
// request's.
LONG CIdentificationPage::Save() {
    bool marked = false;
    for (BOOL mark : m_marks) marked = marked || mark;
    // Nothing is written when no part is marked or when the read failed, and 0 is returned.
    if (!marked || ReadFailed()) return 0;
    // The text lengths are measured here, outside the writer, and they size the request buffer.
    size_t textBytes = TextBytes({IDC_ID_CAPTION, IDC_ID_PATH, IDC_ID_VERSION});
    return WriteCurrentObject([this, textBytes](DIR_CONTEXT context, LPCSTR object) {
        CRequestBuffer request;
        int status = request.Alloc(PageRequestSizeFor(textBytes));
        if (status != DIR_SUCCESS) return status;
        CFirstFailure failure;
        bool filled = false;
        // filled makes the icon write happen only on the first fill that succeeds, even when the
        // callback is called again.
        int sent = theDirectoryHelper.ModifyWithAppFlags(context, object, request.get(),
                                                         [&](DirBuffer* buffer, bool* put) {
            int puts = PutChanges(context, object, buffer, put);
            if (puts != DIR_SUCCESS || filled) return puts;
            filled = true;
            if (m_marks[kIcon] && ::IsWindow(::GetDlgItem(m_hWnd, IDC_ID_CHANGE_ICON)) &&
                !failure.Keep(WriteIcon(context, object)))
                m_marks[kIcon] = FALSE;
            return puts;
        });
        if (!filled) return sent;  // a put failed: nothing was written
        // The text and flag marks are cleared only when Keep returns false for the request's
        // status.
        if (!failure.Keep(sent))
            for (Mark mark : {kCaption, kPath, kFlags, kVersion}) m_marks[mark] = FALSE;
        return failure.Get();
    });
}
