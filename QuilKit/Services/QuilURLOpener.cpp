/*
 * Decides whether a text is a web address and hands accepted ones to the desktop opener. The
 * single system opener is a function-local static, created on first use. It checks the address
 * again itself, so callers cannot skip the check.
 */
#include "QuilKit/Services/QuilURLOpener.h"

#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "platform/tool_locator.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace quil {

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // Casting to unsigned char before tolower keeps bytes at 0x80 and above out of
               // tolower's undefined negative range.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

class XdgOpener final : public QuilURLOpener {
public:
    bool open(const std::string& url) override {
        if (!isWebURL(url)) return false;
        return QuilProcessRunner::openWithDesktop(url);
    }
};

}  // namespace

bool QuilURLOpener::isWebURL(std::string_view url) {
    std::string_view rest;
    // 8 and 7 are the lengths of the two prefixes, so `rest` starts right after "//".
    if (startsWithIgnoringCase(url, "https://")) rest = url.substr(8);
    else if (startsWithIgnoringCase(url, "http://")) rest = url.substr(7);
    else return false;
    if (rest.empty() || rest.front() == '/') return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

QuilURLOpener& QuilURLOpener::system() {
    static XdgOpener opener;
    return opener;
}

}  // namespace quil
