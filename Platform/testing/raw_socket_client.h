#pragma once
// A raw TCP client for tests of servers that the code under test runs on 127.0.0.1: it sends
// exactly the bytes it is given (half a request line, a malformed one, nothing at all) and reads
// whatever comes back until the server closes. Every wait is bounded.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::testing {

class RawSocketClient {
public:
    // Connects to 127.0.0.1:`port`; throws std::system_error when it cannot.
    explicit RawSocketClient(std::uint16_t port);
    ~RawSocketClient();
    RawSocketClient(const RawSocketClient&) = delete;
    RawSocketClient& operator=(const RawSocketClient&) = delete;

    // False when the bytes could not all be written.
    bool send(std::string_view bytes);
    // Ends the sending side; the server sees the end of the request.
    void shutdownWrite();
    // Everything until the server closes the connection or `timeout` passes.
    std::string readAll(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // True when the server closed the connection within `timeout` without sending anything.
    bool closedWithoutAnswer(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void close();

private:
    int fd_ = -1;
    bool peerClosed_ = false;
};

// Descriptors open in this process (the entries of /proc/self/fd).
std::size_t openDescriptorCount();

}  // namespace platform::testing
