#pragma once
// A scripted hdiutil and diskutil for the storage engine's tests: each call takes the next
// scripted answer, which names the arguments it expects to see. Every call is recorded as one
// line ("hdiutil attach /x"), so a test can compare the whole sequence.
#include "HiveloCore/Storage/DiskToolRunner.h"
#include "platform/property_list.h"
#include "platform/provider.h"

#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace hivelo::testing {

struct ScriptedImage {
    std::string imagePath;
    std::string device;
    std::vector<std::string> mountPoints;
    std::int64_t blockCount = 131'072;
};

// The attached-image list the stand-in would print for these images.
inline std::string infoPlistFor(const std::vector<ScriptedImage>& images) {
    namespace plist = platform::plist;
    plist::Array list;
    for (const auto& image : images) {
        plist::Array entities;
        if (image.mountPoints.empty()) entities.push_back(plist::Dictionary{{"dev-entry", image.device}});
        for (const auto& mountPoint : image.mountPoints)
            entities.push_back(plist::Dictionary{{"dev-entry", image.device}, {"mount-point", mountPoint}});
        list.push_back(plist::Dictionary{{"image-path", image.imagePath},
                                         {"blockcount", image.blockCount},
                                         {"blocksize", std::int64_t{512}},
                                         {"system-entities", std::move(entities)}});
    }
    return plist::toXML(plist::Dictionary{{"images", std::move(list)}});
}

class ScriptedDiskTools final : public DiskToolRunner {
public:
    ScriptedDiskTools() : guard_(*this) {}

    // The next call must be `line` ("hdiutil detach /dev/loop3"); it gets this result and runs
    // `effect` first (to change files as the real tool would).
    ScriptedDiskTools& answer(std::string line, int exitCode, std::string out = "", std::string err = "",
                              std::function<void()> effect = {}) {
        std::lock_guard lock(mutex_);
        script_.push_back({std::move(line), {exitCode, std::move(out), std::move(err)}, false, std::move(effect)});
        return *this;
    }
    ScriptedDiskTools& info(const std::vector<ScriptedImage>& images) {
        return answer("hdiutil info -plist", 0, infoPlistFor(images));
    }
    ScriptedDiskTools& cannotStart(std::string line) {
        std::lock_guard lock(mutex_);
        script_.push_back({std::move(line), {}, true, {}});
        return *this;
    }

    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Calls that did not match the script, and answers never asked for.
    std::vector<std::string> mismatches() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out = mismatches_;
        for (const auto& step : script_) out.push_back("never called: " + step.line);
        return out;
    }

    quil::QuilProcessResult run(const std::filesystem::path& executable, const std::vector<std::string>& arguments) override {
        std::string line = executable.filename().string();
        for (const auto& argument : arguments) line += " " + argument;
        Step step;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(line);
            if (script_.empty()) {
                mismatches_.push_back("unscripted: " + line);
                return {99, "", "unscripted call"};
            }
            step = std::move(script_.front());
            script_.pop_front();
            if (step.line != line) mismatches_.push_back("expected \"" + step.line + "\", got \"" + line + "\"");
        }
        if (step.effect) step.effect();
        if (step.failToStart) throw std::system_error(ENOENT, std::generic_category(), "cannot start " + line);
        return step.result;
    }

private:
    struct Step {
        std::string line;
        quil::QuilProcessResult result;
        bool failToStart = false;
        std::function<void()> effect;
    };

    mutable std::mutex mutex_;
    std::deque<Step> script_;
    std::vector<std::string> calls_;
    std::vector<std::string> mismatches_;
    platform::ScopedOverride<DiskToolRunner> guard_;
};

}  // namespace hivelo::testing
