#include "Platform/src/linux/audio.h"

#include "platform/child_process.h"
#include "platform/json.h"
#include "platform/provider.h"
#include "platform/tool_locator.h"

#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kMaxOutputBytes = 8u << 20;

std::optional<std::int32_t> pidFromText(std::string_view text) {
    std::int32_t pid = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return pid;
}

// pactl writes the id as a string property; a number is taken as well.
std::optional<std::int32_t> ownerOf(const json::Json& stream) {
    if (!stream.is_object()) return std::nullopt;
    auto props = stream.find("properties");
    if (props == stream.end() || !props->is_object()) return std::nullopt;
    auto id = props->find("application.process.id");
    if (id == props->end()) return std::nullopt;
    if (id->is_string()) return pidFromText(id->get_ref<const std::string&>());
    return json::as<std::int32_t>(*id);
}

bool isCorked(const json::Json& stream) {
    auto corked = stream.find("corked");
    if (corked == stream.end()) return false;
    if (corked->is_boolean()) return corked->get<bool>();
    if (corked->is_string()) return *corked == "yes" || *corked == "true";
    return false;
}

// The text of each top-level object of a JSON array, found by brace depth outside strings.
std::vector<std::string_view> topLevelObjects(std::string_view text) {
    std::vector<std::string_view> objects;
    int depth = 0;
    bool inString = false, escaped = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (c == '{' && depth == 1) start = i;
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
            if (c == '}' && depth == 1) objects.push_back(text.substr(start, i - start + 1));
            if (depth < 0) break;
        }
    }
    return objects;
}

// Last resort for a stream object that is not valid JSON (older pactl builds printed numbers
// in the user's locale): look for the two keys in its text.
std::optional<std::int32_t> ownerOfBrokenStream(std::string_view text) {
    auto valueAfter = [&](std::string_view key) -> std::string_view {
        auto k = text.find(key);
        if (k == std::string_view::npos) return {};
        auto colon = text.find(':', k + key.size());
        if (colon == std::string_view::npos) return {};
        std::size_t p = colon + 1;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\n' || text[p] == '\t' || text[p] == '"')) ++p;
        std::size_t e = p;
        while (e < text.size() && ((text[e] >= '0' && text[e] <= '9') || (text[e] >= 'a' && text[e] <= 'z'))) ++e;
        return text.substr(p, e - p);
    };
    std::string_view corked = valueAfter("\"corked\"");
    if (corked == "true" || corked == "yes") return std::nullopt;
    std::string_view id = valueAfter("\"application.process.id\"");
    if (id.empty()) return std::nullopt;
    return pidFromText(id);
}

}  // namespace

std::set<std::int32_t> parsePactlStreamOwners(std::string_view text) {
    std::set<std::int32_t> owners;
    auto add = [&](std::optional<std::int32_t> pid) {
        if (pid && *pid >= 2) owners.insert(*pid);
    };
    if (auto whole = json::parse(text); whole && whole->is_array()) {
        for (const auto& stream : *whole) {
            if (!stream.is_object() || isCorked(stream)) continue;
            add(ownerOf(stream));
        }
        return owners;
    }
    for (std::string_view objectText : topLevelObjects(text)) {
        if (auto stream = json::parse(objectText); stream && stream->is_object()) {
            if (!isCorked(*stream)) add(ownerOf(*stream));
        } else {
            add(ownerOfBrokenStream(objectText));
        }
    }
    return owners;
}

AudioProcesses& audio() {
    static PactlAudioProcesses real;
    return provide<AudioProcesses>(real);
}

PactlAudioProcesses::PactlAudioProcesses(std::optional<std::filesystem::path> pactl, std::chrono::milliseconds timeout)
    : pactl_(std::move(pactl)), timeout_(timeout) {}

AudioActivity PactlAudioProcesses::activeProcesses() {
    auto pactl = pactl_ ? pactl_ : tools::findOnSearchPath("pactl");
    if (!pactl) return {};
    auto outputs = streamOwners(*pactl, "sink-inputs");
    if (!outputs) return {};  // no server: the second run would fail the same way
    auto inputs = streamOwners(*pactl, "source-outputs");
    AudioActivity activity;
    activity.outputPIDs = std::move(*outputs);
    if (inputs) activity.inputPIDs = std::move(*inputs);
    return activity;
}

std::optional<std::set<std::int32_t>> PactlAudioProcesses::streamOwners(const std::filesystem::path& pactl,
                                                                        const char* list) {
    SpawnOptions options;
    options.executable = pactl;
    options.arguments = {"--format=json", "list", list};
    // JSON numbers must not follow the user's locale ("0,50").
    options.environment = std::map<std::string, std::string>{{"LC_ALL", "C"}};
    ChildProcess child(std::move(options));
    try {
        if (!child.launch()) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool timedOut = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, timeout_, [&] { return done; })) {
            timedOut = true;
            child.terminate();
        }
    });

    std::string output;
    ChildExitStatus status;
    try {
        status = child.readUntilExit([&](OutputStream stream, std::string_view bytes, bool) {
            if (stream == OutputStream::standardOutput && output.size() < kMaxOutputBytes) output.append(bytes);
        });
    } catch (const std::exception&) {
        status.exited = false;
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();

    if (timedOut || !status.exited || status.code != 0) return std::nullopt;
    return parsePactlStreamOwners(output);
}

}  // namespace platform
