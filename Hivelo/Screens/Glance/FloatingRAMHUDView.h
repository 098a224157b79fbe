#pragma once
// The compact live panel that floats above other windows: pressure and the siblings' badges, four
// key figures, the memory bar, and either a running offload's progress or the quick actions. The
// shell hosts it in a frameless panel of the same fixed size; Open Studio and Hide call the
// shell's callbacks, everything else goes to the studio. Its widgets are built once; a published
// change sets their values and shows or hides the badges, the action row and the progress
// (ModelBinding.h). It keeps no state of its own.
#include "Hivelo/Screens/Shared/StudioScreenModel.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace hivelo {

class CapsuleBadge;
class SegmentedRAMBar;
class SymbolText;

class FloatingRAMHUDView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 316, kHeight = 142;
    static constexpr double kCornerRadius = 14, kPadding = 12, kSpacing = 8;
    static constexpr std::int64_t kOffloadTargetMB = 1024;

    FloatingRAMHUDView(StudioScreenModel& model, std::function<void()> onOpenStudio, std::function<void()> onClose,
                       QWidget* parent = nullptr);

    // Shows the model's state now (a change of the model does so on the next pass).
    void refresh();

    CapsuleBadge* pressureBadge() const { return pressure_; }
    // None while hidden.
    QAbstractButton* telmarBadge() const;
    QAbstractButton* varnokBadge() const;
    QAbstractButton* openStudioButton() const { return openStudio_; }
    QAbstractButton* hideButton() const { return hide_; }
    // The action row's buttons; none while an offload is shown, the thaw button also while
    // nothing is frozen.
    QAbstractButton* offloadButton() const;
    QAbstractButton* thawButton() const;
    // The progress in place of the action row; none without an offload banner.
    QWidget* progress() const;
    // The four figures' value labels: RAM, COMP, SWAP, FREE.
    const std::vector<SymbolText*>& metricValues() const { return values_; }
    const std::vector<SymbolText*>& metricDetails() const { return details_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildMetrics();
    QWidget* buildActions();
    QWidget* buildProgress();
    static void setToolTipText(QWidget* widget, const std::string& text);

    StudioScreenModel& model_;
    std::function<void()> onOpenStudio_;
    std::function<void()> onClose_;

    CapsuleBadge* pressure_ = nullptr;
    QAbstractButton* telmar_ = nullptr;
    QAbstractButton* varnok_ = nullptr;
    QAbstractButton* openStudio_ = nullptr;
    QAbstractButton* hide_ = nullptr;
    std::vector<QWidget*> cells_;
    std::vector<SymbolText*> values_;
    std::vector<SymbolText*> details_;
    SegmentedRAMBar* bar_ = nullptr;
    QWidget* actions_ = nullptr;
    QAbstractButton* offload_ = nullptr;
    QAbstractButton* thaw_ = nullptr;
    QWidget* progress_ = nullptr;
    SymbolText* step_ = nullptr;
    SymbolText* phase_ = nullptr;
    SymbolText* percent_ = nullptr;
    QWidget* progressBar_ = nullptr;
};

}  // namespace hivelo
