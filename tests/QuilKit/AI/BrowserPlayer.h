#pragma once
// A browser opener for the sign-in tests that never starts a browser: it records every address
// it is given and, when asked to, plays the browser that the portal sends back to the loopback
// callback: it reads the redirect address and state from the connect page's query and sends the
// scripted requests there, keeping every answer.
#include "Platform/testing/raw_socket_client.h"
#include "QuilKit/AI/QuilBrowserOpener.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace credits_test {

// The decoded value of a query item of `url`; none when it has no such item.
inline std::optional<std::string> queryValue(const std::string& url, const std::string& name) {
    const auto question = url.find('?');
    if (question == std::string::npos) return std::nullopt;
    std::size_t at = question + 1;
    while (at <= url.size()) {
        const auto end = std::min(url.find('&', at), url.size());
        const std::string item = url.substr(at, end - at);
        const auto equals = item.find('=');
        if (equals != std::string::npos && item.substr(0, equals) == name) {
            std::string value;
            for (std::size_t i = equals + 1; i < item.size(); ++i) {
                if (item[i] == '%' && i + 2 < item.size()) {
                    value += static_cast<char>(std::stoi(item.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    value += item[i];
                }
            }
            return value;
        }
        at = end + 1;
    }
    return std::nullopt;
}

class BrowserPlayer final : public quil::QuilBrowserOpener {
public:
    // The request targets the browser sends, given the state of the connect page; none: the
    // browser only shows the page (nothing comes back).
    using Script = std::function<std::vector<std::string>(const std::string& state)>;

    explicit BrowserPlayer(Script script = {}) : script_(std::move(script)) {}
    ~BrowserPlayer() override { join(); }

    bool open(const std::string& url) override {
        std::lock_guard lock(mutex_);
        opened_.push_back(url);
        if (script_) threads_.emplace_back([this, url] { play(url); });
        return true;
    }

    void setScript(Script script) {
        std::lock_guard lock(mutex_);
        script_ = std::move(script);
    }
    std::vector<std::string> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    // Waits for every played visit, then gives what the listener answered, in order.
    std::vector<std::string> answers() {
        join();
        std::lock_guard lock(mutex_);
        return answers_;
    }
    void join() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (auto& thread : threads) thread.join();
    }

    // The usual visit: the favicon first, then the callback with `code` and the page's state.
    static Script approving(std::string code) {
        return [code](const std::string& state) {
            return std::vector<std::string>{"/favicon.ico", "/?code=" + code + "&state=" + state};
        };
    }

private:
    void play(const std::string& url) {
        const auto redirect = queryValue(url, "redirect_uri");
        const auto state = queryValue(url, "state");
        if (!redirect || !state) return;
        const auto port = static_cast<std::uint16_t>(std::stoi(redirect->substr(redirect->rfind(':') + 1)));
        Script script;
        {
            std::lock_guard lock(mutex_);
            script = script_;
        }
        for (const auto& target : script(*state)) {
            std::string answer;
            try {
                platform::testing::RawSocketClient client(port);
                client.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                answer = client.readAll(std::chrono::seconds(20));
            } catch (const std::exception&) {
            }
            std::lock_guard lock(mutex_);
            answers_.push_back(std::move(answer));
        }
    }

    mutable std::mutex mutex_;
    Script script_;
    std::vector<std::string> opened_;
    std::vector<std::string> answers_;
    std::vector<std::thread> threads_;
};

}  // namespace credits_test
