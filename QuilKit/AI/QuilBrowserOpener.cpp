#include "QuilKit/AI/QuilBrowserOpener.h"

#include "QuilKit/Foundation/QuilWebAddress.h"
#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "platform/tool_locator.h"

#include <system_error>

namespace quil {

namespace {

class XdgBrowserOpener final : public QuilBrowserOpener {
public:
    bool open(const std::string& url) override {
        // Only a whole web address reaches the opener: never an option, a file or another scheme.
        if (webAddress::problem(url, {.requireSecure = false, .allowQueryAndFragment = true})) return false;
        return QuilProcessRunner::openWithDesktop(url);
    }
};

}  // namespace

QuilBrowserOpener& QuilBrowserOpener::system() {
    static XdgBrowserOpener opener;
    return opener;
}

}  // namespace quil
