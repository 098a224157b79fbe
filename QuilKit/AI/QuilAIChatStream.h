#pragma once
// The reply of a streaming chat as it grows: a producer thread reads the provider's answer and
// queues its text pieces; the consumer takes them in arrival order with `next()` from any one
// thread. The stream ends exactly once: normally, with an error, or because the consumer
// cancelled it or let it go (which stops the producer and its request).
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace quil {

class QuilAIChatStream {
public:
    // Bounds of what the consumer has not taken yet; beyond either the stream ends with
    // platform::http::HttpError responseTooLarge after the pieces already queued.
    static constexpr std::size_t maxUnreadPieces = 65536;
    static constexpr std::size_t maxUnreadBytes = std::size_t{16} << 20;

    // The producer's side.
    class Writer {
    public:
        // Queues a piece. False once the stream has ended (the consumer left, or the unread
        // pieces went beyond their bounds): the producer should stop reading.
        bool yield(std::string piece);
        bool ended() const;

    private:
        friend class QuilAIChatStream;
        struct State;
        explicit Writer(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    // Runs on a thread of its own, started at once. Returning ends the stream normally; an
    // exception ends it with that error, unless the stream was cancelled first.
    using Producer = std::function<void(std::stop_token stop, Writer& out)>;

    explicit QuilAIChatStream(Producer producer);
    // Cancels and waits for the producer.
    ~QuilAIChatStream();
    QuilAIChatStream(QuilAIChatStream&& other) noexcept = default;
    QuilAIChatStream& operator=(QuilAIChatStream&& other) noexcept;
    QuilAIChatStream(const QuilAIChatStream&) = delete;
    QuilAIChatStream& operator=(const QuilAIChatStream&) = delete;

    // Blocks until the next piece. None once the stream has ended normally or was cancelled; an
    // error end throws that error once (after every queued piece), then gives none.
    std::optional<std::string> next();

    // Ends the stream without error and stops the producer (its request is cancelled). Pieces not
    // taken yet are dropped.
    void cancel();

private:
    using State = Writer::State;
    std::shared_ptr<State> state_;
    std::jthread producer_;
};

}  // namespace quil
