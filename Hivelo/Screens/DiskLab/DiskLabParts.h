#pragma once
// Pieces the disk lab's cards share: a segmented picker and a one-line text shortened in the
// middle (paths keep both ends).
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <QFont>
#include <QColor>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace hivelo {

// Equal segments in one rounded box; a click on a segment other than the selected one reports it.
// Without a fixed width each segment is as wide as the widest title needs.
class DiskLabSegmentedPicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 24;

    explicit DiskLabSegmentedPicker(std::optional<int> fixedWidth = std::nullopt, QWidget* parent = nullptr);
    // `selected` outside the titles selects none. The same state again changes nothing.
    void setState(std::vector<std::string> titles, int selected);
    const std::vector<std::string>& titles() const { return titles_; }
    int selected() const { return selected_; }
    QRect segmentRect(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::optional<int> fixedWidth_;
    std::vector<std::string> titles_;
    int selected_ = -1;
};

// One line of text, shortened in the middle with an ellipsis when narrower than its text.
class MiddleElidedText final : public QWidget {
    Q_OBJECT
public:
    MiddleElidedText(std::string text, QFont font, QColor color, QWidget* parent = nullptr);
    const std::string& text() const { return text_; }
    // Relayouts or repaints only when the value changes.
    void setText(const std::string& text);
    void setColor(QColor color);
    QColor color() const { return color_; }
    // What the width shows now.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string text_;
    QFont font_;
    QColor color_;
};

}  // namespace hivelo
