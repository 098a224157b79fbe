#pragma once
// A started view model on fakes that records its toasts and owns a recording clipboard, with
// helpers for groups whose processes exist in the fake process table.
#include "ViewModelEnvironment.h"

#include "HiveloCore/Offload/OffloadTestGroups.h"
#include "QuilKit/UI/Desktop/QuilPasteboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace viewmodeltest {

// Keeps every call, so a test sees that the old contents were cleared before the new text.
class RecordingPasteboard final : public quil::QuilPasteboard {
public:
    void clearContents() override {
        calls.push_back("clear");
        text.reset();
    }
    void setString(const std::string& value) override {
        calls.push_back("set");
        text = value;
    }
    std::vector<std::string> calls;
    std::optional<std::string> text;
};

struct OperationBench {
    OperationBench() {
        env.start();
        vm().setPasteboard(pasteboard);
        QObject::connect(&vm(), &hivelo::RAMStudioViewModel::toastIsErrorChanged,
                         [this] { toasts.push_back({vm().toastMessage().value_or(""), vm().toastIsError()}); });
    }
    hivelo::RAMStudioViewModel& vm() { return env.viewModel(); }

    // A heavy idle application with a running process behind it.
    hivelo::AppMemoryGroup app(const std::string& name, std::int32_t pid, std::int64_t bytes, double idleSeconds = 1200) {
        env.processes.add(platform::testing::FakeProcessTable::process(pid, name, 1000, bytes));
        return hivelo::testing::eligibleGroup(name, pid, bytes, idleSeconds);
    }
    // An idle renderer of the user's with a running process behind it.
    hivelo::ProcessMemoryRow renderer(std::int32_t pid, std::int64_t bytes) {
        env.processes.add(platform::testing::FakeProcessTable::process(pid, "chrome", 1000, bytes));
        hivelo::ProcessMemoryRow row;
        row.id = pid;
        row.pid = pid;
        row.name = "Google Chrome Helper (Renderer)";
        row.physicalFootprintBytes = bytes;
        row.isOwnUser = true;
        return row;
    }
    // A browser application with its renderers as children.
    hivelo::AppMemoryGroup browser(const std::string& name, std::int32_t lead, std::vector<hivelo::ProcessMemoryRow> rows,
                                   std::int64_t bytes = 900'000'000) {
        auto group = app(name, lead, bytes);
        for (const auto& row : rows) group.pids.push_back(row.pid);
        group.childProcesses = std::move(rows);
        return group;
    }
    std::vector<std::int32_t> stopped() const { return env.signals.delivered(platform::ProcessSignal::stop); }
    // Ticks run since the mark, after running what is ready.
    std::size_t ticksSince(std::size_t mark) {
        env.scheduler->runReady();
        return env.ticks().size() - mark;
    }

    ViewModelEnvironment env;
    std::shared_ptr<RecordingPasteboard> pasteboard = std::make_shared<RecordingPasteboard>();
    std::vector<Toast> toasts;
};

}  // namespace viewmodeltest
