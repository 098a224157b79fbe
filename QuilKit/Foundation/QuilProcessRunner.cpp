/*
 * Runs child processes through the platform layer, collects their output, and maps failures and
 * cancellation to QuilProcessError. run resolves the executable and attaches the child to an
 * optional cancellation before launch. It then reads both streams on the calling thread.
 * BoundedBuffer keeps the last tailLimit bytes, or all of stdout when asked. TextForwarder hands
 * the output handler only complete, valid UTF-8 pieces. decodeUTF8Lossy turns stored bytes into
 * text, replacing each maximal invalid subpart with U+FFFD.
 */
#include "QuilKit/Foundation/QuilProcessRunner.h"

#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/tool_locator.h"

#include <fmt/format.h>

namespace quil {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed sequence a lead byte starts, with the allowed range of its second
// byte (Unicode table 3-7); 0 for a byte that cannot start one.
struct Lead {
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
};

// Bytes C0, C1 and F5 to FF give length 0. E0, ED, F0 and F4 narrow the second byte so that
// overlong forms, surrogates and code points above U+10FFFF are rejected.
Lead leadOf(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {2};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {};
}

// Length of the well-formed character at `i`, or the negated length of the maximal invalid
// subpart there (at least 1).
int sequenceAt(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    Lead lead = leadOf(b);
    // An invalid lead or a stray continuation byte counts as a one-byte invalid subpart.
    if (lead.length == 0) return -1;
    for (int k = 1; k < lead.length; ++k) {
        // A sequence cut off by the end of s reports the bytes seen so far: E2 82 at the end gives
        // -2.
        if (i + k >= s.size()) return -k;
        auto c = static_cast<unsigned char>(s[i + k]);
        // Only the second byte uses the lead's own range. For example, E0 followed by 80 fails at
        // k=1, giving -1, so only the lead is replaced and 80 is examined next.
        unsigned char low = k == 1 ? lead.low : 0x80, high = k == 1 ? lead.high : 0xBF;
        if (c < low || c > high) return -k;
    }
    return lead.length;
}

// Where a character cut off by the end of `s` begins; s.size() when none is.
std::size_t incompleteTailStart(std::string_view s) {
    // At most three bytes back are checked, since a four-byte character missing its last byte
    // leaves three.
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        std::size_t i = s.size() - back;
        auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) == 0x80) continue;  // continuation byte: keep looking for the lead
        Lead lead = leadOf(b);
        // The tail counts as cut off only if the lead needs more bytes than remain and every byte
        // present is valid. For example, a string ending in F0 9F 98 gives back=3, length 4 > 3
        // and sequenceAt -3, so the cut falls at F0.
        if (lead.length > 0 && static_cast<std::size_t>(lead.length) > back && sequenceAt(s, i) == -static_cast<int>(back))
            return i;
        // A lead whose character is complete or invalid ends the search, and nothing is held back.
        break;
    }
    return s.size();
}

// Output of one run. Both streams are read on the calling thread, so no lock is needed.
class BoundedBuffer {
public:
    explicit BoundedBuffer(bool keepFullStdout) : keepFullStdout_(keepFullStdout) {}

    void appendStdout(std::string_view chunk) { append(out, chunk, !keepFullStdout_); }
    void appendStderr(std::string_view chunk) { append(err, chunk, true); }

    std::string out;
    std::string err;

private:
    static void append(std::string& target, std::string_view chunk, bool trim) {
        // A chunk of at least tailLimit bytes replaces the buffer with its own last tailLimit
        // bytes and skips the large append.
        if (trim && chunk.size() >= QuilProcessRunner::tailLimit) {
            target.assign(chunk.substr(chunk.size() - QuilProcessRunner::tailLimit));
            return;
        }
        target.append(chunk);
        // Otherwise the chunk is appended and bytes are dropped from the front, so the newest
        // bytes are the ones kept.
        if (trim && target.size() > QuilProcessRunner::tailLimit)
            target.erase(0, target.size() - QuilProcessRunner::tailLimit);
    }
    bool keepFullStdout_;
};

// Passes text on whole characters: a character split between two reads waits for the rest.
class TextForwarder {
public:
    explicit TextForwarder(const QuilProcessRunner::OutputHandler& onOutput) : onOutput_(onOutput) {}

    void forward(std::string_view chunk) {
        if (!onOutput_) return;
        // Bytes held back from the previous call go in front of the new chunk.
        std::string text = std::move(pending_);
        text.append(chunk);
        std::size_t cut = incompleteTailStart(text);
        // The cut-off tail waits in pending_ until the next chunk arrives.
        pending_.assign(text, cut);
        text.resize(cut);
        // A piece that still holds invalid bytes is dropped whole rather than passed on.
        if (!text.empty() && unicode::isValidUTF8(text)) onOutput_(text);
    }

private:
    // Only a reference is held, so the handler must outlive the forwarder; run keeps both on its
    // stack.
    const QuilProcessRunner::OutputHandler& onOutput_;
    std::string pending_;
};

}  // namespace

std::string decodeUTF8Lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        int n = sequenceAt(bytes, i);
        if (n > 0) {
            text.append(bytes.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            text.append(kReplacement);
            // The whole invalid subpart is skipped at once, so E2 82 41 gives one U+FFFD followed
            // by the 41 byte unchanged.
            i += static_cast<std::size_t>(-n);
        }
    }
    return text;
}

std::string QuilProcessResult::stdoutString() const { return decodeUTF8Lossy(stdout); }
std::string QuilProcessResult::stderrString() const { return decodeUTF8Lossy(stderr); }

// ---- QuilProcessError

QuilProcessError::QuilProcessError(Kind kind, std::string name, std::int32_t code, std::string stderr)
    : kind_(kind), name_(std::move(name)), code_(code), stderr_(std::move(stderr)) {
    // english_ holds the English message whatever the language.
    switch (kind_) {
        case Kind::binaryNotFound: english_ = fmt::format("Required executable '{}' was not found.", name_); break;
        case Kind::nonZeroExit: english_ = localizedDescription(); break;  // language-neutral
        case Kind::cancelled: english_ = "Operation cancelled."; break;
    }
}

QuilProcessError QuilProcessError::binaryNotFound(std::string name) {
    return QuilProcessError(Kind::binaryNotFound, std::move(name), 0, {});
}

QuilProcessError QuilProcessError::nonZeroExit(std::int32_t code, std::string stderr) {
    return QuilProcessError(Kind::nonZeroExit, {}, code, std::move(stderr));
}

QuilProcessError QuilProcessError::cancelled() { return QuilProcessError(Kind::cancelled, {}, 0, {}); }

std::string QuilProcessError::localizedDescription(std::optional<QuilLanguage> language) const {
    switch (kind_) {
        case Kind::binaryNotFound:
            return quilText(fmt::format("Required executable '{}' was not found.", name_),
                            fmt::format("Gerekli '{}' aracı bulunamadı.", name_), std::nullopt, language);
        case Kind::nonZeroExit: {
            // The child's stderr, decoded and trimmed, becomes the message when it has any text;
            // stderr that is only whitespace falls back to the exit code.
            std::string trimmed = unicode::trimmedWhitespaceAndNewlines(decodeUTF8Lossy(stderr_));
            if (!trimmed.empty()) return trimmed;
            // Deliberately not translated: it reads the same in every language.
            return fmt::format("Process exited with code {}.", code_);
        }
        case Kind::cancelled:
            return quilText("Operation cancelled.", "İşlem iptal edildi.", std::nullopt, language);
    }
    return {};
}

// ---- QuilProcessCancellation

bool QuilProcessCancellation::isCancelled() const {
    std::lock_guard lock(lock_);
    return cancelled_;
}

void QuilProcessCancellation::attach(const std::shared_ptr<platform::ChildProcess>& process) {
    std::lock_guard lock(lock_);
    // The child is held weakly, so the cancellation does not keep a finished child alive.
    process_ = process;
    // A cancel that arrived before attach terminates the child at once.
    if (cancelled_ && process) process->terminate();
}

void QuilProcessCancellation::cancel() {
    std::lock_guard lock(lock_);
    cancelled_ = true;
    // The flag is set even when no child is attached yet, so a later attach and the checks in run
    // both see it.
    if (auto process = process_.lock()) process->terminate();
}

// ---- QuilProcessRunner

QuilProcessResult QuilProcessRunner::run(const std::filesystem::path& executable,
                                         const std::vector<std::string>& arguments,
                                         const std::optional<std::filesystem::path>& workingDirectory,
                                         const std::optional<std::map<std::string, std::string>>& environment,
                                         bool captureFullStdout,
                                         const std::shared_ptr<QuilProcessCancellation>& cancellation,
                                         const OutputHandler& onOutput) {
    // A cancel that came first means no child is ever created.
    if (cancellation && cancellation->isCancelled()) throw QuilProcessError::cancelled();

    platform::SpawnOptions options;
    options.executable = platform::tools::resolve(executable);
    options.arguments = arguments;
    options.workingDirectory = workingDirectory;
    options.environment = environment;
    auto child = std::make_shared<platform::ChildProcess>(std::move(options));

    // Stdout is trimmed to tailLimit unless captureFullStdout is set; stderr is always trimmed.
    BoundedBuffer buffer(captureFullStdout);
    // Each stream gets its own forwarder, so characters split across reads are joined within their
    // own stream.
    TextForwarder forwardStdout(onOutput);
    TextForwarder forwardStderr(onOutput);

    // Attached before launch: a cancel from now on either stops the launch or reaches the child.
    if (cancellation) cancellation->attach(child);
    // A failed launch is reported as a cancellation.
    if (!child->launch()) throw QuilProcessError::cancelled();

    platform::ChildExitStatus status =
        child->readUntilExit([&](platform::OutputStream stream, std::string_view bytes, bool afterExit) {
            if (stream == platform::OutputStream::standardOutput) {
                buffer.appendStdout(bytes);
                forwardStdout.forward(bytes);
            } else {
                buffer.appendStderr(bytes);
                // Stderr that arrives after exit is stored but not forwarded, while stdout is
                // forwarded in either case.
                if (!afterExit) forwardStderr.forward(bytes);
            }
        });

    // A cancel during the run throws even if the child exited normally, and the collected output
    // is discarded.
    if (cancellation && cancellation->isCancelled()) throw QuilProcessError::cancelled();

    QuilProcessResult result;
    // A non-zero exit does not throw here; the caller reads exitCode.
    result.exitCode = status.terminationStatus();
    result.stdout = std::move(buffer.out);
    result.stderr = std::move(buffer.err);
    return result;
}

void QuilProcessRunner::launchDetached(const std::filesystem::path& executable,
                                       const std::vector<std::string>& arguments) {
    platform::SpawnOptions options;
    options.executable = platform::tools::resolve(executable);
    options.arguments = arguments;
    // The child is not waited on and its output is not collected.
    platform::launchDetached(options);
}

bool QuilProcessRunner::openWithDesktop(const std::string& address) {
    // xdg-open is looked up on the search path on each call; when it is missing, the call returns
    // false without launching anything.
    auto opener = platform::tools::findOnSearchPath("xdg-open");
    if (!opener) return false;
    try {
        launchDetached(*opener, {address});
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace quil
