// The application schema: the "App:" attributes and the "App:Application"
// class that the library adds to a tree, and the tests whether a tree has them.
#include <memory>
#include <string>
#include <vector>

#include "kmapp32.h"
#include "vpr/directory/context_store.h"
#include "vpr/directory/store.h"

using namespace vpr::directory;

namespace {

// Defines the attributes and the class of applications, plus the classes that gain association
// attributes, and uses them to test and to extend a directory tree's schema. HasApplicationSchema
// checks every attribute by name and syntax, then checks that the application class exists and
// that each listed class carries its association attribute as optional. KMAPPIsSchemaExtended
// turns that test into KMAPP_SCHEMA_APPLICATIONS or 0. KMAPPExtendSchema first makes sure the
// caller may write the root's ACL, then defines the attributes, the class and the optional
// attributes in that order, stopping at the first failing status. The tables are function-local
// statics built on first use and read by both the test and the extension, so an entry added to one
// table is both required and created.
constexpr bool kSingle = true, kMulti = false;

// Each entry gives a name, a syntax, and whether the attribute holds a single value. Definitions
// are made in this order, and the application class lists every one of them as optional.
const std::vector<AttributeDef>& ApplicationAttributes() {
    static const std::vector<AttributeDef> attributes = {
        {"App:Caption", DIR_SYNTAX_CI_STRING, kSingle},
        {"App:Description", DIR_SYNTAX_CI_STRING, kSingle},
        {"App:Path", DIR_SYNTAX_OCTET_STRING, kSingle},
        {"App:Version String", DIR_SYNTAX_OCTET_STRING, kSingle},
        {"App:GUID", DIR_SYNTAX_OCTET_STRING, kSingle},
        {"App:Parameters", DIR_SYNTAX_OCTET_STRING, kSingle},
        {"App:Working Directory", DIR_SYNTAX_OCTET_STRING, kSingle},
        {"App:Monitor Module", DIR_SYNTAX_OCTET_STRING, kSingle},
        {"App:Error Log Path", DIR_SYNTAX_OCTET_STRING, kSingle},
        {"App:Flags", DIR_SYNTAX_INTEGER, kSingle},
        {"App:Platform", DIR_SYNTAX_INTEGER, kSingle},
        {"App:Drive Mappings", DIR_SYNTAX_OCTET_STRING, kMulti},
        {"App:Printer Ports", DIR_SYNTAX_OCTET_STRING, kMulti},
        {"App:Contacts", DIR_SYNTAX_DIST_NAME, kMulti},
        {"App:Back Link", DIR_SYNTAX_DIST_NAME, kMulti},
        {"App:Fault Tolerance", DIR_SYNTAX_TYPED_NAME, kMulti},
        {"App:Load Balancing", DIR_SYNTAX_DIST_NAME, kMulti},
        {"App:Alt Back Link", DIR_SYNTAX_DIST_NAME, kMulti},
        {"App:Icon", DIR_SYNTAX_STREAM, kSingle},
        {"App:Startup Script", DIR_SYNTAX_STREAM, kSingle},
        {"App:Shutdown Script", DIR_SYNTAX_STREAM, kSingle},
        {"App:Administrator Notes", DIR_SYNTAX_STREAM, kSingle},
        {"App:Schedule", DIR_SYNTAX_STREAM, kSingle},
        {"App:Copy Files", DIR_SYNTAX_STREAM, kSingle},
        {"App:INI Settings", DIR_SYNTAX_STREAM, kSingle},
        {"App:Registry Settings", DIR_SYNTAX_STREAM, kSingle},
        {"App:Macros", DIR_SYNTAX_STREAM, kSingle},
        {"App:Text Files", DIR_SYNTAX_STREAM, kSingle},
        {"App:Inventory", DIR_SYNTAX_STREAM, kSingle},
        {"App:Program Groups", DIR_SYNTAX_STREAM, kSingle},
    };
    return attributes;
}

// Attributes of the objects applications are associated with.
const std::vector<AttributeDef>& AssociationAttributes() {
    static const std::vector<AttributeDef> attributes = {
        {"App:Associations", DIR_SYNTAX_TYPED_NAME, kMulti},
        {"App:Launcher Config", DIR_SYNTAX_STREAM, kSingle},
    };
    return attributes;
}

// Which classes carry which association attribute.
const std::vector<std::pair<std::string, std::string>>& AssociationClasses() {
    // A class appears once for each attribute it receives, so "User" shows up twice. The test and
    // the extension both walk the same pairs.
    static const std::vector<std::pair<std::string, std::string>> pairs = {
        {"User", "App:Associations"},
        {"Group", "App:Associations"},
        {"Organizational Unit", "App:Associations"},
        {"Organization", "App:Associations"},
        {"User", "App:Launcher Config"},
        {"Organizational Unit", "App:Launcher Config"},
        {"Organization", "App:Launcher Config"},
    };
    return pairs;
}

const char kApplicationClass[] = "App:Application";

// The optional list is filled from ApplicationAttributes rather than written out, so the class
// always offers exactly the attributes the table defines.
ClassDef ApplicationClass() {
    ClassDef cls{kApplicationClass, false, true, {"Top"}, {"Organization", "Organizational Unit"},
                 {}, {}, {}};
    for (const AttributeDef& attribute : ApplicationAttributes()) cls.optional.push_back(attribute.name);
    return cls;
}

// Matching uses SameName rather than exact string equality. An empty list gives false.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& entry : names)
        if (SameName(entry, name)) return true;
    return false;
}

// An attribute counts only when it exists with the wanted syntax, so a same-named attribute of
// another syntax makes the tree count as not extended. The single `attribute` and `cls` are
// overwritten by each lookup.
bool HasApplicationSchema(Store& store) {
    AttributeDef attribute;
    for (const auto* list : {&ApplicationAttributes(), &AssociationAttributes()})
        for (const AttributeDef& wanted : *list)
            if (store.GetAttribute(wanted.name, &attribute) != DIR_SUCCESS ||
                attribute.syntax != wanted.syntax)
                return false;
    ClassDef cls;
    // Here only the existence of the application class is tested, not the contents of its optional
    // list.
    if (store.GetClass(kApplicationClass, &cls) != DIR_SUCCESS) return false;
    // Each class must exist and list its attribute. For example, if "Group" lacks
    // "App:Associations", the whole test is false.
    for (const auto& [className, attributeName] : AssociationClasses())
        if (store.GetClass(className, &cls) != DIR_SUCCESS || !Contains(cls.optional, attributeName))
            return false;
    return true;
}

// Only a user who may change the rights on the tree's root may change its
// schema: the user's effective rights on the root's "ACL" include write, the
// test the administration module makes before it offers the extension.
int MayExtendSchema(DIR_CONTEXT context) {
    char user[DIR_MAX_NAME] = {};
    int status = DirGetCurrentUserName(context, user);
    // An unauthenticated context is reported as no access rather than passing on its own status,
    // so callers see one refusal code.
    if (status == DIR_ERR_NOT_AUTHENTICATED) return DIR_ERR_NO_ACCESS;
    if (status != DIR_SUCCESS) return status;
    uint32_t rights = 0;
    std::string complete = std::string(".") + user;  // whatever the context's name context
    status = DirGetEffectiveRights(context, complete.c_str(), DIR_ROOT_NAME, "ACL", &rights);
    if (status == DIR_ERR_NO_SUCH_OBJECT) return DIR_ERR_NO_ACCESS;  // a user no longer in the tree
    if (status != DIR_SUCCESS) return status;
    // Only the write bit decides. Rights that hold read but not write give DIR_ERR_NO_ACCESS.
    return rights & DIR_ATTR_WRITE ? DIR_SUCCESS : DIR_ERR_NO_ACCESS;
}

}  // namespace

extern "C" DWORD KMAPPIsSchemaExtended(DIR_CONTEXT context) {
    std::shared_ptr<Store> store;
    // A context without a store and a tree whose schema is incomplete both give 0, so callers
    // cannot tell the two apart.
    if (StoreOfContext(context, &store) != DIR_SUCCESS) return 0;
    return HasApplicationSchema(*store) ? KMAPP_SCHEMA_APPLICATIONS : 0;
}

extern "C" LONG KMAPPExtendSchema(DIR_CONTEXT context, DWORD schemaBits) {
    // Without the applications bit, the store is never touched.
    if ((schemaBits & KMAPP_SCHEMA_APPLICATIONS) == 0) return 0;  // nothing asked for
    std::shared_ptr<Store> store;
    int status = StoreOfContext(context, &store);
    // From here on, each step runs only while status is DIR_SUCCESS, so the first failure is the
    // one returned. When StoreOfContext fails, `store` is never dereferenced.
    if (status == DIR_SUCCESS) status = MayExtendSchema(context);
    // Every step leaves what is there already as it is, so a tree extended in
    // part is completed by the next call.
    for (const auto* list : {&ApplicationAttributes(), &AssociationAttributes()})
        for (const AttributeDef& attribute : *list)
            if (status == DIR_SUCCESS) status = store->DefineAttribute(attribute);
    ClassDef existing;
    // A class already present is kept, and the loop below adds any application attribute it lacks.
    if (status == DIR_SUCCESS && store->GetClass(kApplicationClass, &existing) != DIR_SUCCESS)
        status = store->DefineClass(ApplicationClass());
    for (const AttributeDef& attribute : ApplicationAttributes())
        if (status == DIR_SUCCESS) status = store->AddOptionalAttribute(kApplicationClass, attribute.name);
    for (const auto& [className, attributeName] : AssociationClasses())
        if (status == DIR_SUCCESS) status = store->AddOptionalAttribute(className, attributeName);
    return status;
}

// A null name gives FALSE with no call made. An attribute counts as defined when its syntax can be
// read; the syntax itself is discarded.
extern "C" BOOL kmappIsAttributeDefined(DIR_CONTEXT context, LPCSTR attribute) {
    uint32_t syntax = 0;
    return attribute && DirGetAttributeSyntax(context, attribute, &syntax) == DIR_SUCCESS;
}
