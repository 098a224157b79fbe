#pragma once
// A suite catalogue scripted by the test: which siblings have a tool, are installed or run, what
// opening one answers, and what a bus run returns. It records every look-up, launch, open and bus
// run (with the thread it ran on), and runs bus runs on threads of its own, joined when it goes.
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsEnvironment.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace uitest {

class FakeSuiteEnvironment final : public quil::QuilSuiteQuickActionsEnvironment {
public:
    using A = quil::QuilSuiteApp;

    struct RecordedRun {
        BusRun run;
        std::thread::id thread;
    };
    struct Open {
        std::filesystem::path entry;
        bool activates;
        bool operator==(const Open&) const = default;
    };

    explicit FakeSuiteEnvironment(quil::QuilSuiteCommandBus& bus) : bus_(bus) {}
    ~FakeSuiteEnvironment() override {
        for (auto& t : threads_) t.request_stop();
        threads_.clear();
    }

    // Scripted answers.
    std::set<A> cli, installed, running;
    std::map<A, std::filesystem::path> urls;
    bool openAccepts = true;
    // Runs on the run's thread; by default a plain success with no summary.
    std::function<quil::QuilSuiteCommandResult(const BusRun&, std::stop_token)> runner;

    // Records, in call order ("cli Varnok", "installed Varnok", "running Telmar", "url Telmar").
    std::vector<std::string> lookups;
    std::vector<A> launches;
    std::vector<Open> opens;

    std::vector<RecordedRun> runs() const {
        std::lock_guard lock(mutex_);
        return runs_;
    }
    std::size_t finishedRuns() const { return finished_.load(); }
    // Pretends a sibling published its status.
    void announceChange() {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex_);
            handler = changed_;
        }
        if (handler) handler();
    }
    bool isObserved() const {
        std::lock_guard lock(mutex_);
        return static_cast<bool>(changed_);
    }

    bool isCLIAvailable(A app) override { return ask("cli", app, cli.count(app) > 0); }
    bool isInstalled(A app) override { return ask("installed", app, installed.count(app) > 0 || cli.count(app) > 0); }
    bool isRunning(A app) override { return ask("running", app, running.count(app) > 0); }
    std::optional<std::filesystem::path> installedURL(A app) override {
        lookups.push_back("url " + std::string(quil::rawValue(app)));
        auto it = urls.find(app);
        if (it == urls.end()) return std::nullopt;
        return it->second;
    }
    bool launch(A app) override {
        launches.push_back(app);
        return true;
    }
    bool openApplication(const std::filesystem::path& entry, bool activates) override {
        opens.push_back({entry, activates});
        return openAccepts;
    }
    quil::QuilSuiteCommandBus& bus() override { return bus_; }

    void startBusRun(BusRun run, RunFinished finished) override {
        auto runnerCopy = runner;
        threads_.emplace_back([this, run = std::move(run), finished = std::move(finished), runnerCopy](std::stop_token stop) {
            {
                std::lock_guard lock(mutex_);
                runs_.push_back({run, std::this_thread::get_id()});
            }
            quil::QuilSuiteCommandResult result;
            result.succeeded = true;
            if (runnerCopy) result = runnerCopy(run, stop);
            finished(std::move(result));
            ++finished_;
        });
    }

    std::unique_ptr<platform::NotificationSubscription> observeSuiteChanges(std::function<void()> changed) override {
        std::lock_guard lock(mutex_);
        changed_ = std::move(changed);
        return std::make_unique<Subscription>(*this);
    }

private:
    struct Subscription final : platform::NotificationSubscription {
        explicit Subscription(FakeSuiteEnvironment& env) : env(env) {}
        ~Subscription() override {
            std::lock_guard lock(env.mutex_);
            env.changed_ = nullptr;
        }
        FakeSuiteEnvironment& env;
    };

    bool ask(const char* what, A app, bool answer) {
        lookups.push_back(std::string(what) + " " + std::string(quil::rawValue(app)));
        return answer;
    }

    quil::QuilSuiteCommandBus& bus_;
    mutable std::mutex mutex_;
    std::vector<RecordedRun> runs_;
    std::function<void()> changed_;
    std::atomic<std::size_t> finished_{0};
    std::vector<std::jthread> threads_;
};

}  // namespace uitest
