#pragma once
// The deep memory forensics sheet of one application group: header with badges and actions, six
// metric tiles, the session's memory curve, the per-app budget with its presets, and the process
// tree. It shows the model's inspected group live and turns into an empty state once that group
// has gone; every way of closing it (close button, Escape, "Close") closes the inspector.
#include "Hivelo/Screens/Shared/StudioScreenModel.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"

class QScrollArea;
class QVBoxLayout;

namespace hivelo {

class AppMemoryInspectorSheet final : public quil::QuilGroundBackground {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 700, kMinHeight = 480, kIdealWidth = 740, kIdealHeight = 560;
    static constexpr int kMaxWidth = 820, kMaxHeight = 610;

    explicit AppMemoryInspectorSheet(StudioScreenModel& model, QWidget* parent = nullptr);

    // Builds the content again from the model now.
    void refresh();
    bool showsEmptyState() const;
    // The scrolled content of a shown group; null in the empty state.
    QWidget* content() const { return content_; }

    QSize sizeHint() const override { return {kIdealWidth, kIdealHeight}; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* inspectorContent(const AppMemoryGroup& group);
    QWidget* header(const AppMemoryGroup& group);
    QWidget* tiles(const AppMemoryGroup& group, const AppMemoryTrend* trend);
    QWidget* trendCard(const AppMemoryGroup& group, const AppMemoryTrend* trend);
    QWidget* budgetCard(const AppMemoryGroup& group);
    QWidget* processCard(const AppMemoryGroup& group);

    StudioScreenModel& model_;
    QVBoxLayout* layout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* content_ = nullptr;
    bool refreshPending_ = false;
};

}  // namespace hivelo
