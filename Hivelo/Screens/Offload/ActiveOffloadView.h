#pragma once
// The studio's Active Swap Offload tab: one scrolling column of the engine card (the three modes,
// the wave budget with its preset chips and slider, and the start button or the running wave's
// banner), the before-and-after card of the latest run (while there is one) and the history of
// the twelve newest runs. Everything it shows comes from the screens' model and every control
// writes to it or calls it; the tab keeps nothing of its own.
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <QScrollArea>

class QAbstractButton;
class QSlider;

namespace quil {
class QuilButton;
class QuilOffloadProgressBanner;
}

namespace hivelo {

class OffloadSlot;

// The engine card. Its parts are rebuilt from the model on the turn after a change, except the
// slider, which lives as long as the card so that a tick never ends a drag.
class OffloadEngineCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kModeMinColumnWidth = 220, kModeSpacing = 10;

    explicit OffloadEngineCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // Builds the parts again now.
    void sync();

    // In the order of the modes; each is checked while its mode is the selected one.
    const std::vector<QAbstractButton*>& modeCards() const { return modeCards_; }
    // One per preset, in list order.
    const std::vector<quil::QuilButton*>& presetChips() const { return chips_; }
    QSlider* slider() const { return slider_; }
    // "8 GB / 24 GB".
    SymbolText* waveValue() const { return waveValue_; }
    // Present while the run controls are shown, the banner while a wave runs.
    quil::QuilButton* startButton() const { return start_; }
    SymbolText* freeRAMLabel() const { return freeRAM_; }
    quil::QuilOffloadProgressBanner* banner() const { return banner_; }

private:
    QWidget* header();
    QWidget* modeGrid();
    QWidget* modeCard(OffloadMode mode, bool selected, QColor accent);
    QWidget* waveRow(double shownMB, const DynamicLimitsProfile& limits, QColor accent);
    QWidget* chipFlow(double shownMB, const DynamicLimitsProfile& limits);
    QWidget* captionRow(const DynamicLimitsProfile& limits);
    QWidget* runControls();
    void syncSlider(double shownMB, double ceilingMB, QColor accent);
    void sliderMoved(int value);

    StudioScreenModel& model_;
    bool syncPending_ = false;
    OffloadSlot* headerSlot_ = nullptr;
    OffloadSlot* modesSlot_ = nullptr;
    OffloadSlot* waveRowSlot_ = nullptr;
    OffloadSlot* chipsSlot_ = nullptr;
    OffloadSlot* captionSlot_ = nullptr;
    OffloadSlot* runSlot_ = nullptr;
    QSlider* slider_ = nullptr;
    std::vector<QAbstractButton*> modeCards_;
    std::vector<quil::QuilButton*> chips_;
    SymbolText* waveValue_ = nullptr;
    quil::QuilButton* start_ = nullptr;
    SymbolText* freeRAM_ = nullptr;
    quil::QuilOffloadProgressBanner* banner_ = nullptr;
};

// The four before-and-after figures of the newest run, with the pressure guard's badge when the
// guard stopped it. Empty without a run.
class LatestOffloadResultCard final : public RebuiltModelCard {
    Q_OBJECT
public:
    static constexpr double kBoxMinColumnWidth = 165, kBoxSpacing = 10;

    explicit LatestOffloadResultCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // Free RAM, compressed, swap, frozen apps; empty without a run.
    const std::vector<SymbolText*>& figures() const { return figures_; }
    const std::vector<SymbolText*>& lines() const { return lines_; }
    // The colour each figure is drawn in.
    const std::vector<QColor>& figureColors() const { return colors_; }
    // Present only when the guard stopped the newest run.
    CapsuleBadge* pressureGuardBadge() const { return badge_; }
    RowOrColumn* titleRow() const { return titleRow_; }

protected:
    QWidget* buildContent() override;

private:
    QWidget* deltaMetricBox(const std::string& title, const std::string& delta, const std::string& sub, QColor color);

    std::vector<SymbolText*> figures_;
    std::vector<SymbolText*> lines_;
    std::vector<QColor> colors_;
    CapsuleBadge* badge_ = nullptr;
    RowOrColumn* titleRow_ = nullptr;
};

// One run of the history: on one line where it fits, else the time, mode and duration above the
// three figures.
class OffloadHistoryRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTimeWidth = 64, kModeMinWidth = 130, kModeMaxWidth = 180;
    static constexpr double kRAMMinWidth = 110, kSwapMinWidth = 105, kCompMinWidth = 105, kSpacing = 8;

    OffloadHistoryRow(const OffloadResult& result, quil::QuilLanguage language, QWidget* parent = nullptr);

    bool isWide() const { return wide_; }
    // RAM, swap, compression.
    const std::vector<SymbolText*>& figures() const { return figures_; }
    const std::vector<QColor>& figureColors() const { return colors_; }
    SymbolText* duration() const { return duration_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    double wideWidth(double modeSlot) const;
    bool fitsWide(int width) const;

    SymbolText* time_;
    SymbolText* mode_;
    std::vector<SymbolText*> figures_;
    std::vector<QColor> colors_;
    SymbolText* duration_;
    bool wide_ = true;
};

// The count of all runs and the twelve newest, or the invitation to run one.
class OffloadHistoryCard final : public RebuiltModelCard {
    Q_OBJECT
public:
    static constexpr std::size_t kVisibleRuns = 12;

    explicit OffloadHistoryCard(StudioScreenModel& model, QWidget* parent = nullptr);

    SymbolText* countText() const { return count_; }
    const std::vector<OffloadHistoryRow*>& rows() const { return rows_; }
    // Present only with an empty history.
    QWidget* emptyText() const { return empty_; }

protected:
    QWidget* buildContent() override;

private:
    SymbolText* count_ = nullptr;
    std::vector<OffloadHistoryRow*> rows_;
    QWidget* empty_ = nullptr;
};

class ActiveOffloadView final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double kInset = 20, kSpacing = 16;

    explicit ActiveOffloadView(StudioScreenModel& model, QWidget* parent = nullptr);

    QWidget* column() const { return column_; }
    OffloadEngineCard* engineCard() const { return engine_; }
    // Hidden while the history is empty.
    LatestOffloadResultCard* latestResultCard() const { return latest_; }
    OffloadHistoryCard* historyCard() const { return history_; }

private:
    void updateVisibility();

    StudioScreenModel& model_;
    QWidget* column_ = nullptr;
    OffloadEngineCard* engine_ = nullptr;
    LatestOffloadResultCard* latest_ = nullptr;
    OffloadHistoryCard* history_ = nullptr;
};

}  // namespace hivelo
