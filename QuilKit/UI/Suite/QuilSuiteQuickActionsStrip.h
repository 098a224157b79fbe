#pragma once
// A row of action chips through which one application of the suite drives its siblings: Hivelo
// (smart offload, thaw, disk lab), Varnok (kill frozen, window targeter, quick-kill HUD, 24-hour
// analytics) and Telmar (HUD, thermals). A sibling's chips show only while it can be reached (its
// tool or its installation is found) and it is not the host itself. The catalogue is asked when
// the strip is shown and when the suite reports a change, never while painting.
//
// Headless chips go through the command bus on a thread of the environment, so a tool run of up
// to 45 s never holds the interface; the outcome comes back to the interface thread. Window and
// overlay chips write the sibling's pending-command file themselves and wake or open it. Either
// way each press ends in one onFeedback call saying whether the command went out.
//
// Where the strip is narrower than its chips, the row scrolls sideways: a marker at each edge that
// hides chips pages there, and the wheel turns the row (QuilSideScrollArea).
//
// The chips are built once per number and updated in place when a count, the language or the
// reachable siblings change, so a press is never lost to a host that sets the same values again.
#include "QuilKit/Foundation/QuilColor.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Suite/LiveStatus/VarnokLiveStatus.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/QuilSuiteCommandKind.h"
#include "QuilKit/Suite/QuilVirtualMemorySummary.h"
#include "QuilKit/UI/Look/QuilKeyedRows.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsEnvironment.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QHBoxLayout;

namespace quil {

class QuilSideScrollArea;

class QuilSuiteQuickActionsStrip : public QWidget {
    Q_OBJECT
public:
    enum class Route { busRun, directDelivery };

    // One chip as it shows and what its press sends.
    struct Chip {
        int number = 0;  // 1 to 9, in display order
        QuilSuiteApp target = QuilSuiteApp::hivelo;
        QuilSuiteCommandKind kind = QuilSuiteCommandKind::hiveloSmartOffload;
        Route route = Route::busRun;
        bool bringToFront = false;
        std::string title;
        std::string helpText;
        std::string_view symbol;
        QuilColor tint;
        bool emphasized = false;
        // The status text of a press that went out.
        std::string_view statusEN;
        std::string_view statusTR;
        bool operator==(const Chip&) const = default;
    };

    // Which siblings' chips can show.
    struct Groups {
        bool hivelo = false;
        bool varnok = false;
        bool telmar = false;
        bool any() const { return hivelo || varnok || telmar; }
        bool operator==(const Groups&) const = default;
    };

    // The status text of a press, and whether its command went out.
    using FeedbackHandler = std::function<void(const std::string& text, bool succeeded)>;

    QuilSuiteQuickActionsStrip(QuilSuiteApp currentApp, std::optional<QuilVirtualMemorySummary> vmSummary,
                               std::optional<VarnokLiveStatus> varnokStatus, QuilLanguage language, bool compact,
                               FeedbackHandler onFeedback,
                               QuilSuiteQuickActionsEnvironment& environment = QuilSuiteQuickActionsEnvironment::system(),
                               QWidget* parent = nullptr);
    ~QuilSuiteQuickActionsStrip() override;

    QuilSuiteApp currentApp() const { return currentApp_; }
    bool compact() const { return compact_; }
    QuilLanguage language() const { return language_; }
    void setVMSummary(std::optional<QuilVirtualMemorySummary> summary);
    void setVarnokStatus(std::optional<VarnokLiveStatus> status);
    void setLanguage(QuilLanguage language);

    // Asks the catalogue again which siblings can be reached.
    void refreshAvailability();
    const Groups& groups() const { return groups_; }
    const std::vector<Chip>& chips() const { return chips_; }
    // The chip buttons in display order.
    std::vector<QAbstractButton*> chipButtons() const;

    // A group is available when it is not the host and its tool is found, or else it is installed.
    static Groups availableGroups(QuilSuiteApp currentApp, QuilSuiteQuickActionsEnvironment& environment);
    static std::vector<Chip> chipsFor(const std::optional<QuilVirtualMemorySummary>& vmSummary,
                                      const std::optional<VarnokLiveStatus>& varnokStatus, QuilLanguage language,
                                      bool compact, const Groups& groups);
    static std::string notInstalledText(QuilSuiteApp target, QuilLanguage language);
    static std::string cliUnavailableText(QuilSuiteApp target, QuilLanguage language);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Sets the chips to the values held now; a chip keeps its widget while its number shows.
    void refresh();
    void press(int number);
    void runOnBus(const Chip& chip);
    void deliverDirectly(const Chip& chip);
    void report(const std::string& text, bool succeeded);

    QuilSuiteApp currentApp_;
    std::optional<QuilVirtualMemorySummary> vmSummary_;
    std::optional<VarnokLiveStatus> varnokStatus_;
    QuilLanguage language_;
    bool compact_;
    FeedbackHandler onFeedback_;
    QuilSuiteQuickActionsEnvironment& environment_;

    Groups groups_;
    std::vector<Chip> chips_;
    QuilSideScrollArea* scroll_ = nullptr;
    QWidget* row_ = nullptr;
    QHBoxLayout* rowLayout_ = nullptr;
    std::unique_ptr<QuilKeyedRows<int, QAbstractButton, QHBoxLayout>> buttons_;
    QWidget* label_ = nullptr;

    // Work posted back to the interface thread checks that the strip still exists.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::shared_ptr<std::atomic<bool>> refreshQueued_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<platform::NotificationSubscription> changes_;
};

}  // namespace quil
