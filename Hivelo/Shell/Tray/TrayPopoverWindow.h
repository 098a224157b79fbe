#pragma once
// The popover's window: a frameless popup of fixed size holding one content widget. Qt closes a
// popup on any click outside it; `onHidden` hears every closing, whoever caused it.
#include <QWidget>

#include <functional>

namespace hivelo {

class TrayPopoverWindow final : public QWidget {
    Q_OBJECT

public:
    TrayPopoverWindow(QSize size, std::function<void()> onHidden);

    // Takes `content` (parented to this window) as the only child, filling the window.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Deletes the content; the window stays.
    void clearContent();

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> onHidden_;
    QWidget* content_ = nullptr;
};

}  // namespace hivelo
