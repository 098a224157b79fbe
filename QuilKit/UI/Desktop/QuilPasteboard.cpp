/*
 * Backs QuilPasteboard::general() with a single adapter over Qt's clipboard.
 */
#include "QuilKit/UI/Desktop/QuilPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quil {
namespace {

class QtPasteboard final : public QuilPasteboard {
public:
    // Each call fetches the clipboard anew and does nothing when Qt gives none.
    void clearContents() override {
        if (QClipboard* c = QGuiApplication::clipboard()) c->clear();
    }
    void setString(const std::string& text) override {
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(QString::fromStdString(text));
    }
};

}  // namespace

QuilPasteboard& QuilPasteboard::general() {
    // One adapter for the whole process, built on first use.
    static QtPasteboard pasteboard;
    return pasteboard;
}

}  // namespace quil
