/*
 * Runs a producer thread and one consumer over a State that both hold through shared_ptr. The
 * Writer appends pieces under the mutex and wakes the consumer. next() waits until a piece arrives
 * or the stream ends, and cancel() empties the queue and asks the thread to stop. The thread keeps
 * its own reference, so State outlives a stream object that is destroyed or moved while the
 * producer still runs.
 */
#include "QuilKit/AI/QuilAIChatStream.h"

#include "platform/http_client.h"

#include <utility>

namespace quil {

struct QuilAIChatStream::Writer::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> pieces;
    std::size_t unreadBytes = 0;
    bool ended = false;
    bool cancelled = false;
    std::exception_ptr error;  // thrown by `next` once the queue is empty

    // The first end wins.
    void end(std::exception_ptr endError) {
        {
            std::lock_guard lock(mutex);
            if (ended) return;
            ended = true;
            error = std::move(endError);
        }
        changed.notify_all();
    }
};

bool QuilAIChatStream::Writer::yield(std::string piece) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->ended) return false;
        // unreadBytes never goes above maxUnreadBytes, so this subtraction cannot wrap. For
        // example, with 10 bytes of room left, an 11-byte piece fails the test and ends the
        // stream.
        if (state_->pieces.size() < maxUnreadPieces && piece.size() <= maxUnreadBytes - state_->unreadBytes) {
            state_->unreadBytes += piece.size();
            state_->pieces.push_back(std::move(piece));
            state_->changed.notify_all();
            return true;
        }
    }
    // The overflow ends the stream with an error but keeps the pieces already queued, so the
    // consumer reads them all before next() throws. If the stream had already ended, that first
    // end stands.
    state_->end(std::make_exception_ptr(platform::http::HttpError(
        platform::http::HttpError::Kind::responseTooLarge, "the reader fell too far behind the streamed reply")));
    return false;
}

bool QuilAIChatStream::Writer::ended() const {
    std::lock_guard lock(state_->mutex);
    return state_->ended;
}

QuilAIChatStream::QuilAIChatStream(Producer producer) : state_(std::make_shared<State>()) {
    producer_ = std::jthread([state = state_, producer = std::move(producer)](std::stop_token stop) {
        Writer writer(state);
        try {
            producer(stop, writer);
            state->end(nullptr);
        } catch (...) {
            // A stream that was cancelled has already ended without error.
            state->end(stop.stop_requested() ? nullptr : std::current_exception());
        }
    });
}

QuilAIChatStream::~QuilAIChatStream() {
    // A moved-from stream has no state and nothing to cancel. The jthread member's destructor then
    // requests stop and joins the producer.
    if (state_) cancel();
}

QuilAIChatStream& QuilAIChatStream::operator=(QuilAIChatStream&& other) noexcept {
    if (this == &other) return *this;
    if (state_) cancel();
    if (producer_.joinable()) producer_.join();
    state_ = std::move(other.state_);
    producer_ = std::move(other.producer_);
    return *this;
}

std::optional<std::string> QuilAIChatStream::next() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return !state_->pieces.empty() || state_->ended; });
    // Checked after waking, so a cancelled stream gives none even when the producer had already
    // ended with an error.
    if (state_->cancelled) return std::nullopt;
    if (!state_->pieces.empty()) {
        std::string piece = std::move(state_->pieces.front());
        state_->pieces.pop_front();
        state_->unreadBytes -= piece.size();
        return piece;
    }
    // exchange clears the error, so it is thrown only once and later calls fall through to none.
    if (auto error = std::exchange(state_->error, nullptr)) std::rethrow_exception(error);
    return std::nullopt;
}

void QuilAIChatStream::cancel() {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
        state_->pieces.clear();
        state_->unreadBytes = 0;
        // An error end that came first keeps its error, but next() never throws it because it
        // checks cancelled first.
        if (!state_->ended) {
            state_->ended = true;
            state_->error = nullptr;
        }
    }
    state_->changed.notify_all();
    // Stop is requested after the lock is released. The producer sees it through its stop_token,
    // and Writer::yield already returns false.
    producer_.request_stop();
}

}  // namespace quil
