#pragma once
// The deep memory forensics sheet of one application group: header with badges and actions, six
// metric tiles, the session's memory curve, the per-app budget with its presets, and the process
// tree. It shows the model's inspected group live and turns into an empty state once that group
// has gone; every way of closing it (close button, Escape, "Close") closes the inspector. Its
// widgets are built once; a change of the model sets their values, and the process tree adds or
// removes only the lines whose pid came or went.
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/StudioScreenModel.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"

#include <array>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quil {
class QuilButton;
}

namespace hivelo {

class CapsuleBadge;
class InspectorProcessLine;
class RAMSparklineView;
class SymbolText;

// One metric tile: its panel and three lines.
struct InspectorTile {
    QWidget* panel = nullptr;
    SymbolText* title = nullptr;
    SymbolText* value = nullptr;
    SymbolText* sub = nullptr;
};

class AppMemoryInspectorSheet final : public quil::QuilGroundBackground {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 700, kMinHeight = 480, kIdealWidth = 740, kIdealHeight = 560;
    static constexpr int kMaxWidth = 820, kMaxHeight = 610;

    explicit AppMemoryInspectorSheet(StudioScreenModel& model, QWidget* parent = nullptr);
    ~AppMemoryInspectorSheet() override;

    // Shows the model's state now (a change of the model does so on the next pass).
    void refresh();
    bool showsEmptyState() const;
    // The scrolled content of a shown group; null in the empty state.
    QWidget* content() const;
    QScrollArea* scrollArea() const { return scroll_; }

    QSize sizeHint() const override { return {kIdealWidth, kIdealHeight}; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildTiles();
    QWidget* buildTrendCard();
    QWidget* buildBudgetCard();
    QWidget* buildProcessCard();
    void showGroup(const AppMemoryGroup& group);

    StudioScreenModel& model_;
    // The group shown, as the controls act on it.
    AppMemoryGroup group_;
    std::optional<AppMemoryBudgetRule> rule_;
    // The path whose icon is shown (none stands for the executable's); unset before the first.
    std::optional<std::optional<std::string>> iconPath_;
    QScrollArea* scroll_ = nullptr;
    QWidget* empty_ = nullptr;
    SymbolText* emptyText_ = nullptr;
    quil::QuilButton* emptyClose_ = nullptr;
    QWidget* content_ = nullptr;

    QLabel* icon_ = nullptr;
    SymbolText* name_ = nullptr;
    std::array<CapsuleBadge*, 5> badges_{};
    SymbolText* subtitle_ = nullptr;
    quil::QuilButton* copy_ = nullptr;
    quil::QuilButton* thaw_ = nullptr;
    quil::QuilButton* freeze_ = nullptr;
    std::array<InspectorTile, 6> tiles_{};
    SymbolText* trendTitle_ = nullptr;
    SymbolText* sampleCount_ = nullptr;
    QLabel* collecting_ = nullptr;
    RAMSparklineView* sparkline_ = nullptr;
    SymbolText* budgetTitle_ = nullptr;
    SymbolText* activeRule_ = nullptr;
    std::array<quil::QuilButton*, 4> presets_{};
    quil::QuilButton* removeLimit_ = nullptr;
    SymbolText* processTitle_ = nullptr;
    quil::QuilButton* openInVarnok_ = nullptr;
    std::unique_ptr<KeyedRows<std::int32_t, InspectorProcessLine>> processLines_;
};

}  // namespace hivelo
