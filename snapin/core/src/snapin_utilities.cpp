/*
 * Implements the shared helper object theSnapinUtilities. It paints owner-drawn list items: text
 * indented by level, a directory object's class bitmap beside its name, and a row of check-box
 * bitmaps. Bitmaps are drawn with a masked blit that treats one colour as transparent. Its browse
 * helpers open the host's object browser; files and folders come back as UNC paths, and queues
 * come back as dotted names. It also reads name, caption and path macros from template files
 * through the launcher library, and offers name checks, case-insensitive comparisons, locale date
 * and time text, and block file copying.
 */
#include "snapin/core/snapin_utilities.h"

#include <cstring>
#include <ctime>
#include <string>

#include "snapin/core/app_library.h"
#include "snapin/core/directory_helper.h"
#include "snapin/core/module_resource.h"
#include "snapin/core/object_browser.h"
#include "snapin/core/path_folder.h"
#include "snapin/distribution/ref_item.h"
#include "vpr/directory/client.h"
#include "vpr/locale/locale.h"
#include "vpr/win/clock.h"

CSnapinUtilities theSnapinUtilities;

namespace {

// Pixels of exactly this colour are left unpainted by DrawTransparentBitmap.
constexpr COLORREF kTransparent = RGB(128, 0, 128);
constexpr int kCopyBlock = 1024;
constexpr int kTemplateStringRecords = 50;

// The check boxes in the order they are drawn, left to right.
constexpr DWORD kCheckBoxBits[] = {0x2, 0x1, 0x4, 0x8, 0x20};

CString ItemText(const DRAWITEMSTRUCT* item) {
    CString text;
    // The returned length excludes the terminator, and LB_ERR is negative, which yields empty
    // text.
    LRESULT length = SendMessageA(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0);
    if (length < 0) return text;
    SendMessageA(item->hwndItem, LB_GETTEXT, item->itemID,
                 reinterpret_cast<LPARAM>(text.GetBufferSetLength(static_cast<int>(length))));
    text.ReleaseBuffer();
    return text;
}

// Text drawn from `left`, vertically centred in the item.
void DrawTextAt(const DRAWITEMSTRUCT* item, const CString& text, int left) {
    RECT area = item->rcItem;
    area.left = left;
    DrawTextA(item->hDC, text, text.GetLength(), &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Browses with the host's dialog; 1 and the first chosen name and the
// context the person ended in, 0 with the outputs unchanged.
BOOL Browse(HWND owner, CString& chosen, CString& context, const std::initializer_list<LPCSTR>& classes,
            DWORD flags) {
    // An empty context starts the browser at its default place.
    CObjectBrowser browser(context.IsEmpty() ? nullptr : static_cast<LPCSTR>(context));
    browser.ClearClassFilters();
    for (LPCSTR className : classes) browser.AddClassFilter(className);
    browser.SetFlags(flags);
    browser.Browse(owner);
    if (browser.GetSelectedCount() == 0) return FALSE;
    chosen = browser.GetSelectedName(0);
    // The caller's context changes only if the browser reports one.
    if (browser.GetContext()) context = browser.GetContext();
    return TRUE;
}

CString FormatClock(LONG time, const char* format) {
    std::tm local{};
    char text[31] = {};
    // If the time cannot be converted, the buffer stays empty and so does the text.
    if (vpr::win::ToLocalTime(time, &local)) LocFormat(text, sizeof text, format, &local);
    return text;
}

}  // namespace

CString ResourceText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// ---- owner-drawn lists ------------------------------------------------------

void CSnapinUtilities::DrawListItemText(HWND, const DRAWITEMSTRUCT* item, int level) const {
    // Level 0 has no indent, and each level adds 16 pixels plus 3. For example, level 2 starts 35
    // pixels to the right.
    int left = item->rcItem.left + (level ? 16 * level + 3 : 0);
    DrawTextAt(item, ItemText(item), left);
}

void CSnapinUtilities::DrawListItemIcon(HWND, const DRAWITEMSTRUCT* item) const {
    CString name = ItemText(item);
    // Each paint opens and frees its own directory context to read the item's class.
    DIR_CONTEXT context = CDirectoryHelper().CreateContext();
    if (context < 0) return;
    DirObjectInfo info{};
    int status = DirReadObjectInfo(context, name, nullptr, &info);
    DirFreeContext(context);
    HBITMAP bitmap = nullptr;
    // Nothing is drawn, not even the name, if the object cannot be read or its class has no
    // bitmap.
    if (status || HostGetClassBitmap(info.baseClass, &bitmap) || !bitmap) return;
    DrawTransparentBitmap(item->hDC, bitmap, item->rcItem.left, item->rcItem.top);
    BITMAP size{};
    GetObjectA(bitmap, sizeof size, &size);
    DrawTextAt(item, name, item->rcItem.left + size.bmWidth + 3);
}

void CSnapinUtilities::DrawCheckBoxColumns(HWND, const DRAWITEMSTRUCT* item, BOOL enabled) const {
    // Each item's data holds its CRefItem, and an item without one is left blank.
    auto* row = reinterpret_cast<CRefItem*>(item->itemData);
    if (!row) return;
    LPCSTR checked = enabled ? "CHECKED_BOX_BMP" : "DIS_CHECKED_BOX_BMP";
    LPCSTR clear = enabled ? "STANDRD_BOX_BMP" : "DIS_STANDRD_BOX_BMP";
    int x = item->rcItem.left;
    for (DWORD bit : kCheckBoxBits) {
        // Each box is loaded, drawn and deleted in turn, advancing by its own width. A failed load
        // ends the row early.
        HBITMAP box = LoadBitmapA(AfxGetResourceHandle(), (row->GetFlags() & bit) ? checked : clear);
        if (!box) return;
        DrawTransparentBitmap(item->hDC, box, x, item->rcItem.top);
        BITMAP size{};
        GetObjectA(box, sizeof size, &size);
        x += size.bmWidth;
        DeleteObject(box);
    }
}

// Classic masking: a monochrome mask of the transparent colour, the target
// keeps its pixels under the mask and takes the bitmap's elsewhere.
void CSnapinUtilities::DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y) const {
    HDC image = CreateCompatibleDC(dc);
    HGDIOBJ oldImage = SelectObject(image, bitmap);
    SetMapMode(image, GetMapMode(dc));
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    POINT size{info.bmWidth, info.bmHeight};
    // Converts the size to the logical units of the target's mapping mode.
    DPtoLP(image, &size, 1);

    HDC back = CreateCompatibleDC(dc), object = CreateCompatibleDC(dc), memory = CreateCompatibleDC(dc),
        save = CreateCompatibleDC(dc);
    HBITMAP backBits = CreateBitmap(size.x, size.y, 1, 1, nullptr);
    HBITMAP objectBits = CreateBitmap(size.x, size.y, 1, 1, nullptr);
    HBITMAP memoryBits = CreateCompatibleBitmap(dc, size.x, size.y);
    HBITMAP saveBits = CreateCompatibleBitmap(dc, size.x, size.y);
    HGDIOBJ oldBack = SelectObject(back, backBits), oldObject = SelectObject(object, objectBits),
            oldMemory = SelectObject(memory, memoryBits), oldSave = SelectObject(save, saveBits);

    BitBlt(save, 0, 0, size.x, size.y, image, 0, 0, SRCCOPY);  // the bitmap's own pixels
    COLORREF oldColour = SetBkColor(image, kTransparent);
    // With the background set to the transparent colour, the colour-to-monochrome copy turns those
    // pixels white and all other pixels black.
    BitBlt(object, 0, 0, size.x, size.y, image, 0, 0, SRCCOPY);  // the mask
    SetBkColor(image, oldColour);
    BitBlt(back, 0, 0, size.x, size.y, object, 0, 0, NOTSRCCOPY);  // its inverse
    BitBlt(memory, 0, 0, size.x, size.y, dc, x, y, SRCCOPY);       // the target's area
    // ANDing with the mask keeps the target where the bitmap is transparent and blacks it out
    // elsewhere.
    BitBlt(memory, 0, 0, size.x, size.y, object, 0, 0, SRCAND);
    // This step blacks out the transparent pixels of the caller's own bitmap, which is why it is
    // restored from save afterwards.
    BitBlt(image, 0, 0, size.x, size.y, back, 0, 0, SRCAND);
    // ORing drops the bitmap's visible pixels into the black holes, and the result is then copied
    // to the target.
    BitBlt(memory, 0, 0, size.x, size.y, image, 0, 0, SRCPAINT);
    BitBlt(dc, x, y, size.x, size.y, memory, 0, 0, SRCCOPY);
    // Restores the caller's bitmap to its original pixels.
    BitBlt(image, 0, 0, size.x, size.y, save, 0, 0, SRCCOPY);

    SelectObject(back, oldBack);
    SelectObject(object, oldObject);
    SelectObject(memory, oldMemory);
    SelectObject(save, oldSave);
    // Each DC gets its original bitmap back before deletion, so deleting image leaves the caller's
    // bitmap alive.
    SelectObject(image, oldImage);
    for (HBITMAP made : {backBits, objectBits, memoryBits, saveBits}) DeleteObject(made);
    for (HDC made : {back, object, memory, save, image}) DeleteDC(made);
}

// ---- browsing ---------------------------------------------------------------

BOOL CSnapinUtilities::BrowsePath(HWND owner, CString& path, CString& context, LPCSTR className) const {
    CString chosen;
    if (!Browse(owner, chosen, context, {className}, kBrowseFileOrDirectory)) return FALSE;
    std::string text = static_cast<LPCSTR>(chosen);
    // Leaves 512 spare bytes so ConvertToUncPath has room to lengthen the name. Converting stops
    // at the terminator.
    text.resize(512 + text.size());
    ConvertToUncPath(text.data(), text.size());
    path = text.c_str();
    return TRUE;
}

BOOL CSnapinUtilities::BrowseDirectory(HWND owner, CString& path, CString& context) const {
    return BrowsePath(owner, path, context, "Directory");
}

BOOL CSnapinUtilities::BrowseFile(HWND owner, CString& path, CString& context) const {
    return BrowsePath(owner, path, context, "File");
}

BOOL CSnapinUtilities::BrowsePrintQueue(HWND owner, CString& name, CString& context) const {
    CString chosen;
    if (!Browse(owner, chosen, context, {"Queue", "Printer"}, kBrowseOne)) return FALSE;
    name = "." + chosen;
    return TRUE;
}

// ---- texts and files --------------------------------------------------------

void CSnapinUtilities::ConvertToUncPath(LPSTR path, size_t size) const {
    // Rewrites "SRV/VOL:APPS" as \\SRV\VOL\APPS, and a rest that already starts with a backslash
    // gets no extra one. An empty rest gives \\SRV\VOL\. The path is left unchanged if it is
    // unterminated within size, 512 or more long, lacks a slash, or has no colon after the slash.
    size_t length = strnlen(path, size);
    if (length >= size || length >= 512) return;
    const char* slash = KMLstrchr(path, '/');
    if (!slash) return;
    const char* colon = KMLstrchr(slash, ':');
    if (!colon) return;
    std::string server(path, static_cast<size_t>(slash - path));
    std::string volume(slash + 1, static_cast<size_t>(colon - slash - 1));
    std::string rest = colon + 1;
    std::string unc = "\\\\" + server + "\\" + volume + (!rest.empty() && rest[0] == '\\' ? "" : "\\") + rest;
    if (unc.size() + 1 > size) return;  // the result must fit the caller's buffer
    std::memcpy(path, unc.c_str(), unc.size() + 1);
}

CString CSnapinUtilities::GetTemplateDirectory() const {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(AfxGetInstanceHandle(), path, sizeof path);
    return GetTemplateDirectory(path);
}

CString CSnapinUtilities::GetTemplateDirectory(LPCSTR modulePath) const {
    std::string folder = FolderOf(modulePath);
    if (folder.empty()) return "";
    char value[512] = {};
    // A Path value in the QMTFILES section of VPRADMIN.INI beside the module overrides the
    // default, which is VPRLIB\QMTFILES under the parent folder.
    GetPrivateProfileStringA("QMTFILES", "Path", "", value, sizeof value, (folder + "\\VPRADMIN.INI").c_str());
    if (value[0]) return value;
    std::string parent = FolderOf(folder.c_str());
    if (parent.empty()) return "";
    return (parent + "\\VPRLIB\\QMTFILES").c_str();
}

void CSnapinUtilities::ReadTemplateStrings(LPCSTR templatePath, CString& name, CString& caption) const {
    HFILE file = HFILE_ERROR;
    // If the open fails, both outputs keep their values.
    if (theAppLibrary.TemplateOpen(templatePath, &file) || file == HFILE_ERROR) return;
    bool haveName = false, haveCaption = false;
    // At most 50 entries are read, and reading stops once both strings are found. A later
    // non-empty entry of the same subtype replaces an earlier one.
    for (int i = 0; i < kTemplateStringRecords && !(haveName && haveCaption); ++i) {
        TemplateEntry* entry = nullptr;
        if (theAppLibrary.TemplateReadEntry(file, &entry) || !entry) break;
        if (entry->kind == TEMPLATE_KIND_BASE_STRING) {
            std::string text = FieldText(entry->fields[0]);
            if (entry->subtype == 1 && !text.empty()) name = text.c_str(), haveName = true;
            if (entry->subtype == 2 && !text.empty()) caption = text.c_str(), haveCaption = true;
        }
        // Every entry is freed after use, whether or not it matched.
        theAppLibrary.TemplateFreeReadEntry(entry);
    }
    theAppLibrary.TemplateClose(file);
}

void CSnapinUtilities::ReadTemplatePathMacros(LPCSTR templatePath, CString& targetPath, CString& sourcePath) const {
    HFILE file = HFILE_ERROR;
    if (theAppLibrary.TemplateOpen(templatePath, &file) || file == HFILE_ERROR) return;
    CString sourceName, targetName;
    sourceName.LoadString(IDS_SOURCE_PATH_MACRO);
    targetName.LoadString(IDS_TARGET_PATH_MACRO);
    bool haveSource = false, haveTarget = false;
    // Unlike ReadTemplateStrings, there is no entry limit; reading runs until both macros are
    // found or reading fails.
    while (!(haveSource && haveTarget)) {
        TemplateEntry* entry = nullptr;
        if (theAppLibrary.TemplateReadEntry(file, &entry) || !entry) break;
        if (entry->kind == TEMPLATE_KIND_MACRO && entry->subtype == 1) {
            std::string macro = FieldText(entry->fields[0]);
            // Macro names are matched case-sensitively against the resource texts.
            if (macro == static_cast<LPCSTR>(sourceName)) sourcePath = FieldText(entry->fields[1]).c_str(), haveSource = true;
            if (macro == static_cast<LPCSTR>(targetName)) targetPath = FieldText(entry->fields[1]).c_str(), haveTarget = true;
        }
        theAppLibrary.TemplateFreeReadEntry(entry);
    }
    theAppLibrary.TemplateClose(file);
}

// The name is cut at its earliest invalid character, whichever of the set
// it is, so that what is left never holds one.
CString CSnapinUtilities::GetDefaultObjectName(CString& path) const {
    // Worked example with a set containing '.': "SYS:APPS\WORD.EXE" starts after the last
    // backslash and is cut after 4 characters. The name is "WORD", and path is shortened to
    // "SYS:APPS\WORD". Without an invalid character, path stays unchanged.
    LPCSTR text = path;
    LPCSTR start = KMLstrrchr(text, '\\');
    if (!start) start = KMLstrrchr(text, ':');
    start = start ? start + 1 : text;
    CString set;
    set.LoadString(IDS_INVALID_CHARS);
    size_t cut = std::strcspn(start, set);
    std::string name(start, cut);
    size_t keep = static_cast<size_t>(start - text) + cut;
    if (keep < static_cast<size_t>(path.GetLength())) path = path.Left(static_cast<int>(keep));
    return name.c_str();
}

int CSnapinUtilities::FindInvalidChar(LPCSTR text, LPCSTR set) const {
    CString defaultSet;
    if (!set) {
        defaultSet.LoadString(IDS_INVALID_CHARS);
        set = defaultSet;
    }
    // Set characters are tried in the set's order, stepping by KMNextChar. The position of the
    // first one found is returned, not the earliest position overall. With the set "?*", "a*b?"
    // gives 3.
    for (LPCSTR c = set; *c; c = KMNextChar(c)) {
        if (LPCSTR found = KMLstrchr(text, static_cast<unsigned char>(*c))) return static_cast<int>(found - text);
    }
    return -1;
}

int CSnapinUtilities::CompareNoCase(LPCSTR first, LPCSTR second) const {
    // A null argument makes the result -1, so two nulls never compare equal.
    if (!first || !second) return -1;
    std::string a = first, b = second;
    KMLstrupr(a.data());
    KMLstrupr(b.data());
    int order = std::strcmp(a.c_str(), b.c_str());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

BOOL CSnapinUtilities::ListCtrlContains(CListCtrl* list, LPCSTR text, int column, LPCSTR second,
                                        int secondColumn) const {
    for (int row = 0; row < list->GetItemCount(); ++row) {
        if (CompareNoCase(list->GetItemText(row, column), text) != 0) continue;
        // A secondColumn of -1 checks only the first column.
        if (secondColumn == -1 || CompareNoCase(list->GetItemText(row, secondColumn), second) == 0) return TRUE;
    }
    return FALSE;
}

CString CSnapinUtilities::FormatDate(LONG time) const { return FormatClock(time, "%x"); }

CString CSnapinUtilities::FormatTime(LONG time) const { return FormatClock(time, "%X"); }

BOOL CSnapinUtilities::CopyFileContents(HFILE source, HFILE target) const {
    char block[kCopyBlock];
    for (;;) {
        // Copies in 1024-byte blocks, and a short read marks the end of the source.
        UINT got = _lread(source, block, sizeof block);
        if (got == static_cast<UINT>(HFILE_ERROR)) return FALSE;
        if (got > 0 && _lwrite(target, block, got) != got) return FALSE;
        // A 2048-byte file takes two full reads and then a read of 0, which returns TRUE.
        if (got < sizeof block) return TRUE;
    }
}

CString CSnapinUtilities::ValueToString(const DirOctetString* value) const {
    // A null value or null data gives an empty string.
    if (!value || !value->data) return "";
    std::string text(reinterpret_cast<const char*>(value->data), value->length);
    return text.c_str();  // an inner zero ends the string
}
