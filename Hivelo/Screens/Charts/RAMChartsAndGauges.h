#pragma once
// The stateless chart views drawn wherever memory figures are shown: the segmented memory bar,
// the ring gauge, the sparkline, the benchmark comparison bar and the legend pill. Each takes
// all its data as inputs, keeps no other state and redraws when an input changes; the
// arithmetic lives in RAMChartGeometry.h.
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "QuilKit/Foundation/QuilColor.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace hivelo {

// The physical memory of one sample split into application, wired, compressed and cached
// segments on a 16 pt track as wide as it is given.
class SegmentedRAMBar final : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedRAMBar(VirtualMemorySnapshot snapshot, QWidget* parent = nullptr);

    const VirtualMemorySnapshot& snapshot() const { return snapshot_; }
    void setSnapshot(VirtualMemorySnapshot snapshot);

    static void paint(QPainter& painter, const QRectF& rect, const VirtualMemorySnapshot& snapshot);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VirtualMemorySnapshot snapshot_;
};

// A percentage as a ring that starts at twelve o'clock and grows clockwise, with the rounded
// figure, a title and an optional subtitle in its centre. The strokes are centred on the circle
// inscribed in the `size` square, so the widget keeps half a line width of room round it.
class RAMRingGauge final : public QWidget {
    Q_OBJECT
public:
    RAMRingGauge(double percent, std::string title, std::string subtitle, quil::QuilColor color, double size,
                 double lineWidth, QWidget* parent = nullptr);

    double percent() const { return percent_; }
    const std::string& title() const { return title_; }
    const std::string& subtitle() const { return subtitle_; }
    quil::QuilColor color() const { return color_; }
    double gaugeSize() const { return size_; }
    double lineWidth() const { return lineWidth_; }
    // Repaints only when something changed.
    void setValues(double percent, const std::string& title, const std::string& subtitle, quil::QuilColor color);

    // The gauge in the square `frame` (strokes reach half a line width outside it).
    static void paint(QPainter& painter, const QRectF& frame, double percent, const std::string& title,
                      const std::string& subtitle, quil::QuilColor color, double lineWidth);
    // The square the gauge is drawn in, inside this widget.
    QRectF gaugeFrame() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double percent_;
    std::string title_;
    std::string subtitle_;
    quil::QuilColor color_;
    double size_;
    double lineWidth_;
};

// A series as a line over a fading area, `height` high and as wide as it is given; fewer than
// two values draw only the background.
class RAMSparklineView final : public QWidget {
    Q_OBJECT
public:
    RAMSparklineView(std::vector<double> values, double maxValue, quil::QuilColor color, double height,
                     QWidget* parent = nullptr);

    const std::vector<double>& values() const { return values_; }
    double maxValue() const { return maxValue_; }
    // Repaints only when something changed.
    void setValues(std::vector<double> values, double maxValue, quil::QuilColor color);

    static void paint(QPainter& painter, const QRectF& rect, const std::vector<double>& values, double maxValue,
                      quil::QuilColor color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void paintEvent(QPaintEvent* event) override;

    std::vector<double> values_;
    double maxValue_;
    quil::QuilColor color_;
    double height_;
};

// A caption and its figure over a 9 pt bar filled to a share.
class BenchmarkComparisonBar final : public QWidget {
    Q_OBJECT
public:
    BenchmarkComparisonBar(std::string label, std::string valueText, double ratio, quil::QuilColor color,
                           QWidget* parent = nullptr);
    // Relayouts or repaints only when something changed.
    void setValues(const std::string& label, const std::string& valueText, double ratio, quil::QuilColor color);

    // The bar's rectangle inside this widget.
    QRectF barRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string label_;
    std::string valueText_;
    double ratio_;
    quil::QuilColor color_;
};

// A coloured dot, a caption and a figure on a capsule.
class MetricLegendPill final : public QWidget {
    Q_OBJECT
public:
    MetricLegendPill(quil::QuilColor color, std::string label, std::string value, QWidget* parent = nullptr);

    const std::string& label() const { return label_; }
    const std::string& value() const { return value_; }
    // Relayouts only when the figure changed.
    void setValue(const std::string& value);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double labelWidth() const;

    quil::QuilColor color_;
    std::string label_;
    std::string value_;
    // Measured once (the label) and once per figure: the grid that holds the pills asks for every
    // pill's hint on each relayout.
    mutable std::optional<double> labelWidth_;
    mutable std::optional<QSize> hint_;
};

}  // namespace hivelo
