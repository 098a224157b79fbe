#pragma once
// The error of the sparse-bundle virtual disks. Its description is English in every interface
// language.
#include <stdexcept>
#include <string>

namespace hivelo {

class SparseDiskError : public std::runtime_error {
public:
    enum class Kind { invalidSize, commandFailed };

    static SparseDiskError invalidSize(std::string message);
    // `output`: the tool's standard error, or its standard output when that is empty.
    static SparseDiskError commandFailed(std::string output);

    Kind kind() const { return kind_; }
    // The message of invalidSize, the tool output of commandFailed.
    const std::string& message() const { return message_; }
    std::string errorDescription() const { return what(); }

    bool operator==(const SparseDiskError& other) const { return kind_ == other.kind_ && message_ == other.message_; }

private:
    SparseDiskError(Kind kind, std::string message, const std::string& description);

    Kind kind_;
    std::string message_;
};

}  // namespace hivelo
