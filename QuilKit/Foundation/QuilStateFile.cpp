/*
 * Wraps one state-file path. readTrusted maps the platform's private-file verdict to a Status with
 * its errno or English reason, read adds whether the folder is another user's, and setAside and
 * write hand the path to platform helpers.
 */
#include "QuilKit/Foundation/QuilStateFile.h"

#include "platform/files.h"
#include "platform/private_files.h"

#include <cerrno>
#include <fmt/format.h>

namespace quil {

QuilStateFile::QuilStateFile(std::filesystem::path file, std::size_t maxBytes)
    : file_(std::move(file)), maxBytes_(maxBytes) {}

QuilStateFile::Read QuilStateFile::read() const {
    Read result = readTrusted();
    // Asked of a missing file too: its owner may go on to save it.
    result.foreign = platform::foreignFolder(platform::folderOf(file_));
    return result;
}

QuilStateFile::Read QuilStateFile::readTrusted() const {
    using platform::PrivateFileVerdict;
    auto read = platform::readPrivateFileChecked(file_, maxBytes_);
    switch (read.verdict) {
    case PrivateFileVerdict::accepted: return {Status::read, read.contents.value_or(std::string()), 0, {}, {}};
    case PrivateFileVerdict::missing: return {};
    case PrivateFileVerdict::notRegularFile: return {Status::notRegular, {}, 0, {}, {}};
    case PrivateFileVerdict::unreadable:
        // A failure reported without an errno is given EIO, so an unreadable result always carries
        // a non-zero code.
        return {Status::unreadable, {}, read.errnoCode ? read.errnoCode : EIO, {}, {}};
    case PrivateFileVerdict::symbolicLink: return {Status::refused, {}, 0, "it is a symbolic link", {}};
    case PrivateFileVerdict::otherOwner: return {Status::refused, {}, 0, "it belongs to another user", {}};
    case PrivateFileVerdict::writableByOthers: return {Status::refused, {}, 0, "other users may write to it", {}};
    case PrivateFileVerdict::tooLarge:
        return {Status::refused, {}, 0, fmt::format("it is larger than {} bytes", maxBytes_), {}};
    }
    // Reached only for a verdict outside the listed cases, which is reported as unreadable with
    // EIO.
    return {Status::unreadable, {}, EIO, {}, {}};
}

std::filesystem::path QuilStateFile::setAside(std::string_view tag) const { return platform::moveAside(file_, tag); }

void QuilStateFile::write(std::string_view bytes) const {
    // A bare file name has no parent, so the current folder is used as it is.
    if (file_.has_parent_path()) platform::ensurePrivateDirectory(file_.parent_path());
    platform::writeFileAtomically(file_, bytes, 0600);
}

}  // namespace quil
