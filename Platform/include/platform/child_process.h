#pragma once
// Starting a child program with its output on two pipes, reading those pipes as data arrives,
// waiting for the child and terminating it (in place of Foundation's Process and Pipe).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SpawnOptions {
    std::filesystem::path executable;   // run as given: no search path, no tool mapping
    std::vector<std::string> arguments;  // without the program name; argv[0] is `executable`
    // The child's working folder; it inherits ours when none.
    std::optional<std::filesystem::path> workingDirectory;
    // Added to our environment, a given name replacing the inherited value; none inherits
    // our environment unchanged.
    std::optional<std::map<std::string, std::string>> environment;
};

struct ChildExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = 0;         // exit code when `exited`
    int signal = 0;       // terminating signal when not `exited`

    // The exit code, or 128 + the signal, as shells report it; -1 when the status was lost
    // (someone else reaped the child).
    int terminationStatus() const;
    bool operator==(const ChildExitStatus&) const = default;
};

enum class OutputStream { standardOutput, standardError };

// One child program. Standard input is /dev/null; standard output and standard error are two
// pipes only we read. Every descriptor we create is close-on-exec, and the child gets no
// descriptor beyond 0, 1 and 2. `launch` and `readUntilExit` belong to the owning thread;
// `terminate` and `isRunning` may be called from any thread.
class ChildProcess {
public:
    explicit ChildProcess(SpawnOptions options);
    // A child still running here (its reader gave up through an exception) is killed and
    // reaped, so it never outlives its owner unwatched.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the child. Returns false, starting nothing, when `terminate` came first. Throws
    // std::system_error when the program cannot be started (missing, not executable, bad
    // working folder) or an argument or variable holds a NUL byte; at most once.
    bool launch();

    // Passes every chunk read from either pipe to `onChunk` (stream, bytes, afterExit) until the
    // child exits, then takes only what is already waiting in each pipe (afterExit = true) and
    // stops, so a grandchild that keeps the pipes open cannot hold us. Reaps the child and
    // returns its status. `onChunk` runs on this thread, with no lock held.
    using ChunkHandler = std::function<void(OutputStream stream, std::string_view bytes, bool afterExit)>;
    ChildExitStatus readUntilExit(const ChunkHandler& onChunk);

    // Sends SIGTERM when the child runs (or has exited but is not reaped yet); before launch it
    // keeps the child from starting. Returns whether a signal was sent.
    bool terminate();
    bool isRunning() const;
    // Set once launched; kept after the child is reaped.
    std::optional<std::int32_t> pid() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Starts a program that nobody waits for and that may outlive us (a browser opened for the
// user): standard input, output and error on /dev/null, a session of its own, and a parent that
// is not us (it is started through a short-lived intermediate), so it never becomes our zombie
// and never holds our pipes. It runs in `workingDirectory`, else in "/" so that it keeps no
// folder of ours busy. Returns once the program is running; throws std::system_error when it
// cannot be started (missing, not executable, NUL in an argument).
void launchDetached(const SpawnOptions& options);

}  // namespace platform
