#pragma once
// The overview's collapsible hardware forensics card: the GPU's share of memory (from the GPU
// reader, or its no-GPU state), the kernel's memory compressor (zswap/zram) and the swap
// thrashing verdict with the applications that page in most. A strip of three pills in the header
// sums the panels up while the card is closed; whether it is open is kept in the configuration.
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"

#include <memory>

class QLabel;

namespace quil {
class QuilFlowLayout;
}

namespace hivelo {

// The GPU's memory bar: a track, the allocated segment and the in-use segment.
class GPUMemoryBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHeight = 9, kRadius = 5;

    explicit GPUMemoryBar(const UnifiedGPUMemorySnapshot& gpu, QWidget* parent = nullptr);
    const UnifiedGPUMemorySnapshot& gpu() const { return gpu_; }
    // Repaints only when the sample changes.
    void setGPU(const UnifiedGPUMemorySnapshot& gpu);
    QSize sizeHint() const override { return {120, static_cast<int>(kHeight)}; }
    QSize minimumSizeHint() const override { return {20, static_cast<int>(kHeight)}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UnifiedGPUMemorySnapshot gpu_;
};

// A page-in culprit: the application's name and its page-in rate on a warning capsule. Never
// wider than its row: a name too long for it ends in "…", the rate always shows whole.
class CulpritChip final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kHPad = 6, kVPad = 2;

    CulpritChip(const std::string& name, const std::string& rate, QWidget* parent = nullptr);
    // Relayouts or repaints only when a value changes.
    void setValues(const std::string& name, const std::string& rate);
    const std::string& name() const { return name_; }
    const std::string& rate() const { return rate_; }
    // The text drawn at the chip's present width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    std::string name_;
    std::string rate_;
};

class AppleSiliconForensicsCard final : public CollapsibleCard {
    Q_OBJECT
public:
    static constexpr double kPanelMinWidth = 225, kPanelSpacing = 10;

    explicit AppleSiliconForensicsCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~AppleSiliconForensicsCard() override;

    // The header's pills shown, left to right.
    std::vector<QWidget*> pills() const;
    // The three panels' grid; hidden while collapsed.
    AdaptiveGrid* panelGrid() const { return grid_; }
    // One chip per page-in culprit (by group id), in the model's order.
    std::vector<CulpritChip*> culpritChips() const;

protected:
    std::string title() const override;
    void refreshHeader() override;
    void refreshBody() override;

private:
    // A capsule of a label and, when given, a value.
    struct MiniPill {
        FilledPanel* pill = nullptr;
        SymbolText* label = nullptr;
        SymbolText* value = nullptr;
    };
    // A label and its value, the value below where the panel is too narrow for both.
    struct MetricRow {
        QWidget* row = nullptr;
        SymbolText* label = nullptr;
        SymbolText* value = nullptr;
        void set(const std::string& label, const std::string& value) const;
    };

    static MiniPill miniPill(const std::string& label, bool hasValue);
    static MetricRow metricRow();
    QWidget* buildGPUPanel();
    QWidget* buildCompressorPanel();
    QWidget* buildThrashingPanel();
    void refreshGPUPanel();
    void refreshCompressorPanel();
    void refreshThrashingPanel();

    MiniPill gpuPill_, compressorPill_, severityPill_;
    AdaptiveGrid* grid_ = nullptr;

    SymbolText* gpuHeading_ = nullptr;
    SymbolText* gpuLoad_ = nullptr;
    QLabel* noGPU_ = nullptr;
    SymbolText* gpuName_ = nullptr;
    GPUMemoryBar* gpuBar_ = nullptr;
    MetricRow gpuInUse_, gpuCeiling_, gpuHeadroom_, neural_;

    SymbolText* compressorHeading_ = nullptr;
    CapsuleBadge* ratio_ = nullptr;
    SymbolText* saved_ = nullptr;
    SymbolText* savedCaption_ = nullptr;
    MetricRow original_, compressed_, counters_;

    SymbolText* thrashingHeading_ = nullptr;
    CapsuleBadge* severity_ = nullptr;
    QLabel* summary_ = nullptr;
    MetricRow swapRates_, sessionWrites_, dailyWrites_;
    QWidget* culprits_ = nullptr;
    SymbolText* culpritsTitle_ = nullptr;
    QWidget* chipFlow_ = nullptr;
    std::unique_ptr<KeyedRows<std::string, CulpritChip, quil::QuilFlowLayout>> chips_;
};

}  // namespace hivelo
