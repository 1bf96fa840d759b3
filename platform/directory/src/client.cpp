// The directory client calls over the tree stores of the machine's attached
// trees.
#include "vpr/directory/client.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "fault_state.h"
#include "request_buffer.h"
#include "stream_file.h"
#include "vpr/directory/context_store.h"
#include "vpr/directory/store.h"
#include "vpr/directory/trees.h"
#include "vpr/directory/value_codec.h"

using namespace vpr::directory;

namespace {

// What a read or class-definition iteration still has to hand out.
struct Iteration {
    int operation = 0;
    bool namesOnly = false;
    // Says which list StepIteration must walk to its end before the iteration is done, and is
    // checked against the operation DirCloseIteration is given: DIR_OP_READ or
    // DIR_OP_READ_CLASS_DEFS.
    NameParts object;
    // True when infoType was 0. Reads then hand out attribute names with no values, and class
    // definitions hand out empty lists.
    std::vector<AttributeValues> attributes;  // reads
    std::vector<ClassDef> classes;            // class definitions
    // Index of the next attribute or class to send. It moves on only once an attribute has been
    // sent in full, or once a class has been copied whole.
    size_t item = 0;                          // attribute or class
    // Index, within attribute `item`, of the first value not yet sent. It lets one attribute be
    // split across replies. Class iterations leave it at 0.
    size_t value = 0;                         // value of that attribute
};

struct Context {
    std::mutex mutex;  // one call at a time works on a context's settings and iterations
    AttachedTree tree;
    uint32_t flags = 0;
    NameParts nameContext;
    std::shared_ptr<Store> store;  // of `tree`, opened on first use
    // Read and class-definition iterations that are still open, keyed by the handle given back to
    // the caller. Each is erased when it ends, fails or is closed.
    std::map<int32_t, Iteration> iterations;
    // Iteration handles start at 1 and only grow within a context.
    int32_t nextIteration = 1;
};

struct Contexts {
    std::mutex mutex;
    // Contexts are held by shared pointer. A call that has found one keeps it alive even if
    // DirFreeContext erases it from this map in the meantime.
    std::map<DIR_CONTEXT, std::shared_ptr<Context>> byHandle;
    // Next handle DirCreateContext hands out.
    DIR_CONTEXT next = 1;
};

Contexts& AllContexts() {
    static Contexts* contexts = new Contexts;  // contexts may be freed from static destructors
    return *contexts;
}

// The context behind a handle; null when the handle names none. Calls lock
// the context's own mutex while they work on it.
std::shared_ptr<Context> FindContext(DIR_CONTEXT ctx) {
    // The registry lock is held only for the look-up. The context's own mutex is taken later by
    // the caller, so the two locks are never held together here.
    std::lock_guard lock(AllContexts().mutex);
    auto it = AllContexts().byHandle.find(ctx);
    return it == AllContexts().byHandle.end() ? nullptr : it->second;
}

// The context's store, kept open while the context lives.
int OpenStore(Context& context, std::shared_ptr<Store>* store) {
    if (context.tree.storeFile.empty()) return DIR_ERR_NO_SUCH_TREE;
    // The store is reopened when none is open yet, or when the context was switched to a tree with
    // another store file. For example, after DirSetContextInfo moves the context from a tree
    // stored in file A to one in file B, the next call finds path A different from B and opens B.
    if (!context.store || context.store->path() != context.tree.storeFile) {
        context.store.reset();
        int status = Store::Open(context.tree.storeFile, &context.store);
        if (status != DIR_SUCCESS) return status;
    }
    *store = context.store;
    return DIR_SUCCESS;
}

// Copies at most size - 1 bytes and always writes a terminating zero, so longer text is cut short.
// `size` must be at least 1.
void CopyOut(const std::string& text, char* out, size_t size) {
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// Resolves a caller's name against the context: status and parts.
int Resolve(const Context& context, const char* name, NameParts* parts) {
    if (!name) return DIR_ERR_BAD_PARAMETER;
    // Relative names are completed with the context's name context, so one text can name different
    // objects under different contexts.
    return ParseName(name, context.nameContext, parts);
}

// Common opening of a call: the context and its store.
struct Call {
    // Looks up the context, takes its mutex and opens its store. Any failure is left in `status`
    // for the caller to return. A missing context leaves the lock empty and the store null.
    explicit Call(DIR_CONTEXT ctx) : context(FindContext(ctx)) {
        if (!context) {
            status = DIR_ERR_BAD_CONTEXT;
            return;
        }
        // Held until the Call is destroyed, so a whole API call runs under the context's mutex.
        lock = std::unique_lock(context->mutex);
        status = OpenStore(*context, &store);
    }
    std::shared_ptr<Context> context;
    // Declared after `context`, so it is unlocked before the context pointer is released, and the
    // mutex outlives its lock.
    std::unique_lock<std::mutex> lock;
    std::shared_ptr<Store> store;
    int status;
};

// Who a context's requests act as: the logged-in user when the login is
// authenticated, else nobody in particular ("[Public]"). A user no longer in
// the tree counts as "[Public]" too.
Trustee ActingUser(const Context& context) {
    Trustee trustee;
    // Rights look-ups then treat a user who has been removed from the tree as "[Public]" instead
    // of failing the request.
    trustee.missingIsPublic = true;
    const std::string& user = context.tree.user;
    // Public when the login is not authenticated, when no user is recorded, or when the user's
    // name does not parse. A missing leading period is added so the name is parsed as a complete
    // name.
    trustee.isPublic = !context.tree.authenticated || user.empty() ||
                       ParseName(user.front() == '.' ? user : "." + user, {}, &trustee.name) != DIR_SUCCESS;
    return trustee;
}

// What the context's user holds on an object.
int RightsOfUser(const Call& call, const NameParts& object, ObjectRights* rights) {
    // Every call builds the trustee afresh, so a change to the context's tree or login applies to
    // its next request.
    return call.store->RightsOn(ActingUser(*call.context), object, rights);
}

// DIR_ERR_NO_ACCESS unless `rights` hold every right of `needed` on the
// attribute (or "[Entry Rights]").
int Granted(const ObjectRights& rights, const std::string& attribute, uint32_t needed) {
    // "[Entry Rights]" is checked against the object rights. Any other name is checked against
    // that attribute's own rights combined with the all-attribute rights.
    uint32_t held = attribute == DIR_ENTRY_RIGHTS ? rights.entry : rights.Attribute(attribute);
    return (held & needed) == needed ? DIR_SUCCESS : DIR_ERR_NO_ACCESS;
}

// DIR_ERR_NO_ACCESS unless the context's user holds every right of `needed`
// on the object's attribute (or "[Entry Rights]").
int Require(const Call& call, const NameParts& object, const std::string& attribute, uint32_t needed) {
    ObjectRights rights;
    int status = RightsOfUser(call, object, &rights);
    return status != DIR_SUCCESS ? status : Granted(rights, attribute, needed);
}

// A change that only adds or removes the user's own name needs the add-self
// right; every other change needs write.
uint32_t RightNeededFor(const Change& change, const Trustee& user) {
    // The public trustee has no name of its own, so it always needs write. So does a change with
    // no values, and any change that is not an add or a remove of values, such as removing all
    // values.
    if (user.isPublic || change.values.empty() ||
        (change.kind != DIR_CHANGE_ADD_ATTRIBUTE && change.kind != DIR_CHANGE_ADD_VALUE &&
         change.kind != DIR_CHANGE_REMOVE_VALUE))
        return DIR_ATTR_WRITE;
    // The user's complete name, compared with each value below.
    std::string self = FormatName(user.name);
    for (const Value& value : change.values)
        if (value.syntax != DIR_SYNTAX_DIST_NAME || !SameName(ValueToText(value), self)) return DIR_ATTR_WRITE;
    return DIR_ATTR_SELF;
}

// A reply buffer needs room for at least the two 32-bit header words that both reply fillers write
// first.
bool ValidReply(const DirBuffer* reply) { return reply && reply->budget >= 8; }

// ---- read replies -------------------------------------------------------

// Fills the reply with what of the read fits; advances the iteration.
int FillReadReply(Iteration* iteration, DirBuffer* reply) {
    // Reply layout: the operation, an object count of 1, the counted object name and an attribute
    // count. Each attribute follows as its counted name, its syntax, a value count and the counted
    // values. Each count is written as 0 and patched once known.
    reply->bytes.clear();
    ByteWriter writer(&reply->bytes);
    writer.U32(DIR_OP_READ);
    writer.U32(1);
    writer.Counted(FormatName(iteration->object));
    // Offset of the attribute count, patched after the loop.
    size_t countAt = reply->bytes.size();
    writer.U32(0);
    uint32_t attributes = 0;
    bool full = false;
    while (iteration->item < iteration->attributes.size() && !full) {
        const AttributeValues& attribute = iteration->attributes[iteration->item];
        // Room for the counted name plus the two 32-bit words for syntax and value count.
        size_t header = ByteWriter::CountedSize(attribute.attribute.name.size()) + 8;
        // An attribute is started only if its name and its next value fit together, so no
        // attribute is opened without a value unless only names are being sent.
        size_t firstValue = iteration->namesOnly ? 0
                            : ByteWriter::CountedSize(
                                  attribute.values[iteration->value].bytes.size());
        // Stops before writing anything for this attribute. The iteration stays on it, and the
        // next reply starts with it.
        if (reply->bytes.size() + header + firstValue > reply->budget) break;
        writer.Counted(attribute.attribute.name);
        writer.U32(attribute.attribute.syntax);
        size_t valueCountAt = reply->bytes.size();
        writer.U32(0);
        uint32_t values = 0;
        if (iteration->namesOnly) {
            // Names-only reads skip every value, so the attribute is written with a count of 0 and
            // counts as sent in full.
            iteration->value = attribute.values.size();
        }
        while (iteration->value < attribute.values.size()) {
            const Value& value = attribute.values[iteration->value];
            // When only part of an attribute's values fit, the attribute is sent with those values
            // and the reply ends. For example, with 3 values of which 2 fit, the count is patched
            // to 2 and `value` stays at 2. The next reply repeats the name and syntax, followed by
            // the third value.
            if (reply->bytes.size() + ByteWriter::CountedSize(value.bytes.size()) > reply->budget) {
                full = true;
                break;
            }
            writer.Counted(value.bytes);
            ++values;
            ++iteration->value;
        }
        // Patches the value count in little-endian order at the offset saved before the values
        // were written.
        for (int i = 0; i < 4; ++i)
            reply->bytes[valueCountAt + i] = static_cast<uint8_t>(values >> (8 * i));
        ++attributes;
        // Moves to the next attribute only when all its values have gone out. A split attribute
        // stays current.
        if (iteration->value == attribute.values.size()) {
            ++iteration->item;
            iteration->value = 0;
        }
    }
    bool more = iteration->item < iteration->attributes.size();
    // If nothing fit but items remain, an empty reply would leave the iteration where it was
    // forever, so the call fails instead. StepIteration then drops the iteration.
    if (attributes == 0 && more) return DIR_ERR_BUFFER_FULL;  // one value exceeds the reply
    for (int i = 0; i < 4; ++i)
        reply->bytes[countAt + i] = static_cast<uint8_t>(attributes >> (8 * i));
    // Sets the reader state for the DirGetNext* calls: the cursor points at the first attribute,
    // and no values are pending yet.
    reply->cursor = countAt + 4;
    reply->itemsLeft = attributes;
    reply->attributeCount = attributes;
    reply->valuesLeft = 0;
    return DIR_SUCCESS;
}

// Class reply layout: the operation, a class count, and then for each class its counted name, its
// flags and five lists, each a count followed by counted names.
int FillClassReply(Iteration* iteration, DirBuffer* reply) {
    reply->bytes.clear();
    ByteWriter writer(&reply->bytes);
    writer.U32(DIR_OP_READ_CLASS_DEFS);
    writer.U32(0);
    uint32_t count = 0;
    while (iteration->item < iteration->classes.size()) {
        const ClassDef& cls = iteration->classes[iteration->item];
        // Each class is first encoded on its own, so that it can be added only if it fits whole. A
        // class is never split across replies.
        std::vector<uint8_t> encoded;
        ByteWriter def(&encoded);
        def.Counted(cls.name);
        def.U32((cls.container ? DIR_CLASS_CONTAINER : 0) | (cls.effective ? DIR_CLASS_EFFECTIVE : 0));
        // The lists go in the order superclasses, containment, naming, mandatory, optional.
        // DirGetNextClassDef expects exactly five.
        for (const auto* list : {&cls.superClasses, &cls.containment, &cls.naming, &cls.mandatory,
                                 &cls.optional}) {
            if (iteration->namesOnly) {
                def.U32(0);
                continue;
            }
            def.U32(static_cast<uint32_t>(list->size()));
            for (const std::string& name : *list) def.Counted(name);
        }
        // The first class that does not fit ends this reply and is sent first in the next one.
        if (reply->bytes.size() + encoded.size() > reply->budget) break;
        reply->bytes.insert(reply->bytes.end(), encoded.begin(), encoded.end());
        ++count;
        ++iteration->item;
    }
    // A single class larger than the whole reply can never be sent, so the call fails rather than
    // return empty replies without end.
    if (count == 0 && iteration->item < iteration->classes.size()) return DIR_ERR_BUFFER_FULL;
    // Patches the class count in the second header word, at offset 4.
    for (int i = 0; i < 4; ++i) reply->bytes[4 + i] = static_cast<uint8_t>(count >> (8 * i));
    reply->cursor = 8;
    reply->itemsLeft = count;
    reply->listsLeft = 0;
    reply->valuesLeft = 0;
    return DIR_SUCCESS;
}

// Runs one step of an iteration kept in the context.
int StepIteration(Context* context, Iteration fresh, int32_t* handle, DirBuffer* reply,
                  int (*fill)(Iteration*, DirBuffer*)) {
    Iteration* iteration;
    // A handle equal to DIR_NO_MORE_ITERATIONS starts a new iteration from `fresh`. Any other
    // handle continues a stored one, and `fresh` is then unused.
    if (*handle == DIR_NO_MORE_ITERATIONS) {
        int32_t id = context->nextIteration++;
        // A reference into the std::map stays valid while other entries are added or erased.
        iteration = &(context->iterations[id] = std::move(fresh));
        *handle = id;
    } else {
        auto it = context->iterations.find(*handle);
        if (it == context->iterations.end()) return DIR_ERR_BAD_ITERATION;
        iteration = &it->second;
    }
    int status = fill(iteration, reply);
    // The iteration is done when every attribute, or every class, has been handed out.
    bool done = iteration->item >= (iteration->operation == DIR_OP_READ
                                        ? iteration->attributes.size()
                                        : iteration->classes.size());
    // Failed or finished iterations are dropped, and the caller's handle is reset so that it no
    // longer names them.
    if (status != DIR_SUCCESS || done) {
        context->iterations.erase(*handle);
        *handle = DIR_NO_MORE_ITERATIONS;
    }
    return status;
}

int RequestNames(DirBuffer* request, int operation, uint32_t tag, std::vector<std::string>* names) {
    if (!request) return DIR_ERR_BAD_REQUEST;
    // The request must have been started for this operation.
    if (RequestOperation(*request) != static_cast<uint32_t>(operation)) return DIR_ERR_BAD_REQUEST;
    std::vector<RequestEntry> entries;
    int status = ReadEntries(*request, &entries);
    if (status != DIR_SUCCESS) return status;
    for (const RequestEntry& entry : entries) {
        // Every entry must carry the expected name tag, so a value or change entry makes the
        // request invalid.
        if (entry.tag != tag) return DIR_ERR_BAD_REQUEST;
        names->push_back(entry.name);
    }
    return DIR_SUCCESS;
}

// Groups a modify or add request into changes: each value belongs to the
// change (or attribute name) before it.
int RequestChanges(DirBuffer* request, int operation, std::vector<Change>* changes) {
    if (!request || RequestOperation(*request) != static_cast<uint32_t>(operation))
        return DIR_ERR_BAD_REQUEST;
    std::vector<RequestEntry> entries;
    int status = ReadEntries(*request, &entries);
    if (status != DIR_SUCCESS) return status;
    // A modify request groups values under change entries. An add request groups them under
    // attribute names.
    uint32_t opener = operation == DIR_OP_MODIFY ? kTagChange : kTagAttributeName;
    for (RequestEntry& entry : entries) {
        if (entry.tag == opener) {
            changes->push_back({static_cast<int>(entry.kind), entry.name, {}});
        } else if (entry.tag == kTagValue && !changes->empty()) {
            changes->back().values.push_back(std::move(entry.value));
        } else {
            // A value that comes before any change or attribute name, or an entry with another
            // tag, makes the whole request invalid.
            return DIR_ERR_BAD_REQUEST;
        }
    }
    return DIR_SUCCESS;
}

}  // namespace

// ---- contexts -----------------------------------------------------------

int vpr::directory::StoreOfContext(DIR_CONTEXT ctx, std::shared_ptr<Store>* store) {
    // The Call's lock is released on return, but the shared pointer keeps the store open for the
    // caller.
    Call call(ctx);
    if (call.status == DIR_SUCCESS) *store = call.store;
    return call.status;
}

extern "C" DIR_CONTEXT WINAPI DirCreateContext(void) {
    if (faults::ContextCreationFails()) return DIR_ERR_NO_CONTEXT;
    // A new context works on the first attached tree. With no attached tree, no context can be
    // made.
    std::vector<AttachedTree> trees = AttachedTrees();
    if (trees.empty()) return DIR_ERR_NO_CONTEXT;
    auto context = std::make_shared<Context>();
    context->tree = trees.front();
    std::lock_guard lock(AllContexts().mutex);
    DIR_CONTEXT handle = AllContexts().next;
    // Handles count up from 1 and go back to 1 after 0x7FFFFFF0, so they stay positive and apart
    // from the negative DIR_ERR_NO_CONTEXT this function can also return.
    AllContexts().next = handle >= 0x7FFFFFF0 ? 1 : handle + 1;
    AllContexts().byHandle[handle] = std::move(context);
    return handle;
}

extern "C" int WINAPI DirFreeContext(DIR_CONTEXT ctx) {
    std::lock_guard lock(AllContexts().mutex);
    // Erasing drops the registry's reference. A call still holding the context keeps it alive
    // until that call ends.
    return AllContexts().byHandle.erase(ctx) ? DIR_SUCCESS : DIR_ERR_BAD_CONTEXT;
}

extern "C" int WINAPI DirGetContextInfo(DIR_CONTEXT ctx, int key, void* out) {
    auto context = FindContext(ctx);
    if (!context) return DIR_ERR_BAD_CONTEXT;
    if (!out) return DIR_ERR_BAD_PARAMETER;
    std::lock_guard lock(context->mutex);
    switch (key) {
        case DIR_KEY_FLAGS:
            // `out` must have room for the 32-bit flags word.
            std::memcpy(out, &context->flags, sizeof context->flags);
            return DIR_SUCCESS;
        case DIR_KEY_NAME_CONTEXT:
            // `out` must have room for DIR_MAX_NAME bytes. Longer names are cut short.
            CopyOut(FormatName(context->nameContext), static_cast<char*>(out), DIR_MAX_NAME);
            return DIR_SUCCESS;
        case DIR_KEY_TREE_NAME: {
            // The tree name is handed out padded by PaddedTreeName, in a buffer of
            // DIR_TREE_NAME_CHARS plus the terminator.
            CopyOut(PaddedTreeName(context->tree.name), static_cast<char*>(out),
                    DIR_TREE_NAME_CHARS + 1);
            return DIR_SUCCESS;
        }
        default:
            return DIR_ERR_BAD_PARAMETER;
    }
}

extern "C" int WINAPI DirSetContextInfo(DIR_CONTEXT ctx, int key, const void* value) {
    auto context = FindContext(ctx);
    if (!context) return DIR_ERR_BAD_CONTEXT;
    if (!value) return DIR_ERR_BAD_PARAMETER;
    std::lock_guard lock(context->mutex);
    switch (key) {
        case DIR_KEY_FLAGS:
            std::memcpy(&context->flags, value, sizeof context->flags);
            return DIR_SUCCESS;
        case DIR_KEY_NAME_CONTEXT: {
            std::string text = static_cast<const char*>(value);
            NameParts parts;
            // The text is always taken as a complete name: a leading period is added when it is
            // missing, and no context is applied.
            int status = ParseName(!text.empty() && text.front() == '.' ? text : "." + text, {}, &parts);
            // A name that does not parse leaves the old name context in place.
            if (status == DIR_SUCCESS) context->nameContext = std::move(parts);
            return status;
        }
        case DIR_KEY_TREE_NAME: {
            // The caller's tree name is trimmed first, so a padded name as handed out by
            // DirGetContextInfo matches.
            std::string name = TrimmedTreeName(static_cast<const char*>(value));
            for (const AttachedTree& tree : AttachedTrees()) {
                if (SameName(tree.name, name)) {
                    // Only trees attached to the machine can be chosen. The next Call reopens the
                    // store if this tree uses another file.
                    context->tree = tree;
                    return DIR_SUCCESS;
                }
            }
            return DIR_ERR_NO_SUCH_TREE;
        }
        default:
            return DIR_ERR_BAD_PARAMETER;
    }
}

extern "C" int WINAPI DirIsContextAuthenticated(DIR_CONTEXT ctx) {
    Call call(ctx);
    if (call.status != DIR_SUCCESS) return 0;
    // Returns 1 only when the login is authenticated, has a user, and that user's object is still
    // in the tree. Every failure gives 0.
    if (!call.context->tree.authenticated || call.context->tree.user.empty()) return 0;
    NameParts user;
    ObjectRecord record;
    if (ParseName(call.context->tree.user, {}, &user) != DIR_SUCCESS) return 0;
    return call.store->FindObject(user, &record) == DIR_SUCCESS ? 1 : 0;
}

// ---- buffers ------------------------------------------------------------

extern "C" int WINAPI DirAllocBuffer(size_t size, DirBuffer** buf) {
    if (!buf) return DIR_ERR_BAD_PARAMETER;
    // The requested size may be reduced here, and the minimum is checked after that reduction.
    size = faults::BufferBudget(size);
    // At least 16 bytes, which is more than the 8-byte header that ValidReply asks for.
    if (size < 16) return DIR_ERR_BAD_PARAMETER;
    auto buffer = new DirBuffer;
    buffer->budget = size;
    *buf = buffer;
    return DIR_SUCCESS;
}

extern "C" int WINAPI DirFreeBuffer(DirBuffer* buf) {
    // Deleting a null pointer does nothing, so freeing null succeeds.
    delete buf;
    return DIR_SUCCESS;
}

extern "C" int WINAPI DirInitRequest(DIR_CONTEXT ctx, int operation, DirBuffer* buf) {
    if (!FindContext(ctx)) return DIR_ERR_BAD_CONTEXT;
    if (!buf) return DIR_ERR_BAD_PARAMETER;
    // Only reads, adds, modifies and class-definition reads are built from requests.
    if (operation != DIR_OP_READ && operation != DIR_OP_ADD_OBJECT && operation != DIR_OP_MODIFY &&
        operation != DIR_OP_READ_CLASS_DEFS)
        return DIR_ERR_BAD_PARAMETER;
    buf->bytes.clear();
    ByteWriter writer(&buf->bytes);
    // A request starts with its operation and a second word set to 0.
    writer.U32(static_cast<uint32_t>(operation));
    writer.U32(0);
    return DIR_SUCCESS;
}

static int PutName(DIR_CONTEXT ctx, DirBuffer* buf, uint32_t tag, const char* name,
                   std::initializer_list<int> operations) {
    if (!FindContext(ctx)) return DIR_ERR_BAD_CONTEXT;
    // Names must fit, with their terminator, in the DIR_MAX_SCHEMA_NAME buffers that replies copy
    // names into.
    if (!buf || !name || !*name || std::strlen(name) >= DIR_MAX_SCHEMA_NAME)
        return DIR_ERR_BAD_PARAMETER;
    uint32_t operation = RequestOperation(*buf);
    bool fits = false;
    // The name is accepted only for the operations listed by the caller.
    for (int allowed : operations) fits = fits || operation == static_cast<uint32_t>(allowed);
    if (!fits) return DIR_ERR_BAD_REQUEST;
    return AppendEntry(buf, {tag, 0, name, {}});
}

extern "C" int WINAPI DirPutAttributeName(DIR_CONTEXT ctx, DirBuffer* buf, const char* name) {
    return PutName(ctx, buf, kTagAttributeName, name, {DIR_OP_READ, DIR_OP_ADD_OBJECT});
}

extern "C" int WINAPI DirPutClassName(DIR_CONTEXT ctx, DirBuffer* buf, const char* className) {
    return PutName(ctx, buf, kTagClassName, className, {DIR_OP_READ_CLASS_DEFS});
}

extern "C" int WINAPI DirPutChange(DIR_CONTEXT ctx, DirBuffer* buf, int change,
                                   const char* attribute) {
    // The change kind is checked before the context.
    if (change != DIR_CHANGE_ADD_ATTRIBUTE && change != DIR_CHANGE_ADD_VALUE &&
        change != DIR_CHANGE_REMOVE_VALUE && change != DIR_CHANGE_REMOVE_ALL_VALUES)
        return DIR_ERR_BAD_PARAMETER;
    if (!FindContext(ctx)) return DIR_ERR_BAD_CONTEXT;
    if (!buf || !attribute || !*attribute || std::strlen(attribute) >= DIR_MAX_SCHEMA_NAME)
        return DIR_ERR_BAD_PARAMETER;
    if (RequestOperation(*buf) != DIR_OP_MODIFY) return DIR_ERR_BAD_REQUEST;
    // The change is stored with its kind. Values put after it are grouped under it by
    // RequestChanges.
    return AppendEntry(buf, {kTagChange, static_cast<uint32_t>(change), attribute, {}});
}

extern "C" int WINAPI DirPutValue(DIR_CONTEXT ctx, DirBuffer* buf, int syntax, const void* value) {
    auto context = FindContext(ctx);
    if (!context) return DIR_ERR_BAD_CONTEXT;
    if (!buf) return DIR_ERR_BAD_PARAMETER;
    uint32_t operation = RequestOperation(*buf);
    if (operation != DIR_OP_MODIFY && operation != DIR_OP_ADD_OBJECT) return DIR_ERR_BAD_REQUEST;
    RequestEntry entry{kTagValue, 0, {}, {}};
    // The value is encoded now, against the context's name context as it is at this moment, so
    // later changes to the context do not alter the request.
    int status = EncodeValue(static_cast<uint32_t>(syntax), value, context->nameContext, &entry.value);
    if (status != DIR_SUCCESS) return status;
    return AppendEntry(buf, entry);
}

// ---- requests -----------------------------------------------------------

// What the add and modify calls share: the object's name and the request's
// changes, read with the call's context.
static int TakeRequest(const Call& call, const char* object, int32_t* iteration, int more,
                       DirBuffer* request, int operation, NameParts* name,
                       std::vector<Change>* changes) {
    if (call.status != DIR_SUCCESS) return call.status;
    // Add and modify run as a single request, so neither an iteration handle nor a "more" flag may
    // be given.
    if (iteration || more) return DIR_ERR_BAD_PARAMETER;
    int status = Resolve(*call.context, object, name);
    return status != DIR_SUCCESS ? status : RequestChanges(request, operation, changes);
}

extern "C" int WINAPI DirModifyObject(DIR_CONTEXT ctx, const char* object, int32_t* iteration,
                                      int more, DirBuffer* request) {
    Call call(ctx);
    NameParts name;
    std::vector<Change> changes;
    int status = TakeRequest(call, object, iteration, more, request, DIR_OP_MODIFY, &name, &changes);
    // Each change needs its right on its attribute (changing "ACL" is how
    // rights are given and taken).
    ObjectRights rights;
    // The user's rights on the object are read once and then checked against every change.
    if (status == DIR_SUCCESS) status = RightsOfUser(call, name, &rights);
    Trustee user = ActingUser(*call.context);
    for (const Change& change : changes) {
        uint32_t needed = RightNeededFor(change, user);
        // Any change whose right is missing refuses the whole request, so no change is applied.
        if (status == DIR_SUCCESS && (rights.Attribute(change.attribute) & needed) != needed)
            status = DIR_ERR_NO_ACCESS;
    }
    // Only a request that passed every check reaches the store, which applies all changes or none.
    return status != DIR_SUCCESS ? status : call.store->Modify(name, changes);
}

extern "C" int WINAPI DirAddObject(DIR_CONTEXT ctx, const char* object, int32_t* iteration,
                                   int more, DirBuffer* request) {
    Call call(ctx);
    NameParts name;
    std::vector<Change> values;
    int status =
        TakeRequest(call, object, iteration, more, request, DIR_OP_ADD_OBJECT, &name, &values);
    if (status != DIR_SUCCESS) return status;
    std::string className;
    // "Object Class" is taken out of the values and given to AddObject as the class.
    for (auto it = values.begin(); it != values.end();) {
        if (!SameName(it->attribute, "Object Class")) {
            ++it;
            continue;
        }
        // Exactly one class-name value is allowed, and a second "Object Class" entry is refused.
        if (it->values.size() != 1 || it->values[0].syntax != DIR_SYNTAX_CLASS_NAME ||
            !className.empty())
            return DIR_ERR_BAD_SYNTAX;
        className = ValueToText(it->values[0]);
        it = values.erase(it);
    }
    if (className.empty()) return DIR_ERR_MANDATORY_MISSING;
    // Adding needs the add right on the container the object goes into.
    if (!name.empty()) {
        // Dropping the first name part leaves the container's name. The user must hold the add
        // entry right on it. An empty name, which is the root, has no container to check.
        status = Require(call, NameParts(name.begin() + 1, name.end()), DIR_ENTRY_RIGHTS, DIR_ENTRY_ADD);
        if (status != DIR_SUCCESS) return status;
    }
    return call.store->AddObject(name, className, values);
}

extern "C" int WINAPI DirRemoveObject(DIR_CONTEXT ctx, const char* object) {
    Call call(ctx);
    if (call.status != DIR_SUCCESS) return call.status;
    NameParts name;
    int status = Resolve(*call.context, object, &name);
    // Removal needs the delete entry right on the object itself. The root, an empty name, is not
    // checked.
    if (status == DIR_SUCCESS && !name.empty()) status = Require(call, name, DIR_ENTRY_RIGHTS, DIR_ENTRY_DELETE);
    return status != DIR_SUCCESS ? status : call.store->RemoveObject(name);
}

// A read needs the browse right on the object and the read right (compare
// for names only) on each attribute it hands out: an attribute asked for by
// name without it refuses the read, one of an all-attribute read is left out.
static int KeepReadable(const ObjectRights& rights, const std::vector<std::string>& names, bool namesOnly,
                        std::vector<AttributeValues>* attributes) {
    // Without browse, the read fails whatever attribute rights the user holds.
    if ((rights.entry & DIR_ENTRY_BROWSE) == 0) return DIR_ERR_NO_ACCESS;
    uint32_t needed = namesOnly ? DIR_ATTR_COMPARE : DIR_ATTR_READ;
    for (const std::string& name : names)
        if ((rights.Attribute(name) & needed) != needed) return DIR_ERR_NO_ACCESS;
    // From the rest, attributes without the needed right are silently left out.
    std::erase_if(*attributes, [&](const AttributeValues& attribute) {
        return (rights.Attribute(attribute.attribute.name) & needed) != needed;
    });
    return DIR_SUCCESS;
}

extern "C" int WINAPI DirSearch(DIR_CONTEXT ctx, const char* base, int infoType, int allAttributes,
                                DirBuffer* request, int32_t* iteration, DirBuffer* reply) {
    Call call(ctx);
    if (call.status != DIR_SUCCESS) return call.status;
    // infoType 0 reads names only, and 1 reads names with values.
    if (!iteration || !ValidReply(reply) || (infoType != 0 && infoType != 1))
        return DIR_ERR_BAD_PARAMETER;
    Iteration fresh;
    // Values and rights are read only when an iteration starts. Later calls hand out what was kept
    // in the context.
    if (*iteration == DIR_NO_MORE_ITERATIONS) {
        fresh.operation = DIR_OP_READ;
        fresh.namesOnly = infoType == 0;
        std::vector<std::string> names;
        int status = Resolve(*call.context, base, &fresh.object);
        // With allAttributes the name list stays empty, and ReadValuesAs then returns every
        // attribute that has values.
        if (status == DIR_SUCCESS && !allAttributes)
            status = RequestNames(request, DIR_OP_READ, kTagAttributeName, &names);
        ObjectRights rights;
        if (status == DIR_SUCCESS)
            status = call.store->ReadValuesAs(ActingUser(*call.context), fresh.object, names, &fresh.attributes,
                                              &rights);
        if (status == DIR_SUCCESS) status = KeepReadable(rights, names, fresh.namesOnly, &fresh.attributes);
        if (status != DIR_SUCCESS) return status;
    }
    return StepIteration(call.context.get(), std::move(fresh), iteration, reply, FillReadReply);
}

extern "C" int WINAPI DirReadClassDefs(DIR_CONTEXT ctx, int infoType, int allClasses,
                                       DirBuffer* request, int32_t* iteration, DirBuffer* reply) {
    Call call(ctx);
    if (call.status != DIR_SUCCESS) return call.status;
    if (!iteration || !ValidReply(reply) || (infoType != 0 && infoType != 1))
        return DIR_ERR_BAD_PARAMETER;
    Iteration fresh;
    if (*iteration == DIR_NO_MORE_ITERATIONS) {
        fresh.operation = DIR_OP_READ_CLASS_DEFS;
        fresh.namesOnly = infoType == 0;
        int status = DIR_SUCCESS;
        // Class definitions are read without any rights check.
        if (allClasses) {
            status = call.store->ListClasses(&fresh.classes);
        } else {
            std::vector<std::string> names;
            status = RequestNames(request, DIR_OP_READ_CLASS_DEFS, kTagClassName, &names);
            for (const std::string& name : names) {
                // Stops at the first class that is not found, and the whole call returns that
                // status.
                if (status != DIR_SUCCESS) break;
                ClassDef cls;
                status = call.store->GetClass(name, &cls);
                fresh.classes.push_back(std::move(cls));
            }
        }
        if (status != DIR_SUCCESS) return status;
    }
    return StepIteration(call.context.get(), std::move(fresh), iteration, reply, FillClassReply);
}

extern "C" int WINAPI DirCloseIteration(DIR_CONTEXT ctx, int32_t iteration, int operation) {
    auto context = FindContext(ctx);
    if (!context) return DIR_ERR_BAD_CONTEXT;
    std::lock_guard lock(context->mutex);
    auto it = context->iterations.find(iteration);
    if (it == context->iterations.end()) return DIR_ERR_BAD_ITERATION;
    // An iteration can only be closed by naming the operation that opened it.
    if (operation != it->second.operation) return DIR_ERR_BAD_PARAMETER;
    context->iterations.erase(it);
    return DIR_SUCCESS;
}

extern "C" int WINAPI DirReadObjectInfo(DIR_CONTEXT ctx, const char* object, char* nameOut,
                                        DirObjectInfo* info) {
    Call call(ctx);
    if (call.status != DIR_SUCCESS) return call.status;
    if (!info) return DIR_ERR_BAD_PARAMETER;
    NameParts name;
    ObjectRecord record;
    ObjectRights rights;
    int status = Resolve(*call.context, object, &name);
    if (status == DIR_SUCCESS)
        status = call.store->FindObjectAs(ActingUser(*call.context), name, &record, &rights);
    // Object information needs the browse right on the object.
    if (status == DIR_SUCCESS) status = Granted(rights, DIR_ENTRY_RIGHTS, DIR_ENTRY_BROWSE);
    if (status != DIR_SUCCESS) return status;
    // Fields not set below are handed out as zero.
    std::memset(info, 0, sizeof *info);
    info->flags = record.container ? DIR_INFO_CONTAINER : 0;
    info->subordinateCount = record.subordinates;
    info->modificationTime = record.modified;
    CopyOut(record.className, info->baseClass, sizeof info->baseClass);
    if (nameOut) CopyOut(FormatName(record.name), nameOut, DIR_MAX_NAME);
    return DIR_SUCCESS;
}

// ---- reply readers ------------------------------------------------------

static bool IsReply(const DirBuffer* reply, uint32_t operation) {
    // A reply must hold at least its two header words and name the expected operation.
    return reply && reply->bytes.size() >= 8 && GetU32(reply->bytes.data()) == operation;
}

extern "C" int WINAPI DirGetResultObjectCount(DIR_CONTEXT ctx, DirBuffer* reply, uint32_t* count) {
    if (!FindContext(ctx)) return DIR_ERR_BAD_CONTEXT;
    if (!IsReply(reply, DIR_OP_READ) || !count) return DIR_ERR_BAD_PARAMETER;
    *count = GetU32(reply->bytes.data() + 4);
    return DIR_SUCCESS;
}

extern "C" int WINAPI DirGetResultAttributeCount(DIR_CONTEXT ctx, DirBuffer* reply,
                                                 uint32_t* count) {
    if (!FindContext(ctx)) return DIR_ERR_BAD_CONTEXT;
    if (!IsReply(reply, DIR_OP_READ) || !count) return DIR_ERR_BAD_PARAMETER;
    *count = reply->attributeCount;
    return DIR_SUCCESS;
}

// Skips the values of the current attribute (or the names of the current
// class list) that were not read.
static bool SkipValues(DirBuffer* reply) {
    // Reads past one counted item for each pending value. It fails when the bytes end early, and
    // the cursor then stays where it was.
    ByteReader reader(reply->bytes, reply->cursor);
    std::vector<uint8_t> skipped;
    for (; reply->valuesLeft > 0; --reply->valuesLeft)
        if (!reader.Counted(&skipped)) return false;
    reply->cursor = reader.offset();
    return true;
}

extern "C" int WINAPI DirGetNextResultAttribute(DIR_CONTEXT ctx, DirBuffer* reply, char* name,
                                                uint32_t* valueCount, uint32_t* syntax) {
    if (!FindContext(ctx)) return DIR_ERR_BAD_CONTEXT;
    if (!IsReply(reply, DIR_OP_READ) || !name) return DIR_ERR_BAD_PARAMETER;
    // The values of the previous attribute that were not read are skipped first, so callers may
    // leave them unread.
    if (!SkipValues(reply)) return DIR_ERR_BAD_REQUEST;
    if (reply->itemsLeft == 0) return DIR_ERR_NO_MORE_ENTRIES;
    ByteReader reader(reply->bytes, reply->cursor);
    std::string attribute;
    uint32_t attributeSyntax, count;
    if (!reader.Counted(&attribute) || !reader.U32(&attributeSyntax) || !reader.U32(&count))
        return DIR_ERR_BAD_REQUEST;
    --reply->itemsLeft;
    reply->cursor = reader.offset();
    // The values of this attribute are then read with DirGetResultValue.
    reply->valuesLeft = count;
    // Saved so that value reads can check the syntax the caller asks for.
    reply->syntax = attributeSyntax;
    CopyOut(attribute, name, DIR_MAX_SCHEMA_NAME);
    if (valueCount) *valueCount = count;
    if (syntax) *syntax = attributeSyntax;
    return DIR_SUCCESS;
}

// Reads the current value without consuming it. `next` is the offset past it, for the caller to
// commit.
static int PeekValue(DirBuffer* reply, int syntax, Value* value, size_t* next) {
    if (!IsReply(reply, DIR_OP_READ)) return DIR_ERR_BAD_PARAMETER;
    if (reply->valuesLeft == 0) return DIR_ERR_NO_MORE_ENTRIES;
    // The caller must ask for the attribute's own syntax.
    if (static_cast<uint32_t>(syntax) != reply->syntax) return DIR_ERR_BAD_SYNTAX;
    ByteReader reader(reply->bytes, reply->cursor);
    value->syntax = reply->syntax;
    if (!reader.Counted(&value->bytes)) return DIR_ERR_BAD_REQUEST;
    *next = reader.offset();
    return DIR_SUCCESS;
}

extern "C" int WINAPI DirComputeValueSize(DIR_CONTEXT ctx, DirBuffer* reply, int syntax,
                                          size_t* size) {
    if (!FindContext(ctx)) return DIR_ERR_BAD_CONTEXT;
    if (!size) return DIR_ERR_BAD_PARAMETER;
    Value value;
    size_t next;
    int status = PeekValue(reply, syntax, &value, &next);
    // Only reports the decoded size. The same value stays current for DirGetResultValue.
    return status == DIR_SUCCESS ? DecodedSize(value, size) : status;
}

extern "C" int WINAPI DirGetResultValue(DIR_CONTEXT ctx, DirBuffer* reply, int syntax,
                                        void* value) {
    if (!FindContext(ctx)) return DIR_ERR_BAD_CONTEXT;
    if (!value) return DIR_ERR_BAD_PARAMETER;
    Value stored;
    size_t next;
    int status = PeekValue(reply, syntax, &stored, &next);
    if (status != DIR_SUCCESS) return status;
    // A damaged value is refused and stays the current one: the caller may
    // go on with the next attribute.
    status = DecodeValue(stored, value);
    if (status != DIR_SUCCESS) return status;
    // The value is consumed only after it decoded.
    reply->cursor = next;
    --reply->valuesLeft;
    return DIR_SUCCESS;
}

extern "C" int WINAPI DirGetClassDefCount(DIR_CONTEXT ctx, DirBuffer* reply, uint32_t* count) {
    if (!FindContext(ctx)) return DIR_ERR_BAD_CONTEXT;
    if (!IsReply(reply, DIR_OP_READ_CLASS_DEFS) || !count) return DIR_ERR_BAD_PARAMETER;
    *count = GetU32(reply->bytes.data() + 4);
    return DIR_SUCCESS;
}

extern "C" int WINAPI DirGetNextClassDef(DIR_CONTEXT ctx, DirBuffer* reply, char* name,
                                         uint32_t* flags) {
    if (!FindContext(ctx)) return DIR_ERR_BAD_CONTEXT;
    if (!IsReply(reply, DIR_OP_READ_CLASS_DEFS) || !name) return DIR_ERR_BAD_PARAMETER;
    // Skip what is left of the definition before.
    for (;;) {
        // Each list still pending has its count read into valuesLeft, and its names are then
        // skipped. This repeats until none of the five lists of the previous class remain.
        if (!SkipValues(reply)) return DIR_ERR_BAD_REQUEST;
        if (reply->listsLeft == 0) break;
        ByteReader list(reply->bytes, reply->cursor);
        if (!list.U32(&reply->valuesLeft)) return DIR_ERR_BAD_REQUEST;
        --reply->listsLeft;
        reply->cursor = list.offset();
    }
    if (reply->itemsLeft == 0) return DIR_ERR_NO_MORE_ENTRIES;
    ByteReader reader(reply->bytes, reply->cursor);
    std::string className;
    uint32_t classFlags;
    if (!reader.Counted(&className) || !reader.U32(&classFlags)) return DIR_ERR_BAD_REQUEST;
    --reply->itemsLeft;
    // Every class carries five lists, in the order FillClassReply writes them.
    reply->listsLeft = 5;
    reply->cursor = reader.offset();
    CopyOut(className, name, DIR_MAX_SCHEMA_NAME);
    if (flags) *flags = classFlags;
    return DIR_SUCCESS;
}

extern "C" int WINAPI DirGetClassListCount(DIR_CONTEXT ctx, DirBuffer* reply, uint32_t* count) {
    if (!FindContext(ctx)) return DIR_ERR_BAD_CONTEXT;
    if (!IsReply(reply, DIR_OP_READ_CLASS_DEFS) || !count) return DIR_ERR_BAD_PARAMETER;
    // Names of the previous list that were not read are skipped before the next list's count is
    // read.
    if (!SkipValues(reply)) return DIR_ERR_BAD_REQUEST;
    if (reply->listsLeft == 0) return DIR_ERR_NO_MORE_ENTRIES;
    ByteReader reader(reply->bytes, reply->cursor);
    // The count is kept as the number of names DirGetNextClassItem may still hand out.
    if (!reader.U32(&reply->valuesLeft)) return DIR_ERR_BAD_REQUEST;
    --reply->listsLeft;
    reply->cursor = reader.offset();
    *count = reply->valuesLeft;
    return DIR_SUCCESS;
}

extern "C" int WINAPI DirGetNextClassItem(DIR_CONTEXT ctx, DirBuffer* reply, char* name) {
    if (!FindContext(ctx)) return DIR_ERR_BAD_CONTEXT;
    if (!IsReply(reply, DIR_OP_READ_CLASS_DEFS) || !name) return DIR_ERR_BAD_PARAMETER;
    // Once a list's names run out, the next list needs DirGetClassListCount first.
    if (reply->valuesLeft == 0) return DIR_ERR_NO_MORE_ENTRIES;
    ByteReader reader(reply->bytes, reply->cursor);
    std::string item;
    if (!reader.Counted(&item)) return DIR_ERR_BAD_REQUEST;
    --reply->valuesLeft;
    reply->cursor = reader.offset();
    CopyOut(item, name, DIR_MAX_SCHEMA_NAME);
    return DIR_SUCCESS;
}

// ---- the rest -----------------------------------------------------------

extern "C" int WINAPI DirGetAttributeSyntax(DIR_CONTEXT ctx, const char* attribute,
                                            uint32_t* syntax) {
    Call call(ctx);
    if (call.status != DIR_SUCCESS) return call.status;
    if (!attribute || !syntax) return DIR_ERR_BAD_PARAMETER;
    AttributeDef def;
    // Schema look-ups need no rights.
    int status = call.store->GetAttribute(attribute, &def);
    if (status == DIR_SUCCESS) *syntax = def.syntax;
    return status;
}

extern "C" int WINAPI DirOpenStreamAttribute(DIR_CONTEXT ctx, const char* object,
                                             const char* attribute, int mode, HFILE* file) {
    Call call(ctx);
    if (call.status != DIR_SUCCESS) return call.status;
    if (!attribute || !file || (mode != DIR_STREAM_READ && mode != DIR_STREAM_WRITE))
        return DIR_ERR_BAD_PARAMETER;
    NameParts name;
    std::vector<uint8_t> content;
    ObjectRights rights;
    bool writing = mode == DIR_STREAM_WRITE;
    int status = Resolve(*call.context, object, &name);
    if (status == DIR_SUCCESS)
        status = call.store->ReadStreamAs(ActingUser(*call.context), writing ? DIR_ATTR_WRITE : DIR_ATTR_READ,
                                          name, attribute, &content, &rights);
    if (status != DIR_SUCCESS) return status;
    AttributeDef def;
    // Gives the attribute's name as the schema spells it, which the rights look-up and the stream
    // file use.
    status = call.store->GetAttribute(attribute, &def);
    if (status != DIR_SUCCESS) return status;
    // A writer without the read right gets a handle that keeps what is
    // stored behind it but reads nothing of it.
    using Access = StreamFile::Access;
    Access access = Access::kRead;
    // A writer who also holds read gets a read-write handle. A reader always gets a read-only one.
    if (writing) access = rights.Attribute(def.name) & DIR_ATTR_READ ? Access::kReadWrite : Access::kWrite;
    // The handle keeps the store, the object name and the attribute, so it can work on the stream
    // after this call returns.
    auto stream = std::make_shared<StreamFile>(call.store, name, def.name, std::move(content), access,
                                               faults::StreamWriteBudget());
    *file = vpr::win::OpenFileObject(std::move(stream));
    return DIR_SUCCESS;
}

extern "C" int WINAPI DirGetEffectiveRights(DIR_CONTEXT ctx, const char* trustee,
                                            const char* object, const char* attribute,
                                            uint32_t* rights) {
    Call call(ctx);
    if (call.status != DIR_SUCCESS) return call.status;
    if (!trustee || !attribute || !rights) return DIR_ERR_BAD_PARAMETER;
    // Only the exact text DIR_PUBLIC_NAME names the public trustee, which is then passed as an
    // empty name.
    bool isPublic = std::strcmp(trustee, DIR_PUBLIC_NAME) == 0;
    NameParts trusteeName, objectName;
    // Both names are resolved against the context's name context.
    int status = isPublic ? DIR_SUCCESS : Resolve(*call.context, trustee, &trusteeName);
    if (status == DIR_SUCCESS) status = Resolve(*call.context, object, &objectName);
    if (status != DIR_SUCCESS) return status;
    return call.store->EffectiveRights(trusteeName, isPublic, objectName, attribute, rights);
}

extern "C" int WINAPI DirGetCurrentUserName(DIR_CONTEXT ctx, char* name) {
    auto context = FindContext(ctx);
    if (!context) return DIR_ERR_BAD_CONTEXT;
    if (!name) return DIR_ERR_BAD_PARAMETER;
    std::lock_guard lock(context->mutex);
    // No name is given unless the login is authenticated and has a user. The user is not looked up
    // in the tree.
    if (!context->tree.authenticated || context->tree.user.empty()) return DIR_ERR_NOT_AUTHENTICATED;
    NameParts user;
    std::string text = context->tree.user;
    // A leading period is added when missing, so the stored user is parsed as a complete name.
    int status = ParseName(text.front() == '.' ? text : "." + text, {}, &user);
    if (status != DIR_SUCCESS) return status;
    CopyOut(FormatName(user), name, DIR_MAX_NAME);
    return DIR_SUCCESS;
}

extern "C" int WINAPI DirAbbreviateName(DIR_CONTEXT ctx, const char* name, char* out) {
    auto context = FindContext(ctx);
    if (!context) return DIR_ERR_BAD_CONTEXT;
    if (!name || !out) return DIR_ERR_BAD_PARAMETER;
    std::lock_guard lock(context->mutex);
    // "[Public]" is not a tree name, so it is handed back unchanged.
    if (std::strcmp(name, DIR_PUBLIC_NAME) == 0) {
        CopyOut(name, out, DIR_MAX_NAME);
        return DIR_SUCCESS;
    }
    NameParts parts;
    int status = ParseName(name, context->nameContext, &parts);
    if (status != DIR_SUCCESS) return status;
    // The name is shortened relative to the context's name context.
    CopyOut(AbbreviateName(parts, context->nameContext), out, DIR_MAX_NAME);
    return DIR_SUCCESS;
}
