/*
 * Scripts the disk tool runner for the view model tests: the setters change the fake's state under
 * one mutex, and run records each call as a single space-joined line. The exact call "hdiutil info
 * -plist" is answered from the images the test set or attached, as a property list with one entry
 * per image, or fails while setInfoFails is on. Any other call goes to the test's handler, and
 * with no handler, or a handler that returns nothing, it fails with exit status 1 and names the
 * call.
 */
#include "FakeDiskTools.h"

#include "platform/property_list.h"

namespace viewmodeltest {

// Replaces the whole image list, while attach appends one image to it.
void FakeDiskTools::setImages(std::vector<FakeImage> images) {
    std::lock_guard lock(mutex_);
    images_ = std::move(images);
}

void FakeDiskTools::attach(FakeImage image) {
    std::lock_guard lock(mutex_);
    images_.push_back(std::move(image));
}

void FakeDiskTools::setInfoFails(bool fails) {
    std::lock_guard lock(mutex_);
    infoFails_ = fails;
}

void FakeDiskTools::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<std::string> FakeDiskTools::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Takes a copy of the calls under the lock through calls() and filters it without holding the
// lock; rfind at position 0 is a prefix test.
std::vector<std::string> FakeDiskTools::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& call : calls())
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}

void FakeDiskTools::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

quil::QuilProcessResult FakeDiskTools::run(const std::filesystem::path& executable,
                                           const std::vector<std::string>& arguments) {
    // Only the executable's file name is kept, so a call through a full path to hdiutil is
    // recorded and matched as "hdiutil …".
    std::vector<std::string> words{executable.filename().string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::string line;
    // Joins the words with single spaces: "hdiutil" with {"attach", "/x"} becomes "hdiutil attach
    // /x".
    for (const auto& word : words) line += (line.empty() ? "" : " ") + word;
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(line);
        // Only this exact line is answered from the image list; the same tool with other arguments
        // goes to the handler.
        if (line == "hdiutil info -plist") {
            if (infoFails_) return {1, "", "hdiutil: info failed"};
            namespace plist = platform::plist;
            plist::Array list;
            for (const auto& image : images_) {
                plist::Array entities;
                // An image with no mount points still lists one entity carrying its device, so it
                // shows up as attached but not mounted.
                if (image.mountPoints.empty()) entities.push_back(plist::Dictionary{{"dev-entry", image.device}});
                for (const auto& mountPoint : image.mountPoints)
                    entities.push_back(plist::Dictionary{{"dev-entry", image.device}, {"mount-point", mountPoint}});
                list.push_back(plist::Dictionary{{"image-path", image.imagePath},
                                                 {"blockcount", image.blockCount},
                                                 {"blocksize", std::int64_t{512}},
                                                 {"system-entities", std::move(entities)}});
            }
            return {0, plist::toXML(plist::Dictionary{{"images", std::move(list)}}), ""};
        }
        // The handler is copied under the lock and called after the lock is released, so a handler
        // that calls the setters or run again does not block on the mutex.
        handler = handler_;
    }
    if (handler)
        if (auto result = handler(words)) return *result;
    return {1, "", "unscripted call: " + line};
}

}  // namespace viewmodeltest
