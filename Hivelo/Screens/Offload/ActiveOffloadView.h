#pragma once
// The studio's Active Swap Offload tab: one scrolling column of the engine card (the three modes,
// the wave budget with its preset chips and slider, and the start button or the running wave's
// banner), the before-and-after card of the latest run (while there is one) and the history of
// the twelve newest runs. Everything it shows comes from the screens' model and every control
// writes to it or calls it; the tab keeps nothing of its own. Every card builds its widgets once
// and a change of the model sets their values; the history adds or removes only the rows whose
// run came or went.
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <QScrollArea>

#include <array>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QSlider;

namespace quil {
class QuilButton;
class QuilFlowLayout;
class QuilOffloadProgressBanner;
}

namespace hivelo {

class FilledPanel;
class OffloadHistoryEntry;

// The engine card.
class OffloadEngineCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kModeMinColumnWidth = 220, kModeSpacing = 10;

    explicit OffloadEngineCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~OffloadEngineCard() override;

    // Shows the model's state now (a change of the model does so on the next pass).
    void sync();

    // In the order of the modes; each is checked while its mode is the selected one.
    const std::vector<QAbstractButton*>& modeCards() const { return modeCards_; }
    // One per preset, in list order.
    std::vector<quil::QuilButton*> presetChips() const;
    QSlider* slider() const { return slider_; }
    // "8 GB / 24 GB".
    SymbolText* waveValue() const { return waveValue_; }
    // The run controls while they are shown, else null; the banner while a wave runs, else null.
    quil::QuilButton* startButton() const;
    SymbolText* freeRAMLabel() const;
    quil::QuilOffloadProgressBanner* banner() const;

private:
    struct ModeCard {
        QAbstractButton* button = nullptr;
        FilledPanel* panel = nullptr;
        SymbolText* title = nullptr;
        SymbolText* check = nullptr;
        QLabel* summary = nullptr;
    };

    QWidget* buildHeader();
    QWidget* buildModeGrid();
    QWidget* buildWaveRow();
    QWidget* buildCaptionRow();
    QWidget* buildRunArea();
    void syncChips(double shownMB, const DynamicLimitsProfile& limits);
    void syncSlider(double shownMB, double ceilingMB, QColor accent);
    void syncRunArea();
    void sliderMoved(int value);

    StudioScreenModel& model_;
    SymbolText* title_ = nullptr;
    QLabel* description_ = nullptr;
    std::array<ModeCard, 3> modes_{};
    std::vector<QAbstractButton*> modeCards_;
    SymbolText* waveLabel_ = nullptr;
    SymbolText* waveValue_ = nullptr;
    std::unique_ptr<KeyedRows<std::int64_t, quil::QuilButton, quil::QuilFlowLayout>> chips_;
    QSlider* slider_ = nullptr;
    std::optional<QColor> sliderAccent_;
    QLabel* waveCaption_ = nullptr;
    SymbolText* waveCeiling_ = nullptr;
    QWidget* runArea_ = nullptr;
    QWidget* runControls_ = nullptr;
    quil::QuilButton* start_ = nullptr;
    QWidget* freeRAMBox_ = nullptr;
    SymbolText* freeRAM_ = nullptr;
    quil::QuilOffloadProgressBanner* banner_ = nullptr;
};

// The four before-and-after figures of the newest run, with the pressure guard's badge when the
// guard stopped it. The tab hides it while there is no run.
class LatestOffloadResultCard final : public ModelCard {
    Q_OBJECT
public:
    static constexpr double kBoxMinColumnWidth = 165, kBoxSpacing = 10;

    explicit LatestOffloadResultCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // Free RAM, compressed, swap, frozen apps.
    const std::vector<SymbolText*>& figures() const { return figures_; }
    const std::vector<SymbolText*>& lines() const { return lines_; }
    // The colour each figure is drawn in.
    std::vector<QColor> figureColors() const;
    // Null unless the guard stopped the newest run.
    CapsuleBadge* pressureGuardBadge() const;
    // The title beside (or above) the badge, while the badge shows.
    RowOrColumn* titleRow() const { return titleRow_; }

protected:
    void refresh() override;

private:
    QWidget* deltaMetricBox(SymbolText*& title);

    // The title alone, or beside the badge in the row that stacks when narrow.
    SymbolText* title_ = nullptr;
    SymbolText* guardedTitle_ = nullptr;
    std::array<SymbolText*, 4> titles_{};
    std::vector<SymbolText*> figures_;
    std::vector<SymbolText*> lines_;
    CapsuleBadge* badge_ = nullptr;
    RowOrColumn* titleRow_ = nullptr;
};

// The widths of a wide history row's figure slots and of its duration. The rows of one history
// share the widest of each, so that their figures stand in columns whatever each row's texts.
struct OffloadHistoryColumns {
    double ram = 0, swap = 0, comp = 0, duration = 0;

    // The wider of each width.
    OffloadHistoryColumns widest(const OffloadHistoryColumns& other) const;
    bool operator==(const OffloadHistoryColumns&) const = default;
};

// One run of the history: on one line where it fits, else the time, mode and duration above the
// three figures.
class OffloadHistoryRow final : public SelfArrangingWidget {
    Q_OBJECT
public:
    static constexpr double kTimeWidth = 64, kModeMinWidth = 130, kModeMaxWidth = 180;
    static constexpr double kRAMMinWidth = 110, kSwapMinWidth = 105, kCompMinWidth = 105, kSpacing = 8;

    OffloadHistoryRow(const OffloadResult& result, quil::QuilLanguage language, QWidget* parent = nullptr);
    // Shows the run in the language.
    void setResult(const OffloadResult& result, quil::QuilLanguage language);

    // What this row's own texts need.
    OffloadHistoryColumns ownColumns() const;
    // The widths the other rows of its history need; the row takes the wider of these and its own.
    void setSharedColumns(const OffloadHistoryColumns& columns);

    bool isWide() const { return wide_; }
    // The mode's title.
    SymbolText* title() const { return mode_; }
    // RAM, swap, compression.
    const std::vector<SymbolText*>& figures() const { return figures_; }
    std::vector<QColor> figureColors() const;
    SymbolText* duration() const { return duration_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void arrange() override;

private:
    OffloadHistoryColumns columns() const;
    double wideWidth(double modeSlot) const;
    bool fitsWide(int width) const;
    // The mode title's slot on one line at `width`: the room the other items leave, within 130 to
    // 180, whatever the title's own width, so it is the same in every row of the history.
    double modeSlot(int width) const;

    SymbolText* time_;
    SymbolText* mode_;
    std::vector<SymbolText*> figures_;
    SymbolText* duration_;
    OffloadHistoryColumns shared_;
    bool wide_ = true;
};

// The count of all runs and the twelve newest, kept by the run's id, or the invitation to run one.
class OffloadHistoryCard final : public ModelCard {
    Q_OBJECT
public:
    static constexpr std::size_t kVisibleRuns = 12;

    explicit OffloadHistoryCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~OffloadHistoryCard() override;

    SymbolText* countText() const { return count_; }
    // Newest first.
    std::vector<OffloadHistoryRow*> rows() const;
    // Null unless the history is empty.
    QWidget* emptyText() const;

protected:
    void refresh() override;

private:
    SymbolText* title_ = nullptr;
    SymbolText* count_ = nullptr;
    QWidget* list_ = nullptr;
    std::unique_ptr<KeyedRows<std::string, OffloadHistoryEntry>> rows_;
    QLabel* empty_ = nullptr;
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
    StudioScreenModel& model_;
    QWidget* column_ = nullptr;
    OffloadEngineCard* engine_ = nullptr;
    LatestOffloadResultCard* latest_ = nullptr;
    OffloadHistoryCard* history_ = nullptr;
};

}  // namespace hivelo
