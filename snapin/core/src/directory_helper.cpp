/*
 * Wraps the directory client calls the snap-in uses: creating a context on the administrator's
 * tree, building modify requests that survive a full buffer, searching for a typed-name value, and
 * reading and writing application flags, GUIDs and stream attributes. PutChange and PutValue
 * append to a caller's request; when the buffer is full they send what it holds and start a fresh
 * request before retrying. Attribute reads go through the launcher support library and come back
 * as linked lists that AttributeList frees. Methods returning an int status chain their steps, so
 * the first failing status is the one returned.
 */
#include "snapin/core/directory_helper.h"

#include <cstring>
#include <memory>

#include "snapin/core/app_library.h"
#include "snapin/core/host_calls.h"
#include "snapin/core/schema_names.h"
#include "snapin/distribution/ref_item.h"

// One shared instance; CreateStreamValue calls it directly.
CDirectoryHelper theDirectoryHelper;

namespace {

// Modify requests get 16384 bytes; searches get a 4096-byte request and a 16384-byte reply.
constexpr size_t kRequestSize = 0x4000;
constexpr size_t kSearchRequestSize = 0x1000;
constexpr size_t kSearchReplySize = 0x4000;
// These flags are ORed into whatever flags a new context already has.
constexpr DWORD kModuleContextFlags = DIR_FLAG_DEREF_ALIASES | DIR_FLAG_XLATE_STRINGS | DIR_FLAG_TYPELESS_NAMES |
                                      DIR_FLAG_CANONICALIZE_NAMES;
// Size of the zero-filled buffer handed to CreateGUID; an empty result is rejected.
constexpr size_t kGuidSize = 256;

struct BufferDeleter {
    void operator()(DirBuffer* buffer) const { DirFreeBuffer(buffer); }
};
using Buffer = std::unique_ptr<DirBuffer, BufferDeleter>;

// The pointer is stored even when allocation fails. The caller's Buffer is then null, and
// unique_ptr never calls its deleter on null.
int NewBuffer(size_t size, Buffer* buffer) {
    DirBuffer* raw = nullptr;
    int status = DirAllocBuffer(size, &raw);
    buffer->reset(raw);
    return status;
}

struct AttributeListDeleter {
    void operator()(KmappAttribute* list) const { theAppLibrary.FreeGetObjectAttributes(list); }
};
using AttributeList = std::unique_ptr<KmappAttribute, AttributeListDeleter>;

// The node of the list whose name equals `name` exactly; null when there is none.
const KmappAttribute* FindAttribute(const AttributeList& list, LPCSTR name) {
    // Nodes without a name are skipped, and matching is case-sensitive.
    for (const KmappAttribute* node = list.get(); node; node = node->next)
        if (node->name && std::strcmp(node->name, name) == 0) return node;
    return nullptr;
}

// One attribute of the object as the launcher support library reads it;
// empty when it has no values or the entry point is missing.
AttributeList ReadAttribute(DIR_CONTEXT context, LPCSTR object, LPCSTR attribute) {
    const LPCSTR names[1] = {attribute};
    return AttributeList(theAppLibrary.GetObjectAttributes(context, object, names, 1));
}

// Sends what the request holds to the object and starts the buffer again.
int SendAndRestart(DIR_CONTEXT context, LPCSTR object, DirBuffer* request) {
    // After a send the request is reinitialised for another modify and holds no change header yet,
    // so callers must put the change again.
    int status = DirModifyObject(context, object, nullptr, 0, request);
    if (status != DIR_SUCCESS) return status;
    return DirInitRequest(context, DIR_OP_MODIFY, request);
}

// Gives a stream attribute its value (the object's own name), which starts empty.
int CreateStreamValue(DIR_CONTEXT context, LPCSTR object, LPCSTR attribute) {
    Buffer request;
    int status = NewBuffer(kRequestSize, &request);
    if (status != DIR_SUCCESS) return status;
    return theDirectoryHelper.ModifyOneValue(context, object, request.get(), DIR_CHANGE_ADD_VALUE, attribute,
                                             DIR_SYNTAX_STREAM, object);
}

// Little-endian whatever the host: bytes 01 02 00 00 read as 513. PutU32 writes the same order.
uint32_t GetU32(const BYTE* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutU32(BYTE* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(value >> (8 * i));
}

}  // namespace

DIR_CONTEXT CDirectoryHelper::CreateContext() const {
    DIR_CONTEXT context = DirCreateContext();
    // A negative value is returned as it is, with no context to free.
    if (context < 0) return context;
    char tree[SNAPIN_TREE_NAME_SIZE] = {};
    char current[SNAPIN_NAME_SIZE] = {};
    // A context left on another tree than the administrator's would read
    // and write the wrong objects: a tree it cannot move to ends it.
    if (HostGetCurrentContext(tree, current) == 0 && tree[0]) {
        int status = DirSetContextInfo(context, DIR_KEY_TREE_NAME, tree);
        if (status != DIR_SUCCESS) {
            DirFreeContext(context);
            return status;
        }
    }
    uint32_t flags = 0;
    DirGetContextInfo(context, DIR_KEY_FLAGS, &flags);
    flags |= kModuleContextFlags;
    DirSetContextInfo(context, DIR_KEY_FLAGS, &flags);
    // Names given to this context are resolved from the root.
    DirSetContextInfo(context, DIR_KEY_NAME_CONTEXT, DIR_ROOT_NAME);
    return context;
}

int CDirectoryHelper::PutChange(DIR_CONTEXT context, LPCSTR object, DirBuffer* request, int change,
                                LPCSTR attribute) const {
    // Only a full buffer is handled here. The queued changes are sent, the request is restarted
    // and the same change is put again; any other status is returned unchanged.
    int status = DirPutChange(context, request, change, attribute);
    if (status != DIR_ERR_BUFFER_FULL) return status;
    status = SendAndRestart(context, object, request);
    if (status != DIR_SUCCESS) return status;
    return DirPutChange(context, request, change, attribute);
}

int CDirectoryHelper::PutValue(DIR_CONTEXT context, LPCSTR object, DirBuffer* request, int change,
                               LPCSTR attribute, int syntax, const void* value) const {
    // After a restart the request is empty, so the change header is put again before the value
    // that belongs to it.
    int status = DirPutValue(context, request, syntax, value);
    if (status != DIR_ERR_BUFFER_FULL) return status;
    status = SendAndRestart(context, object, request);
    if (status == DIR_SUCCESS) status = DirPutChange(context, request, change, attribute);
    if (status == DIR_SUCCESS) status = DirPutValue(context, request, syntax, value);
    return status;
}

int CDirectoryHelper::ModifyOneValue(DIR_CONTEXT context, LPCSTR object, DirBuffer* request, int change,
                                     LPCSTR attribute, int syntax, const void* value) const {
    // Starts the request fresh, then builds and sends a one-change request in a single call,
    // unlike the appending helpers above.
    int status = DirInitRequest(context, DIR_OP_MODIFY, request);
    if (status == DIR_SUCCESS) status = DirPutChange(context, request, change, attribute);
    if (status == DIR_SUCCESS) status = DirPutValue(context, request, syntax, value);
    if (status == DIR_SUCCESS) status = DirModifyObject(context, object, nullptr, 0, request);
    return status;
}

int CDirectoryHelper::ReplaceValue(DIR_CONTEXT context, LPCSTR object, DirBuffer* request, LPCSTR attribute,
                                   DWORD value) const {
    // The attribute's own syntax is looked up, so the 32-bit number goes out in the form the
    // schema declares. Removing all values first leaves exactly this one.
    uint32_t syntax = 0;
    uint32_t number = value;
    int status = DirGetAttributeSyntax(context, attribute, &syntax);
    if (status == DIR_SUCCESS)
        status = PutChange(context, object, request, DIR_CHANGE_REMOVE_ALL_VALUES, attribute);
    if (status == DIR_SUCCESS) status = PutChange(context, object, request, DIR_CHANGE_ADD_VALUE, attribute);
    if (status == DIR_SUCCESS)
        status = PutValue(context, object, request, DIR_CHANGE_ADD_VALUE, attribute, static_cast<int>(syntax),
                          &number);
    return status;
}

int CDirectoryHelper::PutOctetStringValue(DIR_CONTEXT context, LPCSTR object, DirBuffer* request,
                                          LPCSTR attribute, LPCSTR text) const {
    // A null or empty text queues only the removal, so the attribute ends with no value.
    int status = PutChange(context, object, request, DIR_CHANGE_REMOVE_ALL_VALUES, attribute);
    if (status != DIR_SUCCESS || !text || !*text) return status;
    status = PutChange(context, object, request, DIR_CHANGE_ADD_VALUE, attribute);
    // The value is the text's bytes without its terminator: "abc" gives length 3.
    DirOctetString octets{static_cast<uint32_t>(std::strlen(text)),
                          reinterpret_cast<unsigned char*>(const_cast<char*>(text))};
    if (status == DIR_SUCCESS)
        status = PutValue(context, object, request, DIR_CHANGE_ADD_VALUE, attribute, DIR_SYNTAX_OCTET_STRING,
                          &octets);
    return status;
}

int CDirectoryHelper::PutStringValue(DIR_CONTEXT context, LPCSTR object, DirBuffer* request, LPCSTR attribute,
                                     LPCSTR text) const {
    uint32_t syntax = 0;
    // A failed syntax lookup returns before anything is queued. As in PutOctetStringValue, null or
    // empty text leaves only the removal.
    int status = DirGetAttributeSyntax(context, attribute, &syntax);
    if (status == DIR_SUCCESS)
        status = PutChange(context, object, request, DIR_CHANGE_REMOVE_ALL_VALUES, attribute);
    if (status != DIR_SUCCESS || !text || !*text) return status;
    status = PutChange(context, object, request, DIR_CHANGE_ADD_VALUE, attribute);
    if (status == DIR_SUCCESS)
        status = PutValue(context, object, request, DIR_CHANGE_ADD_VALUE, attribute, static_cast<int>(syntax), text);
    return status;
}

int CDirectoryHelper::SearchValue(DIR_CONTEXT context, LPCSTR object, LPCSTR attribute, LPCSTR name,
                                  SearchValueResult* found) const {
    // Returns 0 for any null argument, failed setup or search failure. It returns 1 only when a
    // typed-name value equal to name is found, and that value is then copied into found.
    if (!object || !attribute || !name || !found) return 0;
    Buffer request, reply;
    if (NewBuffer(kSearchRequestSize, &request) != DIR_SUCCESS || NewBuffer(kSearchReplySize, &reply) != DIR_SUCCESS)
        return 0;
    if (DirInitRequest(context, DIR_OP_READ, request.get()) != DIR_SUCCESS ||
        DirPutAttributeName(context, request.get(), attribute) != DIR_SUCCESS)
        return 0;
    // DirSearch updates this handle, and the loop goes on while the handle reports more values. A
    // handle still open when the lambda returns is closed below.
    int32_t iteration = DIR_NO_MORE_ITERATIONS;
    // 1 once the name is found; 0 at the end of the values or on any failure.
    auto search = [&]() -> int {
        do {
            if (DirSearch(context, object, 1, 0, request.get(), &iteration, reply.get()) != DIR_SUCCESS) return 0;
            uint32_t attributes = 0;
            if (DirGetResultAttributeCount(context, reply.get(), &attributes) != DIR_SUCCESS) return 0;
            for (uint32_t a = 0; a < attributes; ++a) {
                char attributeName[DIR_MAX_SCHEMA_NAME] = {};
                uint32_t values = 0, syntax = 0;
                if (DirGetNextResultAttribute(context, reply.get(), attributeName, &values, &syntax) != DIR_SUCCESS)
                    return 0;
                for (uint32_t v = 0; v < values; ++v) {
                    // The value buffer is counted in whole uint64_t words for alignment, one more
                    // than size divides into: size 20 gives 3 words, which is 24 bytes.
                    size_t size = 0;
                    if (DirComputeValueSize(context, reply.get(), static_cast<int>(syntax), &size) != DIR_SUCCESS)
                        return 0;
                    // Room for whatever the syntax decodes to; only typed names are compared.
                    std::unique_ptr<uint64_t[]> value(new uint64_t[size / sizeof(uint64_t) + 1]);
                    if (DirGetResultValue(context, reply.get(), static_cast<int>(syntax), value.get()) != DIR_SUCCESS)
                        return 0;
                    if (syntax != DIR_SYNTAX_TYPED_NAME) continue;
                    const auto* typed = reinterpret_cast<const DirTypedName*>(value.get());
                    if (typed->name && std::strcmp(typed->name, name) == 0) {
                        // At most the field's size minus one is copied, and the name is always
                        // terminated, so a longer name is cut.
                        std::strncpy(found->name, typed->name, sizeof found->name - 1);
                        found->name[sizeof found->name - 1] = '\0';
                        found->level = typed->level;
                        return 1;
                    }
                }
            }
        } while (iteration != DIR_NO_MORE_ITERATIONS);
        return 0;
    };
    int result = search();
    // An early return from the lambda leaves the search open, so it is closed here; after the last
    // values there is nothing to close.
    if (iteration != DIR_NO_MORE_ITERATIONS) DirCloseIteration(context, iteration, DIR_OP_READ);
    return result;
}

void CDirectoryHelper::ReadLauncherConfig(DIR_CONTEXT context, LPCSTR object, BYTE* record) const {
    // Reads up to kLauncherConfigSize bytes of the stream; an open or read failure counts as
    // nothing read.
    if (!record) return;
    BYTE stored[kLauncherConfigSize];
    UINT read = 0;
    HFILE file = HFILE_ERROR;
    if (DirOpenStreamAttribute(context, object, snapin::kAttrLauncherConfig, DIR_STREAM_READ, &file) ==
        DIR_SUCCESS) {
        read = _lread(file, stored, kLauncherConfigSize);
        _lclose(file);
        if (read == static_cast<UINT>(HFILE_ERROR)) read = 0;
    }
    // A record of another magic is not taken at all: the caller's bytes stay
    // beside the defaults.
    if (read >= 4 && GetU32(stored) == kLauncherConfigMagic) {
        // Only the bytes read are copied, so after a short stored record the rest of record stays
        // as the caller had it.
        std::memcpy(record, stored, read);
    } else {
        PutU32(record + 4, 0x8000058C);
        PutU32(record + 8, 3600);
        PutU32(record + 12, 1);
        PutU32(record + 32, 0);
    }
    // The magic is written last in both branches, so the record always carries it.
    PutU32(record, kLauncherConfigMagic);
}

// Convenience form: any failure or missing value gives 0.
DWORD CDirectoryHelper::ReadAppFlags(DIR_CONTEXT context, LPCSTR object) const {
    DWORD flags = 0;
    bool present = false;
    ReadAppFlags(context, object, &flags, &present);
    return flags;
}

int CDirectoryHelper::ReadAppFlags(DIR_CONTEXT context, LPCSTR object, DWORD* flags, bool* present) const {
    *flags = 0;
    *present = false;
    AttributeList list = ReadAttribute(context, object, snapin::kAttrFlags);
    // A null list means nothing was read. The status then comes from the library's last status,
    // and flags stays 0.
    if (!list) return theAppLibrary.GetLastStatus();
    const KmappAttribute* node = FindAttribute(list, snapin::kAttrFlags);
    if (!node || !node->values || !node->values->data) return DIR_SUCCESS;
    // Only the first value is used, and only its first sizeof(DWORD) bytes.
    std::memcpy(flags, node->values->data, sizeof *flags);
    *present = true;
    return DIR_SUCCESS;
}

int CDirectoryHelper::PutAppFlags(DIR_CONTEXT context, LPCSTR object, DirBuffer* request, DWORD pageBits,
                                  DWORD mask) const {
    DWORD read = 0;
    bool present = false;
    uint32_t syntax = 0;
    // The stored value is read first so that exact value can be removed before the merged one is
    // added, leaving one value on the attribute.
    int status = ReadAppFlags(context, object, &read, &present);
    if (status == DIR_SUCCESS) status = DirGetAttributeSyntax(context, snapin::kAttrFlags, &syntax);
    uint32_t old = read;
    uint32_t merged = snapin::MergeAppFlags(read, pageBits, mask);
    // With no stored value nothing is removed, and only the merged value is added.
    if (status == DIR_SUCCESS && present) {
        status = PutChange(context, object, request, DIR_CHANGE_REMOVE_VALUE, snapin::kAttrFlags);
        if (status == DIR_SUCCESS)
            status = PutValue(context, object, request, DIR_CHANGE_REMOVE_VALUE, snapin::kAttrFlags,
                              static_cast<int>(syntax), &old);
    }
    if (status == DIR_SUCCESS) status = PutChange(context, object, request, DIR_CHANGE_ADD_VALUE, snapin::kAttrFlags);
    if (status == DIR_SUCCESS)
        status = PutValue(context, object, request, DIR_CHANGE_ADD_VALUE, snapin::kAttrFlags, static_cast<int>(syntax),
                          &merged);
    return status;
}

int CDirectoryHelper::ModifyWithAppFlags(DIR_CONTEXT context, LPCSTR object, DirBuffer* request,
                                         const std::function<int(DirBuffer*, bool*)>& fill) const {
    int status = DIR_SUCCESS;
    // Each pass starts a fresh request and calls fill again. A fill that reads the stored flags,
    // as PutAppFlags does, therefore sees the value now on the object. Only DIR_ERR_SINGLE_VALUED
    // leads to another pass, and after kAppFlagsTries passes that status is returned.
    for (int tries = 0; tries < kAppFlagsTries; ++tries) {
        bool put = false;
        status = DirInitRequest(context, DIR_OP_MODIFY, request);
        if (status == DIR_SUCCESS) status = fill(request, &put);
        // fill sets put to false when there is nothing to send; the status is then returned
        // without a modify.
        if (status != DIR_SUCCESS || !put) return status;
        status = DirModifyObject(context, object, nullptr, 0, request);
        if (status != DIR_ERR_SINGLE_VALUED) return status;
    }
    return status;
}

int CDirectoryHelper::OpenStreamAttribute(DIR_CONTEXT context, LPCSTR object, LPCSTR attribute, int mode,
                                          HFILE* file) const {
    int status = DirOpenStreamAttribute(context, object, attribute, mode, file);
    // Only a missing stream value is handled: it is created and the open is tried once more.
    if (status != DIR_ERR_NO_STREAM_VALUE) return status;
    status = CreateStreamValue(context, object, attribute);
    if (status != DIR_SUCCESS) return status;
    return DirOpenStreamAttribute(context, object, attribute, mode, file);
}

int CDirectoryHelper::WriteStreamAttribute(DIR_CONTEXT context, LPCSTR object, LPCSTR attribute,
                                           LPCSTR text) const {
    if (!text) text = "";
    HFILE file = HFILE_ERROR;
    int status = DirOpenStreamAttribute(context, object, attribute, DIR_STREAM_WRITE, &file);
    // A missing stream is created only for non-empty text. For empty text the missing-stream
    // status is returned.
    if (status == DIR_ERR_NO_STREAM_VALUE && *text) {
        CreateStreamValue(context, object, attribute);
        status = DirOpenStreamAttribute(context, object, attribute, DIR_STREAM_WRITE, &file);
    }
    if (status != DIR_SUCCESS) return status;
    // A write that does not store every byte is reported: the old content
    // is gone and the new one is cut.
    UINT length = static_cast<UINT>(std::strlen(text));
    // The zero-length write comes first in every case, so empty text performs only that write.
    // Non-empty text is then written with its terminator: "ab" writes 3 bytes.
    bool written = _lwrite(file, "", 0) == 0;
    if (written && length) written = _lwrite(file, text, length + 1) == length + 1;
    // A failed close also counts as a failed write.
    if (_lclose(file) == HFILE_ERROR) written = false;
    return written ? DIR_SUCCESS : kStreamWriteFailed;
}

int CDirectoryHelper::ReadRefList(DIR_CONTEXT context, LPCSTR object, CRefItemList* list, LPCSTR attribute) const {
    // Returns 0 for a null list or a missing attribute and 1 once values are appended; entries
    // already in the list are kept.
    if (!list) return 0;
    AttributeList read = ReadAttribute(context, object, attribute);
    const KmappAttribute* node = FindAttribute(read, attribute);
    if (!node) return 0;
    AppendRefItems(node->values, list);
    return 1;
}

void CDirectoryHelper::AppendRefItems(const KmappValue* values, CRefItemList* list) const {
    // Values with no data or another syntax are skipped. Typed names keep their level and
    // interval, while plain names get 0 for both. Each item is allocated with new and added to the
    // list.
    for (const KmappValue* value = values; value && list; value = value->next) {
        if (!value->data) continue;
        if (value->syntax == DIR_SYNTAX_TYPED_NAME) {
            const auto* typed = static_cast<const DirTypedName*>(value->data);
            list->AddTail(new CRefItem(typed->name, typed->level, typed->interval));
        } else if (value->syntax == DIR_SYNTAX_DIST_NAME) {
            list->AddTail(new CRefItem(static_cast<const char*>(value->data), 0, 0));
        }
    }
}

std::string CDirectoryHelper::AssignNewGuid(DIR_CONTEXT context, LPCSTR object, BOOL clearFirst) const {
    // No GUID is made without the right to write it, and every failure gives an empty string.
    if (!CanWriteAttribute(context, object, snapin::kAttrGuid)) return "";
    char guid[kGuidSize] = {};
    if (theAppLibrary.CreateGUID(guid, sizeof guid) != 0 || !guid[0]) return "";
    Buffer request;
    int status = NewBuffer(kRequestSize, &request);
    if (status == DIR_SUCCESS) status = DirInitRequest(context, DIR_OP_MODIFY, request.get());
    // clearFirst is compared with 1, so only a value of exactly 1 removes the old values first.
    if (status == DIR_SUCCESS && clearFirst == 1)
        status = DirPutChange(context, request.get(), DIR_CHANGE_REMOVE_ALL_VALUES, snapin::kAttrGuid);
    if (status == DIR_SUCCESS)
        status = DirPutChange(context, request.get(), DIR_CHANGE_ADD_ATTRIBUTE, snapin::kAttrGuid);
    // The GUID text is put without its terminator.
    DirOctetString octets{static_cast<uint32_t>(std::strlen(guid)), reinterpret_cast<unsigned char*>(guid)};
    if (status == DIR_SUCCESS) status = DirPutValue(context, request.get(), DIR_SYNTAX_OCTET_STRING, &octets);
    if (status == DIR_SUCCESS) status = DirModifyObject(context, object, nullptr, 0, request.get());
    // The returned std::string holds its own copy of the local buffer.
    return status == DIR_SUCCESS ? guid : "";
}

BOOL CDirectoryHelper::CanWriteAttribute(DIR_CONTEXT context, LPCSTR object, LPCSTR attribute) const {
    return WriteRight(context, object, attribute) == DIR_SUCCESS ? 1 : 0;
}

// Asks for the current user's effective rights on the attribute. A set write bit gives
// DIR_SUCCESS, a clear one gives DIR_ERR_NO_ACCESS, and a failed lookup returns its own status.
int CDirectoryHelper::WriteRight(DIR_CONTEXT context, LPCSTR object, LPCSTR attribute) const {
    char user[DIR_MAX_NAME] = {};
    uint32_t rights = 0;
    int status = DirGetCurrentUserName(context, user);
    if (status == DIR_SUCCESS) status = DirGetEffectiveRights(context, user, object, attribute, &rights);
    if (status != DIR_SUCCESS) return status;
    return (rights & DIR_ATTR_WRITE) ? DIR_SUCCESS : DIR_ERR_NO_ACCESS;
}
