/*
 * Factories build the two error kinds, keeping the kind and raw text that equality compares and
 * passing a readable description to runtime_error.
 */
#include "HiveloCore/Storage/SparseDiskError.h"

namespace hivelo {

SparseDiskError::SparseDiskError(Kind kind, std::string message, const std::string& description)
    : std::runtime_error(description), kind_(kind), message_(std::move(message)) {}

SparseDiskError SparseDiskError::invalidSize(std::string message) {
    // Copied first because the message is moved into the error, and the order in which arguments
    // are evaluated is unspecified.
    const std::string description = message;
    return SparseDiskError(Kind::invalidSize, std::move(message), description);
}

SparseDiskError SparseDiskError::commandFailed(std::string output) {
    const std::string description = "Virtual disk command failed: " + output;
    return SparseDiskError(Kind::commandFailed, std::move(output), description);
}

}  // namespace hivelo
