#pragma once
// Hands a web address to the user's browser (in place of the workspace's open-URL call).
#include <string>
#include <string_view>

namespace quil {

class QuilURLOpener {
public:
    virtual ~QuilURLOpener() = default;

    // Opens an http or https URL; anything else is refused. Returns whether it was handed over.
    virtual bool open(const std::string& url) = 0;

    // xdg-open from the search path, started detached through the process runner with the URL
    // as its only argument; returns at once. False without xdg-open.
    static QuilURLOpener& system();

    // http:// or https:// (any letter case) followed by a host, with no white space or control
    // character anywhere.
    static bool isWebURL(std::string_view url);
};

}  // namespace quil
