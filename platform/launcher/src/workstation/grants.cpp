/*
 * Resolves names, the current user and the tree through the directory, and gathers the
 * associations a user receives from itself, its groups and its containers. InheritLevels takes the
 * number of container levels from a launcher configuration record. ReadFolders reads
 * "App:Associations" from each source in the order Sources gives and groups the masked, nonzero
 * associations by source. IsGranted ties these steps together for one application. A store failure
 * on any source makes ReadFolders return nothing, while other read errors only skip that source.
 * ContextForTree makes a new context bound to a tree.
 */
#include "grants.h"

#include <cstring>

#include "../directory_calls.h"
#include "vpr/directory/names.h"

namespace vpr::launcher {

namespace {

// The objects whose associations the user receives, in this order: the user,
// its groups, then its containers from the nearest up to `levels` of them.
std::vector<std::string> Sources(DIR_CONTEXT context, const std::string& user, DWORD levels) {
    std::vector<std::string> sources = {user};
    for (const std::string& group : ReadNames(context, user, "Group Membership")) sources.push_back(group);
    // Name components hold no period, so the containers are the name's tails.
    std::string container = user;
    // Example: user "Ann.Sales.Acme" with levels 1 yields the user, its groups, then "Sales.Acme".
    // With levels 5, the list stops after "Acme" because no period remains.
    for (DWORD level = 0; level < levels; ++level) {
        size_t dot = container.find('.');
        if (dot == std::string::npos) break;
        container = container.substr(dot + 1);
        sources.push_back(container);
    }
    return sources;
}

// A launcher configuration record of `object`; false when none can be read.
bool ReadConfig(DIR_CONTEXT context, const std::string& object, BYTE* record) {
    // Only a return of 0 counts as a read record.
    return KMAPPReadLauncherConfig(context, object.c_str(), record) == 0;
}

}  // namespace

int ReadCompleteName(DIR_CONTEXT context, const std::string& object, std::string* complete) {
    DirObjectInfo info;
    char name[DIR_MAX_NAME] = {};
    int status = DirReadObjectInfo(context, object.c_str(), name, &info);
    *complete = status == DIR_SUCCESS ? name : "";
    return status;
}

std::string CompleteName(DIR_CONTEXT context, const std::string& object) {
    std::string complete;
    ReadCompleteName(context, object, &complete);
    return complete;
}

int ReadCurrentUser(DIR_CONTEXT context, std::string* complete) {
    char user[DIR_MAX_NAME] = {};
    complete->clear();
    int status = DirGetCurrentUserName(context, user);
    // The name the context reports is resolved to its complete form.
    return status != DIR_SUCCESS ? status : ReadCompleteName(context, user, complete);
}

std::string CurrentUser(DIR_CONTEXT context) {
    std::string complete;
    ReadCurrentUser(context, &complete);
    return complete;
}

std::string TreeOf(DIR_CONTEXT context) {
    char tree[DIR_MAX_NAME] = {};
    if (DirGetContextInfo(context, DIR_KEY_TREE_NAME, tree) != DIR_SUCCESS) return "";
    KMAPPStripTreeName(tree);
    return tree;
}

// The user's record decides unless it is missing or flagged to use the inherited one; then the
// parent container's record is read. For example, a flagged user in "Sales.Acme" takes that
// container's levels. A flagged user with no container keeps its own levels, and with neither
// record read the default applies.
DWORD InheritLevels(DIR_CONTEXT context, const std::string& user) {
    BYTE record[KMAPP_CONFIG_SIZE] = {};
    bool read = ReadConfig(context, user, record);
    size_t dot = user.find('.');
    std::string container = dot == std::string::npos ? "" : user.substr(dot + 1);
    bool inherit = read && (KmappConfigGet(record, KMAPP_CONFIG_OFFSET_FLAGS) & KMAPP_CONFIG_USE_INHERITED);
    if ((!read || inherit) && !container.empty()) read = ReadConfig(context, container, record);
    else if (!read) return KMAPP_CONFIG_DEFAULT_LEVELS;
    return read ? KmappConfigGet(record, KMAPP_CONFIG_OFFSET_LEVELS) : KMAPP_CONFIG_DEFAULT_LEVELS;
}

std::vector<SourceFolder> ReadFolders(DIR_CONTEXT context, const std::string& user, DWORD levels, DWORD mask,
                                      Unseen unseen, int* failure) {
    std::vector<SourceFolder> folders;
    for (const std::string& source : Sources(context, user, levels)) {
        std::vector<ReadAttribute> read;
        int status = ReadAttributes(context, source, {"App:Associations"}, &read);
        // A store failure abandons every source already gathered.
        if (IsStoreFailure(status)) {
            if (failure) *failure = status;
            return {};
        }
        if (status != DIR_SUCCESS || read.empty()) continue;
        SourceFolder folder{source, {}};
        for (const auto& decoded : read.front().values) {
            DirTypedName typed;
            std::memcpy(&typed, decoded.data(), sizeof typed);
            // The mask selects which flag bits count. For example, ~0 keeps every association with
            // any flag set.
            DWORD flags = typed.level & mask;
            // An association naming an object the user cannot see grants nothing.
            if (flags == 0) continue;
            // Only kLookedUp spends one directory lookup per association.
            if (unseen == Unseen::kLookedUp && CompleteName(context, typed.name).empty()) continue;
            folder.associations.push_back({typed.name, flags, typed.interval});
        }
        if (!folder.associations.empty()) folders.push_back(std::move(folder));
    }
    return folders;
}

bool IsGranted(DIR_CONTEXT context, const std::string& application) {
    std::string user = CurrentUser(context);
    std::string wanted = CompleteName(context, application);
    if (user.empty() || wanted.empty()) return false;
    // The mask of all bits accepts an association granted under any flag.
    for (const SourceFolder& folder : ReadFolders(context, user, InheritLevels(context, user), ~DWORD{0}))
        for (const Association& association : folder.associations)
            if (vpr::directory::SameName(association.application, wanted)) return true;
    return false;
}

}  // namespace vpr::launcher

namespace vpr::launcher {

DIR_CONTEXT ContextForTree(const std::string& tree) {
    DIR_CONTEXT context = DirCreateContext();
    // A negative context means creation failed.
    if (context < 0) return DIR_ERR_NO_CONTEXT;
    char user[DIR_MAX_NAME];
    // Reading the current user name checks that the tree setting works. On failure the context is
    // freed before returning DIR_ERR_NO_CONTEXT.
    if (DirSetContextInfo(context, DIR_KEY_TREE_NAME, tree.c_str()) != DIR_SUCCESS ||
        DirGetCurrentUserName(context, user) != DIR_SUCCESS) {
        DirFreeContext(context);
        return DIR_ERR_NO_CONTEXT;
    }
    return context;
}

}  // namespace vpr::launcher
