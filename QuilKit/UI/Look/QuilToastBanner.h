#pragma once
// A short confirmation or error line on a dark capsule with a soft shadow. It neither times itself
// out nor animates; the host shows, places and removes it. The widget keeps transparent room for
// the shadow round the capsule (kShadowMargins), which hosts allow for when placing it. A message
// wider than the host allows wraps onto more lines (heightForWidth) rather than lose its end: an
// error's last words are often what to do about it.
#include <QMargins>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace quil {

class QuilToastBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr QMargins kShadowMargins{18, 18, 18, 22};

    QuilToastBanner(const QString& message, bool isError, QWidget* parent = nullptr);

    const QString& message() const { return message_; }
    bool isError() const { return isError_; }
    // A new message in place of the shown one; nothing happens for the same message and look.
    void setMessage(const QString& message, bool isError);
    // The symbol name shown before the message.
    const char* symbolName() const;
    // The capsule inside the widget.
    QRectF capsuleRect() const;

    // Every line at its one-line width; hosts narrower than that ask heightForWidth.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The message as drawn at the widget's width, a line each; the last one elided only past
    // kMaximumLines.
    QStringList shownLines() const;
    static constexpr int kMaximumLines = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString message_;
    bool isError_;
};

}  // namespace quil
