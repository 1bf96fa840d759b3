// The names of folders, kept per process for finding a name without regard
// to case: a name not found as written is looked for in another case, and
// reading the whole folder for each one would make writing k new files into
// one folder cost k listings of it.
//
// A folder is read once, when a name is first looked for in it, and from
// then on kept true by the kernel's reports of names made, removed and
// renamed in it (inotify), which the kernel queues inside the call that
// makes the change, whichever process makes it; every look-up first takes in
// what is queued. A folder moved or removed, itself or one above it, is
// dropped (its path may now lead elsewhere), and so is everything when the
// queue overflows. Folders whose changes may not all pass through this
// kernel, or whose path holds a symbolic link, are not kept: they are read
// at every look-up, as is every folder when no watch can be made.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct inotify_event;

namespace vpr::win {

class FolderNameIndex {
public:
    static FolderNameIndex& Instance();

    // The names in the host folder that are `name` without regard to case
    // in `codePage`, in byte order (none when the folder holds none or
    // cannot be read).
    std::vector<std::string> SameNames(const std::string& folder, const std::string& name, unsigned codePage);
    // The same, only when the folder is kept already: true with `same` set,
    // and then the folder is known to be there at that path with no
    // symbolic link on the way (each folder of it was watched as no link,
    // and none has moved or gone since). False when it is not kept.
    bool KeptSameNames(const std::string& folder, const std::string& name, unsigned codePage,
                       std::vector<std::string>* same);

private:
    FolderNameIndex();
    // The rest run with mutex_ held.
    bool Open();
    void Reset();
    void TakeReports();
    void Take(const ::inotify_event& event);
    bool Watch(const std::string& path, uint32_t mask);
    void ForgetBelow(const std::string& path);
    const std::vector<std::string>* Indexed(const std::string& folder, const std::string& folded, unsigned codePage);

    // A kept folder: its names by their folded form.
    using Names = std::unordered_map<std::string, std::vector<std::string>>;
    struct Watched {
        int wd = -1;
        uint32_t mask = 0;
    };
    std::mutex mutex_;
    int fd_ = -1;                                      // GUARDED_BY(mutex_): the inotify instance
    bool unavailable_ = false;                         // GUARDED_BY(mutex_)
    unsigned codePage_ = 0;                            // GUARDED_BY(mutex_): the folding of the kept names
    std::unordered_map<std::string, Names> folders_;   // GUARDED_BY(mutex_): kept folders by path
    std::unordered_map<std::string, Watched> watched_; // GUARDED_BY(mutex_): every watched folder by path
    std::unordered_map<int, std::string> paths_;       // GUARDED_BY(mutex_): the same by watch
};

}  // namespace vpr::win
