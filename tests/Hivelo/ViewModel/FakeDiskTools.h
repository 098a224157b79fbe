#pragma once
// The disk tools as the view model's tests see them: "hdiutil info -plist" answers with the
// images the test attached (or fails, when told to), and every other call goes to the test's
// handler (none: the tool fails). Every call is recorded as one line ("hdiutil attach /x").
#include "HiveloCore/Storage/DiskToolRunner.h"
#include "platform/provider.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace viewmodeltest {

struct FakeImage {
    std::string imagePath;  // a bundle path or "ram://<sectors>"
    std::string device;
    std::vector<std::string> mountPoints;
    std::int64_t blockCount = 131'072;
};

class FakeDiskTools final : public hivelo::DiskToolRunner {
public:
    using Handler = std::function<std::optional<quil::QuilProcessResult>(const std::vector<std::string>& words)>;

    void setImages(std::vector<FakeImage> images);
    void attach(FakeImage image);
    void setInfoFails(bool fails);
    // Answers the calls other than the image list; none falls through to a failure.
    void setHandler(Handler handler);

    std::vector<std::string> calls() const;
    // The recorded calls that begin with `prefix`.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    void clearCalls();

    quil::QuilProcessResult run(const std::filesystem::path& executable,
                                const std::vector<std::string>& arguments) override;

private:
    mutable std::mutex mutex_;
    std::vector<FakeImage> images_;
    bool infoFails_ = false;
    Handler handler_;
    std::vector<std::string> calls_;
    platform::ScopedOverride<hivelo::DiskToolRunner> guard_{*this};
};

}  // namespace viewmodeltest
