#pragma once
// A recording trash that needs no disk: folders with scripted children, scripted refusals and
// failures, and a record of every open and every move. Put it in place with
// platform::ScopedOverride<platform::Trash>.
#include "platform/trash.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::testing {

class FakeTrash final : public Trash {
public:
    struct Open {
        std::filesystem::path root;
        std::filesystem::path folder;
        bool operator==(const Open&) const = default;
    };
    struct Move {
        std::filesystem::path folder;
        std::string name;
        bool operator==(const Move&) const = default;
    };

    // A folder that opens, with its children in listing order. Any other folder is not found.
    void addFolder(const std::filesystem::path& folder, std::vector<std::string> children);
    // Opening the folder gives this outcome instead.
    void scriptOpen(const std::filesystem::path& folder, TrashOutcome outcome);
    // Listing the opened folder gives this outcome (and no names).
    void scriptListing(const std::filesystem::path& folder, TrashOutcome outcome);
    // Moving this child fails with this outcome; the child stays.
    void scriptMoveFailure(const std::filesystem::path& folder, const std::string& name, TrashOutcome outcome);

    std::vector<Open> opens() const;
    std::vector<Move> moved() const;     // the moves that succeeded, in order
    std::vector<Move> attempts() const;  // every move asked for, in order
    // What is left in a folder.
    std::vector<std::string> childrenOf(const std::filesystem::path& folder) const;

    TrashFolderOpening openFolderBelow(const std::filesystem::path& root,
                                       const std::filesystem::path& folder) override;

private:
    friend class FakeTrashFolder;
    struct Folder {
        std::vector<std::string> children;
        std::optional<TrashOutcome> openOutcome;
        std::optional<TrashOutcome> listingOutcome;
        std::map<std::string, TrashOutcome> moveFailures;
    };

    TrashListing list(const std::string& folder);
    TrashMove move(const std::string& folder, const std::string& name);

    mutable std::mutex mutex_;
    std::map<std::string, Folder> folders_;
    std::vector<Open> opens_;
    std::vector<Move> moved_;
    std::vector<Move> attempts_;
};

}  // namespace platform::testing
