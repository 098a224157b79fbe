#pragma once
// The pieces of the studio window's sidebar: a navigation row, a sibling button with its status
// dot, a plain dot, and the counts the sidebar shows.
#include "Hivelo/Screens/Shared/StudioScreenModel.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hivelo {

// Freed memory at or below this shows no "Offloaded from RAM" line.
inline constexpr std::int64_t kFrozenGuardReclaimedThresholdBytes = 10'000'000;

// Applications, not processes: the distinct group ids among the records.
int frozenAppCount(const std::vector<FrozenProcessRecord>& records);
// Pools, sparse disks that are mounted (a recorded but detached one counts nothing) and RAM disks.
int diskLabBadgeCount(const StudioScreenModel& model);

// One tab's row: symbol, title on one line (cut with an ellipsis when narrow), a flexible gap and
// a count badge when the count is above 0. The selected row sits on a surface3 rounded rectangle
// with its symbol in the accent colour; the whole rounded rectangle takes clicks.
class SidebarNavButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kHPad = 10, kVPad = 9, kSymbolFrame = 18, kSpacing = 10, kCornerRadius = 8;
    static constexpr double kBadgeHPad = 6, kBadgeVPad = 1.5;

    SidebarNavButton(RAMStudioTab tab, std::string symbol, QWidget* parent = nullptr);

    void setState(std::string title, bool selected, int badge, QColor accent);

    // Every title is 13 points, whatever the other rows hold. One that does not fit its row breaks
    // between its words onto a second line (the row grows), and only one that two lines cannot
    // hold is cut and shows whole as a tooltip. Lines are measured in the selected weight, so
    // selecting a row never rewraps its title.
    static constexpr double kTitleSize = 13;

    RAMStudioTab tab() const { return tab_; }
    const std::string& symbol() const { return symbol_; }
    const std::string& title() const { return title_; }
    bool isSelected() const { return selected_; }
    int badge() const { return badge_; }
    QColor symbolColor() const;
    // None when the row is not selected.
    std::optional<QColor> background() const;
    // The title as drawn at the current width.
    QString shownTitle() const;
    // The same, line by line: one or two whole lines, or one cut with an ellipsis.
    QStringList shownTitleLines() const;
    // Where the lines are drawn, and in which font: semibold when selected, medium otherwise.
    QRectF titleArea() const;
    QFont titleFont() const;
    // Where the badge's capsule is drawn; empty without a badge.
    QRectF badgeRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QSizeF badgeSize() const;
    QRectF titleRect(const QRectF& bounds) const;
    // The title's lines in a title rectangle `width` wide: one where it fits, else two broken
    // between words; none when two lines cannot hold it whole.
    QStringList titleLines(double width) const;
    void updateToolTip();

    int lineCount_ = 1;

    RAMStudioTab tab_;
    std::string symbol_;
    std::string title_;
    bool selected_ = false;
    int badge_ = 0;
    QColor accent_;
};

// A sibling's glass button: a status dot and the name, centred across the whole button. Drawn at
// 65 % opacity while the sibling is not installed; it stays enabled either way, so a click can
// report that.
class SiblingButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kDotSide = 5, kDotGap = 4, kNotInstalledOpacity = 0.65;

    SiblingButton(quil::QuilSuiteApp app, std::string name, QWidget* parent = nullptr);

    void setState(QColor dot, bool installed, std::string tooltip);

    quil::QuilSuiteApp app() const { return app_; }
    const std::string& name() const { return name_; }
    QColor dotColor() const { return dot_; }
    bool isInstalled() const { return installed_; }
    double drawnOpacity() const { return installed_ ? 1.0 : kNotInstalledOpacity; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    quil::QuilSuiteApp app_;
    std::string name_;
    QColor dot_;
    bool installed_ = false;
};

// A filled circle of a fixed side.
class StatusDot final : public QWidget {
    Q_OBJECT
public:
    StatusDot(double side, QWidget* parent = nullptr);
    void setColor(QColor color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

}  // namespace hivelo
