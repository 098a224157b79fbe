#pragma once
// What a storage operation throws when its stop token asked it to stop (the application is
// quitting): by then it has undone what it made, so nothing half-made is left behind. Its
// description is English in every interface language.
#include <stdexcept>
#include <stop_token>
#include <string>

namespace hivelo {

class StorageOperationCancelled : public std::runtime_error {
public:
    // `operation`: what was stopped, as the log names it ("pool creation").
    explicit StorageOperationCancelled(std::string operation);

    const std::string& operation() const { return operation_; }

    // Throws when a stop was requested.
    static void throwIfRequested(const std::stop_token& stop, const std::string& operation);

private:
    std::string operation_;
};

}  // namespace hivelo
