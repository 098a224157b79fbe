#pragma once
// The user's Trash (in place of the file manager's trash operation): the freedesktop.org Trash.
// An item goes to the home trash ($XDG_DATA_HOME/Trash) when it lives on the same file system,
// else to "$topdir/.Trash-$uid" of its own file system; each gets an info file that a file
// manager reads to list and restore it. A move is always a rename, never a copy and a delete.
#include "platform/files.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class TrashStatus {
    ok,
    outsideRoot,   // the folder is not strictly below the root
    symbolicLink,  // the folder, or a folder between the root and it, is a symbolic link
    notFound,      // the folder or item does not exist
    notDirectory,  // something on the way is not a folder
    noTrash,       // no trash of ours can be found or made on the item's file system
    failed,        // any other failure; the errno tells which
};

struct TrashOutcome {
    TrashStatus status = TrashStatus::ok;
    int errnoCode = 0;
    // Set, with EPERM, when this program runs as root and the item's folder or the trash is
    // another user's (see files.h): nothing was made or moved.
    std::optional<ForeignFolder> foreign;

    TrashOutcome() = default;
    TrashOutcome(TrashStatus status, int errnoCode = 0, std::optional<ForeignFolder> foreign = std::nullopt)
        : status(status), errnoCode(errnoCode), foreign(std::move(foreign)) {}

    bool ok() const { return status == TrashStatus::ok; }
    bool operator==(const TrashOutcome&) const = default;
};

// Where one moved item went.
struct TrashedItem {
    std::filesystem::path originalPath;  // resolved
    std::filesystem::path trashedPath;   // <trash>/files/<name>
    std::filesystem::path infoPath;      // <trash>/info/<name>.trashinfo

    bool operator==(const TrashedItem&) const = default;
};

struct TrashMove {
    TrashOutcome outcome;
    std::optional<TrashedItem> item;  // set when moved
};

struct TrashListing {
    TrashOutcome outcome;
    std::vector<std::string> names;
};

// A folder held open; its children are listed and moved relative to the open folder, so
// nothing swapped in along its path after opening can redirect a move.
class TrashSourceFolder {
public:
    virtual ~TrashSourceFolder() = default;
    // The folder's resolved path.
    virtual std::filesystem::path path() const = 0;
    // The names of its direct children, hidden ones included, in directory order. When the folder
    // is the top of its file system, the trash folders kept there are left out.
    virtual TrashListing children() = 0;
    // Moves one direct child (a plain name) to the trash. A child that is a symbolic link is
    // moved as the link; its target is never touched.
    virtual TrashMove moveChildToTrash(const std::string& name) = 0;
};

struct TrashFolderOpening {
    TrashOutcome outcome;
    std::unique_ptr<TrashSourceFolder> folder;  // set when opened
};

class Trash {
public:
    virtual ~Trash() = default;
    // Opens `folder` for emptying into the trash. Both paths must be absolute; with "." and ".."
    // resolved, `folder` must lie strictly below `root` (never `root` itself), and no folder from
    // just below `root` down to `folder` itself may be a symbolic link. The opened folder's
    // resolved path is checked once more against the resolved root.
    virtual TrashFolderOpening openFolderBelow(const std::filesystem::path& root,
                                               const std::filesystem::path& folder) = 0;
};

// The process-wide trash (the freedesktop.org Trash unless a test put a fake in place). The
// home trash is found anew on every use, from $XDG_DATA_HOME or the home folder.
Trash& trash();

}  // namespace platform
