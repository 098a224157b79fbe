#pragma once
// Where views put text for the user to paste elsewhere: general() is the desktop's clipboard;
// tests hand views a recording one.
#include <string>

namespace quil {

class QuilPasteboard {
public:
    virtual ~QuilPasteboard() = default;
    virtual void clearContents() = 0;
    virtual void setString(const std::string& text) = 0;

    // The system clipboard through Qt; interface thread only.
    static QuilPasteboard& general();
};

}  // namespace quil
