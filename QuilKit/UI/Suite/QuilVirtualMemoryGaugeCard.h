#pragma once
// A glass card on the suite's virtual-memory expansion: a title with its state, live and capacity
// badges; Hivelo's Smart Offload, Thaw and Disk Lab buttons; gauges of physical memory and of the
// virtual area (swap and Hivelo's pools, virtual disks and RAM disks); and four stat pills. Any
// member of the suite can show it; `sourceApp` names that member in the commands it sends.
//
// The buttons show only while Hivelo can be reached (its tool or its installation is found; Disk
// Lab only when installed). The catalogue is asked when the card is shown and when it gets a new
// summary, never while painting. Smart Offload and Thaw go through the command bus on a thread of
// the environment and report, back on the interface thread, whether the command went through;
// Disk Lab writes Hivelo's pending-command file itself and wakes or opens Hivelo, silently.
//
// Its widgets are built once; a new summary sets their values, so a press survives new figures.
#include "QuilKit/Foundation/QuilColor.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/QuilSuiteCommandKind.h"
#include "QuilKit/Suite/QuilSuiteCommandResult.h"
#include "QuilKit/Suite/QuilVirtualMemorySummary.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsEnvironment.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;

namespace quil {

class QuilVirtualMemoryGaugeCard : public QWidget {
    Q_OBJECT
public:
    // The message of a finished command, and whether the command went through.
    using FeedbackHandler = std::function<void(const std::string& text, bool succeeded)>;

    struct Gauge {
        std::string title;
        std::string valueText;
        double fraction = 0;
        QuilColor tint;
        bool operator==(const Gauge&) const = default;
    };
    struct StatPill {
        std::string label;
        std::string value;
        std::optional<std::string> detail;
        QuilColor tint;
        bool operator==(const StatPill&) const = default;
    };
    struct Action {
        QuilSuiteCommandKind kind = QuilSuiteCommandKind::hiveloSmartOffload;
        std::string title;
        std::string symbol;
        bool isActive = false;
        bool operator==(const Action&) const = default;
    };
    // What the catalogue says about Hivelo.
    struct Reach {
        bool cliAvailable = false;
        bool installed = false;
        bool operator==(const Reach&) const = default;
    };

    static constexpr double kGaugeBarHeight = 6;
    static constexpr double kGaugeMinColumnWidth = 256, kGaugeColumnSpacing = 14, kGaugeRowSpacing = 10;
    static constexpr double kPillMinColumnWidth = 155, kPillSpacing = 8;

    QuilVirtualMemoryGaugeCard(QuilVirtualMemorySummary summary, QuilLanguage language, QuilColor accentColor,
                               QuilSuiteApp sourceApp, FeedbackHandler onFeedback,
                               QuilSuiteQuickActionsEnvironment& environment = QuilSuiteQuickActionsEnvironment::system(),
                               QWidget* parent = nullptr);
    ~QuilVirtualMemoryGaugeCard() override;

    const QuilVirtualMemorySummary& summary() const { return summary_; }
    void setSummary(QuilVirtualMemorySummary summary);
    // Asks the catalogue again whether Hivelo can be reached.
    void refreshAvailability();
    const Reach& reach() const { return reach_; }

    // What the card shows, as it shows it.
    static QuilColor statusColor(const QuilVirtualMemorySummary& summary);
    static std::string stateBadgeText(const QuilVirtualMemorySummary& summary, QuilLanguage language);
    // "Effective: <physical + virtual>"; none while no virtual memory is allocated.
    static std::optional<std::string> capacityBadgeText(const QuilVirtualMemorySummary& summary, QuilLanguage language);
    // Physical memory, then the virtual area.
    static std::vector<Gauge> gauges(const QuilVirtualMemorySummary& summary, QuilLanguage language, QuilColor accentColor);
    // Swap, pools, virtual disks, RAM disks and frozen apps.
    static std::vector<StatPill> statPills(const QuilVirtualMemorySummary& summary, QuilLanguage language);
    // The buttons for what the catalogue says; empty when Hivelo cannot be reached.
    static std::vector<Action> actions(const QuilVirtualMemorySummary& summary, QuilLanguage language, const Reach& reach);
    // How wide a gauge's fill is on a track of `width`: nothing for 0, a negative or undefined
    // fraction; at least 4 for any fraction above 0; the whole track from 1 up.
    static double fillWidth(double fraction, double width);
    // What a finished command says to the user.
    static std::string feedbackText(QuilSuiteCommandKind kind, const QuilSuiteCommandResult& result,
                                    QuilLanguage language);

    // The action buttons in display order, and whether the header is in its wide form.
    std::vector<QAbstractButton*> actionButtons() const;
    QAbstractButton* actionButton(QuilSuiteCommandKind kind) const;
    bool isHeaderWide() const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Builds the card's widgets once; refresh sets them to the summary held now.
    void build();
    void refresh();
    void press(QuilSuiteCommandKind kind);
    void runOnBus(QuilSuiteCommandKind kind);
    void handOverDiskLab();

    QuilVirtualMemorySummary summary_;
    QuilLanguage language_;
    QuilColor accentColor_;
    QuilSuiteApp sourceApp_;
    FeedbackHandler onFeedback_;
    QuilSuiteQuickActionsEnvironment& environment_;

    Reach reach_;
    std::vector<Action> actions_;
    struct Parts;
    std::unique_ptr<Parts> parts_;
    class Header;
    Header* header_ = nullptr;

    // Work posted back to the interface thread checks that the card still exists.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quil
