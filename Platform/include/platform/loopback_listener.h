#pragma once
// A private TCP listener on 127.0.0.1 at a port the system picks, for a browser that is sent back
// to this program (the browser sign-in's callback), with a cancel signal that wakes every wait at
// once. Linux backend over socket, bind, listen, getsockname, poll, accept4, recv, send and pipe2.
//
// Every wait is bounded: by a poll time-out or a deadline on the monotonic clock, and by the
// cancel signal. Sockets and pipe ends are close-on-exec and closed by their owners' destructors.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

namespace platform::loopback {

using Clock = std::chrono::steady_clock;

// A socket call that failed: the step and its errno value.
class SocketError : public std::exception {
public:
    enum class Step { open, bind, listen, address, poll, accept };

    SocketError(Step step, int errorNumber);
    Step step() const { return step_; }
    int errorNumber() const { return errorNumber_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    Step step_;
    int errorNumber_;
    std::string text_;
};

// Wakes a waiting listener or connection from any thread. Thread-safe.
class CancelSignal {
public:
    // Makes the pipe; when it cannot be made, cancellation is only seen through cancelled().
    CancelSignal();
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    // Sets the flag (never cleared) and writes one byte to the pipe while it is open.
    void cancel();
    bool cancelled() const;
    // Closes both ends of the pipe; safe to call again. Only once nothing waits on it.
    void close();
    bool hasPipe() const;

private:
    friend class Listener;
    friend class Connection;
    int readEnd() const;

    mutable std::mutex mutex_;
    int readFD_ = -1;
    int writeFD_ = -1;
    bool cancelled_ = false;
};

// One accepted connection; closed when destroyed.
class Connection {
public:
    enum class ReadStatus {
        data,      // `bytes` holds what arrived
        closed,    // the peer closed its side
        timedOut,  // nothing before the deadline
        cancelled,
        failed,
    };
    struct ReadResult {
        ReadStatus status = ReadStatus::failed;
        std::string bytes;
    };

    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    // Waits until bytes arrive, the deadline passes or `cancel` fires, then reads at most
    // `maxBytes` of what is there.
    ReadResult readSome(std::size_t maxBytes, Clock::time_point deadline, const CancelSignal* cancel = nullptr);
    // Writes every byte; false when the peer goes away, a write fails or the deadline passes.
    // Never raises SIGPIPE.
    bool writeAll(std::string_view bytes, Clock::time_point deadline);
    void close();

private:
    friend class Listener;
    explicit Connection(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The listening socket; closed when destroyed.
class Listener {
public:
    enum class WaitStatus {
        connection,  // `connection` holds a new one
        idle,        // nothing yet: the poll timed out, was interrupted, or the client left first
        cancelled,   // the signal fired, or its pipe reported input, an error or a hang-up
    };
    struct AcceptResult {
        WaitStatus status = WaitStatus::idle;
        Connection connection;
    };

    // An IPv4 stream socket with SO_REUSEADDR, bound to 127.0.0.1 port 0, listening with
    // `backlog`. Throws SocketError naming the step that failed (the socket is closed then).
    static Listener bindEphemeral(int backlog = 8);

    Listener() = default;
    ~Listener();
    Listener(Listener&& other) noexcept;
    Listener& operator=(Listener&& other) noexcept;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    std::uint16_t port() const { return port_; }  // host byte order

    // Polls the socket, and the signal's pipe, for at most `pollTimeout`, then accepts one waiting
    // connection. Throws SocketError (poll or accept) for any other failure.
    AcceptResult acceptOne(std::chrono::milliseconds pollTimeout, const CancelSignal& cancel);
    void close();

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace platform::loopback
