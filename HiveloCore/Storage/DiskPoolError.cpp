/*
 * Builds each kind of pool and RAM-disk error through a named factory. Each factory gives
 * std::runtime_error the English description and fills only the fields its kind uses. The other
 * fields stay zero or empty, so equality can compare every field whatever the kind.
 */
#include "HiveloCore/Storage/DiskPoolError.h"

#include "platform/errors.h"
#include "platform/files.h"

#include <fmt/format.h>

namespace hivelo {

DiskPoolError::DiskPoolError(Kind kind, std::string description)
    : std::runtime_error(std::move(description)), kind_(kind) {}

DiskPoolError DiskPoolError::invalidSize(std::string message) {
    // The message is copied into the description here, before it is moved into message_. Reversing
    // these two steps would build the description from a moved-from string.
    DiskPoolError error(Kind::invalidSize, message);
    error.message_ = std::move(message);
    return error;
}

DiskPoolError DiskPoolError::insufficientDiskSpace(std::int64_t availableBytes, std::int64_t requiredBytes) {
    // Byte counts are shown in decimal megabytes and truncated. For example, 1,999,999 available
    // bytes is shown as "1 MB".
    DiskPoolError error(Kind::insufficientDiskSpace,
                        fmt::format("Insufficient disk space (available: {} MB, required: {} MB).",
                                    availableBytes / 1'000'000, requiredBytes / 1'000'000));
    error.availableBytes_ = availableBytes;
    error.requiredBytes_ = requiredBytes;
    return error;
}

DiskPoolError DiskPoolError::posixFailure(std::string operation, std::int32_t errnoCode) {
    // The description reads "<operation> failed: <errno text>", while message_ keeps only the
    // operation, such as "unlink", for callers that match on it. The operation is read for the
    // description before it is moved.
    DiskPoolError error(Kind::posixFailure, operation + " failed: " + platform::errnoDescription(errnoCode));
    error.message_ = std::move(operation);
    error.errnoCode_ = errnoCode;
    return error;
}

DiskPoolError DiskPoolError::posixFailure(std::string operation, const std::system_error& error) {
    DiskPoolError failure(Kind::posixFailure, operation + " failed: " + platform::failureText(error));
    failure.message_ = std::move(operation);
    // The code's value is stored whatever its error category.
    failure.errnoCode_ = error.code().value();
    return failure;
}

DiskPoolError DiskPoolError::ramDiskLimitExceeded(std::int64_t maxAllowedMB) {
    DiskPoolError error(Kind::ramDiskLimitExceeded,
                        fmt::format("RAM-Disk safety cap exceeded (max safe allocation right now: {} MB).", maxAllowedMB));
    error.maxAllowedMB_ = maxAllowedMB;
    return error;
}

DiskPoolError DiskPoolError::ramDiskCommandFailed(std::string message) {
    DiskPoolError error(Kind::ramDiskCommandFailed, "RAM-Disk tool failed: " + message);
    error.message_ = std::move(message);
    return error;
}

// The description text (what()) is not compared, only the kind and the stored fields.
bool DiskPoolError::operator==(const DiskPoolError& other) const {
    return kind_ == other.kind_ && message_ == other.message_ && availableBytes_ == other.availableBytes_ &&
           requiredBytes_ == other.requiredBytes_ && errnoCode_ == other.errnoCode_ &&
           maxAllowedMB_ == other.maxAllowedMB_;
}

}  // namespace hivelo
