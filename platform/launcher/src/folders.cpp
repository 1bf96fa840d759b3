// Folders: the applications a user receives, one folder per directory object
// they come through (the user, its groups, its containers).
#include <string>

#include "directory_calls.h"
#include "kmapp32.h"
#include "workstation/app_records.h"
#include "workstation/grants.h"

using namespace vpr::launcher;

extern "C" KmappFolder* KMAPPGetFoldersEx(DIR_CONTEXT context, LPCSTR user, DWORD levels, DWORD mask,
                                          DWORD /*options*/) {
    std::string complete;
    int status = user && *user ? ReadCompleteName(context, user, &complete) : ReadCurrentUser(context, &complete);
    SetLastStatus(status);
    if (status != DIR_SUCCESS) return nullptr;
    std::string tree = TreeOf(context);
    KmappFolder* first = nullptr;
    KmappFolder** link = &first;
    // Each record reads its application, which drops the ones the user cannot see.
    Unseen unseen = RecordReadSeesApplication(context) ? Unseen::kLeftToCallersRead : Unseen::kLookedUp;
    int failure = DIR_SUCCESS;
    std::vector<SourceFolder> sources = ReadFolders(context, complete, levels, mask, unseen, &failure);
    for (const SourceFolder& source : sources) {
        auto folder = new KmappFolder{NewText(source.source, 1), NewText(source.source), 0, nullptr, nullptr};
        KmappApplication** appLink = &folder->applications;
        for (const Association& association : source.associations) {
            int read = DIR_SUCCESS;
            KmappApplication* record = NewApplicationRecord(context, tree, complete, association, &read);
            // An application the user may not see is left out without a word;
            // one the store could not give is left out and reported, so that
            // the list is not taken for the whole.
            if (!record && IsStoreFailure(read) && failure == DIR_SUCCESS) failure = read;
            if (!record) continue;
            folder->flags |= record->flags;
            *appLink = record;
            appLink = &record->next;
        }
        if (!folder->applications) {
            FreeFolderRecords(folder);
            continue;
        }
        *link = folder;
        link = &folder->next;
    }
    SetLastStatus(failure);
    return first;
}

extern "C" void KMAPPFreeGetFoldersEx(KmappFolder* list) { FreeFolderRecords(list); }

extern "C" KmappFolder* KMAPPGetFolders(DIR_CONTEXT context, LPCSTR user, DWORD levels, DWORD mask) {
    return KMAPPGetFoldersEx(context, user, levels, mask, 0);
}

extern "C" void KMAPPFreeGetFolders(KmappFolder* list) { KMAPPFreeGetFoldersEx(list); }
