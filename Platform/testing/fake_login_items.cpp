/*
 * Keeps one shared login status plus scripted failures and paths under one mutex, and records the
 * item passed to each status query, registration and removal. Registration and removal either
 * throw the scripted errno as std::system_error or change the status: a successful register stores
 * the application and moves to statusAfterRegister_, a successful unregister returns to
 * notRegistered.
 */
#include "Platform/testing/fake_login_items.h"

#include <system_error>

namespace platform::testing {

void FakeLoginItems::setStatus(MainAppLoginStatus status) {
    std::lock_guard guard(mutex_);
    status_ = status;
}

void FakeLoginItems::setRegisterFailure(std::optional<int> errnoCode) {
    std::lock_guard guard(mutex_);
    registerFailure_ = errnoCode;
}

void FakeLoginItems::setStatusAfterRegister(MainAppLoginStatus status) {
    std::lock_guard guard(mutex_);
    statusAfterRegister_ = status;
}

void FakeLoginItems::setUnregisterFailure(std::optional<int> errnoCode) {
    std::lock_guard guard(mutex_);
    unregisterFailure_ = errnoCode;
}

void FakeLoginItems::setRunningApplicationPath(std::filesystem::path path) {
    std::lock_guard guard(mutex_);
    running_ = std::move(path);
}

void FakeLoginItems::setInstalledApplicationPaths(std::vector<std::filesystem::path> paths) {
    std::lock_guard guard(mutex_);
    installed_ = std::move(paths);
}

void FakeLoginItems::setUserID(std::uint32_t uid) {
    std::lock_guard guard(mutex_);
    uid_ = uid;
}

FakeLoginItems::Calls FakeLoginItems::calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
}

std::optional<std::filesystem::path> FakeLoginItems::registeredApplication() const {
    std::lock_guard guard(mutex_);
    return registered_;
}

std::vector<LoginItem> FakeLoginItems::itemsAskedFor() const {
    std::lock_guard guard(mutex_);
    return itemsAskedFor_;
}

MainAppLoginStatus FakeLoginItems::mainAppStatus(const LoginItem& item) {
    std::lock_guard guard(mutex_);
    // Only the item is recorded; the returned status is the same whichever item is passed.
    itemsAskedFor_.push_back(item);
    return status_;
}

void FakeLoginItems::registerMainApp(const LoginItem& item, const std::filesystem::path& application) {
    std::lock_guard guard(mutex_);
    itemsAskedFor_.push_back(item);
    // The item and call count are recorded before the failure check, so a failed registration
    // still shows in itemsAskedFor() and calls().
    ++calls_.registerMainApp;
    // On failure registered_ and status_ stay unchanged, and the lock_guard releases the mutex as
    // the exception leaves.
    if (registerFailure_) throw std::system_error(*registerFailure_, std::generic_category(), "register");
    registered_ = application;
    status_ = statusAfterRegister_;
}

void FakeLoginItems::unregisterMainApp(const LoginItem& item) {
    std::lock_guard guard(mutex_);
    itemsAskedFor_.push_back(item);
    ++calls_.unregisterMainApp;
    if (unregisterFailure_) throw std::system_error(*unregisterFailure_, std::generic_category(), "unregister");
    // registered_ is not cleared, so registeredApplication() still reports the last successful
    // registration.
    status_ = MainAppLoginStatus::notRegistered;
}

std::filesystem::path FakeLoginItems::runningApplicationPath() {
    std::lock_guard guard(mutex_);
    return running_;
}

std::vector<std::filesystem::path> FakeLoginItems::installedApplicationPaths() {
    std::lock_guard guard(mutex_);
    return installed_;
}

std::uint32_t FakeLoginItems::userID() {
    std::lock_guard guard(mutex_);
    return uid_;
}

}  // namespace platform::testing
