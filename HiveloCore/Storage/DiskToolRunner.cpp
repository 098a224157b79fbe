/*
 * Supplies the process-wide disk-tool runner: a default that calls QuilProcessRunner, unless
 * platform::provide returns a replacement.
 */
#include "HiveloCore/Storage/DiskToolRunner.h"

#include "platform/provider.h"

#include <optional>

namespace hivelo {

namespace {

class ProcessDiskToolRunner final : public DiskToolRunner {
public:
    quil::QuilProcessResult run(const std::filesystem::path& executable,
                                const std::vector<std::string>& arguments) override {
        return quil::QuilProcessRunner::run(executable, arguments, std::nullopt, std::nullopt, true);
    }
};

}  // namespace

DiskToolRunner& diskToolRunner() {
    // A function-local static, built on the first call. Its reference is the default that provide
    // falls back on.
    static ProcessDiskToolRunner real;
    return platform::provide<DiskToolRunner>(real);
}

}  // namespace hivelo
