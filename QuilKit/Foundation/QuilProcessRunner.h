#pragma once
// The one way the kit and the engine run an external tool: arguments, an optional working
// folder and extra environment, nothing on standard input, both outputs captured in bounded
// buffers and optionally streamed, the caller blocked until the tool exits.
#include "QuilKit/Foundation/QuilLanguage.h"
#include "platform/child_process.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

struct QuilProcessResult {
    std::int32_t exitCode = 0;  // the exit code, or 128 + the signal that ended the tool
    std::string stdout;         // bytes: the last 32,768, or all with full capture
    std::string stderr;         // bytes: the last 32,768

    // The bytes as UTF-8 text, every invalid sequence replaced by U+FFFD; not trimmed.
    std::string stdoutString() const;
    std::string stderrString() const;

    bool operator==(const QuilProcessResult&) const = default;
};

// UTF-8 text of arbitrary bytes: each maximal invalid subsequence becomes one U+FFFD.
std::string decodeUTF8Lossy(std::string_view bytes);

class QuilProcessError : public std::exception {
public:
    enum class Kind { binaryNotFound, nonZeroExit, cancelled };

    static QuilProcessError binaryNotFound(std::string name);
    static QuilProcessError nonZeroExit(std::int32_t code, std::string stderr);
    static QuilProcessError cancelled();

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }      // binaryNotFound
    std::int32_t code() const { return code_; }            // nonZeroExit
    const std::string& stderr() const { return stderr_; }  // nonZeroExit

    // Resolved through quilText when asked; a nullopt language means the current one.
    std::string localizedDescription(std::optional<QuilLanguage> language = std::nullopt) const;
    // The English description, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    bool operator==(const QuilProcessError& other) const {
        return kind_ == other.kind_ && name_ == other.name_ && code_ == other.code_ && stderr_ == other.stderr_;
    }

private:
    QuilProcessError(Kind kind, std::string name, std::int32_t code, std::string stderr);

    Kind kind_;
    std::string name_;
    std::int32_t code_ = 0;
    std::string stderr_;
    std::string english_;
};

// Shared between the thread running a tool and any thread that may stop it. Once cancelled it
// stays cancelled; it may be attached to one process after another, the latest one counting.
class QuilProcessCancellation {
public:
    QuilProcessCancellation() = default;
    QuilProcessCancellation(const QuilProcessCancellation&) = delete;
    QuilProcessCancellation& operator=(const QuilProcessCancellation&) = delete;

    bool isCancelled() const;
    // Remembers the process weakly; when already cancelled, terminates it (or, when it has not
    // been launched yet, keeps it from starting).
    void attach(const std::shared_ptr<platform::ChildProcess>& process);
    // Marks the token cancelled and terminates the attached process (SIGTERM) while holding the
    // lock, so a concurrent attach cannot slip between the two.
    void cancel();

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
    std::weak_ptr<platform::ChildProcess> process_;
};

class QuilProcessRunner {
public:
    static constexpr std::size_t tailLimit = 32768;

    // Receives output text of either stream, unmarked, on the calling thread.
    using OutputHandler = std::function<void(const std::string& text)>;

    // Runs `executable` (a macOS tool path such as "/usr/bin/hdiutil" reaches its Linux
    // stand-in) and blocks until it exits; there is no time-out, callers cancel through the
    // token. A non-zero status is returned, not thrown. Throws QuilProcessError::cancelled()
    // when the token is (or becomes) cancelled, and std::system_error when the tool cannot be
    // started. Standard output streamed to `onOutput` includes what is read after the exit;
    // standard error read after the exit is captured only. Text is passed on whole characters:
    // a character split between two reads is passed with the later one, and a piece that is
    // not valid UTF-8 is captured but not passed on. An exception from `onOutput` ends the run
    // and kills the tool.
    static QuilProcessResult run(const std::filesystem::path& executable,
                                 const std::vector<std::string>& arguments = {},
                                 const std::optional<std::filesystem::path>& workingDirectory = std::nullopt,
                                 const std::optional<std::map<std::string, std::string>>& environment = std::nullopt,
                                 bool captureFullStdout = false,
                                 const std::shared_ptr<QuilProcessCancellation>& cancellation = nullptr,
                                 const OutputHandler& onOutput = nullptr);

    // Starts a tool that nobody waits for (a browser opened for the user): the arguments go to
    // it as they are, with no shell between, and it runs detached from this process with its
    // outputs on /dev/null. The executable is mapped as for `run`. Returns once the tool runs;
    // throws std::system_error when it cannot be started.
    static void launchDetached(const std::filesystem::path& executable, const std::vector<std::string>& arguments);

    // Hands an address the caller has checked to the desktop's opener (xdg-open), detached.
    // False when xdg-open is missing or cannot be started.
    static bool openWithDesktop(const std::string& address);
};

}  // namespace quil
