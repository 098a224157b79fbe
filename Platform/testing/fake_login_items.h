#pragma once
// A scriptable login-item service: the main application's status in memory, registration that
// can be made to fail or to leave the item unapproved, and the paths the engine looks at. It
// keeps one status, whichever item is asked for, and records the item of every call. Put it in
// place with platform::ScopedOverride<platform::LoginItems>.
#include "platform/login_items.h"

#include <mutex>
#include <optional>

namespace platform::testing {

class FakeLoginItems : public LoginItems {
public:
    struct Calls {
        int registerMainApp = 0, unregisterMainApp = 0;
    };

    void setStatus(MainAppLoginStatus status);
    // registerMainApp() throws this errno; none lets it succeed.
    void setRegisterFailure(std::optional<int> errnoCode);
    // A registration that succeeds leaves this status (enabled unless set).
    void setStatusAfterRegister(MainAppLoginStatus status);
    void setUnregisterFailure(std::optional<int> errnoCode);
    void setRunningApplicationPath(std::filesystem::path path);
    void setInstalledApplicationPaths(std::vector<std::filesystem::path> paths);
    void setUserID(std::uint32_t uid);

    Calls calls() const;
    // The application of the last successful registration.
    std::optional<std::filesystem::path> registeredApplication() const;
    // The items of every status query, registration and removal, in order.
    std::vector<LoginItem> itemsAskedFor() const;

    MainAppLoginStatus mainAppStatus(const LoginItem& item) override;
    void registerMainApp(const LoginItem& item, const std::filesystem::path& application) override;
    void unregisterMainApp(const LoginItem& item) override;
    std::filesystem::path runningApplicationPath() override;
    std::vector<std::filesystem::path> installedApplicationPaths() override;
    std::uint32_t userID() override;

private:
    mutable std::mutex mutex_;
    Calls calls_;
    MainAppLoginStatus status_ = MainAppLoginStatus::notRegistered;
    MainAppLoginStatus statusAfterRegister_ = MainAppLoginStatus::enabled;
    std::optional<int> registerFailure_, unregisterFailure_;
    std::filesystem::path running_ = "/opt/tests/test-runner";
    std::vector<std::filesystem::path> installed_;
    std::uint32_t uid_ = 1000;
    std::optional<std::filesystem::path> registered_;
    std::vector<LoginItem> itemsAskedFor_;
};

}  // namespace platform::testing
