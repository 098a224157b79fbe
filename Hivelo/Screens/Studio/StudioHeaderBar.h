#pragma once
// The studio window's top band, beside the window buttons: the identity group (emblem, name,
// version capsule that opens the Version & Logs sheet, installed memory), the live figures (the
// warning chips and the pill of memory figures, scrolling sideways when the window is narrow)
// and the actions (Smart Offload, HUD, pause, feedback, language). It reads the screens' model and calls it; presses on
// its empty parts move the window. Its widgets are built once; a change sets their values, and a
// chip keeps its button while its kind shows.
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Studio/StudioHeaderFigures.h"
#include "Hivelo/Screens/Shared/StudioScreenModel.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;

namespace quil {
class QuilButton;
class QuilFeedbackButton;
class QuilLanguageMenuButton;
class QuilSideScrollArea;
class QuilUnifiedHeaderBar;
}  // namespace quil

namespace hivelo {

class CapsuleBadge;
class PlainButton;
class SymbolText;

class StudioHeaderBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinHeight = 52, kTrailingPadding = 16, kVerticalPadding = 8;
    static constexpr std::int64_t kSmartOffloadTargetMB = 1024;

    explicit StudioHeaderBar(StudioScreenModel& model, QWidget* parent = nullptr);
    ~StudioHeaderBar() override;

    // Shows the model's state now (a change of the model does so on the next pass).
    void refresh();

    quil::QuilUnifiedHeaderBar* headerBar() const { return bar_; }
    QWidget* identityGroup() const { return identity_; }
    QScrollArea* figuresArea() const;
    // Shown at an edge of the figures where something is scrolled out of view; a click shows it.
    QAbstractButton* figuresLeadingMarker() const;
    QAbstractButton* figuresTrailingMarker() const;
    QWidget* actionGroup() const { return actions_; }
    PlainButton* versionButton() const { return version_; }
    CapsuleBadge* installedMemory() const { return installed_; }
    // The chips shown, in order, with what each stands for.
    std::vector<PlainButton*> chipButtons() const;
    const std::vector<HeaderChip>& chips() const { return shownChips_; }
    // The figures' values as shown, label first ("RAM", "63%").
    std::vector<std::pair<std::string, std::string>> shownFigures() const;
    quil::QuilButton* offloadButton() const { return offload_; }
    quil::QuilButton* hudButton() const { return hud_; }
    quil::QuilButton* pauseButton() const { return pause_; }
    quil::QuilFeedbackButton* feedbackButton() const { return feedback_; }
    quil::QuilLanguageMenuButton* languageButton() const { return language_; }

private:
    struct FigureText {
        QWidget* stat;
        SymbolText* label;
        SymbolText* value;
    };

    void refreshIdentity();
    void refreshChips();
    void refreshFigures();
    void refreshActions();
    void pressChip(HeaderChipKind kind);

    StudioScreenModel& model_;
    quil::QuilUnifiedHeaderBar* bar_ = nullptr;

    QWidget* identity_ = nullptr;
    PlainButton* version_ = nullptr;
    CapsuleBadge* installed_ = nullptr;

    quil::QuilSideScrollArea* figuresArea_ = nullptr;
    QHBoxLayout* figuresLayout_ = nullptr;
    std::vector<HeaderChip> shownChips_;
    std::unique_ptr<KeyedRows<HeaderChipKind, PlainButton, QHBoxLayout>> chips_;
    QWidget* pill_ = nullptr;
    // RAM, COMP, SWAP, GPU and FREE; GPU hidden while the sample has none in use.
    std::vector<FigureText> figureTexts_;

    QWidget* actions_ = nullptr;
    quil::QuilButton* offload_ = nullptr;
    quil::QuilButton* hud_ = nullptr;
    quil::QuilButton* pause_ = nullptr;
    quil::QuilFeedbackButton* feedback_ = nullptr;
    quil::QuilLanguageMenuButton* language_ = nullptr;
};

}  // namespace hivelo
