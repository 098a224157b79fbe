#pragma once
// Hands a web address to the user's default browser (in place of the workspace's open call):
// the connect page of the browser sign-in, the device-approval page and the portal's pages. The
// credits manager and store take one so that a host, or a test that plays the browser, can put
// its own in place.
#include <string>

namespace quil {

class QuilBrowserOpener {
public:
    virtual ~QuilBrowserOpener() = default;

    // True when the address was handed over; the browser's own outcome is not known.
    virtual bool open(const std::string& url) = 0;

    // xdg-open from the search path, started detached with the address as its only argument;
    // returns at once. Only http and https addresses without blanks or control characters are
    // handed over; false for anything else and without xdg-open.
    static QuilBrowserOpener& system();
};

}  // namespace quil
