#pragma once
// The tray popover's content: a fixed dark surface with the pressure, a memory card (ring gauge,
// four figures, composition bar), quick buttons (smart offload, idle browser tabs, thaw all), the
// offload banner while one is reported, the five largest applications with a freeze or resume
// button each, the suite quick-actions strip, and a footer with the auto-thaw state and Quit.
//
// Every action calls one operation of the model, `onOpenStudio` (Studio) or `onQuit` (Quit: the
// shell's quit, so its confirmation while long work runs applies). Its widgets are built once and a
// published change sets their values (ModelBinding.h); a listed application keeps its row while it
// stays listed, the banner its widget from the first offload on.
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/StudioScreenModel.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsEnvironment.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QScrollArea;

namespace quil {
class QuilButton;
class QuilFeedbackButton;
class QuilOffloadProgressBanner;
class QuilSuiteQuickActionsStrip;
}  // namespace quil

namespace hivelo {

class CapsuleBadge;
class RAMRingGauge;
class SegmentedRAMBar;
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
    ~MenuBarRAMPopoverView() override;

    // Shows the model's state now (a change of the model does so on the next pass).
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
    QAbstractButton* browserTabsButton() const;
    QAbstractButton* thawAllButton() const;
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
    std::vector<ConsumerRow> consumerRows() const;
    // The "Scanning processes…" line; none while applications are listed.
    SymbolText* emptyConsumersText() const;
    quil::QuilSuiteQuickActionsStrip* strip() const { return strip_; }
    SymbolText* autoThawText() const { return autoThaw_; }
    QAbstractButton* quitButton() const { return quit_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class ConsumerRowView;

    QWidget* buildMemoryCard();
    QWidget* buildQuickButtons();
    QWidget* buildConsumersCard();
    QWidget* buildFooter();
    void updateBanner();

    StudioScreenModel& model_;
    std::function<void()> onOpenStudio_;
    std::function<void()> onQuit_;

    CapsuleBadge* pressure_ = nullptr;
    quil::QuilButton* studio_ = nullptr;
    quil::QuilFeedbackButton* feedback_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    RAMRingGauge* gauge_ = nullptr;
    std::vector<std::pair<SymbolText*, SymbolText*>> stats_;
    std::vector<QWidget*> statLines_;
    SegmentedRAMBar* memoryBar_ = nullptr;
    quil::QuilButton* offload_ = nullptr;
    quil::QuilButton* browserTabs_ = nullptr;
    quil::QuilButton* thawAll_ = nullptr;
    QWidget* bannerHost_ = nullptr;
    quil::QuilOffloadProgressBanner* banner_ = nullptr;
    SymbolText* consumersTitle_ = nullptr;
    SymbolText* consumersHint_ = nullptr;
    QWidget* emptyConsumersHost_ = nullptr;
    SymbolText* emptyConsumers_ = nullptr;
    std::unique_ptr<KeyedRows<std::string, ConsumerRowView>> consumers_;
    quil::QuilSuiteQuickActionsStrip* strip_ = nullptr;
    SymbolText* autoThaw_ = nullptr;
    QAbstractButton* quit_ = nullptr;
};

}  // namespace hivelo
