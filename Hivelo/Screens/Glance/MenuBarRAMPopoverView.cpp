#include "Hivelo/Screens/Glance/MenuBarRAMPopoverView.h"

#include "Hivelo/Screens/Shared/AppIconCache.h"
#include "Hivelo/Screens/Glance/GlanceSurfaceFigures.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "QuilKit/Foundation/QuilAppVersion.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Emblems/QuilBrandMark.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Feedback/QuilFeedbackButton.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace hivelo {

// A place in a layout whose one widget is replaced whole on every rebuild.
class MenuBarRAMPopoverView::Slot final : public QWidget {
public:
    Slot() {
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    void set(QWidget* content) {
        if (content_) {
            delete layout()->replaceWidget(content_, content);
            delete content_;
        } else {
            layout()->addWidget(content);
        }
        content_ = content;
        // A slot keeps to its content's width policy (the studio button keeps its natural width).
        setSizePolicy(content->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        updateGeometry();
    }

private:
    QWidget* content_ = nullptr;
};

namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// An application's icon, drawn at `side` points.
class IconView final : public QWidget {
public:
    IconView(AppIconCache::Icon icon, int side) : icon_(std::move(icon)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!icon_ || icon_->isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), *icon_);
    }

private:
    AppIconCache::Icon icon_;
};

QHBoxLayout* paddedRow(QWidget* host, int h, int v, int spacing) {
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(h, v, h, v);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

MenuBarRAMPopoverView::MenuBarRAMPopoverView(StudioScreenModel& model, std::function<void()> onOpenStudio,
                                             std::function<void()> onQuit, QWidget* parent,
                                             quil::QuilSuiteQuickActionsEnvironment& suite)
    : QWidget(parent), model_(model), onOpenStudio_(std::move(onOpenStudio)), onQuit_(std::move(onQuit)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header.
    auto* header = new QWidget;
    header->setAttribute(Qt::WA_TranslucentBackground);
    auto* headerLayout = paddedRow(header, 14, 11, 8);
    headerLayout->addWidget(new quil::QuilBrandMark(18, quil::QuilBrandMarkStyle::currentApp()), 0, Qt::AlignVCenter);
    headerLayout->addWidget(new SymbolText({}, "Hivelo", ui::font(14, QuilFontWeight::bold), qcolor(T::textPrimary)), 0,
                            Qt::AlignVCenter);
    pressureSlot_ = new Slot;
    headerLayout->addWidget(pressureSlot_, 0, Qt::AlignVCenter);
    headerLayout->addStretch(1);
    feedback_ = new quil::QuilFeedbackButton(
        "Hivelo", quil::QuilAppVersion::current(quil::QuilBundleInfo::mainBundle(), "1.0.0", "100"),
        quil::QuilFeedbackKind::feature, model_.language(), quil::QuilFeedbackButtonStyle::compactIcon);
    headerLayout->addWidget(feedback_, 0, Qt::AlignVCenter);
    studioSlot_ = new Slot;
    headerLayout->addWidget(studioSlot_, 0, Qt::AlignVCenter);
    root->addWidget(header);
    root->addWidget(divider());

    // The scrolled sections.
    scroll_ = ui::glassScrollArea(this);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    showGroundThrough(scroll_);
    auto* sections = new QWidget;
    sections->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(sections);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(11);
    memorySlot_ = new Slot;
    quickSlot_ = new Slot;
    bannerHost_ = new QWidget;
    bannerHost_->setAttribute(Qt::WA_TranslucentBackground);
    auto* bannerLayout = new QVBoxLayout(bannerHost_);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    consumersSlot_ = new Slot;
    strip_ = new quil::QuilSuiteQuickActionsStrip(
        quil::QuilSuiteApp::hivelo, std::nullopt, model_.suiteVarnokStatus(), model_.language(), true,
        [this](const std::string& message, bool) { model_.showToast(message, false); }, suite);
    for (QWidget* item : std::initializer_list<QWidget*>{memorySlot_, quickSlot_, bannerHost_, consumersSlot_, strip_})
        column->addWidget(item);
    column->addStretch(1);
    scroll_->setWidget(sections);
    root->addWidget(scroll_, 1);

    root->addWidget(divider());
    footerSlot_ = new Slot;
    root->addWidget(footerSlot_);

    connect(&model_, &StudioScreenModel::stateChanged, this, [this] {
        if (refreshPending_) return;
        refreshPending_ = true;
        QTimer::singleShot(0, this, [this] {
            if (refreshPending_) refresh();
        });
    });
    refresh();
}

void MenuBarRAMPopoverView::refresh() {
    refreshPending_ = false;
    const auto& snapshot = model_.snapshot();
    const QColor pressureColor = qcolor(hivelo::pressureColor(snapshot.pressureLevel));
    pressure_ = new CapsuleBadge({}, pressureWord(snapshot.pressureLevel, model_.language()),
                                 ui::font(QuilTextStyle::caption2, QuilFontWeight::bold), pressureColor,
                                 ui::withAlpha(pressureColor, 0.22), 7, 2);
    pressure_->setObjectName(QStringLiteral("popoverPressure"));
    pressureSlot_->set(pressure_);

    auto* studio = glassButton(model_.text("Studio", "Stüdyo"), "macwindow", false,
                               ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    studio->setObjectName(QStringLiteral("popoverStudio"));
    connect(studio, &QAbstractButton::clicked, this, [this] {
        if (onOpenStudio_) onOpenStudio_();
    });
    studio_ = studio;
    studioSlot_->set(studio);
    feedback_->setLanguage(model_.language());

    memorySlot_->set(buildMemoryCard());
    quickSlot_->set(buildQuickButtons());
    updateBanner();
    consumersSlot_->set(buildConsumersCard());
    strip_->setLanguage(model_.language());
    strip_->setVarnokStatus(model_.suiteVarnokStatus());
    footerSlot_->set(buildFooter());
}

QWidget* MenuBarRAMPopoverView::buildMemoryCard() {
    const auto& snapshot = model_.snapshot();
    gauge_ = new RAMRingGauge(snapshot.usedPercent(), "RAM", quil::QuilByteFormatter::format(snapshot.usedBytes),
                              pressureColor(snapshot.pressureLevel), 78, 7);
    gauge_->setObjectName(QStringLiteral("popoverGauge"));
    stats_.clear();
    std::vector<QWidget*> rows;
    for (const auto& stat : popoverStatRows(snapshot, model_.config().palette, model_.language())) {
        auto* label = new SymbolText({}, stat.label, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
        label->setElides(true);
        auto* value = new SymbolText({}, stat.value, ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced),
                                     qcolor(stat.color));
        stats_.push_back({label, value});
        auto* line = row(8, {label, nullptr, value});
        line->setAccessibleName(ui::text(stat.label + ": " + stat.value));
        rows.push_back(line);
    }
    auto* stats = column(4, rows);
    stats->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* top = row(14, {gauge_, stats});
    auto* card = new quil::QuilGlassCard(12, 12, column(10, {top, new SegmentedRAMBar(snapshot)}));
    card->setObjectName(QStringLiteral("popoverMemoryCard"));
    return card;
}

QWidget* MenuBarRAMPopoverView::buildQuickButtons() {
    const bool offloading = model_.isOffloading();
    auto* offload =
        new quil::QuilButton(ui::text(offloading ? model_.text("Offloading…", "Aktarılıyor…")
                                                 : model_.text("Smart RAM Offload", "Akıllı RAM Aç")),
                             quil::QuilPrimaryButtonStyle{});
    if (offloading)
        offload->setShowsActivity(true);
    else
        offload->setSymbolName("bolt.fill");
    offload->setEnabled(!offloading);
    offload->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    offload->setObjectName(QStringLiteral("popoverOffload"));
    connect(offload, &QAbstractButton::clicked, this,
            [this] { model_.runOffload(OffloadMode::gentleFreeze, kOffloadTargetMB); });
    offload_ = offload;

    const QFont countFont = ui::font(QuilTextStyle::caption, QuilFontWeight::semibold);
    browserTabs_ = nullptr;
    if (const int renderers = model_.freezableBrowserRendererCount(); renderers > 0) {
        auto* button = glassButton(std::to_string(renderers), "square.stack.3d.down.right", false, countFont);
        button->setToolTip(ui::text(model_.text("Freeze idle heavy browser tabs", "Ağır pasif tarayıcı sekmelerini dondur")));
        button->setObjectName(QStringLiteral("popoverBrowserTabs"));
        connect(button, &QAbstractButton::clicked, this,
                [this] { model_.freezeIdleBrowserRenderers(kBrowserRendererMinimumMB); });
        browserTabs_ = button;
    }
    thawAll_ = nullptr;
    if (const auto& frozen = model_.frozenRecords(); !frozen.empty()) {
        auto* button = glassButton(std::to_string(frozen.size()), "sun.max.fill", true, countFont);
        button->setToolTip(ui::text(model_.text("Thaw all frozen apps", "Tüm donmuş uygulamaları uyandır")));
        button->setObjectName(QStringLiteral("popoverThawAll"));
        connect(button, &QAbstractButton::clicked, this, [this] { model_.thawAllFrozenApps(); });
        thawAll_ = button;
    }
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(offload_, 1);
    if (browserTabs_) layout->addWidget(browserTabs_);
    if (thawAll_) layout->addWidget(thawAll_);
    return host;
}

void MenuBarRAMPopoverView::updateBanner() {
    const auto& progress = model_.activeOffloadBanner();
    if (!progress) {
        bannerHost_->setVisible(false);
        return;
    }
    if (!banner_) {
        banner_ = new quil::QuilOffloadProgressBanner(
            *progress, model_.language(), true, [this] { model_.cancelOffload(); },
            [this] { model_.dismissOffloadBanner(); });
        banner_->setObjectName(QStringLiteral("popoverBanner"));
        bannerHost_->layout()->addWidget(banner_);
    } else {
        banner_->setProgress(*progress);
        banner_->setLanguage(model_.language());
    }
    bannerHost_->setVisible(true);
}

QWidget* MenuBarRAMPopoverView::buildConsumersCard() {
    auto* title = new SymbolText({}, model_.text("Top Memory Consumers", "En Çok RAM Kullananlar"),
                                 ui::font(QuilTextStyle::caption, QuilFontWeight::bold), qcolor(T::textSecondary));
    auto* hint = new SymbolText({}, model_.text("Freeze → Swap", "Dondur → Swap"), ui::font(QuilTextStyle::caption2),
                                qcolor(T::textMuted));
    std::vector<QWidget*> items{row(8, {title, nullptr, hint})};

    consumers_.clear();
    emptyConsumers_ = nullptr;
    const auto chosen = topMemoryConsumers(model_.appGroups());
    if (chosen.empty()) {
        emptyConsumers_ = new SymbolText({}, model_.text("Scanning processes…", "Süreçler taranıyor…"),
                                         ui::font(QuilTextStyle::caption), qcolor(T::textMuted));
        auto* host = new QWidget;
        host->setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QHBoxLayout(host);
        layout->setContentsMargins(0, 14, 0, 14);
        layout->addWidget(emptyConsumers_, 0, Qt::AlignCenter);
        items.push_back(host);
    }
    const QColor accent = qcolor(quil::accentColor(model_.config().palette));
    for (const auto& group : chosen) {
        ConsumerRow entry;
        entry.groupID = group.id;
        auto* icon = new IconView(AppIconCache::shared().icon(group.appBundlePath), 18);
        entry.name = new SymbolText({}, group.displayName, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold),
                                    qcolor(T::textPrimary));
        entry.name->setElides(true);
        if (isShownFrozen(group)) {
            entry.frozenBadge = new CapsuleBadge({}, model_.text("FROZEN", "DONUK"), ui::font(8.5, QuilFontWeight::bold),
                                                 accent, ui::withAlpha(accent, 0.25), 4, 1);
        }
        entry.processCount = new SymbolText({}, std::to_string(group.processCount()) + " proc", ui::font(9.5),
                                            qcolor(T::textMuted));
        std::vector<QWidget*> nameItems{entry.name};
        if (entry.frozenBadge) nameItems.push_back(entry.frozenBadge);
        nameItems.push_back(nullptr);
        auto* nameLine = row(5, nameItems);
        auto* text = column(1, {nameLine, entry.processCount});
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        entry.memory = new SymbolText({}, consumerMemoryText(group),
                                      ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced), qcolor(T::textPrimary));
        const QFont symbolFont = ui::font(QuilTextStyle::caption2);
        switch (consumerAction(group)) {
        case ConsumerAction::resume: {
            auto* button = glassButton({}, "play.fill", true, symbolFont);
            button->setToolTip(ui::text(model_.text("Resume app", "Uygulamayı uyandır")));
            connect(button, &QAbstractButton::clicked, this, [this, group] { model_.thawGroup(group); });
            entry.action = button;
            break;
        }
        case ConsumerAction::freeze: {
            auto* button = glassButton({}, "snowflake", false, symbolFont);
            button->setToolTip(ui::text(
                model_.text("Freeze background app to offload RAM", "Arka plan uygulamasını dondur (RAM rahatlat)")));
            connect(button, &QAbstractButton::clicked, this, [this, group] { model_.freezeGroup(group); });
            entry.action = button;
            break;
        }
        case ConsumerAction::none:
            break;
        }
        std::vector<QWidget*> lineItems{icon, text, entry.memory};
        if (entry.action) lineItems.push_back(entry.action);
        auto* line = row(8, lineItems);
        line->setContentsMargins(0, 2, 0, 2);
        line->setObjectName(QStringLiteral("consumerRow"));
        items.push_back(line);
        consumers_.push_back(entry);
    }
    auto* card = new quil::QuilGlassCard(10, 12, column(7, items));
    card->setObjectName(QStringLiteral("popoverConsumers"));
    return card;
}

QWidget* MenuBarRAMPopoverView::buildFooter() {
    autoThaw_ = new SymbolText({},
                               model_.config().autoFreeze.autoThawOnFocus
                                   ? model_.text("Auto-Thaw on focus: ON", "Odaklanınca oto-uyandırma: AÇIK")
                                   : model_.text("Auto-Thaw on focus: OFF", "Odaklanınca oto-uyandırma: KAPALI"),
                               ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
    autoThaw_->setElides(true);
    auto* quit = new PlainButton({}, model_.text("Quit", "Çıkış"), ui::font(QuilTextStyle::caption),
                                 qcolor(T::textSecondary));
    quit->setObjectName(QStringLiteral("popoverQuit"));
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (onQuit_) onQuit_();
    });
    quit_ = quit;
    auto* footer = new QWidget;
    footer->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = paddedRow(footer, 14, 9, 8);
    layout->addWidget(autoThaw_, 1, Qt::AlignVCenter);
    layout->addWidget(quit, 0, Qt::AlignVCenter);
    footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return footer;
}

void MenuBarRAMPopoverView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    quil::QuilGroundBackground::paint(painter, QRectF(rect()), model_.config().palette, layoutDirection());
}

}  // namespace hivelo
