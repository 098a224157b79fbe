#pragma once
// The error of the pool and RAM-disk services. Its description is English in every
// interface language.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

namespace hivelo {

class DiskPoolError : public std::runtime_error {
public:
    enum class Kind { invalidSize, insufficientDiskSpace, posixFailure, ramDiskLimitExceeded, ramDiskCommandFailed };

    static DiskPoolError invalidSize(std::string message);
    static DiskPoolError insufficientDiskSpace(std::int64_t availableBytes, std::int64_t requiredBytes);
    static DiskPoolError posixFailure(std::string operation, std::int32_t errnoCode);
    // The error's number, and its text as platform::failureText gives it: whose folder it is
    // for a foreign one.
    static DiskPoolError posixFailure(std::string operation, const std::system_error& error);
    static DiskPoolError ramDiskLimitExceeded(std::int64_t maxAllowedMB);
    static DiskPoolError ramDiskCommandFailed(std::string message);

    Kind kind() const { return kind_; }
    // The message of invalidSize and ramDiskCommandFailed, the operation of posixFailure.
    const std::string& message() const { return message_; }
    std::int64_t availableBytes() const { return availableBytes_; }
    std::int64_t requiredBytes() const { return requiredBytes_; }
    std::int32_t errnoCode() const { return errnoCode_; }
    std::int64_t maxAllowedMB() const { return maxAllowedMB_; }

    std::string errorDescription() const { return what(); }

    bool operator==(const DiskPoolError& other) const;

private:
    DiskPoolError(Kind kind, std::string description);

    Kind kind_;
    std::string message_;
    std::int64_t availableBytes_ = 0;
    std::int64_t requiredBytes_ = 0;
    std::int32_t errnoCode_ = 0;
    std::int64_t maxAllowedMB_ = 0;
};

}  // namespace hivelo
