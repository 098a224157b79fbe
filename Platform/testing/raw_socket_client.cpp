/*
 * Provides a blocking TCP client to a loopback port, used to feed raw bytes to a server and read
 * back its answer. It also counts this process's open descriptors for leak checks.
 */
#include "Platform/testing/raw_socket_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace platform::testing {

RawSocketClient::RawSocketClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // errno is saved before close(), which may change it.
        const int error = errno;
        close();
        throw std::system_error(error, std::generic_category(), "connect");
    }
}

RawSocketClient::~RawSocketClient() { close(); }

void RawSocketClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool RawSocketClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a send to a closed peer an error instead of raising SIGPIPE. After a
        // partial send, the loop resumes from where the send stopped.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void RawSocketClient::shutdownWrite() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

std::string RawSocketClient::readAll(std::chrono::milliseconds timeout) {
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Reading stops at the deadline, on a poll error or timeout, or when the peer closes. The
    // remaining time is recomputed on each pass, so EINTR retries do not extend the wait.
    while (fd_ >= 0 && !peerClosed_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd entry{fd_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Both end of stream and a recv error count as closed. Once this is set, later calls
            // return empty at once.
            peerClosed_ = true;
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

bool RawSocketClient::closedWithoutAnswer(std::chrono::milliseconds timeout) {
    // True only if this call read nothing and the peer has closed, including a close already seen
    // by an earlier readAll.
    return readAll(timeout).empty() && peerClosed_;
}

std::size_t openDescriptorCount() {
    std::size_t count = 0;
    std::error_code ec;
    // The iteration's own directory descriptor is among those listed, so compare counts taken this
    // same way. An error ends the count early.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++count;
    return count;
}

}  // namespace platform::testing
