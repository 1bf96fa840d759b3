/*
 * Keeps a directory tree in one SQLite file: a schema of attributes and classes, objects linked to
 * their parents, and the objects' values, with each value also indexed by the folded name it
 * refers to. Store::Create builds the tables, meta rows, root object, base schema and a root ACL
 * in one transaction. Store::Open shares one Store per path and process, and adds the name index
 * to older files. Public methods open a Tx and call the Locked or Of helpers, which expect that
 * transaction to be open; writes end with Tx::Finish, which commits only on success. Rights come
 * from walking ACLs from an object up to the root, matched against the set of names the trustee
 * counts as, and both are cached until the file changes.
 */
#include "vpr/directory/store.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>

#include "vpr/directory/client.h"
#include "vpr/directory/value_codec.h"
#include "vpr/win/sqlite_database.h"
#include "fault_state.h"

namespace vpr::directory {

using vpr::win::SqliteStatement;
using vpr::win::SqliteTransaction;
using vpr::win::StoreFault;

namespace {

// Create stores this as the 'format' meta row, and CheckFile compares it byte for byte; a file
// whose row differs opens as damaged.
constexpr const char* kFormat = "vprdir 1";
// Create inserts the root with this id. ObjectId starts every walk here, and FullName and
// RightsOnId stop their climbs here.
constexpr int64_t kRootId = 1;

// `folded` holds the name a value names (a distinguished name, the name of a
// typed name, the trustee of an ACL) folded, so that every value naming an
// object is found through one index: the members of a group, the grants to a
// trustee, the references to a removed object.
constexpr const char* kSchemaSql = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE attributes(name TEXT PRIMARY KEY COLLATE NOCASE, syntax INTEGER NOT NULL,
                        single_valued INTEGER NOT NULL);
CREATE TABLE classes(name TEXT PRIMARY KEY COLLATE NOCASE, container INTEGER NOT NULL,
                     effective INTEGER NOT NULL);
CREATE TABLE class_lists(class TEXT NOT NULL COLLATE NOCASE, list INTEGER NOT NULL,
                         position INTEGER NOT NULL, item TEXT NOT NULL COLLATE NOCASE,
                         PRIMARY KEY(class, list, position));
CREATE TABLE objects(id INTEGER PRIMARY KEY, parent INTEGER REFERENCES objects(id),
                     name TEXT NOT NULL, folded TEXT NOT NULL, class TEXT NOT NULL COLLATE NOCASE,
                     modified INTEGER NOT NULL);
CREATE UNIQUE INDEX objects_by_name ON objects(parent, folded);
CREATE TABLE object_values(id INTEGER PRIMARY KEY,
                           object INTEGER NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
                           attribute TEXT NOT NULL COLLATE NOCASE, syntax INTEGER NOT NULL,
                           data BLOB NOT NULL, stream BLOB, folded TEXT);
CREATE INDEX values_by_object ON object_values(object, attribute);
CREATE INDEX values_by_name ON object_values(folded, attribute);
)";

// Each failure of the file has its own status, so that a caller can say
// whether the store is damaged, the disk full or another process holds it.
int StatusOf(StoreFault fault) {
    switch (fault) {
        case StoreFault::kNone: return DIR_SUCCESS;
        case StoreFault::kDamaged: return DIR_ERR_STORE_DAMAGED;
        case StoreFault::kDiskFull: return DIR_ERR_DISK_FULL;
        case StoreFault::kLocked: return DIR_ERR_STORE_LOCKED;
        case StoreFault::kReadOnly: return DIR_ERR_STORE_READ_ONLY;
        // Any other fault maps to the general store error.
        default: return DIR_ERR_STORE;
    }
}
// The status of a step that did not give what the store must hold: the
// file's failure, or (a row missing or in excess) a damaged store.
int Failed(int step) {
    // A step that brought back no row where one was required carries no fault of the file, so it
    // reads as a damaged store; a step the file itself failed keeps its own status through
    // StatusOf.
    StoreFault fault = vpr::win::StoreFaultOf(step);
    return fault == StoreFault::kNone ? DIR_ERR_STORE_DAMAGED : StatusOf(fault);
}
// Runs a statement to completion and turns its fault into a directory status.
int Run(SqliteStatement& statement) { return StatusOf(statement.Run()); }

// Tests membership without regard to case, through SameName; used for a class's allowed attributes
// and for its containment list.
bool Contains(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& item) { return SameName(item, name); });
}

// Seconds since the epoch, cut to 32 bits; this is the form kept in objects.modified.
uint32_t Now() { return static_cast<uint32_t>(std::time(nullptr)); }

// Rights are widened as the directory grants them: supervisor holds
// everything, read holds compare, write holds add-self.
uint32_t WidenAttributeRights(uint32_t rights) {
    // The supervisor step runs first, so the read and write steps below also see what it added.
    // Example: SUPERVISOR alone becomes SUPERVISOR|COMPARE|READ|WRITE|SELF, and READ alone becomes
    // READ|COMPARE.
    if (rights & DIR_ATTR_SUPERVISOR)
        rights |= DIR_ATTR_COMPARE | DIR_ATTR_READ | DIR_ATTR_WRITE | DIR_ATTR_SELF;
    if (rights & DIR_ATTR_READ) rights |= DIR_ATTR_COMPARE;
    if (rights & DIR_ATTR_WRITE) rights |= DIR_ATTR_SELF;
    return rights;
}

// The two names an ACL value gives in place of an attribute: the object's
// own rights, and the rights on every attribute.
bool IsEntryRights(std::string_view name) { return SameName(name, DIR_ENTRY_RIGHTS); }
bool IsAllAttributesRights(std::string_view name) { return SameName(name, DIR_ALL_ATTRIBUTES_RIGHTS); }

// What an entry supervisor grant expands to in RightsOnId, and what the administrator is given
// outright.
constexpr uint32_t kAllEntryRights =
    DIR_ENTRY_BROWSE | DIR_ENTRY_ADD | DIR_ENTRY_DELETE | DIR_ENTRY_RENAME | DIR_ENTRY_SUPERVISOR;

bool ValidSchemaName(const std::string& name) {
    // A name must be non-empty, shorter than DIR_MAX_SCHEMA_NAME, must not start with '[', and
    // must hold no byte below 0x20. A name exactly DIR_MAX_SCHEMA_NAME bytes long is refused.
    if (name.empty() || name.size() >= DIR_MAX_SCHEMA_NAME || name.front() == '[') return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
}

// The folded name a value names, or nothing (null) for other values.
std::optional<std::string> NamedBy(const Value& value) {
    TypedNameParts typed;
    AclParts acl;
    // The forms are tried in order: a distinguished name that passes CheckValue, then a typed
    // name, then an ACL. The first form that fits gives the name.
    if (value.syntax == DIR_SYNTAX_DIST_NAME && CheckValue(value) == DIR_SUCCESS)
        return FoldCase(ValueToText(value));
    if (SplitTypedName(value, &typed)) return FoldCase(typed.name);
    if (SplitAcl(value, &acl)) return FoldCase(acl.trustee);
    return std::nullopt;
}

// When the value names nothing, the parameter stays unbound, so `folded` is stored as NULL and
// values_by_name never matches that row.
SqliteStatement& BindNamed(SqliteStatement& statement, int index, const Value& value) {
    std::optional<std::string> named = NamedBy(value);
    return named ? statement.Bind(index, *named) : statement;  // unbound: NULL
}

}  // namespace

// Takes the all-attributes rights, ORs in any grant kept under this attribute's folded name, then
// widens the result. An attribute with no grant of its own gets just the widened all-attributes
// rights.
uint32_t ObjectRights::Attribute(const std::string& name) const {
    auto it = attributes.find(FoldCase(name));
    return WidenAttributeRights(allAttributes | (it == attributes.end() ? 0 : it->second));
}

// A transaction holding the connection's lock; rolled back unless committed.
// Calls made inside one join it: only the outermost begins and ends it.
struct Store::Tx {
    // The SqliteTransaction member begins the transaction, and `status` records whether that
    // worked; every caller returns `status` before touching the file.
    Tx(Store* store, bool write) : tx_(*store->db_, write), status(StatusOf(tx_.status())) {}
    // Commits when `result` is success, else leaves the rollback to the end.
    int Finish(int result) { return result != DIR_SUCCESS ? result : StatusOf(tx_.Commit()); }

private:
    // Declared before `status`, so it is built first and its status can already be read in the
    // initializer list.
    SqliteTransaction tx_;

public:
    int status;
};

// Only builds the connection object; nothing is read until OpenFile runs.
Store::Store(std::string path)
    : path_(std::move(path)), db_(std::make_unique<vpr::win::SqliteDatabase>(path_)) {}

Store::~Store() = default;

// Runs raw SQL, which may hold several statements as kSchemaSql does, and maps its fault to a
// status.
int Store::Exec(const char* sql) { return StatusOf(db_->Exec(sql)); }

// Whether the file is a tree store (making the tables of a new one).
int Store::CheckFile(bool create) {
    // A new file gets the whole schema here; Create writes its meta rows later, inside its own
    // transaction.
    if (create) return Exec(kSchemaSql);
    // An existing file must carry a 'format' row; a missing row reads as damaged through Failed.
    auto format = db_->Prepare("SELECT value FROM meta WHERE key = 'format'");
    int step = format.Step();
    if (step != SQLITE_ROW) return Failed(step);
    return format.Bytes(0) == kFormat ? DIR_SUCCESS : DIR_ERR_STORE_DAMAGED;
}

// Stores made before values were indexed by the names they hold get the
// column and its index, filled from the values, once.
int Store::AddNameIndex() {
    auto column = db_->Prepare("SELECT 1 FROM pragma_table_info('object_values') WHERE name = 'folded'");
    int step = column.Step();
    if (step == SQLITE_ROW) return DIR_SUCCESS;
    // A read-only file cannot be altered, so it opens without the column instead of failing. Any
    // step result other than a row or done is a failure of the file.
    if (step != SQLITE_DONE || db_->readOnly()) return step == SQLITE_DONE ? DIR_SUCCESS : Failed(step);
    // The ALTER, the index and the fill commit together, so a failure leaves the file as it was
    // and the next open tries again.
    Tx tx(this, true);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int status = Exec("ALTER TABLE object_values ADD COLUMN folded TEXT");
    if (status == DIR_SUCCESS)
        status = Exec("CREATE INDEX values_by_name ON object_values(folded, attribute)");
    // All rows are gathered first. The reading statement sits in its own block and is done with
    // before the updates start writing the same table.
    std::vector<std::pair<int64_t, Value>> values;
    {
        // Only rows of the listed syntaxes are read; every other row keeps a NULL `folded`.
        auto all = db_->Prepare("SELECT id, syntax, data FROM object_values WHERE syntax IN (1, 17, 25)");
        int row;
        while (status == DIR_SUCCESS && (row = all.Step()) == SQLITE_ROW)
            values.push_back({all.Int(0), {static_cast<uint32_t>(all.Int(1)), all.Blob(2)}});
        if (status == DIR_SUCCESS && row != SQLITE_DONE) status = Failed(row);
    }
    for (const auto& [id, value] : values) {
        if (status != DIR_SUCCESS) break;
        // Prepared once for each row; BindNamed leaves `folded` NULL for a value that names
        // nothing.
        auto update = db_->Prepare("UPDATE object_values SET folded = ? WHERE id = ?");
        status = Run(BindNamed(update, 1, value).Bind(2, id));
    }
    return tx.Finish(status);
}

int Store::OpenFile(bool create) {
    int checked = DIR_SUCCESS;
    // Open runs the check as its callback. A failing check is reported to Open as damage, but the
    // exact status it gave is kept in `checked` and returned instead.
    StoreFault fault = db_->Open(create, [&] {
        checked = CheckFile(create);
        return checked == DIR_SUCCESS ? StoreFault::kNone : StoreFault::kDamaged;
    });
    if (fault != StoreFault::kNone) return checked != DIR_SUCCESS ? checked : StatusOf(fault);
    // Create finishes a new file by writing the meta rows that the code below would read.
    if (create) return DIR_SUCCESS;
    int status = AddNameIndex();
    std::string administrator;
    if (status == DIR_SUCCESS) status = Administrator(&administrator);
    // Kept folded so RightsOnId can compare it with a folded trustee name. An empty name means no
    // trustee gets the administrator's rights.
    administrator_ = FoldCase(administrator);
    return status;
}

int Store::Create(const std::string& path, const std::string& treeName,
                  std::shared_ptr<Store>* out, const std::string& administrator) {
    // A tree name must be 1 to DIR_TREE_NAME_CHARS characters long, must not end in '_', and must
    // hold none of '.', '+' or '='. Example: "TREE_" and "A.B" are refused.
    if (treeName.empty() || treeName.size() > DIR_TREE_NAME_CHARS ||
        treeName.back() == '_' || treeName.find_first_of(".+=") != std::string::npos)
        return DIR_ERR_BAD_NAME;
    NameParts admin;
    if (!administrator.empty()) {
        // The administrator is parsed as a name from the root, with a leading '.' added when it is
        // missing, so "Admin.Org" and ".Admin.Org" reach ParseName as the same string. A parse
        // that yields no parts is refused.
        int status = ParseName(administrator.front() == '.' ? administrator : "." + administrator, {}, &admin);
        if (status != DIR_SUCCESS || admin.empty()) return DIR_ERR_BAD_NAME;
    }
    if (access(path.c_str(), F_OK) == 0) return DIR_ERR_STORE;  // never overwrite a tree
    // Made directly, without Open's cache, so a later Open of the same path makes its own
    // connection.
    std::shared_ptr<Store> store(new Store(path));
    int status = store->OpenFile(true);
    if (status == DIR_SUCCESS) {
        // One transaction writes the meta rows, the root, the base schema and the root ACL. Any
        // failure rolls all of it back, and the file is then removed below.
        Tx tx(store.get(), true);
        status = tx.status;
        // The administrator is stored in its formatted form, or as an empty string when none was
        // given.
        auto meta = store->db_->Prepare("INSERT INTO meta VALUES('format', ?), ('tree', ?), ('administrator', ?)");
        if (status == DIR_SUCCESS)
            status = Run(meta.Bind(1, kFormat).Bind(2, treeName).Bind(3, admin.empty() ? "" : FormatName(admin)));
        auto root = store->db_->Prepare(
            "INSERT INTO objects VALUES(1, NULL, '[Root]', '[root]', 'Tree Root', ?)");
        if (status == DIR_SUCCESS) status = Run(root.Bind(1, Now()));
        for (const AttributeDef& attribute : BaseAttributes())
            if (status == DIR_SUCCESS) status = store->DefineAttributeLocked(attribute);
        for (const ClassDef& cls : BaseClasses())
            if (status == DIR_SUCCESS) status = store->DefineClassLocked(cls);
        // Everybody may see every object, as long as nobody takes it away.
        if (status == DIR_SUCCESS)
            status = store->InsertValue(kRootId, "ACL", MakeAcl({DIR_ENTRY_RIGHTS, DIR_PUBLIC_NAME, DIR_ENTRY_BROWSE}));
        status = tx.Finish(status);
    }
    // The Store is released before the partial file is unlinked.
    if (status != DIR_SUCCESS) {
        store.reset();
        unlink(path.c_str());
        return status;
    }
    // Stored folded, the same form OpenFile loads on later opens.
    store->administrator_ = admin.empty() ? "" : FoldCase(FormatName(admin));
    *out = std::move(store);
    return DIR_SUCCESS;
}

int Store::Open(const std::string& path, std::shared_ptr<Store>* out) {
    // One connection per file and process; a forked child opens its own.
    static std::mutex cacheMutex;
    // The cache holds weak pointers, so a store lives only while some caller holds it. The pid
    // check drops the entries a forked child inherited from its parent.
    static std::map<std::string, std::weak_ptr<Store>> cache;
    static pid_t cachePid = getpid();
    std::lock_guard lock(cacheMutex);
    if (cachePid != getpid()) {
        cache.clear();
        cachePid = getpid();
    }
    // operator[] adds an empty entry for a new path. lock() on that entry, or on an expired one,
    // gives null, and a fresh store is opened.
    if (auto existing = cache[path].lock()) {
        *out = std::move(existing);
        return DIR_SUCCESS;
    }
    std::shared_ptr<Store> store(new Store(path));
    int status = store->OpenFile(false);
    // A failed open leaves the cache entry empty, so the next call tries again.
    if (status != DIR_SUCCESS) return status;
    cache[path] = store;
    *out = std::move(store);
    return DIR_SUCCESS;
}

int Store::TreeName(std::string* name) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    // A file without the 'tree' row reads as damaged, through Failed.
    auto query = db_->Prepare("SELECT value FROM meta WHERE key = 'tree'");
    if (int step = query.Step(); step != SQLITE_ROW) return Failed(step);
    *name = query.Bytes(0);
    return DIR_SUCCESS;
}

int Store::Administrator(std::string* name) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    auto query = db_->Prepare("SELECT value FROM meta WHERE key = 'administrator'");
    int step = query.Step();
    // A missing row is accepted here, unlike the tree name.
    if (step != SQLITE_ROW && step != SQLITE_DONE) return Failed(step);
    *name = step == SQLITE_ROW ? query.Bytes(0) : "";  // stores made before it was kept have none
    return DIR_SUCCESS;
}

// ---- schema -------------------------------------------------------------

int Store::DefineAttributeLocked(const AttributeDef& attribute) {
    // Callers already hold the write transaction. Redefining an attribute with the same syntax and
    // single-valued flag succeeds and writes nothing; any difference is a conflict.
    if (!ValidSchemaName(attribute.name)) return DIR_ERR_BAD_NAME;
    if (!IsKnownSyntax(attribute.syntax)) return DIR_ERR_BAD_SYNTAX;
    AttributeDef existing;
    int status = GetAttribute(attribute.name, &existing);
    if (status == DIR_SUCCESS)
        return existing.syntax == attribute.syntax && existing.singleValued == attribute.singleValued
                   ? DIR_SUCCESS
                   : DIR_ERR_SCHEMA_CONFLICT;
    if (status != DIR_ERR_NO_SUCH_ATTRIBUTE) return status;
    // Stored under the name as given. The NOCASE key makes a later lookup in any case find it, and
    // refuses a second row that differs only in case.
    auto insert = db_->Prepare("INSERT INTO attributes VALUES(?, ?, ?)");
    return Run(insert.Bind(1, attribute.name)
        .Bind(2, attribute.syntax)
        .Bind(3, attribute.singleValued ? 1 : 0));
}

int Store::DefineAttribute(const AttributeDef& attribute) {
    Tx tx(this, true);
    if (tx.status != DIR_SUCCESS) return tx.status;
    return tx.Finish(DefineAttributeLocked(attribute));
}

// Unlike an attribute, a class may be defined only once: an existing class is always a conflict,
// even an identical one.
int Store::DefineClassLocked(const ClassDef& cls) {
    if (!ValidSchemaName(cls.name)) return DIR_ERR_BAD_NAME;
    ClassDef existing;
    int status = GetClass(cls.name, &existing);
    if (status == DIR_SUCCESS) return DIR_ERR_SCHEMA_CONFLICT;
    if (status != DIR_ERR_NO_SUCH_CLASS) return status;
    // Every superclass and container must already exist, except the class's own name, which is not
    // stored yet.
    for (const auto* list : {&cls.superClasses, &cls.containment})
        for (const std::string& name : *list)
            if (!SameName(name, cls.name) && GetClass(name, &existing) != DIR_SUCCESS)
                return DIR_ERR_NO_SUCH_CLASS;
    // Every naming, mandatory and optional attribute must be defined; the status of the first
    // missing one is returned.
    for (const auto* list : {&cls.naming, &cls.mandatory, &cls.optional}) {
        for (const std::string& name : *list) {
            AttributeDef attribute;
            status = GetAttribute(name, &attribute);
            if (status != DIR_SUCCESS) return status;
        }
    }
    auto insert = db_->Prepare("INSERT INTO classes VALUES(?, ?, ?)");
    status = Run(insert.Bind(1, cls.name).Bind(2, cls.container).Bind(3, cls.effective));
    // The list column holds the index into this array, 0 to 4. GetClass reads rows back into the
    // same five vectors by that index, so the two orders must stay the same.
    const std::vector<std::string>* lists[] = {&cls.superClasses, &cls.containment, &cls.naming,
                                               &cls.mandatory, &cls.optional};
    auto item = db_->Prepare("INSERT INTO class_lists VALUES(?, ?, ?, ?)");
    for (int list = 0; list < 5 && status == DIR_SUCCESS; ++list) {
        for (size_t i = 0; i < lists[list]->size() && status == DIR_SUCCESS; ++i) {
            // Reset lets one prepared insert serve every item.
            item.Reset();
            status = Run(item.Bind(1, cls.name)
                         .Bind(2, list)
                         .Bind(3, static_cast<int64_t>(i))
                         .Bind(4, (*lists[list])[i]));
        }
    }
    return status;
}

int Store::DefineClass(const ClassDef& cls) {
    Tx tx(this, true);
    if (tx.status != DIR_SUCCESS) return tx.status;
    return tx.Finish(DefineClassLocked(cls));
}

// Adds an attribute to the optional list of an existing class. Nothing is written when the
// attribute is already mandatory or optional there, so a second call changes nothing.
int Store::AddOptionalAttribute(const std::string& className, const std::string& attribute) {
    Tx tx(this, true);
    if (tx.status != DIR_SUCCESS) return tx.status;
    ClassDef cls;
    AttributeDef def;
    int status = GetClass(className, &cls);
    if (status == DIR_SUCCESS) status = GetAttribute(attribute, &def);
    if (status != DIR_SUCCESS) return status;
    if (Contains(cls.optional, attribute) || Contains(cls.mandatory, attribute))
        return DIR_SUCCESS;
    auto insert = db_->Prepare("INSERT INTO class_lists VALUES(?, ?, ?, ?)");
    // The position is the list's current size. Example: with three optional attributes at 0, 1 and
    // 2, the new one goes at 3. The schema's spelling of the attribute is what gets stored.
    status = Run(insert.Bind(1, cls.name)
                     .Bind(2, DIR_CLASS_LIST_OPTIONAL)
                     .Bind(3, static_cast<int64_t>(cls.optional.size()))
                     .Bind(4, def.name));
    return tx.Finish(status);
}

// Looks the attribute up under the connection's mutex. The NOCASE key matches the name in any
// case, and no row means the attribute is unknown.
int Store::GetAttribute(const std::string& name, AttributeDef* out) {
    std::lock_guard lock(db_->mutex());
    auto query = db_->Prepare("SELECT name, syntax, single_valued FROM attributes WHERE name = ?");
    int step = query.Bind(1, name).Step();
    if (step == SQLITE_DONE) return DIR_ERR_NO_SUCH_ATTRIBUTE;
    if (step != SQLITE_ROW) return Failed(step);
    *out = {query.Bytes(0), static_cast<uint32_t>(query.Int(1)), query.Int(2) != 0};
    return DIR_SUCCESS;
}

int Store::GetClass(const std::string& name, ClassDef* out) {
    std::lock_guard lock(db_->mutex());
    auto query = db_->Prepare("SELECT name, container, effective FROM classes WHERE name = ?");
    int step = query.Bind(1, name).Step();
    if (step == SQLITE_DONE) return DIR_ERR_NO_SUCH_CLASS;
    if (step != SQLITE_ROW) return Failed(step);
    ClassDef cls;
    cls.name = query.Bytes(0);
    cls.container = query.Int(1) != 0;
    cls.effective = query.Int(2) != 0;
    // Items come back ordered by list, then by position, so each vector keeps its defined order.
    // Rows whose list is outside 0 to 4 are skipped.
    auto items = db_->Prepare("SELECT list, item FROM class_lists WHERE class = ? ORDER BY list, position");
    items.Bind(1, name);
    std::vector<std::string>* lists[] = {&cls.superClasses, &cls.containment, &cls.naming,
                                         &cls.mandatory, &cls.optional};
    int row;
    while ((row = items.Step()) == SQLITE_ROW) {
        int64_t list = items.Int(0);
        if (list >= 0 && list < 5) lists[list]->push_back(items.Bytes(1));
    }
    if (row != SQLITE_DONE) return Failed(row);
    *out = std::move(cls);
    return DIR_SUCCESS;
}

int Store::ListAttributes(std::vector<AttributeDef>* out) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    // Gives the whole attribute schema in name order.
    auto query = db_->Prepare("SELECT name, syntax, single_valued FROM attributes ORDER BY name");
    out->clear();
    int row;
    while ((row = query.Step()) == SQLITE_ROW)
        out->push_back({query.Bytes(0), static_cast<uint32_t>(query.Int(1)), query.Int(2) != 0});
    return row == SQLITE_DONE ? DIR_SUCCESS : Failed(row);
}

int Store::ListClasses(std::vector<ClassDef>* out) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    auto query = db_->Prepare("SELECT name FROM classes ORDER BY name");
    std::vector<std::string> names;
    int row;
    while ((row = query.Step()) == SQLITE_ROW) names.push_back(query.Bytes(0));
    if (row != SQLITE_DONE) return Failed(row);
    out->clear();
    // All names are read first; each class is then loaded through GetClass, which runs two more
    // queries per class.
    for (const std::string& name : names) {
        ClassDef cls;
        int status = GetClass(name, &cls);
        if (status != DIR_SUCCESS) return status;
        out->push_back(std::move(cls));
    }
    return DIR_SUCCESS;
}

// Goes breadth-first over superclasses: the class itself first, then its superclasses in order,
// then theirs. A class met twice, by folded name, is loaded once, which also ends any cycle.
// Example: B with superclasses A and C, where C's superclass is A, gives B, A, C. The first entry
// is always the named class.
int Store::ClassChain(const std::string& className, std::vector<ClassDef>* chain) {
    chain->clear();
    std::vector<std::string> pending = {className};
    std::set<std::string> seen;
    while (!pending.empty()) {
        std::string name = pending.front();
        pending.erase(pending.begin());
        if (!seen.insert(FoldCase(name)).second) continue;
        ClassDef cls;
        int status = GetClass(name, &cls);
        if (status != DIR_SUCCESS) return status;
        pending.insert(pending.end(), cls.superClasses.begin(), cls.superClasses.end());
        chain->push_back(std::move(cls));
    }
    return DIR_SUCCESS;
}

// Collects mandatory and optional names over the whole chain. `all` gets both kinds, and
// `mandatory` may be null. Neither vector is cleared, and a name listed by two classes in the
// chain appears twice.
int Store::ClassAttributes(const std::string& className, std::vector<std::string>* mandatory,
                           std::vector<std::string>* all) {
    std::vector<ClassDef> chain;
    int status = ClassChain(className, &chain);
    if (status != DIR_SUCCESS) return status;
    for (const ClassDef& cls : chain) {
        for (const std::string& name : cls.mandatory) {
            if (mandatory) mandatory->push_back(name);
            all->push_back(name);
        }
        all->insert(all->end(), cls.optional.begin(), cls.optional.end());
    }
    return DIR_SUCCESS;
}

// ---- objects ------------------------------------------------------------

int Store::ObjectId(const NameParts& name, int64_t* id, std::string* className) {
    // NameParts run leaf first, so the walk starts at the last part and moves down from the root.
    // Example: {"alice","staff"} finds "staff" under the root, then "alice" under it. An empty
    // name gives the root.
    int64_t current = kRootId;
    auto child = db_->Prepare("SELECT id FROM objects WHERE parent = ? AND folded = ?");
    for (auto part = name.rbegin(); part != name.rend(); ++part) {
        child.Reset();
        // Matches on the folded column, so names that differ only in case find the same object;
        // objects_by_name keeps (parent, folded) unique.
        int step = child.Bind(1, current).Bind(2, FoldCase(*part)).Step();
        if (step == SQLITE_DONE) return DIR_ERR_NO_SUCH_OBJECT;
        if (step != SQLITE_ROW) return Failed(step);
        current = child.Int(0);
    }
    if (className) {
        auto cls = db_->Prepare("SELECT class FROM objects WHERE id = ?");
        // The id came from the walk, so a missing row here means damage.
        if (int step = cls.Bind(1, current).Step(); step != SQLITE_ROW) return Failed(step);
        *className = cls.Bytes(0);
    }
    *id = current;
    return DIR_SUCCESS;
}

int Store::FullName(int64_t id, NameParts* name) {
    name->clear();
    auto query = db_->Prepare("SELECT parent, name FROM objects WHERE id = ?");
    // Climbs parent links up to the root, pushing each name on the way, so the result is leaf
    // first like NameParts and the root gives an empty name.
    for (int depth = 0; id != kRootId; ++depth) {
        query.Reset();
        if (depth > 1000) return DIR_ERR_STORE_DAMAGED;  // a loop of parents
        if (int step = query.Bind(1, id).Step(); step != SQLITE_ROW) return Failed(step);
        name->push_back(query.Bytes(1));
        id = query.Int(0);
    }
    return DIR_SUCCESS;
}

// Values come in insertion order, by row id. `ids` runs parallel to `values`, so a caller can
// delete one particular value.
int Store::LoadValues(int64_t object, const std::string& attribute, std::vector<Value>* values,
                      std::vector<int64_t>* ids) {
    auto query = db_->Prepare("SELECT id, syntax, data FROM object_values WHERE object = ? AND attribute = ? "
                    "ORDER BY id");
    query.Bind(1, object).Bind(2, attribute);
    values->clear();
    if (ids) ids->clear();
    int row;
    while ((row = query.Step()) == SQLITE_ROW) {
        if (ids) ids->push_back(query.Int(0));
        values->push_back({static_cast<uint32_t>(query.Int(1)), query.Blob(2)});
    }
    return row == SQLITE_DONE ? DIR_SUCCESS : Failed(row);
}

int Store::InsertValue(int64_t object, const std::string& attribute, const Value& value) {
    // For a stream value, `stream` starts as an empty blob; for any other value it is NULL.
    // WriteStream later replaces the empty blob with the content.
    auto insert = db_->Prepare(
        "INSERT INTO object_values(object, attribute, syntax, data, stream, folded) "
        "VALUES(?, ?, ?, ?, CASE WHEN ? THEN x'' END, ?)");
    insert.Bind(1, object).Bind(2, attribute).Bind(3, value.syntax).BindBlob(4, value.bytes);
    insert.Bind(5, value.syntax == DIR_SYNTAX_STREAM ? 1 : 0);
    return Run(BindNamed(insert, 6, value));
}

// Applies one change to one attribute of an object, inside the caller's transaction. `allowed` is
// the class's attribute list, so an attribute the schema knows but the class lacks is refused.
// Every value is checked before anything is written.
int Store::ApplyChange(int64_t object, const std::vector<std::string>& allowed,
                       const Change& change) {
    AttributeDef attribute;
    int status = GetAttribute(change.attribute, &attribute);
    if (status != DIR_SUCCESS) return status;
    if (!Contains(allowed, attribute.name)) return DIR_ERR_NOT_ALLOWED;
    bool adding = change.kind == DIR_CHANGE_ADD_ATTRIBUTE || change.kind == DIR_CHANGE_ADD_VALUE;
    for (const Value& value : change.values) {
        // Each value must carry the attribute's own syntax.
        if (value.syntax != attribute.syntax) return DIR_ERR_BAD_SYNTAX;
        int valid = CheckValue(value);
        if (valid == DIR_SUCCESS && adding) valid = CheckGrantedAttribute(value);
        if (valid != DIR_SUCCESS) return valid;
    }

    std::vector<Value> existing;
    std::vector<int64_t> ids;
    status = LoadValues(object, attribute.name, &existing, &ids);
    if (status != DIR_SUCCESS) return status;
    auto remove = db_->Prepare("DELETE FROM object_values WHERE id = ?");

    switch (change.kind) {
        case DIR_CHANGE_ADD_ATTRIBUTE:
        case DIR_CHANGE_ADD_VALUE: {
            for (const Value& value : change.values) {
                bool present = std::any_of(existing.begin(), existing.end(),
                                           [&](const Value& v) { return SameValue(v, value); });
                if (present) continue;  // adding a value that is there changes nothing
                // This check comes after the duplicate test and counts values added earlier in the
                // same change. Example: adding two distinct values to an empty single-valued
                // attribute stores the first, then fails, and the caller's transaction is not
                // committed.
                if (attribute.singleValued && !existing.empty()) return DIR_ERR_SINGLE_VALUED;
                status = InsertValue(object, attribute.name, value);
                if (status != DIR_SUCCESS) return status;
                // Kept up to date, so later values of the same change are compared with it too.
                existing.push_back(value);
            }
            return DIR_SUCCESS;
        }
        case DIR_CHANGE_REMOVE_VALUE:
            for (const Value& value : change.values) {
                // Each given value removes one stored copy, the first that matches. `existing` and
                // `ids` are erased together so they stay aligned.
                for (size_t i = 0; i < existing.size(); ++i) {
                    if (!SameValue(existing[i], value)) continue;
                    remove.Reset();
                    status = Run(remove.Bind(1, ids[i]));
                    if (status != DIR_SUCCESS) return status;
                    existing.erase(existing.begin() + static_cast<ptrdiff_t>(i));
                    ids.erase(ids.begin() + static_cast<ptrdiff_t>(i));
                    break;
                }
            }
            return DIR_SUCCESS;  // removing a value that is not there changes nothing
        case DIR_CHANGE_REMOVE_ALL_VALUES: {
            // This kind takes no values; a change that carries some is a malformed request.
            if (!change.values.empty()) return DIR_ERR_BAD_REQUEST;
            auto removeAll = db_->Prepare("DELETE FROM object_values WHERE object = ? AND attribute = ?");
            // Deleting no rows still counts as success.
            return Run(removeAll.Bind(1, object).Bind(2, attribute.name));
        }
        default:
            return DIR_ERR_BAD_REQUEST;
    }
}

// A grant on an attribute the schema does not have would be stored to do
// nothing; it is refused as the unknown attribute is everywhere else. (A
// value already stored can still be removed.)
int Store::CheckGrantedAttribute(const Value& value) {
    AclParts acl;
    if (!SplitAcl(value, &acl) || IsEntryRights(acl.attribute) || IsAllAttributesRights(acl.attribute))
        return DIR_SUCCESS;
    AttributeDef def;
    return GetAttribute(acl.attribute, &def);
}

// Counts the rows of each mandatory attribute, and the first with none fails. It runs after all
// changes, so one Modify can remove a mandatory value and add another.
int Store::CheckMandatory(int64_t object, const std::string& className) {
    std::vector<std::string> mandatory, all;
    int status = ClassAttributes(className, &mandatory, &all);
    if (status != DIR_SUCCESS) return status;
    auto count = db_->Prepare("SELECT COUNT(*) FROM object_values WHERE object = ? AND attribute = ?");
    for (const std::string& name : mandatory) {
        count.Reset();
        if (int step = count.Bind(1, object).Bind(2, name).Step(); step != SQLITE_ROW) return Failed(step);
        if (count.Int(0) == 0) return DIR_ERR_MANDATORY_MISSING;
    }
    return DIR_SUCCESS;
}

int Store::AddObject(const NameParts& name, const std::string& className,
                     const std::vector<Change>& values) {
    // An empty name is the root, which always exists already.
    if (name.empty()) return DIR_ERR_OBJECT_EXISTS;
    Tx tx(this, true);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int64_t parent, existing;
    std::string parentClass;
    // The parent is the name without its leading, leaf, part, and it must exist.
    int status = ObjectId(NameParts(name.begin() + 1, name.end()), &parent, &parentClass);
    if (status != DIR_SUCCESS) return status;
    status = ObjectId(name, &existing, nullptr);
    if (status == DIR_SUCCESS) return DIR_ERR_OBJECT_EXISTS;
    if (status != DIR_ERR_NO_SUCH_OBJECT) return status;

    std::vector<ClassDef> chain, parentChain;
    status = ClassChain(className, &chain);
    if (status == DIR_SUCCESS) status = ClassChain(parentClass, &parentChain);
    if (status != DIR_SUCCESS) return status;
    // front() is the class itself, and it must be effective. The parent's own class must be a
    // container.
    if (!chain.front().effective || !parentChain.front().container) return DIR_ERR_NOT_ALLOWED;
    // The nearest class in the chain that names its containers decides.
    const std::vector<std::string>* containment = nullptr;
    for (const ClassDef& cls : chain)
        if (!containment && !cls.containment.empty()) containment = &cls.containment;
    // The parent passes when any class in its chain is listed, so a parent whose class inherits
    // from a listed class is accepted. If no class in the new object's chain names containers,
    // every parent is refused.
    bool contained = containment && std::any_of(parentChain.begin(), parentChain.end(),
                                                [&](const ClassDef& p) {
                                                    return Contains(*containment, p.name);
                                                });
    if (!contained) return DIR_ERR_NOT_ALLOWED;

    auto insert = db_->Prepare("INSERT INTO objects(parent, name, folded, class, modified) "
                     "VALUES(?, ?, ?, ?, ?)");
    // The class is stored in its schema spelling, taken from chain.front(), not in the caller's
    // spelling.
    status = Run(insert.Bind(1, parent)
                     .Bind(2, name.front())
                     .Bind(3, FoldCase(name.front()))
                     .Bind(4, chain.front().name)
                     .Bind(5, Now()));
    if (status != DIR_SUCCESS) return status;
    // The new object's id, taken right after the insert on this connection and used for the values
    // below.
    int64_t id = db_->LastInsertId();
    std::vector<std::string> allowed;
    status = ClassAttributes(className, nullptr, &allowed);
    for (const Change& change : values) {
        if (status != DIR_SUCCESS) break;
        Change add = change;
        // Every initial change is made an add, whatever kind the caller gave.
        add.kind = DIR_CHANGE_ADD_VALUE;
        status = ApplyChange(id, allowed, add);
    }
    if (status == DIR_SUCCESS) status = CheckMandatory(id, className);
    // The status from faults::TakeModifyFailure is taken last, so a failure it reports leaves the
    // whole object uncommitted.
    if (status == DIR_SUCCESS) status = faults::TakeModifyFailure();
    return tx.Finish(status);
}

int Store::Modify(const NameParts& name, const std::vector<Change>& changes) {
    // The changes, the mandatory check and the new modified time commit together or not at all.
    // The time is set only when every change succeeded.
    Tx tx(this, true);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int64_t id;
    std::string className;
    int status = ObjectId(name, &id, &className);
    if (status != DIR_SUCCESS) return status;
    std::vector<std::string> allowed;
    status = ClassAttributes(className, nullptr, &allowed);
    for (const Change& change : changes) {
        if (status != DIR_SUCCESS) break;
        status = ApplyChange(id, allowed, change);
    }
    if (status == DIR_SUCCESS) status = CheckMandatory(id, className);
    auto touch = db_->Prepare("UPDATE objects SET modified = ? WHERE id = ?");
    if (status == DIR_SUCCESS) status = Run(touch.Bind(1, Now()).Bind(2, id));
    if (status == DIR_SUCCESS) status = faults::TakeModifyFailure();
    return tx.Finish(status);
}

int Store::RemoveObject(const NameParts& name) {
    // The root cannot be removed.
    if (name.empty()) return DIR_ERR_NOT_ALLOWED;
    Tx tx(this, true);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int64_t id;
    int status = ObjectId(name, &id, nullptr);
    if (status != DIR_SUCCESS) return status;
    auto children = db_->Prepare("SELECT COUNT(*) FROM objects WHERE parent = ?");
    if (int step = children.Bind(1, id).Step(); step != SQLITE_ROW) return Failed(step);
    // Only an object with no children may be removed.
    if (children.Int(0) > 0) return DIR_ERR_NOT_EMPTY;
    auto values = db_->Prepare("DELETE FROM object_values WHERE object = ?");
    auto object = db_->Prepare("DELETE FROM objects WHERE id = ?");
    // The object's values are deleted before the object itself, so none is left pointing at an
    // object that no longer exists.
    status = Run(values.Bind(1, id));
    if (status == DIR_SUCCESS) status = Run(object.Bind(1, id));
    // References are matched by the object's formatted full name, folded, as values are indexed.
    if (status == DIR_SUCCESS) status = RemoveReferences(name);
    return tx.Finish(status);
}

// Values elsewhere that name a removed object go with it: memberships, links,
// typed names and the grants made to it.
int Store::RemoveReferences(const NameParts& name) {
    // Deletes every value, in any object and under any attribute, whose folded name equals this
    // one.
    auto remove = db_->Prepare("DELETE FROM object_values WHERE folded = ?");
    return Run(remove.Bind(1, FoldCase(FormatName(name))));
}

int Store::FindObject(const NameParts& name, ObjectRecord* out) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int64_t id;
    int status = ObjectId(name, &id, nullptr);
    // Gives the record without rights; the lookup and the read share one read transaction.
    return status != DIR_SUCCESS ? status : RecordOf(id, out);
}

// The record and the reader's rights come from the same read transaction. Nothing here refuses the
// read; the caller decides from `rights`.
int Store::FindObjectAs(const Trustee& reader, const NameParts& name, ObjectRecord* out, ObjectRights* rights) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int64_t id;
    std::string className;
    int status = ObjectId(name, &id, &className);
    if (status == DIR_SUCCESS) status = RecordOf(id, out);
    return status != DIR_SUCCESS ? status : RightsOnId(reader, id, className, rights);
}

int Store::RecordOf(int64_t id, ObjectRecord* out) {
    // One query gives the class, the time, the class's container flag and the count of children.
    // The flag is NULL when the class is missing from the schema, through the LEFT JOIN.
    auto query = db_->Prepare("SELECT o.class, o.modified, c.container, "
                    "(SELECT COUNT(*) FROM objects s WHERE s.parent = o.id) "
                    "FROM objects o LEFT JOIN classes c ON c.name = o.class WHERE o.id = ?");
    if (int step = query.Bind(1, id).Step(); step != SQLITE_ROW) return Failed(step);
    ObjectRecord record;
    int status = FullName(id, &record.name);
    record.className = query.Bytes(0);
    record.modified = static_cast<uint32_t>(query.Int(1));
    record.container = query.Int(2) != 0;
    record.subordinates = static_cast<uint32_t>(query.Int(3));
    // `out` is left untouched when the name cannot be rebuilt.
    if (status == DIR_SUCCESS) *out = std::move(record);
    return status;
}

// Children come in folded-name order. Each is loaded again by name through FindObject, whose Tx
// joins this one.
int Store::ListChildren(const NameParts& name, std::vector<ObjectRecord>* out) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int64_t id;
    int status = ObjectId(name, &id, nullptr);
    if (status != DIR_SUCCESS) return status;
    auto query = db_->Prepare("SELECT name FROM objects WHERE parent = ? ORDER BY folded");
    query.Bind(1, id);
    std::vector<std::string> names;
    int row;
    while ((row = query.Step()) == SQLITE_ROW) names.push_back(query.Bytes(0));
    if (row != SQLITE_DONE) return Failed(row);
    out->clear();
    for (const std::string& child : names) {
        NameParts childName = name;
        // Leaf first: the child's part goes in front of the parent's parts.
        childName.insert(childName.begin(), child);
        ObjectRecord record;
        status = FindObject(childName, &record);
        if (status != DIR_SUCCESS) return status;
        out->push_back(std::move(record));
    }
    return DIR_SUCCESS;
}

int Store::ReadValues(const NameParts& name, const std::vector<std::string>& names,
                      std::vector<AttributeValues>* out) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int64_t id;
    int status = ObjectId(name, &id, nullptr);
    return status != DIR_SUCCESS ? status : ReadValuesOf(id, names, out);
}

int Store::ReadValuesAs(const Trustee& reader, const NameParts& name, const std::vector<std::string>& names,
                        std::vector<AttributeValues>* out, ObjectRights* rights) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int64_t id;
    std::string className;
    int status = ObjectId(name, &id, &className);
    if (status == DIR_SUCCESS) status = ReadValuesOf(id, names, out);
    return status != DIR_SUCCESS ? status : RightsOnId(reader, id, className, rights);
}

int Store::ReadValuesOf(int64_t id, const std::vector<std::string>& names, std::vector<AttributeValues>* out) {
    out->clear();
    // An empty `names` reads every attribute that has values; otherwise only the named ones are
    // read. Either way the result is ordered by attribute name, and attributes with no values are
    // left out.
    if (names.empty()) {
        // The JOIN drops values whose attribute is not in the schema; Check counts those values
        // separately.
        auto query = db_->Prepare("SELECT v.attribute, v.syntax, v.data, a.syntax, a.single_valued "
                        "FROM object_values v JOIN attributes a ON a.name = v.attribute "
                        "WHERE v.object = ? ORDER BY v.attribute, v.id");
        query.Bind(1, id);
        int row;
        while ((row = query.Step()) == SQLITE_ROW) {
            std::string attributeName = query.Bytes(0);
            // Rows arrive grouped by attribute, so a new entry starts whenever the name changes.
            if (out->empty() || !SameName(out->back().attribute.name, attributeName))
                out->push_back({{attributeName, static_cast<uint32_t>(query.Int(3)), query.Int(4) != 0}, {}});
            out->back().values.push_back({static_cast<uint32_t>(query.Int(1)), query.Blob(2)});
        }
        return row == SQLITE_DONE ? DIR_SUCCESS : Failed(row);
    }
    // Named attributes: each looked up by its index, in the order of the
    // schema's names (as an all-attribute read gives them), each once.
    std::vector<AttributeDef> wanted;
    for (const std::string& attributeName : names) {
        AttributeDef attribute;
        // A single unknown name fails the whole read.
        int status = GetAttribute(attributeName, &attribute);
        if (status != DIR_SUCCESS) return status;
        wanted.push_back(attribute);
    }
    auto nameOrder = [](const AttributeDef& a, const AttributeDef& b) { return FoldCase(a.name) < FoldCase(b.name); };
    std::sort(wanted.begin(), wanted.end(), nameOrder);
    // Duplicates are dropped once the sort has put them side by side. GetAttribute returns the
    // schema spelling, so "surname" and "Surname" both resolve to one entry.
    wanted.erase(std::unique(wanted.begin(), wanted.end(),
                             [](const AttributeDef& a, const AttributeDef& b) { return SameName(a.name, b.name); }),
                 wanted.end());
    for (const AttributeDef& attribute : wanted) {
        std::vector<Value> values;
        int status = LoadValues(id, attribute.name, &values, nullptr);
        if (status != DIR_SUCCESS) return status;
        if (!values.empty()) out->push_back({attribute, std::move(values)});
    }
    return DIR_SUCCESS;
}

// ---- streams ------------------------------------------------------------

int Store::ReadStream(const NameParts& object, const std::string& attribute,
                      std::vector<uint8_t>* content) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int64_t id;
    std::string className;
    int status = ObjectId(object, &id, &className);
    return status != DIR_SUCCESS ? status : ReadStreamOf(id, className, attribute, content);
}

// `needed` is a set of attribute rights, and the reader must hold every one of them.
int Store::ReadStreamAs(const Trustee& reader, uint32_t needed, const NameParts& object,
                        const std::string& attribute, std::vector<uint8_t>* content, ObjectRights* rights) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int64_t id;
    std::string className;
    int status = ObjectId(object, &id, &className);
    if (status == DIR_SUCCESS) status = RightsOnId(reader, id, className, rights);
    if (status != DIR_SUCCESS) return status;
    // Refused before the stream is looked at: whether it has a value, or is
    // a stream at all, is not told to a reader without the right.
    if ((rights->Attribute(attribute) & needed) != needed) return DIR_ERR_NO_ACCESS;
    return ReadStreamOf(id, className, attribute, content);
}

int Store::ReadStreamOf(int64_t id, const std::string& className, const std::string& attribute,
                        std::vector<uint8_t>* content) {
    AttributeDef def;
    std::vector<std::string> allowed;
    int status = GetAttribute(attribute, &def);
    if (status == DIR_SUCCESS) status = ClassAttributes(className, nullptr, &allowed);
    if (status != DIR_SUCCESS) return status;
    // Refusals come in this order: unknown attribute, not a stream, not an attribute of the
    // object's class, then no value.
    if (def.syntax != DIR_SYNTAX_STREAM) return DIR_ERR_BAD_SYNTAX;
    if (!Contains(allowed, def.name)) return DIR_ERR_NO_SUCH_ATTRIBUTE;
    // Only one row is read; a stream value keeps its content in `stream`, not in `data`.
    auto query = db_->Prepare("SELECT id, typeof(stream) = 'blob' FROM object_values "
                              "WHERE object = ? AND attribute = ?");
    int step = query.Bind(1, id).Bind(2, def.name).Step();
    if (step == SQLITE_DONE) return DIR_ERR_NO_STREAM_VALUE;
    if (step != SQLITE_ROW) return Failed(step);
    content->clear();
    // A stream of megabytes is read straight into `content`; anything but
    // a blob reads as no bytes.
    if (query.Int(1) == 0) return DIR_SUCCESS;
    int read = db_->ReadBlob("object_values", "stream", query.Int(0), content);
    return read == SQLITE_OK ? DIR_SUCCESS : Failed(read);
}

// Only rows whose stored syntax is the stream syntax are written, so every stream value of the
// attribute on the object gets the content. No rights are checked here.
int Store::WriteStream(const NameParts& object, const std::string& attribute,
                       const std::vector<uint8_t>& content) {
    Tx tx(this, true);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int64_t id;
    int status = ObjectId(object, &id, nullptr);
    if (status != DIR_SUCCESS) return status;
    auto update = db_->Prepare("UPDATE object_values SET stream = ? WHERE object = ? AND attribute = ? "
                     "AND syntax = ?");
    status = Run(update.BindBlob(1, content).Bind(2, id).Bind(3, attribute).Bind(4, DIR_SYNTAX_STREAM));
    if (status != DIR_SUCCESS) return status;
    // Changes() counts the rows of the last UPDATE. Returning here, before Finish, leaves the
    // transaction uncommitted.
    if (db_->Changes() == 0) return DIR_ERR_NO_STREAM_VALUE;  // removed meanwhile
    auto touch = db_->Prepare("UPDATE objects SET modified = ? WHERE id = ?");
    return tx.Finish(Run(touch.Bind(1, Now()).Bind(2, id)));
}

// ---- rights -------------------------------------------------------------

int Store::IsUser(const std::string& className, bool* user) {
    // `user` is true when any class in the chain is named User, in any case; ClassChain's status
    // is returned alongside.
    std::vector<ClassDef> chain;
    int status = ClassChain(className, &chain);
    *user = std::any_of(chain.begin(), chain.end(), [](const ClassDef& cls) { return SameName(cls.name, "User"); });
    return status;
}

int Store::RightsOn(const Trustee& trustee, const NameParts& object, ObjectRights* out) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    int64_t objectId;
    std::string objectClass;
    int status = ObjectId(object, &objectId, &objectClass);
    if (status != DIR_SUCCESS) return status;
    return RightsOnId(trustee, objectId, objectClass, out);
}

// The cached parts of rights hold while nothing in the file changed: the
// file's data version moves with every commit of any connection, and this
// connection's count of changed rows with its own changes not yet committed.
void Store::ForgetRightsIfChanged() {
    uint32_t version = 0;
    sqlite3_file_control(db_->handle(), "main", SQLITE_FCNTL_DATA_VERSION, &version);
    int64_t changes = sqlite3_total_changes64(db_->handle());
    // Both numbers must match for the cache to stand. Any difference drops all equivalences and
    // all levels together.
    if (version == rightsCache_.dataVersion && changes == rightsCache_.changes) return;
    rightsCache_.equivalences.clear();
    rightsCache_.levels.clear();
    rightsCache_.dataVersion = version;
    rightsCache_.changes = changes;
}

// Who the trustee counts as: itself, its containers up to the root, the
// groups it belongs to (its Group Membership and the groups naming it a
// Member), and everybody ("[Public]"). Each is found by its name, never by
// looking through the tree.
int Store::EquivalenceOf(const NameParts& trustee, const Equivalence** out) {
    // Keyed by the folded full name. The result is returned as a pointer into the cache.
    std::string key = FoldCase(FormatName(trustee));
    auto cached = rightsCache_.equivalences.find(key);
    if (cached != rightsCache_.equivalences.end()) {
        *out = &cached->second;
        return DIR_SUCCESS;
    }
    Equivalence equivalence;
    int status = ObjectId(trustee, &equivalence.id, nullptr);
    // An unknown trustee is no error here. It is cached as not found, with only the public name,
    // and RightsOnId decides what that means.
    if (status != DIR_SUCCESS && status != DIR_ERR_NO_SUCH_OBJECT) return status;
    equivalence.found = status == DIR_SUCCESS;
    equivalence.names = {FoldCase(DIR_PUBLIC_NAME)};
    if (equivalence.found) {
        // Each suffix of the name is added, with i running up to trustee.size(), so the last entry
        // is built from no parts. Example: alice.staff gives alice.staff and staff, then the form
        // of an empty name.
        for (size_t i = 0; i <= trustee.size(); ++i)
            equivalence.names.insert(FoldCase(FormatName(NameParts(trustee.begin() + i, trustee.end()))));
        std::vector<Value> memberships;
        status = LoadValues(equivalence.id, "Group Membership", &memberships, nullptr);
        if (status != DIR_SUCCESS) return status;
        for (const Value& group : memberships)
            if (CheckValue(group) == DIR_SUCCESS) equivalence.names.insert(FoldCase(ValueToText(group)));
        std::vector<int64_t> groupIds;
        {
            // Finds the groups listing the trustee as Member through values_by_name. This depends
            // on each Member value's stored `folded` being the same text as `key`.
            auto groups = db_->Prepare("SELECT object FROM object_values WHERE folded = ? AND attribute = 'Member'");
            groups.Bind(1, key);
            int row;
            while ((row = groups.Step()) == SQLITE_ROW) groupIds.push_back(groups.Int(0));
            if (row != SQLITE_DONE) return Failed(row);
        }
        for (int64_t group : groupIds) {
            NameParts groupName;
            status = FullName(group, &groupName);
            if (status != DIR_SUCCESS) return status;
            equivalence.names.insert(FoldCase(FormatName(groupName)));
        }
    }
    *out = &(rightsCache_.equivalences[key] = std::move(equivalence));
    return DIR_SUCCESS;
}

int Store::RightsLevelOf(int64_t id, const RightsLevel** out) {
    // A level holds the object's parsed ACL grants and its parent id; the root's parent is never
    // read.
    auto cached = rightsCache_.levels.find(id);
    if (cached != rightsCache_.levels.end()) {
        *out = &cached->second;
        return DIR_SUCCESS;
    }
    RightsLevel level;
    std::vector<Value> acls;
    int status = LoadValues(id, "ACL", &acls, nullptr);
    if (status != DIR_SUCCESS) return status;
    for (const Value& value : acls) {
        AclParts acl;
        // ACL values that do not split are skipped. Trustees are folded so they compare with the
        // equivalence names.
        if (SplitAcl(value, &acl)) level.grants.push_back({acl.attribute, FoldCase(acl.trustee), acl.privileges});
    }
    if (id != kRootId) {
        auto parent = db_->Prepare("SELECT parent FROM objects WHERE id = ?");
        if (int step = parent.Bind(1, id).Step(); step != SQLITE_ROW) return Failed(step);
        level.parent = parent.Int(0);
    }
    // A tree walked all over keeps the cache from growing without end.
    if (rightsCache_.levels.size() >= 20000) rightsCache_.levels.clear();
    *out = &(rightsCache_.levels[id] = std::move(level));
    return DIR_SUCCESS;
}

// A public trustee counts only as the public name, and so does a missing trustee when
// missingIsPublic allows it; a missing trustee otherwise is an error.
int Store::RightsOnId(const Trustee& trustee, int64_t objectId, const std::string& objectClass,
                      ObjectRights* out) {
    ForgetRightsIfChanged();
    bool isPublic = trustee.isPublic;
    const Equivalence* equivalence = nullptr;
    Equivalence everybody;
    everybody.names = {FoldCase(DIR_PUBLIC_NAME)};
    if (!isPublic) {
        int status = EquivalenceOf(trustee.name, &equivalence);
        if (status != DIR_SUCCESS) return status;
        if (!equivalence->found && !trustee.missingIsPublic) return DIR_ERR_NO_SUCH_OBJECT;
        isPublic = !equivalence->found;
    }
    if (isPublic) equivalence = &everybody;
    *out = ObjectRights();
    // The administrator gets everything without any ACL being read. The comparison uses folded
    // formatted names, the form administrator_ is kept in.
    if (!isPublic && !administrator_.empty() && FoldCase(FormatName(trustee.name)) == administrator_) {
        out->entry = kAllEntryRights;
        out->allAttributes = WidenAttributeRights(DIR_ATTR_SUPERVISOR);
        return DIR_SUCCESS;
    }

    // Object rights and all-attribute rights flow down the containers; rights
    // on one attribute hold on the object that carries the ACL only.
    uint32_t entry = 0, all = 0;
    // Grants from every level up to the root add up, and nothing taken away lower down can remove
    // a right granted higher. Example: Browse granted at the root and Add at the object's
    // container give Browse|Add.
    for (int64_t levelId = objectId, depth = 0;; ++depth) {
        if (depth > 1000) return DIR_ERR_STORE_DAMAGED;  // a loop of parents
        const RightsLevel* level = nullptr;
        int status = RightsLevelOf(levelId, &level);
        if (status != DIR_SUCCESS) return status;
        for (const Grant& grant : level->grants) {
            // A grant counts when its trustee is any of the names the trustee counts as.
            if (!equivalence->names.contains(grant.trustee)) continue;
            if (IsEntryRights(grant.attribute))
                entry |= grant.privileges;
            else if (IsAllAttributesRights(grant.attribute))
                all |= grant.privileges;
            else if (levelId == objectId)
                out->attributes[FoldCase(grant.attribute)] |= grant.privileges;
        }
        if (levelId == kRootId) break;
        levelId = level->parent;
    }
    // A user reads its own attributes, as every new user is let to.
    if (!isPublic && equivalence->id == objectId) {
        bool user = false;
        int status = IsUser(objectClass, &user);
        if (status != DIR_SUCCESS) return status;
        if (user) all |= DIR_ATTR_COMPARE | DIR_ATTR_READ;
    }
    // Entry supervisor means every entry right and supervisor over every attribute; that
    // supervisor right is widened below.
    if (entry & DIR_ENTRY_SUPERVISOR) {
        entry = kAllEntryRights;
        all |= DIR_ATTR_SUPERVISOR;
    }
    out->entry = entry;
    out->allAttributes = WidenAttributeRights(all);
    return DIR_SUCCESS;
}

// Answers for the object itself, for all attributes, or for one attribute. A single attribute must
// exist in the schema, though not necessarily in the object's class.
int Store::EffectiveRights(const NameParts& trustee, bool isPublic, const NameParts& object,
                           const std::string& attribute, uint32_t* rights) {
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    bool entryRights = IsEntryRights(attribute);
    bool allAttributes = IsAllAttributesRights(attribute);
    ObjectRights held;
    int status = RightsOn({trustee, isPublic}, object, &held);
    if (status != DIR_SUCCESS) return status;
    if (!entryRights && !allAttributes) {
        AttributeDef def;
        status = GetAttribute(attribute, &def);
        if (status != DIR_SUCCESS) return status;
    }
    *rights = entryRights ? held.entry : allAttributes ? held.allAttributes : held.Attribute(attribute);
    return DIR_SUCCESS;
}

// ---- check --------------------------------------------------------------

int Store::Check(std::vector<std::string>* problems) {
    // Collects readable problems instead of stopping at the first one; the returned status covers
    // only failures of the file itself.
    Tx tx(this, false);
    if (tx.status != DIR_SUCCESS) return tx.status;
    problems->clear();
    auto integrity = db_->Prepare("PRAGMA integrity_check");
    int row;
    // SQLite's integrity_check gives the single row "ok" for a sound file, so every other row is a
    // problem.
    while ((row = integrity.Step()) == SQLITE_ROW)
        if (integrity.Bytes(0) != "ok") problems->push_back("file: " + integrity.Bytes(0));
    if (row != SQLITE_DONE) return Failed(row);

    auto objects = db_->Prepare("SELECT o.id, o.class, o.parent, p.id FROM objects o "
                      "LEFT JOIN objects p ON p.id = o.parent ORDER BY o.id");
    std::vector<std::pair<int64_t, std::string>> known;
    while ((row = objects.Step()) == SQLITE_ROW) {
        int64_t id = objects.Int(0);
        // A non-root object whose parent row is missing is reported and skipped, since its name
        // cannot be built.
        if (id != kRootId && objects.IsNull(3)) {
            problems->push_back("object " + std::to_string(id) + ": its container is missing");
            continue;
        }
        known.emplace_back(id, objects.Bytes(1));
    }
    if (row != SQLITE_DONE) return Failed(row);
    for (const auto& [id, className] : known) {
        NameParts name;
        // Also catches loops of parents, through FullName's depth limit.
        if (FullName(id, &name) != DIR_SUCCESS) {
            problems->push_back("object " + std::to_string(id) + ": its name does not resolve");
            continue;
        }
        std::string label = FormatName(name) + ": ";
        std::vector<std::string> mandatory, allowed;
        if (ClassAttributes(className, &mandatory, &allowed) != DIR_SUCCESS) {
            problems->push_back(label + "unknown class \"" + className + "\"");
            continue;
        }
        std::vector<AttributeValues> values;
        // ReadValues opens a nested Tx that joins this one, and reads only values whose attribute
        // is in the schema.
        int status = ReadValues(name, {}, &values);
        if (status != DIR_SUCCESS) return status;
        for (const std::string& attribute : mandatory) {
            bool present = std::any_of(values.begin(), values.end(), [&](const AttributeValues& v) {
                return SameName(v.attribute.name, attribute);
            });
            if (!present) problems->push_back(label + "mandatory \"" + attribute + "\" has no value");
        }
        for (const AttributeValues& attribute : values) {
            std::string what = label + "\"" + attribute.attribute.name + "\" ";
            if (!Contains(allowed, attribute.attribute.name))
                problems->push_back(what + "is not an attribute of its class");
            if (attribute.attribute.singleValued && attribute.values.size() > 1)
                problems->push_back(what + "is single-valued but holds several values");
            for (const Value& value : attribute.values) {
                std::string why;
                if (value.syntax != attribute.attribute.syntax)
                    problems->push_back(what + "holds a value of syntax " +
                                        std::to_string(value.syntax));
                if (CheckValue(value, &why) != DIR_SUCCESS)
                    problems->push_back(what + "holds a value that does not decode: " + why);
            }
        }
    }
    // Counts the values the per-object pass cannot see: those of attributes missing from the
    // schema, and those of objects that no longer exist.
    auto orphans = db_->Prepare("SELECT COUNT(*) FROM object_values v WHERE NOT EXISTS "
                      "(SELECT 1 FROM attributes a WHERE a.name = v.attribute) OR NOT EXISTS "
                      "(SELECT 1 FROM objects o WHERE o.id = v.object)");
    if (int step = orphans.Step(); step != SQLITE_ROW) return Failed(step);
    if (orphans.Int(0) > 0)
        problems->push_back(std::to_string(orphans.Int(0)) +
                            " values of unknown attributes or missing objects");
    // Compares each value's syntax with whether its `stream` column is set, and counts the rows
    // where exactly one of the two holds.
    auto streams = db_->Prepare("SELECT COUNT(*) FROM object_values WHERE (syntax = 21) <> (stream IS NOT NULL)");
    if (int step = streams.Step(); step != SQLITE_ROW) return Failed(step);
    if (streams.Int(0) > 0)
        problems->push_back(std::to_string(streams.Int(0)) + " stream values without content");
    return DIR_SUCCESS;
}

}  // namespace vpr::directory
