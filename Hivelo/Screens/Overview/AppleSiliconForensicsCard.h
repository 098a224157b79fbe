#pragma once
// The overview's collapsible hardware forensics card: the GPU's share of memory (from the GPU
// reader, or its no-GPU state), the kernel's memory compressor (zswap/zram) and the swap
// thrashing verdict with the applications that page in most. A strip of three pills in the header
// sums the panels up while the card is closed; whether it is open is kept in the configuration.
#include "Hivelo/Screens/Shared/OverviewActionParts.h"

namespace hivelo {

// The GPU's memory bar: a track, the allocated segment and the in-use segment.
class GPUMemoryBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHeight = 9, kRadius = 5;

    explicit GPUMemoryBar(const UnifiedGPUMemorySnapshot& gpu, QWidget* parent = nullptr);
    const UnifiedGPUMemorySnapshot& gpu() const { return gpu_; }
    QSize sizeHint() const override { return {120, static_cast<int>(kHeight)}; }
    QSize minimumSizeHint() const override { return {20, static_cast<int>(kHeight)}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UnifiedGPUMemorySnapshot gpu_;
};

class AppleSiliconForensicsCard final : public CollapsibleCard {
    Q_OBJECT
public:
    static constexpr double kPanelMinWidth = 225, kPanelSpacing = 10;

    explicit AppleSiliconForensicsCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // The header's pills, left to right.
    const std::vector<QWidget*>& pills() const { return pills_; }
    // The three panels' grid; none while collapsed.
    AdaptiveGrid* panelGrid() const { return grid_; }
    // One chip per page-in culprit, in the model's order.
    const std::vector<QAbstractButton*>& culpritChips() const { return culprits_; }

protected:
    std::string title() const override;
    QWidget* headerTrailing() override;
    std::vector<QWidget*> body() override;

private:
    QWidget* unifiedGPUPanel();
    QWidget* compressorPanel();
    QWidget* swapThrashingPanel();

    std::vector<QWidget*> pills_;
    AdaptiveGrid* grid_ = nullptr;
    std::vector<QAbstractButton*> culprits_;
};

}  // namespace hivelo
