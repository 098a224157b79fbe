/*
 * Builds the studio sidebar once inside a vertical scroll area: the navigation rows from
 * kNavItems, a stretch, the Frozen Guard card and the machine card. refresh is bound to the model
 * and writes the rows' states and the cards' texts, colours and visibility. Each write skips a
 * value that has not changed. Clicks only call the model (select a tab, thaw all, open a sibling),
 * and what they change shows on the next refresh. The widgets that refresh fills are kept as
 * members from the build methods, so these must run before refresh.
 */
#include "Hivelo/Screens/Studio/StudioSidebarView.h"

#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Studio/StudioSidebarParts.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <fmt/format.h>

namespace hivelo {

// The chip's one line, cut with an ellipsis when the card is narrower.
class StudioSidebarView::ChipText final : public SymbolText {
public:
    // Starts with empty text in bold caption2 in the muted colour. refresh fills it with the
    // chip's name.
    ChipText() : SymbolText({}, {}, quil::ui::font(quil::QuilTextStyle::caption2, quil::QuilFontWeight::bold),
                            qcolor(quil::QuilGlassTokens::textMuted)) {
        setElides(true);
    }
    void setText(std::string text) {
        // The label text is written straight into the base's label_, so the accessible name,
        // geometry and repaint are all updated here by hand. The early return skips them when
        // nothing changed.
        if (text == label_.text) return;
        label_.text = std::move(text);
        setAccessibleName(quil::ui::text(label_.text));
        updateGeometry();
        update();
    }
};

namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// Each row carries an English and a Turkish title. model_.text picks between them on each refresh.
struct NavItem {
    RAMStudioTab tab;
    const char* symbol;
    const char* en;
    const char* tr;
};

// The array's order is the rows' order from the top, and row i of nav_ is paired with entry i
// here.
constexpr NavItem kNavItems[] = {
    {RAMStudioTab::overview, "memorychip", "Memory & Swap Live", "Canlı RAM & Swap"},
    {RAMStudioTab::appFreezer, "snowflake", "App Freezer", "Uygulama Dondurucu"},
    {RAMStudioTab::activeOffload, "bolt.shield.fill", "Active Swap Offload", "Aktif Swap Aktarımı"},
    {RAMStudioTab::diskLab, "externaldrive.badge.timemachine", "Disk Pool & mmap Lab", "Disk Havuzu & mmap Lab"},
    {RAMStudioTab::settings, "slider.horizontal.3", "Rules & Settings", "Kurallar & Ayarlar"},
};

// The label starts empty; setLine gives it its text and colour.
QLabel* line(const QFont& font, QColor color, bool wraps = true) {
    auto* label = ui::plainLabel({}, font, color, wraps);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// The text and the palette are compared before they are set, so a refresh with the same values
// causes no relayout or repaint. Both the WindowText and the Text roles take the colour.
void setLine(QLabel* label, const std::string& text, QColor color) {
    const QString shown = ui::text(text);
    if (label->text() != shown) label->setText(shown);
    QPalette p = label->palette();
    if (p.color(QPalette::WindowText) != color) {
        p.setColor(QPalette::WindowText, color);
        p.setColor(QPalette::Text, color);
        label->setPalette(p);
    }
}

// Zero margins let the glass card's own padding be the only inset.
QVBoxLayout* stack(QWidget* host, int spacing) {
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

StudioSidebarView::StudioSidebarView(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("studioSidebar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("sidebarScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The column's width follows the area, so there is never anything to scroll sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    showGroundThrough(scroll_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    auto* column = new QWidget;
    column_ = column;
    column->setObjectName(QStringLiteral("sidebarColumn"));
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(6);

    for (std::size_t i = 0; i < nav_.size(); ++i) {
        const NavItem& item = kNavItems[i];
        auto* button = new SidebarNavButton(item.tab, item.symbol);
        // The tab is captured by value. The row shows as selected only once refresh reads
        // selectedTab back from the model.
        connect(button, &QAbstractButton::clicked, this, [this, tab = item.tab] { model_.setSelectedTab(tab); });
        nav_[i] = button;
        layout->addWidget(button);
    }
    // The stretch pushes both cards to the bottom when the area is taller than its contents.
    layout->addStretch(1);
    layout->addWidget(buildFrozenGuard());
    layout->addWidget(buildMachineCard());

    // The column is as wide as the area and as tall as the area or its rows and cards at that width,
    // whichever is more: never shorter than it needs, so nothing in it is squeezed. The bar lies in
    // the right padding, over no row or card: one beside the column would narrow it when it comes.
    bar_ = ui::setScrolledContentUnderBar(scroll_, column, kBarInset);
    bar_->setObjectName(QStringLiteral("sidebarScrollBar"));

    // refresh runs through this binding on model changes; all the widgets it touches exist by this
    // point.
    bindToModel(model_, this, [this] { refresh(); });
}

QSize StudioSidebarView::sizeHint() const { return {kWideWidth, column_->sizeHint().height()}; }

SymbolText* StudioSidebarView::chipText() const { return chip_; }

QWidget* StudioSidebarView::buildFrozenGuard() {
    auto* content = new QWidget;
    auto* layout = stack(content, 7);
    // The title is kept to one line so the status dot stays beside it.
    frozenTitle_ = line(ui::font(QuilTextStyle::caption2, QuilFontWeight::bold), qcolor(T::textMuted), false);
    frozenDot_ = new StatusDot(7);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(frozenTitle_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(frozenDot_, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    frozenCount_ = line(ui::font(QuilTextStyle::caption, QuilFontWeight::semibold), qcolor(T::textPrimary));
    frozenCount_->setObjectName(QStringLiteral("frozenGuardCount"));
    reclaimed_ = line(ui::font(10.5, QuilFontWeight::bold, QuilFontDesign::monospaced), qcolor(T::success));
    reclaimed_->setObjectName(QStringLiteral("frozenGuardReclaimed"));
    focusHint_ = line(ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    focusHint_->setObjectName(QStringLiteral("frozenGuardHint"));
    // The button starts without text; refresh sets the localised label.
    thawAll_ = new quil::QuilButton({}, quil::QuilGlassButtonStyle{true});
    thawAll_->setSymbolName("sun.max.fill");
    thawAll_->setLabelFont(ui::font(QuilTextStyle::caption2, QuilFontWeight::bold));
    thawAll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    thawAll_->setObjectName(QStringLiteral("frozenGuardThawAll"));
    connect(thawAll_, &QAbstractButton::clicked, this, [this] { model_.thawAllFrozenApps(); });
    for (QWidget* item : std::initializer_list<QWidget*>{frozenCount_, reclaimed_, focusHint_, thawAll_})
        layout->addWidget(item);

    frozenCard_ = new quil::QuilGlassCard(12, 12, content);
    frozenCard_->setObjectName(QStringLiteral("frozenGuardCard"));
    return frozenCard_;
}

QWidget* StudioSidebarView::buildMachineCard() {
    auto* content = new QWidget;
    auto* layout = stack(content, 4);
    chip_ = new ChipText;
    chip_->setObjectName(QStringLiteral("machineChip"));
    page_ = line(ui::font(10.5, QuilFontWeight::medium, QuilFontDesign::monospaced), qcolor(T::textPrimary));
    page_->setObjectName(QStringLiteral("machinePage"));
    health_ = line(ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textPrimary));
    health_->setObjectName(QStringLiteral("machineHealth"));
    self_ = line(ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textMuted));
    self_->setObjectName(QStringLiteral("machineSelf"));
    leaks_ = line(ui::font(10, QuilFontWeight::bold), qcolor(T::danger));
    leaks_->setObjectName(QStringLiteral("machineLeaks"));
    for (QWidget* item : std::initializer_list<QWidget*>{chip_, page_, health_, self_, leaks_}) layout->addWidget(item);

    auto* rule = new QWidget;
    rule->setObjectName(QStringLiteral("machineDivider"));
    rule->setAttribute(Qt::WA_TranslucentBackground);
    auto* ruleLayout = stack(rule, 0);
    ruleLayout->setContentsMargins(0, 2, 0, 2);
    ruleLayout->addWidget(divider());
    layout->addWidget(rule);

    varnok_ = new SiblingButton(quil::QuilSuiteApp::varnok, "Varnok");
    telmar_ = new SiblingButton(quil::QuilSuiteApp::telmar, "Telmar");
    auto* siblings = new QHBoxLayout;
    siblings->setContentsMargins(0, 0, 0, 0);
    siblings->setSpacing(6);
    for (SiblingButton* button : {varnok_, telmar_}) {
        // A click opens the sibling whether or not it is installed; the model receives the app
        // that was captured.
        connect(button, &QAbstractButton::clicked, this,
                [this, app = button->app()] { model_.openCompanionApp(app); });
        siblings->addWidget(button, 1, Qt::AlignVCenter);
    }
    layout->addLayout(siblings);

    machineCard_ = new quil::QuilGlassCard(11, 12, content);
    machineCard_->setObjectName(QStringLiteral("machineCard"));
    return machineCard_;
}

void StudioSidebarView::refresh() {
    // The palette's accent colours the selected rows, their badges, the Frozen Guard dot while
    // apps are frozen, and the health line.
    const QColor accent = qcolor(quil::accentColor(model_.config().palette));
    const int frozenApps = frozenAppCount(model_.frozenRecords());

    for (std::size_t i = 0; i < nav_.size(); ++i) {
        const NavItem& item = kNavItems[i];
        int badge = 0;
        // Only App Freezer and Disk Pool rows get a count; every other row passes 0, which shows
        // no badge.
        if (item.tab == RAMStudioTab::appFreezer) badge = frozenApps;
        if (item.tab == RAMStudioTab::diskLab) badge = diskLabBadgeCount(model_);
        nav_[i]->setState(model_.text(item.en, item.tr), model_.selectedTab() == item.tab, badge, accent);
    }

    // Frozen Guard.
    setLine(frozenTitle_, model_.text("Frozen Guard", "Donmuş Koruması"), qcolor(T::textMuted));
    frozenDot_->setColor(model_.frozenRecords().empty() ? qcolor(T::textMuted) : accent);
    // Three frozen groups give "3 app(s) frozen". The count is of groups, not of records.
    setLine(frozenCount_,
            frozenApps > 0 ? std::to_string(frozenApps) + model_.text(" app(s) frozen", " uygulama donuk")
                           : model_.text("No frozen apps", "Donmuş uygulama yok"),
            qcolor(T::textPrimary));
    const std::int64_t reclaimed = model_.totalReclaimedFromFrozenAppsBytes();
    // The line shows only above 10,000,000 bytes. Its text is set even while hidden, so it is
    // current when it appears.
    setShown(reclaimed_, reclaimed > kFrozenGuardReclaimedThresholdBytes);
    setLine(reclaimed_,
            model_.text("Offloaded from RAM: ", "RAM'den indirilen: ") + quil::QuilByteFormatter::format(reclaimed),
            qcolor(T::success));
    setLine(focusHint_,
            model_.config().autoFreeze.autoThawOnFocus
                ? model_.text("Clicking any frozen app auto-resumes it instantly.",
                              "Donmuş uygulamaya geçince anında uyanır.")
                : model_.text("Auto-thaw on focus is OFF.", "Odaklanınca oto-uyandırma KAPALI."),
            qcolor(T::textSecondary));
    thawAll_->setText(ui::text(model_.text("Thaw All Now", "Tümünü Uyandır")));
    // Thaw All is hidden when no app is frozen.
    setShown(thawAll_, frozenApps > 0);

    // Machine.
    const auto& snapshot = model_.snapshot();
    chip_->setText(model_.hardwareProfile().chipName);
    // No-break spaces keep each figure with its unit: a narrow card breaks the line only before "·".
    setLine(page_,
            fmt::format("VM\u00a0Page:\u00a0{}\u00a0KB ·\u00a0{}\u00a0swapfiles",
                        model_.hardwareProfile().pageSizeBytes / 1024, snapshot.swapFiles.size()),
            qcolor(T::textPrimary));
    setLine(health_, fmt::format("Health Score: {}/100", snapshot.healthScore()), accent);
    const std::int64_t footprint = model_.selfFootprintBytes();
    // A footprint of 0 or less hides the line.
    setShown(self_, footprint >= 1);
    setLine(self_, "Hivelo Self: " + quil::QuilByteFormatter::format(footprint), qcolor(T::textMuted));
    const int leaks = model_.suspectedLeakCount();
    setShown(leaks_, leaks >= 1);
    setLine(leaks_,
            "⚠ " + std::to_string(leaks) + model_.text(" suspected leak(s)", " sızıntı şüphesi"), qcolor(T::danger));

    const QColor live = qcolor(T::success);
    const QColor none = qcolor(T::textMuted);
    const bool varnokInstalled = model_.isSuiteAppInstalled(quil::QuilSuiteApp::varnok);
    // The dot is green while the model has a live status for the sibling, and muted otherwise. The
    // tooltip says whether clicking opens it or that it is not installed.
    varnok_->setState(model_.suiteVarnokStatus() ? live : none, varnokInstalled,
                      varnokInstalled ? model_.text("Open Varnok", "Varnok'i Aç")
                                      : model_.text("Varnok is not installed", "Varnok kurulu değil"));
    const bool telmarInstalled = model_.isSuiteAppInstalled(quil::QuilSuiteApp::telmar);
    telmar_->setState(model_.suiteTelmarStatus() ? live : none, telmarInstalled,
                      telmarInstalled ? model_.text("Open Telmar", "Telmar'ı Aç")
                                      : model_.text("Telmar is not installed", "Telmar kurulu değil"));
}

}  // namespace hivelo
