#pragma once
// The running version as a small capsule: "v1.4.2", or "v1.4.2 (100)" with the build.
#include "QuilKit/Foundation/QuilAppVersion.h"

#include <QWidget>

namespace quil {

class QuilVersionBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHorizontalPadding = 7;
    static constexpr double kVerticalPadding = 2.5;

    QuilVersionBadge(QuilAppVersion version, bool showBuild, QWidget* parent = nullptr);

    const QuilAppVersion& version() const { return version_; }
    bool showsBuild() const { return showBuild_; }

    static QString text(const QuilAppVersion& version, bool showBuild);
    static QFont textFont();
    static QSizeF size(const QuilAppVersion& version, bool showBuild);
    // The capsule, its border and the text, filling `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QuilAppVersion& version, bool showBuild);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuilAppVersion version_;
    bool showBuild_;
};

}  // namespace quil
