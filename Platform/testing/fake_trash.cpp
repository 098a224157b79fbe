/*
 * Keeps an in-memory map of folders keyed by normalized path, each holding its remaining children
 * and any scripted open, listing or per-child move outcome, all under one mutex. openFolderBelow
 * records the request and hands out a FakeTrashFolder that holds a reference back to this
 * FakeTrash and the folder's key. That folder's listing and move calls come back through the
 * private list and move, so every outcome is decided against the same shared map. A successful
 * move erases the child, so later listings and childrenOf no longer show it.
 */
#include "Platform/testing/fake_trash.h"

#include <algorithm>
#include <cerrno>

namespace platform::testing {

namespace {
// Normalizes lexically and drops trailing slashes except for a lone "/", so "/a/b/" and "/a/./b"
// both give the key "/a/b" for scripting and lookup alike.
std::string key(const std::filesystem::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

// Holds a reference to its FakeTrash, so it must not outlive it.
class FakeTrashFolder final : public TrashSourceFolder {
public:
    FakeTrashFolder(FakeTrash& trash, std::string folder) : trash_(trash), folder_(std::move(folder)) {}
    std::filesystem::path path() const override { return folder_; }
    TrashListing children() override { return trash_.list(folder_); }
    TrashMove moveChildToTrash(const std::string& name) override { return trash_.move(folder_, name); }

private:
    FakeTrash& trash_;
    std::string folder_;
};

void FakeTrash::addFolder(const std::filesystem::path& folder, std::vector<std::string> children) {
    std::lock_guard lock(mutex_);
    folders_[key(folder)].children = std::move(children);
}

void FakeTrash::scriptOpen(const std::filesystem::path& folder, TrashOutcome outcome) {
    std::lock_guard lock(mutex_);
    folders_[key(folder)].openOutcome = outcome;
}

// operator[] creates the entry when it is missing, as in scriptOpen and scriptMoveFailure, so
// scripting an unknown folder also makes that folder exist, with no children.
void FakeTrash::scriptListing(const std::filesystem::path& folder, TrashOutcome outcome) {
    std::lock_guard lock(mutex_);
    folders_[key(folder)].listingOutcome = outcome;
}

void FakeTrash::scriptMoveFailure(const std::filesystem::path& folder, const std::string& name,
                                  TrashOutcome outcome) {
    std::lock_guard lock(mutex_);
    folders_[key(folder)].moveFailures[name] = outcome;
}

std::vector<FakeTrash::Open> FakeTrash::opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
}

std::vector<FakeTrash::Move> FakeTrash::moved() const {
    std::lock_guard lock(mutex_);
    return moved_;
}

std::vector<FakeTrash::Move> FakeTrash::attempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

std::vector<std::string> FakeTrash::childrenOf(const std::filesystem::path& folder) const {
    std::lock_guard lock(mutex_);
    auto it = folders_.find(key(folder));
    return it == folders_.end() ? std::vector<std::string>{} : it->second.children;
}

TrashFolderOpening FakeTrash::openFolderBelow(const std::filesystem::path& root, const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    // The open is recorded before the lookup, so opens() also lists refused and missing folders;
    // root is only recorded.
    opens_.push_back({root, folder});
    TrashFolderOpening opening;
    auto it = folders_.find(key(folder));
    if (it == folders_.end()) {
        opening.outcome = {TrashStatus::notFound, ENOENT};
    } else if (it->second.openOutcome) {
        opening.outcome = *it->second.openOutcome;
    } else {
        // The folder keeps the stored key rather than the caller's spelling, so its later calls
        // find the same entry.
        opening.folder = std::make_unique<FakeTrashFolder>(*this, it->first);
    }
    return opening;
}

TrashListing FakeTrash::list(const std::string& folder) {
    std::lock_guard lock(mutex_);
    TrashListing listing;
    const Folder& f = folders_[folder];
    if (f.listingOutcome)
        listing.outcome = *f.listingOutcome;
    else
        listing.names = f.children;
    return listing;
}

TrashMove FakeTrash::move(const std::string& folder, const std::string& name) {
    std::lock_guard lock(mutex_);
    attempts_.push_back({folder, name});
    TrashMove result;
    Folder& f = folders_[folder];
    auto child = std::find(f.children.begin(), f.children.end(), name);
    // A scripted failure is checked before the child's presence and is never removed, so every
    // attempt on that name fails with it. Without one, a second move of the same name gets
    // notFound, because the first move erased the child.
    if (auto failure = f.moveFailures.find(name); failure != f.moveFailures.end()) {
        result.outcome = failure->second;
    } else if (child == f.children.end()) {
        result.outcome = {TrashStatus::notFound, ENOENT};
    } else {
        f.children.erase(child);
        moved_.push_back({folder, name});
        // For example, folder "/a" and name "x" give the original "/a/x"; the files and info paths
        // are built from the name alone.
        std::filesystem::path original = std::filesystem::path(folder) / name;
        result.item = TrashedItem{original, "/fake-trash/files/" + name, "/fake-trash/info/" + name + ".trashinfo"};
    }
    return result;
}

}  // namespace platform::testing
