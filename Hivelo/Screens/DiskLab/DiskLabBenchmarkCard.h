#pragma once
// The disk lab's benchmark sub-tab: the banner on how the system manages swap and what the
// benchmark measures, and the card that runs the RAM-against-disk benchmark at a chosen sample
// size and shows the latest result as three comparison bars and a summary.
#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"

#include <QLabel>

#include <vector>

namespace quil {
class QuilButton;
}

namespace hivelo {

class BenchmarkComparisonBar;

class DiskLabArchitectureBanner final : public ModelCard {
    Q_OBJECT
public:
    explicit DiskLabArchitectureBanner(StudioScreenModel& model, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    SymbolText* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
};

// Equal segments in one rounded strip, one per sample size; a click picks a segment.
class BenchmarkSizePicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 310, kHeight = 24;

    explicit BenchmarkSizePicker(QWidget* parent = nullptr);
    // The same state again changes nothing.
    void setState(std::vector<std::int64_t> presetsMB, std::int64_t selectedMB);
    const std::vector<std::int64_t>& presets() const { return presets_; }
    std::int64_t selected() const { return selected_; }
    QRect segmentRect(std::size_t index) const;
    QSize sizeHint() const override { return {kWidth, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void picked(std::int64_t megabytes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<std::int64_t> presets_;
    std::int64_t selected_ = 128;
};

class DiskLabBenchmarkCard final : public ModelCard {
    Q_OBJECT
public:
    explicit DiskLabBenchmarkCard(StudioScreenModel& model, QWidget* parent = nullptr);

    BenchmarkSizePicker* sizePicker() const { return picker_; }
    quil::QuilButton* runButton() const { return run_; }
    // The three rows, RAM first, and the summary below them: shown with a result.
    QWidget* result() const { return result_; }
    const std::vector<BenchmarkComparisonBar*>& bars() const { return bars_; }
    QWidget* summary() const { return summary_; }
    QLabel* summaryText() const { return summaryText_; }
    // Shown without a result.
    QWidget* introduction() const { return introduction_; }

protected:
    void refresh() override;

private:
    SymbolText* title_ = nullptr;
    BenchmarkSizePicker* picker_ = nullptr;
    quil::QuilButton* run_ = nullptr;
    QWidget* result_ = nullptr;
    std::vector<BenchmarkComparisonBar*> bars_;
    QWidget* summary_ = nullptr;
    QLabel* summaryText_ = nullptr;
    QWidget* introduction_ = nullptr;
    QLabel* introductionText_ = nullptr;
};

// The three rows' value texts ("12345 MB/s · 85 ns", the cold row "890 MB/s · 95.3 µs") and ratios
// against the fastest of the three read rates (at least 1).
struct BenchmarkRowFigures {
    std::string valueText;
    double ratio = 0;
    bool operator==(const BenchmarkRowFigures&) const = default;
};
std::vector<BenchmarkRowFigures> benchmarkRowFigures(const MmapBenchmarkResult& result);

}  // namespace hivelo
