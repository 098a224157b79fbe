#pragma once
// The mark of an application of the suite (its emblem) or of the suite itself, in a square of
// `size` points.
#include "QuilKit/Foundation/QuilAppIdentity.h"

#include <QPainterPath>
#include <QWidget>

#include <optional>
#include <vector>

namespace quil {

struct QuilBrandMarkStyle {
    enum class Kind { app, currentApp, nivaroSuite };

    Kind kind = Kind::nivaroSuite;
    // Read for `app` only.
    QuilAppIdentity identity = QuilAppIdentity::hivelo;

    static QuilBrandMarkStyle app(QuilAppIdentity identity) { return {Kind::app, identity}; }
    // The running program's emblem when it is one of the suite, else the suite mark.
    static QuilBrandMarkStyle currentApp() { return {Kind::currentApp, QuilAppIdentity::hivelo}; }
    static QuilBrandMarkStyle nivaroSuite() { return {Kind::nivaroSuite, QuilAppIdentity::hivelo}; }

    bool operator==(const QuilBrandMarkStyle& other) const {
        return kind == other.kind && (kind != Kind::app || identity == other.identity);
    }
};

class QuilBrandMark : public QWidget {
    Q_OBJECT
public:
    QuilBrandMark(double size, QuilBrandMarkStyle style, QWidget* parent = nullptr);

    double markSize() const { return size_; }
    const QuilBrandMarkStyle& style() const { return style_; }

    QSize sizeHint() const override;

    // Whose emblem the style shows, given what the running program knows about itself; none means
    // the suite mark.
    static std::optional<QuilAppIdentity> emblemIdentity(const QuilBrandMarkStyle& style,
                                                         const QuilAppIdentitySources& running);
    // The three pieces scaled from the 64-unit design space onto `size`, in drawing order.
    static std::vector<QPainterPath> suiteMarkPaths(const QSizeF& size);
    // The suite mark filling `rect`: each piece in a light metallic gradient, then a diagonal sheen.
    static void paintSuiteMark(QPainter& painter, const QRectF& rect);
    // The whole mark for a style, the running program consulted afresh.
    static void paint(QPainter& painter, const QRectF& rect, double size, const QuilBrandMarkStyle& style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    QuilBrandMarkStyle style_;
};

}  // namespace quil
