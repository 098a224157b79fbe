#include "Hivelo/Screens/Studio/StudioHeaderBar.h"

#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "HiveloCore/Configuration/HiveloVersion.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Emblems/QuilBrandMark.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Feedback/QuilFeedbackButton.h"
#include "QuilKit/UI/Language/QuilLanguageMenuButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "QuilKit/UI/Chrome/QuilUnifiedHeaderBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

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
    explicit FiguresPill(QWidget* content) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(11, 5, 11, 5);
        layout->addWidget(content);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::capsule(QRectF(rect())), ui::color(T::surface2));
        ui::strokeInnerCapsuleBorder(painter, QRectF(rect()), ui::color(T::borderSubtle));
    }
};

QWidget* box(QHBoxLayout*& layout, double spacing) {
    auto* widget = new QWidget;
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(spacing));
    return widget;
}

quil::QuilAppVersion appVersion() { return {HiveloVersion::shortVersion(), HiveloVersion::buildNumber()}; }

}  // namespace

StudioHeaderBar::StudioHeaderBar(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    QHBoxLayout* rowLayout = nullptr;
    QWidget* row = box(rowLayout, 10);

    identity_ = box(identityLayout_, 8);
    identity_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    rowLayout->addWidget(identity_);

    figuresArea_ = new QScrollArea;
    figuresArea_->setFrameShape(QFrame::NoFrame);
    figuresArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    figuresArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    figuresArea_->setWidgetResizable(true);
    figuresArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    figuresArea_->setMinimumWidth(0);
    showGroundThrough(figuresArea_);
    auto* figures = box(figuresLayout_, 8);
    // As wide as its chips and pill at least; the area scrolls when the header has less room.
    figuresLayout_->setSizeConstraint(QLayout::SetMinimumSize);
    figuresLayout_->addStretch(1);
    figures->setAttribute(Qt::WA_TranslucentBackground);
    figuresArea_->setWidget(figures);
    rowLayout->addWidget(figuresArea_, 1);

    QHBoxLayout* actionsLayout = nullptr;
    actions_ = box(actionsLayout, 7);
    actions_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    offload_ = new quil::QuilButton({}, quil::QuilPrimaryButtonStyle{});
    offload_->setSymbolName("bolt.fill");
    offload_->setObjectName("smartOffload");
    connect(offload_, &QAbstractButton::clicked, this, [this] {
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
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    refresh();
    connect(&model_, &StudioScreenModel::stateChanged, this,
            [this] { ui::runOnceOnNextPass(this, refreshPending_, [this] { refresh(); }); });
}

void StudioHeaderBar::refresh() {
    rebuildIdentity();
    rebuildChips();
    rebuildFigures();
    updateActions();
    const int contentHeight = figuresArea_->widget()->sizeHint().height();
    figuresArea_->setFixedHeight(contentHeight);
}

void StudioHeaderBar::rebuildIdentity() {
    const auto language = model_.language();
    const quil::QuilProductPalette palette = model_.config().palette;
    const std::int64_t physical = model_.hardwareProfile().physicalBytes;
    const std::string key = fmt::format("{}|{}|{}", quil::rawValue(language), static_cast<int>(palette), physical);
    if (key == identityKey_) return;
    identityKey_ = key;
    while (QLayoutItem* item = identityLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* mark = new quil::QuilBrandMark(22, quil::QuilBrandMarkStyle::currentApp());
    auto* title = new SymbolText({}, "Hivelo", ui::font(16, QuilFontWeight::bold), ui::color(T::textPrimary));
    version_ = new PlainButton({}, fmt::format("v{}", HiveloVersion::shortVersion()),
                               ui::font(10.5, QuilFontWeight::semibold, QuilFontDesign::monospaced),
                               ui::color(T::textSecondary));
    version_->setCapsule(ui::color(T::surface2), 7, 2.5);
    version_->setObjectName("versionCapsule");
    version_->setToolTip(ui::text(
        model_.text("Version, Changelog & Runtime Logs", "Sürüm, Değişiklik Günlüğü & Loglar")));
    connect(version_, &QAbstractButton::clicked, this, [this] { model_.setIsVersionLogsSheetPresented(true); });
    const QColor accent = ui::color(quil::accentColor(palette));
    installed_ = new CapsuleBadge({}, quil::QuilByteFormatter::format(physical),
                                  ui::font(QuilTextStyle::caption, QuilFontWeight::semibold), accent,
                                  ui::withAlpha(accent, 0.22), 8, 3);
    installed_->setObjectName("installedMemory");
    for (QWidget* w : std::initializer_list<QWidget*>{mark, title, version_, installed_}) {
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        identityLayout_->addWidget(w, 0, Qt::AlignVCenter);
    }
}

void StudioHeaderBar::rebuildChips() {
    std::vector<HeaderChip> chips =
        StudioHeaderFigures::chips(model_.snapshot(), model_.activeAlerts().size(), model_.suiteVarnokStatus(),
                                   model_.suiteTelmarStatus(), model_.language());
    // Chips stay the same widgets while they read the same, so a tick never swallows a click.
    if (chips == chips_) return;
    chips_ = std::move(chips);
    for (PlainButton* button : chipButtons_) {
        figuresLayout_->removeWidget(button);
        delete button;
    }
    chipButtons_.clear();
    int at = 1;  // after the leading stretch
    for (const HeaderChip& chip : chips_) {
        const QColor tint = ui::color(chip.tint);
        const QFont font = chip.kind == HeaderChipKind::telmar
                               ? ui::font(10.5, QuilFontWeight::semibold, QuilFontDesign::monospaced)
                               : ui::font(QuilTextStyle::caption2, QuilFontWeight::bold);
        auto* button = new PlainButton(chip.symbol, chip.text, font, tint);
        button->setCapsule(ui::withAlpha(tint, chip.fillOpacity), 8, 3);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setObjectName(QStringLiteral("chip"));
        const HeaderChipKind kind = chip.kind;
        connect(button, &QAbstractButton::clicked, this, [this, kind] { pressChip(kind); });
        figuresLayout_->insertWidget(at++, button, 0, Qt::AlignVCenter);
        // Added to a header on screen, it would otherwise stay hidden.
        button->show();
        chipButtons_.push_back(button);
    }
}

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

void StudioHeaderBar::rebuildFigures() {
    std::vector<QWidget*> stats;
    figureTexts_.clear();
    for (const HeaderFigure& figure : StudioHeaderFigures::figures(model_.snapshot())) {
        auto* label = new SymbolText({}, figure.label, ui::font(9.5, QuilFontWeight::bold), ui::color(T::textMuted));
        auto* value = new SymbolText({}, figure.value, ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced),
                                     ui::color(figure.color));
        figureTexts_.emplace_back(label, value);
        stats.push_back(row(4, {label, value}));
    }
    auto* pill = new FiguresPill(row(10, stats));
    pill->setObjectName("figuresPill");
    if (pill_) {
        delete figuresLayout_->replaceWidget(pill_, pill);
        delete pill_;
    } else {
        figuresLayout_->addWidget(pill, 0, Qt::AlignVCenter);
    }
    pill_ = pill;
    pill_->show();
}

std::vector<std::pair<std::string, std::string>> StudioHeaderBar::shownFigures() const {
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& [label, value] : figureTexts_) shown.emplace_back(label->text(), value->text());
    return shown;
}

void StudioHeaderBar::updateActions() {
    const bool offloading = model_.isOffloading();
    offload_->setText(ui::text(model_.text("Smart Offload", "Akıllı RAM Aç")));
    offload_->setShowsActivity(offloading);
    offload_->setEnabled(!offloading);

    const bool hudVisible = model_.isFloatingHUDVisible();
    hud_->setButtonStyle(quil::QuilGlassButtonStyle{hudVisible});
    hud_->setSymbolName(hudVisible ? "rectangle.inset.topright.filled" : "rectangle.dashed");
    hud_->setToolTip(ui::text(model_.text("Show / Hide Floating HUD (Ctrl+Alt+H)",
                                          "Yüzen HUD Göster / Gizle (Ctrl+Alt+H)")));

    const bool paused = model_.isPaused();
    pause_->setButtonStyle(quil::QuilGlassButtonStyle{paused});
    pause_->setSymbolName(paused ? "play.fill" : "pause.fill");
    pause_->setToolTip(ui::text(paused ? model_.text("Resume", "Devam Et") : model_.text("Pause", "Duraklat")));

    // Symbol-only buttons stay about square instead of taking a text button's width.
    for (quil::QuilButton* icon : {hud_, pause_}) icon->setFixedWidth(icon->sizeHint().height() + 12);

    feedback_->setLanguage(model_.language());
    language_->setLanguage(model_.language());
}

}  // namespace hivelo
