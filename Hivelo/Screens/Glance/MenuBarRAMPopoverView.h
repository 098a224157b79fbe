#pragma once
// The tray popover's content: a fixed dark surface with the pressure, a memory card (ring gauge,
// four figures, composition bar), quick buttons (smart offload, idle browser tabs, thaw all), the
// offload banner while one is reported, the five largest applications with a freeze or resume
// button each, the suite quick-actions strip, and a footer with the auto-thaw state and Quit.
//
// Every action calls one operation of the model, `onOpenStudio` (Studio) or `onQuit` (Quit: the
// shell's quit, so its confirmation while long work runs applies). The sections that show figures
// are rebuilt once per turn of the event loop after a change; the feedback button, the banner and
// the strip live as long as the popover, so a strip command still running keeps its feedback.
#include "Hivelo/Screens/Shared/StudioScreenModel.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsEnvironment.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QScrollArea;

namespace quil {
class QuilFeedbackButton;
class QuilOffloadProgressBanner;
class QuilSuiteQuickActionsStrip;
}  // namespace quil

namespace hivelo {

class CapsuleBadge;
class RAMRingGauge;
class SymbolText;

class MenuBarRAMPopoverView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 412, kHeight = 590;
    static constexpr std::int64_t kOffloadTargetMB = 1024;
    static constexpr std::int64_t kBrowserRendererMinimumMB = 150;

    // `suite` answers the strip's questions about the siblings (the desktop's by default).
    MenuBarRAMPopoverView(StudioScreenModel& model, std::function<void()> onOpenStudio, std::function<void()> onQuit,
                          QWidget* parent = nullptr,
                          quil::QuilSuiteQuickActionsEnvironment& suite = quil::QuilSuiteQuickActionsEnvironment::system());

    // Builds the sections again now.
    void refresh();

    CapsuleBadge* pressureBadge() const { return pressure_; }
    QAbstractButton* studioButton() const { return studio_; }
    quil::QuilFeedbackButton* feedbackButton() const { return feedback_; }
    QScrollArea* scrollArea() const { return scroll_; }
    RAMRingGauge* ringGauge() const { return gauge_; }
    // The memory card's rows: label and value, top to bottom.
    const std::vector<std::pair<SymbolText*, SymbolText*>>& statRows() const { return stats_; }
    QAbstractButton* offloadButton() const { return offload_; }
    // None while hidden.
    QAbstractButton* browserTabsButton() const { return browserTabs_; }
    QAbstractButton* thawAllButton() const { return thawAll_; }
    // None until the first banner; hidden while there is none.
    quil::QuilOffloadProgressBanner* banner() const { return banner_; }
    // One per listed application, top to bottom.
    struct ConsumerRow {
        std::string groupID;
        SymbolText* name = nullptr;
        CapsuleBadge* frozenBadge = nullptr;  // none unless frozen
        SymbolText* processCount = nullptr;
        SymbolText* memory = nullptr;
        QAbstractButton* action = nullptr;  // none when neither frozen nor freezable
    };
    const std::vector<ConsumerRow>& consumerRows() const { return consumers_; }
    // The "Scanning processes…" line; none while applications are listed.
    SymbolText* emptyConsumersText() const { return emptyConsumers_; }
    quil::QuilSuiteQuickActionsStrip* strip() const { return strip_; }
    SymbolText* autoThawText() const { return autoThaw_; }
    QAbstractButton* quitButton() const { return quit_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Slot;

    QWidget* buildMemoryCard();
    QWidget* buildQuickButtons();
    QWidget* buildConsumersCard();
    QWidget* buildFooter();
    void updateBanner();

    StudioScreenModel& model_;
    std::function<void()> onOpenStudio_;
    std::function<void()> onQuit_;
    bool refreshPending_ = false;

    Slot* pressureSlot_ = nullptr;
    Slot* studioSlot_ = nullptr;
    Slot* memorySlot_ = nullptr;
    Slot* quickSlot_ = nullptr;
    Slot* consumersSlot_ = nullptr;
    Slot* footerSlot_ = nullptr;
    QWidget* bannerHost_ = nullptr;

    CapsuleBadge* pressure_ = nullptr;
    QAbstractButton* studio_ = nullptr;
    quil::QuilFeedbackButton* feedback_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    RAMRingGauge* gauge_ = nullptr;
    std::vector<std::pair<SymbolText*, SymbolText*>> stats_;
    QAbstractButton* offload_ = nullptr;
    QAbstractButton* browserTabs_ = nullptr;
    QAbstractButton* thawAll_ = nullptr;
    quil::QuilOffloadProgressBanner* banner_ = nullptr;
    std::vector<ConsumerRow> consumers_;
    SymbolText* emptyConsumers_ = nullptr;
    quil::QuilSuiteQuickActionsStrip* strip_ = nullptr;
    SymbolText* autoThaw_ = nullptr;
    QAbstractButton* quit_ = nullptr;
};

}  // namespace hivelo
