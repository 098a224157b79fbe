/*
 * Builds the studio window's header row and keeps it in step with the screens' model. The row has
 * three parts inside a unified header bar: an identity group (brand mark, name, a version capsule
 * and a badge with the installed memory), a side-scrolling area with the status chips and the
 * figures pill, and a group of action buttons. Each press calls the model directly. Model changes
 * come back through bindToModel to refresh, which updates identity, chips, figures and actions in
 * that order and then fixes the figures area's height. Chips are keyed by kind and only built when
 * a kind first appears; figure widgets are built once and shown or hidden for each sample.
 */
#include "Hivelo/Screens/Studio/StudioHeaderBar.h"

#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "HiveloCore/Configuration/HiveloVersion.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Emblems/QuilBrandMark.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Feedback/QuilFeedbackButton.h"
#include "QuilKit/UI/Language/QuilLanguageMenuButton.h"
#include "QuilKit/UI/Look/QuilSideScrollArea.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "QuilKit/UI/Chrome/QuilUnifiedHeaderBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

#include <fmt/format.h>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// The figures on a capsule of surface2 with a 1 pt inner border.
class FiguresPill final : public QWidget {
public:
    // The 11/5 margins leave room for the capsule's rounded ends around the content. The fixed
    // policy keeps the pill at its hint size inside the side-scrolling row.
    explicit FiguresPill(QWidget* content) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(11, 5, 11, 5);
        layout->addWidget(content);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    // The border is stroked inside the rect, so the widget's edges don't clip half of it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::capsule(QRectF(rect())), ui::color(T::surface2));
        ui::strokeInnerCapsuleBorder(painter, QRectF(rect()), ui::color(T::borderSubtle));
    }
};

// Returns a bare widget with a zero-margin horizontal layout and hands the layout back through
// `layout`; `spacing` is truncated to whole pixels.
QWidget* box(QHBoxLayout*& layout, double spacing) {
    auto* widget = new QWidget;
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(spacing));
    return widget;
}

// The same pair feeds the feedback button; the capsule shows only the short version.
quil::QuilAppVersion appVersion() { return {HiveloVersion::shortVersion(), HiveloVersion::buildNumber()}; }

// The five figures in their order; GPU shows only while the sample has GPU memory in use.
constexpr const char* kFigureLabels[] = {"RAM", "COMP", "SWAP", "GPU", "FREE"};

}  // namespace

// The widgets are created first and the model binding comes last, because refresh touches every
// member built here.
StudioHeaderBar::StudioHeaderBar(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    QHBoxLayout* rowLayout = nullptr;
    QWidget* row = box(rowLayout, 10);

    QHBoxLayout* identityLayout = nullptr;
    identity_ = box(identityLayout, 8);
    // Fixed horizontally, like the actions group, so the figures area alone takes or gives up the
    // row's spare width.
    identity_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* mark = new quil::QuilBrandMark(22, quil::QuilBrandMarkStyle::currentApp());
    auto* title = new SymbolText({}, "Hivelo", ui::font(16, QuilFontWeight::bold), ui::color(T::textPrimary));
    version_ = new PlainButton({}, fmt::format("v{}", HiveloVersion::shortVersion()),
                               ui::font(10.5, QuilFontWeight::semibold, QuilFontDesign::monospaced),
                               ui::color(T::textSecondary));
    version_->setCapsule(ui::color(T::surface2), 7, 2.5);
    version_->setObjectName("versionCapsule");
    // The capsule only sets the model's flag; whoever watches that flag presents the sheet.
    connect(version_, &QAbstractButton::clicked, this, [this] { model_.setIsVersionLogsSheetPresented(true); });
    installed_ = new CapsuleBadge({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold), {}, {}, 8, 3);
    installed_->setObjectName("installedMemory");
    for (QWidget* w : std::initializer_list<QWidget*>{mark, title, version_, installed_}) {
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        identityLayout->addWidget(w, 0, Qt::AlignVCenter);
    }
    rowLayout->addWidget(identity_);

    // Without scroll indicators: a marker at each edge that hides figures says so and pages there.
    figuresArea_ = new quil::QuilSideScrollArea;
    figuresArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* figures = box(figuresLayout_, 8);
    // As wide as its chips and pill at least; the area scrolls when the header has less room.
    figuresLayout_->setSizeConstraint(QLayout::SetMinimumSize);
    // This leading stretch pushes the chips and pill to the trailing edge while the header has
    // room to spare.
    figuresLayout_->addStretch(1);
    figures->setAttribute(Qt::WA_TranslucentBackground);
    // The chips go between the leading stretch and the pill, one button per kind.
    chips_ = std::make_unique<KeyedRows<HeaderChipKind, PlainButton, QHBoxLayout>>(figuresLayout_, 1);
    std::vector<QWidget*> stats;
    // Each label gets one stat widget, built once. refreshFigures matches a sample's figures to
    // these widgets by label text, so every label here must equal the one StudioHeaderFigures
    // produces. A label with no figure, such as GPU when none is in use, is hidden.
    for (const char* label : kFigureLabels) {
        auto* name = new SymbolText({}, label, ui::font(9.5, QuilFontWeight::bold), ui::color(T::textMuted));
        auto* value = new SymbolText({}, {}, ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced), {});
        QWidget* stat = hivelo::row(4, {name, value});
        // Gives names such as "figureRAM", one per label.
        stat->setObjectName(QStringLiteral("figure%1").arg(QLatin1String(label)));
        figureTexts_.push_back({stat, name, value});
        stats.push_back(stat);
    }
    pill_ = new FiguresPill(hivelo::row(10, stats));
    pill_->setObjectName("figuresPill");
    figuresLayout_->addWidget(pill_, 0, Qt::AlignVCenter);
    figuresArea_->setWidget(figures);
    // Stretch factor 1 lets the figures area take whatever width the fixed identity and actions
    // groups leave.
    rowLayout->addWidget(figuresArea_, 1);

    QHBoxLayout* actionsLayout = nullptr;
    actions_ = box(actionsLayout, 7);
    actions_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    offload_ = new quil::QuilButton({}, quil::QuilPrimaryButtonStyle{});
    offload_->setSymbolName("bolt.fill");
    offload_->setObjectName("smartOffload");
    connect(offload_, &QAbstractButton::clicked, this, [this] {
        // refreshActions also disables the button while an offload runs. This check covers a click
        // that lands before that refresh, so it cannot start a second run.
        if (!model_.isOffloading()) model_.runOffload(OffloadMode::gentleFreeze, kSmartOffloadTargetMB);
    });
    hud_ = new quil::QuilButton({}, quil::QuilGlassButtonStyle{false});
    hud_->setObjectName("hudToggle");
    connect(hud_, &QAbstractButton::clicked, this, [this] { model_.toggleFloatingHUD(); });
    pause_ = new quil::QuilButton({}, quil::QuilGlassButtonStyle{false});
    pause_->setObjectName("pause");
    connect(pause_, &QAbstractButton::clicked, this, [this] { model_.togglePause(); });
    // One version everywhere: the capsule, the Version & Logs sheet and the feedback page.
    feedback_ = new quil::QuilFeedbackButton("Hivelo", appVersion(), quil::QuilFeedbackKind::feature,
                                             model_.language(), quil::QuilFeedbackButtonStyle::compactIcon);
    // The chosen language goes to the model only; the button's own display follows on the next
    // refresh through setLanguage.
    language_ = new quil::QuilLanguageMenuButton(model_.language(),
                                                 [this](quil::QuilLanguage chosen) { model_.chooseLanguage(chosen); });
    for (QWidget* w : std::initializer_list<QWidget*>{offload_, hud_, pause_, feedback_, language_}) {
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        actionsLayout->addWidget(w, 0, Qt::AlignVCenter);
    }
    rowLayout->addWidget(actions_);

    bar_ = new quil::QuilUnifiedHeaderBar(row, kMinHeight, kTrailingPadding, kVerticalPadding, Qt::transparent);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    // Fixed vertically, so the header keeps its height when the window grows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    bindToModel(model_, this, [this] { refresh(); });
}

StudioHeaderBar::~StudioHeaderBar() = default;

QScrollArea* StudioHeaderBar::figuresArea() const { return figuresArea_; }
// The markers belong to the side scroll area; pressing one pages the figures toward that edge.
QAbstractButton* StudioHeaderBar::figuresLeadingMarker() const { return figuresArea_->leadingMarker(); }
QAbstractButton* StudioHeaderBar::figuresTrailingMarker() const { return figuresArea_->trailingMarker(); }

// Collects the chip buttons in the order KeyedRows holds them.
std::vector<PlainButton*> StudioHeaderBar::chipButtons() const {
    std::vector<PlainButton*> buttons;
    for (const auto& [kind, button] : chips_->rows()) buttons.push_back(button);
    return buttons;
}

void StudioHeaderBar::refresh() {
    refreshIdentity();
    refreshChips();
    refreshFigures();
    refreshActions();
    // The chips and pill can change height, for example after a language switch or a new chip
    // kind. Pinning the area to its content's current hint makes the area follow them.
    figuresArea_->setFixedHeight(figuresArea_->widget()->sizeHint().height());
}

void StudioHeaderBar::refreshIdentity() {
    const QString tip =
        ui::text(model_.text("Version, Changelog & Runtime Logs", "Sürüm, Değişiklik Günlüğü & Loglar"));
    // Setting the tooltip only when the text differs avoids needless updates on every model pass.
    if (version_->toolTip() != tip) version_->setToolTip(tip);
    const QColor accent = ui::color(quil::accentColor(model_.config().palette));
    installed_->setText(quil::QuilByteFormatter::format(model_.hardwareProfile().physicalBytes));
    // The badge text uses the palette's accent, over a fill of the same accent at 22% alpha.
    installed_->setColors(accent, ui::withAlpha(accent, 0.22));
}

void StudioHeaderBar::refreshChips() {
    // The chip list is rebuilt on every pass from the snapshot, the alert count, both suite
    // statuses and the language. sync then adds, updates or drops buttons by kind.
    shownChips_ = StudioHeaderFigures::chips(model_.snapshot(), model_.activeAlerts().size(),
                                             model_.suiteVarnokStatus(), model_.suiteTelmarStatus(), model_.language());
    chips_->sync(
        shownChips_, [](const HeaderChip& chip) { return chip.kind; },
        [this](const HeaderChip& chip) {
            // The builder runs only for a kind with no button yet. Tint, font and capsule are
            // fixed at that point, and later passes change only the label.
            const QColor tint = ui::color(chip.tint);
            const QFont font = chip.kind == HeaderChipKind::telmar
                                   ? ui::font(10.5, QuilFontWeight::semibold, QuilFontDesign::monospaced)
                                   : ui::font(QuilTextStyle::caption2, QuilFontWeight::bold);
            auto* button = new PlainButton(chip.symbol, chip.text, font, tint);
            button->setCapsule(ui::withAlpha(tint, chip.fillOpacity), 8, 3);
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            button->setObjectName(QStringLiteral("chip"));
            connect(button, &QAbstractButton::clicked, this, [this, kind = chip.kind] { pressChip(kind); });
            return button;
        },
        // A kind keeps its look; only its text follows the figures and the language.
        [](PlainButton* button, const HeaderChip& chip) { button->setLabel(chip.symbol, chip.text); });
}

// The switch has no default, so a kind not listed here does nothing when pressed. Low disk opens
// the Disk Lab tab and alerts open Overview. The two suite kinds talk to the other apps instead of
// changing tabs.
void StudioHeaderBar::pressChip(HeaderChipKind kind) {
    switch (kind) {
        case HeaderChipKind::lowDisk: model_.setSelectedTab(RAMStudioTab::diskLab); break;
        case HeaderChipKind::alerts: model_.setSelectedTab(RAMStudioTab::overview); break;
        case HeaderChipKind::varnok: model_.launchSuiteApp(quil::QuilSuiteApp::varnok); break;
        case HeaderChipKind::telmar:
            model_.sendSuiteCommand(quil::QuilSuiteCommandKind::telmarOpenThermalsPower, quil::QuilSuiteApp::hivelo,
                                    quil::QuilSuiteApp::telmar, std::nullopt, std::nullopt, std::nullopt, true, true);
            break;
    }
}

void StudioHeaderBar::refreshFigures() {
    const std::vector<HeaderFigure> figures = StudioHeaderFigures::figures(model_.snapshot());
    // A figure is found by comparing its label with the stat's label text. A stat with no match is
    // hidden and keeps its last value and colour until it is shown again.
    for (const FigureText& shown : figureTexts_) {
        const auto figure = std::find_if(figures.begin(), figures.end(),
                                         [&](const HeaderFigure& f) { return f.label == shown.label->text(); });
        setShown(shown.stat, figure != figures.end());
        if (figure == figures.end()) continue;
        shown.value->setText(figure->value);
        shown.value->setColor(ui::color(figure->color));
    }
}

// Returns label/value pairs for the stats that are not hidden, in the order of kFigureLabels.
std::vector<std::pair<std::string, std::string>> StudioHeaderBar::shownFigures() const {
    std::vector<std::pair<std::string, std::string>> shown;
    for (const FigureText& figure : figureTexts_)
        if (!figure.stat->isHidden()) shown.emplace_back(figure.label->text(), figure.value->text());
    return shown;
}

void StudioHeaderBar::refreshActions() {
    const bool offloading = model_.isOffloading();
    offload_->setText(ui::text(model_.text("Smart Offload", "Akıllı RAM Aç")));
    // While an offload runs, the button shows activity and is disabled; both states clear together
    // once the model reports it has finished.
    offload_->setShowsActivity(offloading);
    offload_->setEnabled(!offloading);

    const bool hudVisible = model_.isFloatingHUDVisible();
    hud_->setButtonStyle(quil::QuilGlassButtonStyle{hudVisible});
    hud_->setSymbolName(hudVisible ? "rectangle.inset.topright.filled" : "rectangle.dashed");
    const QString hudTip =
        ui::text(model_.text("Show / Hide Floating HUD (Ctrl+Alt+H)", "Yüzen HUD Göster / Gizle (Ctrl+Alt+H)"));
    if (hud_->toolTip() != hudTip) hud_->setToolTip(hudTip);

    const bool paused = model_.isPaused();
    pause_->setButtonStyle(quil::QuilGlassButtonStyle{paused});
    pause_->setSymbolName(paused ? "play.fill" : "pause.fill");
    const QString pauseTip = ui::text(paused ? model_.text("Resume", "Devam Et") : model_.text("Pause", "Duraklat"));
    if (pause_->toolTip() != pauseTip) pause_->setToolTip(pauseTip);

    // Symbol-only buttons stay about square instead of taking a text button's width.
    for (quil::QuilButton* icon : {hud_, pause_}) icon->setFixedWidth(icon->sizeHint().height() + 12);

    // Both buttons are handed the language on every pass, so they follow a change made anywhere,
    // not only one made through the menu.
    feedback_->setLanguage(model_.language());
    language_->setLanguage(model_.language());
}

}  // namespace hivelo
