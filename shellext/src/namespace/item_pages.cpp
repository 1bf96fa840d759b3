// The item property pages. Directory reads go through the module's binding
// of the launcher library (contexts, attribute lists, the launcher
// configuration) and, for an object's class and a name's short form, the
// directory client; mail through Simple MAPI.
#include "namespace/item_pages.h"

#include <cstring>

#include "items/folder_item.h"
#include "kmapp32.h"
#include "mapi.h"
#include "module/extension_host.h"
#include "module/shell_app_library.h"
#include "vpr/directory/client.h"
#include "vpr/locale/locale.h"
#include "vpr/win/little_endian.h"

namespace {

constexpr UINT IDB_GENERAL = 129;
constexpr UINT IDS_PERSONAL = 10256;
constexpr UINT IDS_SYSTEM = 10244;
constexpr UINT IDS_NO_MAIL_SUPPORT = 10411;
constexpr UINT IDS_MAIL_DLL_INVALID = 10412;
constexpr UINT IDS_SEND_FAILED = 10413;
constexpr UINT IDS_MAIL_SUBJECT = 10414;
constexpr int kMaxContactWidth = 200;  // pixels a contact's text counts at most
constexpr int kTabGap = 100;
constexpr const char* kDefaultMailboxAttribute = "Mailbox ID";

// The sheet sends PSPCB_RELEASE once it no longer needs the page, and the page object is then
// found through the page's lParam and deleted. For every other message the nonzero return lets the
// sheet go on.
UINT CALLBACK ReleasePage(HWND, UINT message, LPPROPSHEETPAGEA page) {
    if (message == PSPCB_RELEASE && page) delete reinterpret_cast<CPropertyPage*>(page->lParam);
    return 1;
}

// The page deletes itself when its sheet lets it go.
void DeleteOnRelease(CPropertyPage* page) {
    // Both the flag and the callback are needed: without PSP_USECALLBACK the sheet never calls
    // ReleasePage, and the page would never be deleted.
    page->m_psp.dwFlags |= PSP_USECALLBACK;
    page->m_psp.pfnCallback = ReleasePage;
}

// Null when there is no extension host. Every helper below checks for null, so pages still open,
// only empty, without the launcher library.
CShellAppLibrary* Library() {
    CExtensionHost* host = GetExtensionHost();
    return host ? host->m_pLibrary : nullptr;
}

// The first value of an attribute as text ("" without one).
CString FirstText(const KmappAttribute* attribute) {
    // A length of 0 is read as "up to the NUL", bounded at 0xFFFF bytes. A value of length 5
    // holding "abc\0x" gives "abc".
    const KmappValue* value = attribute ? attribute->values : nullptr;
    if (!value || !value->data) return CString();
    auto text = static_cast<const char*>(value->data);
    return CString(text, static_cast<int>(strnlen(text, value->length ? value->length : 0xFFFF)));
}

// A null name on either side never matches.
BOOL SameName(const char* a, const char* b) { return a && b && KMLstricmp(a, b) == 0; }

// The attributes of `object`, read with a context; null without one.
KmappAttribute* ReadAttributes(DIR_CONTEXT context, LPCSTR object, const LPCSTR* names, DWORD count) {
    // The caller owns the returned list and must hand it to FreeAttributes. A null result is an
    // empty list and needs no freeing.
    CShellAppLibrary* library = Library();
    return library && context != kNoContext ? library->GetObjectAttributes(context, object, names, count) : nullptr;
}

void FreeAttributes(KmappAttribute* list) {
    if (list && Library()) Library()->FreeGetObjectAttributes(list);
}

// Each context from here must be given back through FreeContextOf once the read that needs it is
// done.
DIR_CONTEXT ContextFor(LPCSTR tree) {
    CShellAppLibrary* library = Library();
    return library ? library->AllocContext(tree) : kNoContext;
}

void FreeContextOf(DIR_CONTEXT context) {
    if (context != kNoContext && Library()) Library()->FreeContext(context);
}

}  // namespace

BOOL IsMailAvailable() {
    // Mail counts as available only when the MAIL section's MAPI value is nonzero and MAPI32.DLL
    // is found on the search path. Either check failing disables sending.
    if (GetProfileIntA("MAIL", "MAPI", 0) == 0) return FALSE;
    char path[MAX_PATH] = {};
    return SearchPathA(nullptr, "MAPI32.DLL", nullptr, sizeof(path), path, nullptr) != 0;
}

CGeneralPage::CGeneralPage() : CPropertyPage(IDD_GENERAL_PAGE) { DeleteOnRelease(this); }

// The page holds its own reference to the item, so the item outlives any caller's reference for as
// long as the page exists. The destructor gives it back.
CItemPage::CItemPage(UINT nIDTemplate, CFolderItem* item) : CPropertyPage(nIDTemplate), m_pItem(item) {
    if (m_pItem) m_pItem->AddRef();
    DeleteOnRelease(this);
}

CItemPage::~CItemPage() {
    if (m_pItem) m_pItem->Release();
}

CInformationPage::CInformationPage(CFolderItem* item) : CItemPage(IDD_INFORMATION_PAGE, item) {}

BOOL CInformationPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    CString first, second;
    // The second part of the key is the item's own name. When it is empty, the first part is shown
    // instead.
    m_pItem->SplitKey(nullptr, &first, &second);
    SetDlgItemText(IDC_INFO_TYPE, GetExtensionHost()->LoadText(m_pItem->IsPersonal() ? IDS_PERSONAL : IDS_SYSTEM));
    SetDlgItemText(IDC_INFO_NAME, second.IsEmpty() ? first : second);
    return TRUE;
}

CSystemPage::CSystemPage(CFolderItem* item) : CItemPage(IDD_SYSTEM_PAGE, item) {}

BOOL CSystemPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    CString first;
    // The tree is written into the dialog first because OnSelectName reads it back from that
    // field. Moving this after OnSelectName would leave the type lookup without a tree.
    m_pItem->SplitKey(nullptr, &first, nullptr);
    SetDlgItemText(IDC_SYSTEM_TREE, first);
    CStringArray names;
    CExtensionHost* host = GetExtensionHost();
    // Without a host or item source the list stays empty. No row is then selected, and
    // OnSelectName returns early.
    if (CItemSource* cache = host ? host->GetItemSource() : nullptr)
        cache->GetFolderObjectNames(m_pItem->GetKey(), names);
    HWND list = ::GetDlgItem(m_hWnd, IDC_SYSTEM_NAMES);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(names[i])));
    }
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);
    // Fills the type field for the first row, so the page opens with a type shown.
    OnSelectName();
    return TRUE;
}

void CSystemPage::OnSelectName() {
    char tree[DIR_MAX_NAME] = {};
    ::GetDlgItemTextA(m_hWnd, IDC_SYSTEM_TREE, tree, sizeof(tree));
    HWND list = ::GetDlgItem(m_hWnd, IDC_SYSTEM_NAMES);
    LRESULT row = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL returns LB_ERR, a negative value, when nothing is selected. The type field then
    // keeps its last text.
    if (row < 0) return;
    LRESULT length = ::SendMessageA(list, LB_GETTEXTLEN, row, 0);
    if (length < 0) return;
    CString name;
    ::SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(name.GetBufferSetLength(static_cast<int>(length))));
    name.ReleaseBuffer();
    DIR_CONTEXT context = ContextFor(tree);
    if (context == kNoContext) return;
    char found[DIR_MAX_NAME] = {};
    DirObjectInfo info{};
    // The type field changes only on a successful read. A failed read leaves the previous object's
    // type showing.
    if (DirReadObjectInfo(context, name, found, &info) == 0) SetDlgItemText(IDC_SYSTEM_TYPE, info.baseClass);
    FreeContextOf(context);
}

BOOL CSystemPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Only a change of selection in the names list refreshes the type. All other commands go to
    // the base page.
    if (LOWORD(wParam) == IDC_SYSTEM_NAMES && HIWORD(wParam) == LBN_SELCHANGE) {
        OnSelectName();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

CItemDescriptionPage::CItemDescriptionPage(CFolderItem* item) : CItemPage(IDD_DESCRIPTION_PAGE, item) {}

BOOL CItemDescriptionPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    CString tree, name;
    m_pItem->SplitKey(nullptr, &tree, &name);
    CString description;
    DIR_CONTEXT context = ContextFor(tree);
    if (context != kNoContext) {
        // Both spellings of the description attribute are asked for in one read.
        const LPCSTR names[] = {"App Blurb", "App:Description"};
        KmappAttribute* list = ReadAttributes(context, name, names, 2);
        // The last attribute of either name gives its first value.
        for (const KmappAttribute* a = list; a; a = a->next) {
            // Each match overwrites the text. When both names are present, the one later in the
            // list wins, and none found leaves the description empty.
            if (SameName(a->name, names[0]) || SameName(a->name, names[1])) description = FirstText(a);
        }
        FreeAttributes(list);
        FreeContextOf(context);
    }
    SetDlgItemText(IDC_DESCRIPTION_TEXT, description);
    SetDlgItemText(IDC_DESCRIPTION_TREE, tree);
    SetDlgItemText(IDC_DESCRIPTION_NAME, name);
    return TRUE;
}

CItemContactsPage::CItemContactsPage(CFolderItem* item) : CItemPage(IDD_CONTACTS_PAGE, item) {}

CItemContactsPage::~CItemContactsPage() { FreeContacts(); }

void CItemContactsPage::FreeContacts() {
    for (INT_PTR i = 0; i < m_contacts.GetSize(); ++i) delete static_cast<CContact*>(m_contacts[i]);
    m_contacts.RemoveAll();
}

BOOL CItemContactsPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    CString tree, application;
    m_pItem->SplitKey(nullptr, &tree, &application);
    DIR_CONTEXT context = ContextFor(tree);
    // Without a context the page opens with an empty contacts list and a disabled send button
    // state left as the template has it.
    if (context == kNoContext) return TRUE;

    // The mailbox attribute: the user's own launcher configuration may name
    // another one, unless it uses the inherited settings.
    CString mailbox = kDefaultMailboxAttribute;
    // KMAPP_CONFIG_SIZE bytes are read. The flags are a little-endian u32 and the mailbox
    // attribute name is text at its own offset, bounded by the end of the buffer.
    BYTE config[KMAPP_CONFIG_SIZE] = {};
    if (Library() && Library()->ReadLauncherConfig(context, config) == 0) {
        DWORD flags = vpr::win::GetLe32(config + KMAPP_CONFIG_OFFSET_FLAGS);
        auto text = reinterpret_cast<const char*>(config + KMAPP_CONFIG_OFFSET_MAIL_ATTRIBUTE);
        CString named(text, static_cast<int>(strnlen(text, KMAPP_CONFIG_SIZE - KMAPP_CONFIG_OFFSET_MAIL_ATTRIBUTE)));
        // A configured name is used only when the inherited settings flag is clear and the name is
        // not empty. Otherwise "Mailbox ID" stays.
        if (!(flags & KMAPP_CONFIG_USE_INHERITED) && !named.IsEmpty()) mailbox = named;
    }

    HWND list = ::GetDlgItem(m_hWnd, IDC_CONTACTS_LIST);
    // Measures text in the list's own font, so the widths below match what the list shows.
    CClientDC dc(CWnd::FromHandle(list));
    int widest = 0;
    const LPCSTR names[] = {"App Contacts", "App:Contacts"};
    KmappAttribute* attributes = ReadAttributes(context, application, names, 2);
    for (const KmappAttribute* a = attributes; a; a = a->next) {
        // Only attributes named App:Contacts yield contacts. Each of their values is the name of
        // one contact object, which is read for its fields in turn.
        if (!SameName(a->name, "App:Contacts")) continue;
        for (const KmappValue* v = a->values; v; v = v->next) {
            if (!v->data) continue;
            CString contactName(static_cast<const char*>(v->data));
            const LPCSTR fields[] = {"Full Name", "Telephone Number", mailbox};
            // The mailbox field name is the one chosen from the configuration above, so fields[2]
            // matches whatever attribute name is in use.
            KmappAttribute* found = ReadAttributes(context, contactName, fields, 3);
            auto* contact = new CContact;
            for (const KmappAttribute* f = found; f; f = f->next) {
                if (SameName(f->name, fields[0])) contact->name = FirstText(f);
                if (SameName(f->name, fields[1])) contact->phone = FirstText(f);
                if (SameName(f->name, fields[2])) contact->mailbox = FirstText(f);
            }
            FreeAttributes(found);
            // Without a full name, the shortened form of the object name is shown. If shortening
            // fails too, the name stays empty.
            if (contact->name.IsEmpty()) {
                char shortName[DIR_MAX_NAME] = {};
                if (DirAbbreviateName(context, contactName, shortName) == 0) contact->name = shortName;
            }
            CString text;
            text.Format("%s\t%s\t%s", static_cast<LPCSTR>(contact->name), static_cast<LPCSTR>(contact->phone),
                        static_cast<LPCSTR>(contact->mailbox));
            int width = dc.GetTextExtent(text).cx;
            // Each row counts at most kMaxContactWidth pixels. For example, rows measuring 150 and
            // 260 give a widest of 200, and the horizontal extent and tab stop follow that capped
            // value.
            if (width > kMaxContactWidth) width = kMaxContactWidth;
            if (width > widest) widest = width;
            ::SendMessageA(list, LB_SETHORIZONTALEXTENT, widest, 0);
            // m_contacts owns every contact, whether or not the list accepted its row, and
            // FreeContacts deletes them all when the page goes.
            m_contacts.Add(contact);
            LRESULT row = ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
            // The row's data points at the contact so OnSelectContact can find its phone and
            // mailbox. A row that failed to add has no data.
            if (row >= 0) ::SendMessageA(list, LB_SETITEMDATA, row, reinterpret_cast<LPARAM>(contact));
        }
    }
    // One tab stop for every row, placed kTabGap after the widest text. For example, a widest of
    // 200 gives 300.
    int tabStop = widest + kTabGap;
    ::SendMessageA(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    ::SendMessageA(list, LB_SETSEL, TRUE, 1);
    FreeAttributes(attributes);
    FreeContextOf(context);
    return TRUE;
}

void CItemContactsPage::OnSelectContact() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_CONTACTS_LIST);
    LRESULT row = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    // LB_GETITEMDATA returns LB_ERR on failure, so that value is screened out before the pointer
    // is used.
    auto* contact = row >= 0 ? reinterpret_cast<CContact*>(::SendMessageA(list, LB_GETITEMDATA, row, 0)) : nullptr;
    if (reinterpret_cast<LRESULT>(contact) == LB_ERR) contact = nullptr;
    SetDlgItemText(IDC_CONTACTS_PHONE, contact ? contact->phone : CString());
    SetDlgItemText(IDC_CONTACTS_MAIL, contact ? contact->mailbox : CString());
    HWND send = ::GetDlgItem(m_hWnd, IDC_CONTACTS_SEND);
    ::EnableWindow(send, FALSE);
    // Send is enabled only for a selected contact with a mailbox while mail is available. Every
    // change of selection starts from disabled.
    if (contact && !contact->mailbox.IsEmpty() && IsMailAvailable()) ::EnableWindow(send, TRUE);
}

void CItemContactsPage::OnSendMail() {
    CWaitCursor wait;
    // MAPI32.DLL is loaded for this one send, and every path below frees it again.
    HMODULE mail = LoadLibraryA("MAPI32.DLL");
    if (!mail) {
        AfxMessageBox(IDS_NO_MAIL_SUPPORT);
        return;
    }
    auto send = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(mail, "MAPISendMail"));
    if (!send) {
        AfxMessageBox(IDS_MAIL_DLL_INVALID);
        FreeLibrary(mail);
        return;
    }
    CString application, subject, recipientName;
    m_pItem->SplitKey(nullptr, nullptr, &application);
    // The subject is the resource format text with the application's name filled in.
    subject.Format(GetExtensionHost()->LoadText(IDS_MAIL_SUBJECT), static_cast<LPCSTR>(application));
    char to[DIR_MAX_NAME] = {};
    ::GetDlgItemTextA(m_hWnd, IDC_CONTACTS_MAIL, to, sizeof(to));
    // MAPI is given an empty note rather than a null one.
    char note[1] = {};
    MapiRecipDesc recipient{};
    recipient.ulRecipClass = MAPI_TO;
    recipient.lpszName = to;
    MapiMessage message{};
    // The subject's buffer stays locked until ReleaseBuffer after the send, because the message
    // points into it.
    message.lpszSubject = subject.GetBuffer();
    message.lpszNoteText = note;
    message.nRecipCount = 1;
    message.lpRecips = &recipient;

    // The sheet waits while the mail dialog is up.
    HWND owner = ::GetParent(m_hWnd) ? ::GetParent(m_hWnd) : m_hWnd;
    ::EnableWindow(owner, FALSE);
    ::SetCapture(owner);
    // MAPI_LOGON_UI and MAPI_DIALOG let MAPI log on and show its own send dialog, owned by the
    // sheet.
    ULONG result = send(0, reinterpret_cast<ULONG_PTR>(owner), &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    ::ReleaseCapture();
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
    subject.ReleaseBuffer();
    // Cancelling the dialog and failing to log on are not reported. Any other failure shows the
    // send error.
    if (result != SUCCESS_SUCCESS && result != MAPI_USER_ABORT && result != MAPI_E_LOGON_FAILURE) {
        AfxMessageBox(IDS_SEND_FAILED);
    }
    FreeLibrary(mail);
}

BOOL CItemContactsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A selection change refreshes the phone, mail and send button, and a send click starts the
    // mail. Other commands go to the base page.
    if (LOWORD(wParam) == IDC_CONTACTS_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
        OnSelectContact();
        return TRUE;
    }
    if (LOWORD(wParam) == IDC_CONTACTS_SEND && HIWORD(wParam) == BN_CLICKED) {
        OnSendMail();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}
