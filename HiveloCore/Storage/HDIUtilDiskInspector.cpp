/*
 * Runs "hdiutil info -plist" through the shared tool runner and reads its property list into
 * attached-image records. It also defines the canonical path used to compare image paths.
 * queryAttachedImages turns a failed start, a non-zero exit or unreadable output into QueryError.
 * tryParseInfoPlist tells malformed input (none) apart from a list with no usable images (empty),
 * and parseInfoPlist folds both into empty. recordFor skips each image that lacks an image path or
 * a block-device entry.
 */
#include "HiveloCore/Storage/HDIUtilDiskInspector.h"

#include "HiveloCore/Storage/DiskToolRunner.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/disk_images.h"
#include "platform/property_list.h"

#include <algorithm>
#include <filesystem>

namespace hivelo {

namespace fs = std::filesystem;
namespace plist = platform::plist;

namespace {

constexpr std::string_view kRAMScheme = "ram://";
constexpr std::int64_t kMinimumBlockSize = 512;

// The comparison ignores ASCII case only. For example, "Disk.SparseBundle" matches, while
// non-ASCII bytes are compared unchanged.
bool endsWithSparseBundle(const std::string& path) {
    constexpr std::string_view suffix = ".sparsebundle";
    if (path.size() < suffix.size()) return false;
    std::string tail = path.substr(path.size() - suffix.size());
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return tail == suffix;
}

// The array when every element is a dictionary; none otherwise.
const plist::Array* arrayOfDictionaries(const plist::Value* value) {
    // One non-dictionary element rejects the whole array. For "images" that makes the whole parse
    // fail, and for "system-entities" the image ends up with no device and is skipped.
    if (!value || !value->array()) return nullptr;
    for (const auto& item : *value->array())
        if (!item.dictionary()) return nullptr;
    return value->array();
}

std::optional<AttachedDiskImageInfo> recordFor(const plist::Value& image) {
    const plist::Value* path = image.find("image-path");
    if (!path || !path->string() || path->string()->empty()) return std::nullopt;

    AttachedDiskImageInfo info;
    info.imagePath = *path->string();
    bool haveDevice = false;
    if (const plist::Array* entities = arrayOfDictionaries(image.find("system-entities"))) {
        for (const auto& entity : *entities) {
            // The first dev-entry that starts with the block-device prefix becomes the device
            // node, and later ones are ignored. Mount points are still collected from every
            // entity.
            if (!haveDevice) {
                const plist::Value* device = entity.find("dev-entry");
                if (device && device->string() &&
                    device->string()->rfind(platform::disk_images::kBlockDevicePrefix, 0) == 0) {
                    info.deviceNode = *device->string();
                    haveDevice = true;
                }
            }
            const plist::Value* mountPoint = entity.find("mount-point");
            if (mountPoint && mountPoint->string() && !mountPoint->string()->empty())
                info.mountPoints.push_back(*mountPoint->string());
        }
    }
    if (!haveDevice) return std::nullopt;

    const plist::Value* countValue = image.find("blockcount");
    const plist::Value* sizeValue = image.find("blocksize");
    const std::int64_t blockCount = countValue ? countValue->integer().value_or(0) : 0;
    // A missing blockcount gives size 0, and the block size is raised to at least 512. For
    // example, blockcount 2048 with blocksize 0 gives 2048 × 512 = 1,048,576 bytes. The product
    // saturates and is then clamped at 0.
    std::int64_t blockSize = sizeValue ? sizeValue->integer().value_or(kMinimumBlockSize) : kMinimumBlockSize;
    blockSize = std::max(blockSize, kMinimumBlockSize);
    info.sizeBytes = std::max<std::int64_t>(saturatingMultiply(blockCount, blockSize), 0);

    info.isRAMDisk = info.imagePath.rfind(kRAMScheme, 0) == 0;
    info.isSparseBundle = endsWithSparseBundle(info.imagePath);
    // A RAM-disk path is not a file path, so it is kept verbatim. Every other path is
    // canonicalised so it compares equal to paths built elsewhere with canonicalPath.
    info.standardizedImagePath = info.isRAMDisk ? info.imagePath : HDIUtilDiskInspector::canonicalPath(info.imagePath);
    return info;
}

std::string withoutTrailingSlashes(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

HDIUtilDiskInspector::QueryError::QueryError(const std::string& detail)
    : std::runtime_error("Could not list the attached disk images: " + detail), detail_(detail) {}

std::string HDIUtilDiskInspector::canonicalPath(const std::string& path) {
    // The path is normalised first so that ".." is removed lexically. weakly_canonical then
    // resolves links over the part that exists. If that fails, the lexical form is used. For
    // example, "/a/./b/" becomes "/a/b".
    const fs::path lexical = fs::path(path).lexically_normal();
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(lexical, error);
    return withoutTrailingSlashes(error ? lexical.string() : resolved.string());
}

std::optional<std::vector<AttachedDiskImageInfo>> HDIUtilDiskInspector::tryParseInfoPlist(std::string_view bytes) {
    auto root = plist::parse(bytes);
    // The root must be a dictionary holding an "images" array of dictionaries. Anything else gives
    // none, not an empty list.
    if (!root || !root->dictionary()) return std::nullopt;
    const plist::Array* images = arrayOfDictionaries(root->find("images"));
    if (!images) return std::nullopt;
    std::vector<AttachedDiskImageInfo> records;
    for (const auto& image : *images)
        if (auto record = recordFor(image)) records.push_back(std::move(*record));
    return records;
}

std::vector<AttachedDiskImageInfo> HDIUtilDiskInspector::parseInfoPlist(std::string_view bytes) {
    return tryParseInfoPlist(bytes).value_or(std::vector<AttachedDiskImageInfo>{});
}

std::vector<AttachedDiskImageInfo> HDIUtilDiskInspector::queryAttachedImages() {
    quil::QuilProcessResult result;
    try {
        // A failure to start the tool is rethrown as QueryError carrying its text.
        result = diskToolRunner().run(DiskToolRunner::hdiutilPath, {"info", "-plist"});
    } catch (const std::exception& error) {
        throw QueryError(error.what());
    }
    if (result.exitCode != 0) {
        // The detail is stderr if non-empty, else stdout, else the exit status.
        std::string message = quil::unicode::trimmedWhitespaceAndNewlines(result.stderrString());
        if (message.empty()) message = quil::unicode::trimmedWhitespaceAndNewlines(result.stdoutString());
        throw QueryError(message.empty() ? "hdiutil info exited with status " + std::to_string(result.exitCode) : message);
    }
    auto images = tryParseInfoPlist(result.stdout);
    // Unreadable output is an error and not an empty list, so a failed query is never read as
    // "nothing attached".
    if (!images) throw QueryError("hdiutil info printed no readable property list");
    return std::move(*images);
}

}  // namespace hivelo
