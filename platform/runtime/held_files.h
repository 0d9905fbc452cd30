#pragma once
// The files an operation over several files or a whole run (a backup, a restore, an import, a
// merge) holds for this process's exclusive use from its first read to its last write, with the
// lock a table's exclusive open takes: meanwhile no other program opens one of them as a table,
// saves into it or replaces it, and whoever tries is refused as for any table in use. The set is
// handed to the copy that reads them (it reads the very file held, through the set's descriptor)
// and to the replacement that puts new files in their place (replaceTogether(moves, held): the
// lock of a target the set holds is not asked for again, and the old file stays held until the set
// lets it go). A file is held by one set: another set, or the table engine's open of a held file,
// is refused, in this process too; what the operation reads of it, it reads through the file's
// bytes.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/runtime/file_replace.h"
#include "platform/runtime/known_file.h"

namespace platform {

class HeldFiles {
public:
    enum class Hold {
        Held,     // the set holds it (now or already)
        Missing,  // no file of that name (or not a regular file)
        Busy,     // another holder has it
        Refused,  // its folder cannot be taken as one state now: refusal() says why
    };

    HeldFiles() = default;
    ~HeldFiles() = default;
    HeldFiles(HeldFiles&&) noexcept = default;
    HeldFiles& operator=(HeldFiles&&) noexcept = default;
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;

    // Holds the file that `path` names now (resolved in the default folder). A file of a folder
    // whose files another program is replacing is held only once that is done (SettledFolder).
    Hold hold(const std::string& path);
    // Why the last hold was Refused.
    const FolderRefusal& refusal() const { return refusal_; }

    // The set holds the file that `path` names now / that file.
    bool holds(const std::string& path) const;
    bool holds(dev_t device, ino_t inode) const;
    // The descriptor of the held file that `path` names now (read only, shared with the set); -1
    // when the set does not hold it.
    int descriptor(const std::string& path) const;

    // Lets go of the file held under `path` (the one it was held under), or of every file.
    void release(const std::string& path);
    void releaseAll() { files_.clear(); }

private:
    struct Entry {
        std::string path;  // resolved
        KnownFile file;
    };
    const Entry* find(const std::string& path) const;
    std::vector<Entry> files_;
    FolderRefusal refusal_;
};

}  // namespace platform
