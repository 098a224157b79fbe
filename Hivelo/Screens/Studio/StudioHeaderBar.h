#pragma once
// The studio window's top band, beside the window buttons: the identity group (emblem, name,
// version capsule that opens the Version & Logs sheet, installed memory), the live figures (the
// warning chips and the pill of memory figures, scrolling sideways when the window is narrow)
// and the actions (Smart Offload, HUD, pause, feedback, language). It reads the screens' model
// and calls it; presses on its empty parts move the window.
#include "Hivelo/Screens/Studio/StudioHeaderFigures.h"
#include "Hivelo/Screens/Shared/StudioScreenModel.h"

#include <QWidget>

#include <string>
#include <vector>

class QHBoxLayout;
class QScrollArea;

namespace quil {
class QuilButton;
class QuilFeedbackButton;
class QuilLanguageMenuButton;
class QuilUnifiedHeaderBar;
}  // namespace quil

namespace hivelo {

class PlainButton;
class SymbolText;

class StudioHeaderBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinHeight = 52, kTrailingPadding = 16, kVerticalPadding = 8;
    static constexpr std::int64_t kSmartOffloadTargetMB = 1024;

    explicit StudioHeaderBar(StudioScreenModel& model, QWidget* parent = nullptr);

    // Shows the model's state now (a change of the model does so on the next pass).
    void refresh();

    quil::QuilUnifiedHeaderBar* headerBar() const { return bar_; }
    QWidget* identityGroup() const { return identity_; }
    QScrollArea* figuresArea() const { return figuresArea_; }
    QWidget* actionGroup() const { return actions_; }
    PlainButton* versionButton() const { return version_; }
    SymbolText* installedMemory() const { return installed_; }
    // The chips shown, in order, with what each stands for.
    const std::vector<PlainButton*>& chipButtons() const { return chipButtons_; }
    const std::vector<HeaderChip>& chips() const { return chips_; }
    // The figures' values as shown, label first ("RAM", "63%").
    std::vector<std::pair<std::string, std::string>> shownFigures() const;
    quil::QuilButton* offloadButton() const { return offload_; }
    quil::QuilButton* hudButton() const { return hud_; }
    quil::QuilButton* pauseButton() const { return pause_; }
    quil::QuilFeedbackButton* feedbackButton() const { return feedback_; }
    quil::QuilLanguageMenuButton* languageButton() const { return language_; }

private:
    void rebuildIdentity();
    void rebuildChips();
    void rebuildFigures();
    void updateActions();
    void pressChip(HeaderChipKind kind);

    StudioScreenModel& model_;
    bool refreshPending_ = false;
    quil::QuilUnifiedHeaderBar* bar_ = nullptr;

    QWidget* identity_ = nullptr;
    QHBoxLayout* identityLayout_ = nullptr;
    std::string identityKey_;
    PlainButton* version_ = nullptr;
    SymbolText* installed_ = nullptr;

    QScrollArea* figuresArea_ = nullptr;
    QHBoxLayout* figuresLayout_ = nullptr;
    std::vector<HeaderChip> chips_;
    std::string chipsKey_;
    std::vector<PlainButton*> chipButtons_;
    QWidget* pill_ = nullptr;
    std::vector<std::pair<SymbolText*, SymbolText*>> figureTexts_;

    QWidget* actions_ = nullptr;
    quil::QuilButton* offload_ = nullptr;
    quil::QuilButton* hud_ = nullptr;
    quil::QuilButton* pause_ = nullptr;
    quil::QuilFeedbackButton* feedback_ = nullptr;
    quil::QuilLanguageMenuButton* language_ = nullptr;
};

}  // namespace hivelo
