/*
 * Builds the App Freezer tab's widgets once in the constructor; afterwards refresh() only rewrites
 * their texts, checks, colours and visibility and syncs the list rows. The model binding calls
 * refresh() on model changes, and the search, frozen-only and leaks controls call it directly
 * after changing the local filter_. The user-apps box, sort picker and auto-thaw switch write the
 * configuration through modifyConfig and do not call refresh() themselves, so their effect shows
 * once the binding runs. updateList stores the filtered groups in listed_ and lets KeyedRows keep
 * one AppFreezerListEntry per group id, and resizeEvent decides from the list card's width whether
 * the RSS column is shown.
 */
#include "Hivelo/Screens/Freezer/AppFreezerView.h"

#include "Hivelo/Screens/Freezer/AppFreezerRow.h"
#include "Hivelo/Screens/Shared/GlassCheckBox.h"
#include "Hivelo/Screens/Shared/GlassSwitch.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// The caller takes the box by adding it to a layout; the font is set here so every filter box
// shares the caption style.
GlassCheckBox* checkBox(QFont font, const char* name) {
    auto* box = new GlassCheckBox;
    box->setObjectName(name);
    box->setFont(font);
    return box;
}

// A one-pixel-high frame painted in the palette's Window colour; autoFillBackground is what makes
// the frame paint that colour at all.
QWidget* divider(QColor color) {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

}  // namespace

// MARK: Sort picker

AppFreezerSortPicker::AppFreezerSortPicker(QWidget* parent) : QWidget(parent) {
    // The size never changes, so segmentRect's equal split stays stable and the layout cannot
    // stretch the segments.
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
}

// refresh() calls this on every pass, so the early return saves a repaint when neither the mode
// nor the language changed.
void AppFreezerSortPicker::setState(AppFreezerSortMode selected, quil::QuilLanguage language) {
    if (selected == selected_ && language == language_) return;
    selected_ = selected;
    language_ = language;
    update();
}

// Position in kAllAppFreezerSortModes times an equal share of the width; e.g. 325 px over six
// modes gives 54.17 px, and index 2 spans 108.33 to 162.5, which toAlignedRect rounds outward to x
// 108, width 55. A mode not in the array gets index equal to its size, a rect past the right edge.
QRect AppFreezerSortPicker::segmentRect(AppFreezerSortMode mode) const {
    const auto index = std::find(kAllAppFreezerSortModes.begin(), kAllAppFreezerSortModes.end(), mode) -
                       kAllAppFreezerSortModes.begin();
    const double segment = static_cast<double>(width()) / kAllAppFreezerSortModes.size();
    return QRectF(index * segment, 0, segment, height()).toAlignedRect();
}

void AppFreezerSortPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel border on pixel centres; cells are inset a further 2
    // px with radius 5 so the highlight follows the outer radius of 7.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(ui::continuousRoundedRect(bounds, 7), qcolor(T::surface1));
    ui::strokeInnerBorder(painter, bounds, 7, qcolor(T::borderSubtle));
    painter.setFont(ui::font(QuilTextStyle::caption, QuilFontWeight::medium));
    for (const auto mode : kAllAppFreezerSortModes) {
        const QRectF cell = QRectF(segmentRect(mode)).adjusted(2, 2, -2, -2);
        const bool chosen = mode == selected_;
        if (chosen) painter.fillPath(ui::continuousRoundedRect(cell, 5), qcolor(T::surface3));
        painter.setPen(qcolor(chosen ? T::textPrimary : T::textSecondary));
        painter.drawText(cell, Qt::AlignCenter, ui::text(segmentText(mode, language_)));
    }
}

// The press only emits picked; selected_ and the highlight change when setState is later called
// with the new mode. Because segment rects round outward, neighbours can share a pixel column, and
// the mode earlier in the array wins there.
void AppFreezerSortPicker::mousePressEvent(QMouseEvent* event) {
    for (const auto mode : kAllAppFreezerSortModes) {
        if (segmentRect(mode).contains(event->position().toPoint())) {
            Q_EMIT picked(mode);
            return;
        }
    }
}

// MARK: List entry

// A listed group's row with the divider below it, kept by group id.
class AppFreezerListEntry final : public QWidget {
public:
    // The row is created before the layout and passed to it, so the entry widget owns it; the
    // faint white divider under it separates list rows.
    AppFreezerListEntry(StudioScreenModel& model, AppFreezerFilterState& filter, int barRoom)
        : row_(new AppFreezerRow(model, filter, barRoom)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(row_);
        layout->addWidget(divider(QColor(255, 255, 255, 15)));
    }
    AppFreezerRow* row() const { return row_; }

private:
    AppFreezerRow* row_;
};

// MARK: Tab

AppFreezerView::AppFreezerView(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);

    auto* bannerBox = new QWidget;
    auto* bannerLayout = new QVBoxLayout(bannerBox);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    bannerLayout->addWidget(buildBanner());
    layout->addWidget(new quil::QuilGlassCard(14, 12, bannerBox));

    // Search, filter and sort row.
    search_ = new QLineEdit;
    search_->setObjectName("searchField");
    // No frame and a transparent Base let the FilledPanel's surface2 fill show through behind the
    // text.
    search_->setFrame(false);
    search_->setFont(ui::font(QuilTextStyle::callout));
    {
        QPalette palette = search_->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, qcolor(T::textPrimary));
        palette.setColor(QPalette::PlaceholderText, qcolor(T::textMuted));
        search_->setPalette(palette);
    }
    auto* searchField = new FilledPanel(
        row(6, {new SymbolText("magnifyingglass", {}, ui::font(QuilTextStyle::callout), qcolor(T::textMuted)), search_}),
        qcolor(T::surface2), 8, 10, 7);
    // The field grows with spare width but stays between 160 and 240 px.
    searchField->setMinimumWidth(160);
    searchField->setMaximumWidth(240);
    searchField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each keystroke updates the local filter and re-lists immediately.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_.searchText = text.toStdString();
        refresh();
    });

    const QFont caption = ui::font(QuilTextStyle::caption);
    userApps_ = checkBox(caption, "userAppsOnly");
    frozenOnly_ = checkBox(caption, "frozenOnly");
    leaks_ = checkBox(caption, "leaksOnly");
    connect(userApps_, &QCheckBox::toggled, this,
            [this](bool on) { model_.modifyConfig([on](HiveloConfiguration& c) { c.freezerShowOnlyRegularApps = on; }); });
    connect(frozenOnly_, &QCheckBox::toggled, this, [this](bool on) {
        filter_.showOnlyFrozen = on;
        refresh();
    });
    connect(leaks_, &QCheckBox::toggled, this, [this](bool on) {
        filter_.showOnlyLeaks = on;
        refresh();
    });
    sortPicker_ = new AppFreezerSortPicker;
    connect(sortPicker_, &AppFreezerSortPicker::picked, this, [this](AppFreezerSortMode mode) {
        // The mode is stored as its raw string; updateFilterRow reads it back through
        // appFreezerSortModeOrMemory to set the picker.
        model_.modifyConfig([mode](HiveloConfiguration& c) { c.freezerSortModeRaw = std::string(rawValue(mode)); });
    });
    auto* refreshButton = glassButton({}, "arrow.clockwise", false, ui::font(QuilTextStyle::caption));
    refreshButton->setObjectName("refresh");
    connect(refreshButton, &QAbstractButton::clicked, this, [this] { model_.refreshNow(); });
    refreshButton_ = refreshButton;

    // The field grows up to its widest, the checkboxes follow it, spare width stays at the end.
    auto* searchAndFilters = new QWidget;
    auto* filtersLayout = new QHBoxLayout(searchAndFilters);
    filtersLayout->setContentsMargins(0, 0, 0, 0);
    filtersLayout->setSpacing(10);
    // Stretch factor 1 makes the search field take spare width first, up to its 240 px maximum.
    filtersLayout->addWidget(searchField, 1);
    for (auto* box : {userApps_, frozenOnly_, leaks_}) filtersLayout->addWidget(box);
    filtersLayout->addStretch(0);
    auto* sortAndRefresh = row(8, {sortPicker_, refreshButton});
    // A fixed policy keeps the picker's 325 px and the button from being squeezed.
    sortAndRefresh->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(new FillingRowOrColumn(searchAndFilters, sortAndRefresh, 8, 8, -1));

    // List card.
    auto* listBox = new QWidget;
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listCard_ = new quil::QuilGlassCard(0, 12, listBox);
    listCard_->setObjectName("listCard");
    // Expanding vertically and stretch 1 give the list card all height left below the banner and
    // filter row.
    listCard_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(listCard_, 1);

    QWidget* columnHeader = buildHeader();
    listLayout->addWidget(columnHeader);
    listLayout->addWidget(divider(qcolor(T::borderSubtle)));

    resetButton_ = glassButton({}, {}, false, ui::font(QuilTextStyle::callout));
    resetButton_->setObjectName("resetFilters");
    // Clears the local filters and the search text, then sets user-apps-only back on in the
    // configuration and re-lists once.
    connect(resetButton_, &QAbstractButton::clicked, this, [this] {
        filter_.reset();
        {
            // Blocking signals keeps textChanged from running its own refresh() in the middle of
            // the reset.
            const QSignalBlocker blockSearch(search_);
            search_->clear();
        }
        model_.modifyConfig([](HiveloConfiguration& c) { c.freezerShowOnlyRegularApps = true; });
        refresh();
    });
    emptyText_ = new SymbolText({}, {}, ui::font(QuilTextStyle::callout, QuilFontWeight::semibold),
                                qcolor(T::textSecondary));
    emptyText_->setObjectName("emptyText");
    emptyState_ = column(
        10,
        {new SymbolText("line.3.horizontal.decrease.circle", {}, ui::font(28), qcolor(T::textMuted)), emptyText_,
         resetButton_},
        Qt::AlignHCenter);
    emptyState_->setObjectName("emptyState");
    // The empty state and the scroll area share the list card; updateList shows exactly one of
    // them.
    emptyState_->layout()->setContentsMargins(28, 28, 28, 28);
    listLayout->addWidget(emptyState_, 1);

    scroll_ = ui::glassScrollArea(nullptr);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* rowsBox = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rowsBox);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addStretch(1);
    // Rows are kept by group id, so a refresh updates existing rows in place instead of rebuilding
    // them.
    rows_ = std::make_unique<KeyedRows<std::string, AppFreezerListEntry>>(rowsLayout);
    // The rows' tint and dividers run from edge to edge of the card, under the bar; what they show
    // keeps clear of the bar's room, and so do the headers above their columns.
    ui::setScrolledContentUnderBar(scroll_, rowsBox);
    // setScrolledContentUnderBar turns on rowsBox's background, so it is turned off again after
    // that call; the order matters.
    rowsBox->setAutoFillBackground(false);  // the scroll area turns it on; the card shows through
    listLayout->addWidget(scroll_, 1);
    {
        // The header's right margin grows by the scroll bar's room, the same room each entry
        // receives, so header cells sit above their columns.
        QMargins margins = columnHeader->layout()->contentsMargins();
        margins.setRight(margins.right() + ui::scrollBarRoom(scroll_));
        columnHeader->layout()->setContentsMargins(margins);
    }

    // Every model change re-runs refresh().
    bindToModel(model_, this, [this] { refresh(); });
}

AppFreezerView::~AppFreezerView() = default;

QWidget* AppFreezerView::buildBanner() {
    // An invalid colour for now; updateBanner sets the palette's accent on each refresh.
    bannerSymbol_ = new SymbolText("snowflake.circle.fill", {}, ui::font(28), QColor());
    bannerTitle_ = new SymbolText({}, {}, ui::font(QuilTextStyle::headline), qcolor(T::textPrimary));
    bannerTitle_->setObjectName("bannerTitle");
    bannerDescription_ = ui::plainLabel({}, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary), true);
    bannerDescription_->setObjectName("bannerDescription");
    auto* textColumn = column(3, {bannerTitle_, bannerDescription_});
    auto* descriptionRow = row(12, {bannerSymbol_, textColumn});
    descriptionRow->layout()->setAlignment(bannerSymbol_, Qt::AlignVCenter);

    autoThawTitle_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold),
                                    qcolor(T::textPrimary));
    autoThawTitle_->setObjectName("autoThawTitle");
    autoThaw_ = new GlassSwitch;
    autoThaw_->setObjectName("autoThaw");
    connect(autoThaw_, &QAbstractButton::clicked, this, [this] {
        // The new value is the inverse of the configured one, not the switch's own state;
        // updateBanner then redraws the switch with setOn.
        const bool on = !model_.config().autoFreeze.autoThawOnFocus;
        model_.modifyConfig([on](HiveloConfiguration& c) { c.autoFreeze.autoThawOnFocus = on; });
    });
    autoThawRow_ = row(8, {autoThawTitle_, autoThaw_});
    autoThawRow_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    bannerButtons_ = new QWidget;
    auto* flow = new quil::QuilFlowLayout(8, 6, bannerButtons_);
    const QFont buttonFont = ui::font(QuilTextStyle::caption, QuilFontWeight::medium);
    idleTabs_ = glassButton({}, "square.stack.3d.down.right", false, buttonFont);
    idleTabs_->setObjectName("freezeIdleTabs");
    // kIdleTabsMinimumMB is 150, matching the ">= 150 MB" in the button's tool tip.
    connect(idleTabs_, &QAbstractButton::clicked, this, [this] { model_.freezeIdleBrowserRenderers(kIdleTabsMinimumMB); });
    flow->addWidget(idleTabs_);
    topIdle_ = glassButton({}, "snowflake", false, buttonFont);
    topIdle_->setObjectName("freezeTop5");
    // Freezes at most kTopIdleLimit (5) idle apps; "Freeze All Idle" uses the same call with a
    // limit of 30.
    connect(topIdle_, &QAbstractButton::clicked, this, [this] { model_.freezeTopIdleApps(kTopIdleLimit); });
    flow->addWidget(topIdle_);
    allIdle_ = glassButton({}, {}, false, buttonFont);
    allIdle_->setObjectName("freezeAllIdle");
    connect(allIdle_, &QAbstractButton::clicked, this, [this] { model_.freezeTopIdleApps(kAllIdleLimit); });
    flow->addWidget(allIdle_);
    thawAll_ = new quil::QuilButton({}, quil::QuilPrimaryButtonStyle{});
    thawAll_->setLabelFont(buttonFont);
    thawAll_->setSymbolName("sun.max.fill");
    thawAll_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    thawAll_->setObjectName("thawAll");
    // Its place is kept while it is hidden, so its coming and going moves nothing else: the
    // description keeps its lines and the list stays where the pointer aims.
    {
        QSizePolicy policy = thawAll_->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        thawAll_->setSizePolicy(policy);
    }
    connect(thawAll_, &QAbstractButton::clicked, this, [this] { model_.thawAllFrozenApps(); });
    flow->addWidget(thawAll_);

    bannerControls_ = new QWidget;
    auto* controlsLayout = new QVBoxLayout(bannerControls_);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(6);
    controlsLayout->addWidget(autoThawRow_);
    controlsLayout->addWidget(bannerButtons_);
    // Aligns the auto-thaw row right when isRow is true and left otherwise.
    auto arrange = [controlsLayout, autoThaw = autoThawRow_](bool isRow) {
        controlsLayout->setAlignment(autoThaw, isRow ? Qt::AlignRight : Qt::AlignLeft);
    };
    auto* content = new FillingRowOrColumn(descriptionRow, bannerControls_, 24, 10, 300, arrange);
    content->setObjectName("bannerContent");
    return content;
}

QWidget* AppFreezerView::buildHeader() {
    const QFont font = ui::font(QuilTextStyle::caption2, QuilFontWeight::bold);
    const QColor muted = qcolor(T::textMuted);
    // A fixed-width cell of the column header.
    const auto cell = [&](SymbolText*& label, int width) {
        label = new SymbolText({}, {}, font, muted);
        auto* box = row(0, {nullptr, label});
        box->setFixedWidth(width);
        return box;
    };
    headerApplication_ = new SymbolText({}, {}, font, muted);
    headerApplication_->setElides(true);
    headerApplication_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The RSS label stays local because its text never changes; the view keeps the whole cell as
    // headerRSS_ so updateHeader can show or hide it.
    SymbolText* rss = nullptr;
    auto* footprint = cell(headerFootprint_, AppFreezerRow::kMemoryWidth);
    headerRSS_ = cell(rss, AppFreezerRow::kRSSWidth);
    // The same text in every language.
    rss->setText("RSS");
    auto* idle = cell(headerIdle_, AppFreezerRow::kIdleWidth);
    auto* actions = cell(headerActions_, AppFreezerRow::kActionsWidth);
    auto* header = new FilledPanel(row(AppFreezerRow::kSpacing, {headerApplication_, footprint, headerRSS_, idle, actions}),
                                   qcolor(T::surface2), 0, AppFreezerRow::kHPad, 9);
    header->setObjectName("columnHeader");
    return header;
}

AppFreezerRow* AppFreezerView::rowFor(const std::string& groupID) const {
    // Null when KeyedRows has no entry for the id, that is, when the group is not listed.
    auto* entry = rows_->row(groupID);
    return entry ? entry->row() : nullptr;
}

bool AppFreezerView::showsEmptyState() const { return !emptyState_->isHidden(); }

void AppFreezerView::refresh() {
    // Banner, filter row and header only set texts and states; updateList comes last and does the
    // filtering and row sync.
    updateBanner();
    updateFilterRow();
    updateHeader();
    updateList();
}

void AppFreezerView::updateBanner() {
    const auto& config = model_.config();
    // model_.text picks the English or Turkish string for the current language.
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    bannerSymbol_->setColor(qcolor(quil::accentColor(config.palette)));
    bannerTitle_->setText(t("App Freezer & Swap Offload Accelerator", "Uygulama Dondurucu & Swap Hızlandırıcı"));
    bannerDescription_->setText(ui::text(
        t("Freezes only safe user apps (system daemons & desktop background agents are locked out). Tabs "
          "stay open while Linux compresses and pages cold memory to swap. Focusing any frozen app wakes "
          "it immediately.",
          "Yalnızca güvenli kullanıcı uygulamalarını dondurur (sistem daemon'ları ve masaüstü arka plan "
          "ajanları korunur). Sekmeler kapanmadan Linux soğuk sayfaları swap alanına indirir; uygulamaya "
          "tıkladığınızda anında uyanır.")));
    const QColor accent = qcolor(quil::accentColor(config.palette));
    const std::string autoThawTitle = t("Auto-Thaw on Focus", "Odaklanınca Uyandır");
    autoThawTitle_->setText(autoThawTitle);
    autoThaw_->setLabel(ui::text(autoThawTitle));
    autoThaw_->setOn(config.autoFreeze.autoThawOnFocus, accent);

    const int renderers = model_.freezableBrowserRendererCount();
    const std::string count = std::to_string(renderers);
    // The count appears only when at least one renderer can be frozen, and the button is active
    // only then.
    idleTabs_->setText(ui::text(renderers >= 1 ? t("Freeze Idle Tabs (" + count + ")", "Pasif Sekmeleri Dondur (" + count + ")")
                                               : t("Freeze Idle Tabs", "Pasif Sekmeleri Dondur")));
    setGlassButtonActive(idleTabs_, renderers >= 1);
    idleTabs_->setToolTip(ui::text(
        t("Freeze heavy idle browser renderer tabs (>= 150 MB) while keeping browser UI & audio tabs responsive",
          "Tarayıcı arayüzü ve ses çalan sekmeleri bozmadan ağır pasif sekme renderer süreçlerini (>= 150 MB) dondurur")));
    topIdle_->setText(ui::text(t("Freeze Top 5 Idle", "5 Ağır Pasifi Dondur")));
    allIdle_->setText(ui::text(t("Freeze All Idle", "Tüm Pasifleri Dondur")));
    thawAll_->setText(ui::text(t("Thaw All", "Tümünü Uyandır")));
    // thawAll_ keeps its place while hidden, so showing it with the first frozen record shifts
    // nothing.
    setShown(thawAll_, model_.hasFrozenRecords());

    // The controls' natural width is that of their buttons on one line, "Thaw All" counted whether
    // shown or not (its place is kept).
    int buttonsWidth = 0;
    int counted = 0;
    for (auto* button : {idleTabs_, topIdle_, allIdle_, thawAll_})
        buttonsWidth += button->sizeHint().width() + (counted++ ? 8 : 0);
    const int width = std::max(buttonsWidth, autoThawRow_->sizeHint().width());
    // The maximum is set only when it changes, so a refresh that changes nothing does not touch
    // the banner layout.
    if (bannerControls_->maximumWidth() != width) bannerControls_->setMaximumWidth(width);
}

void AppFreezerView::updateFilterRow() {
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    const auto& config = model_.config();
    search_->setPlaceholderText(ui::text(t("Search apps or bundle IDs…", "Uygulama veya paket kimliği ara…")));
    // The field is rewritten only when filter_ differs from it, as after a reset; with signals
    // blocked, this does not re-enter refresh().
    if (search_->text().toStdString() != filter_.searchText) {
        const QSignalBlocker block(search_);
        search_->setText(ui::text(filter_.searchText));
    }
    // The blockers last to the end of the method, so setChecked cannot fire the toggled handlers,
    // which would write the configuration or refresh again.
    const QSignalBlocker b1(userApps_), b2(frozenOnly_), b3(leaks_);
    userApps_->setText(ui::text(t("User Apps Only", "Kullanıcı Uygulamaları")));
    userApps_->setChecked(config.freezerShowOnlyRegularApps);
    frozenOnly_->setText(ui::text(t("Frozen Only", "Sadece Donuklar")));
    frozenOnly_->setChecked(filter_.showOnlyFrozen);
    const int leaks = model_.suspectedLeakCount();
    const std::string count = std::to_string(leaks);
    leaks_->setText(ui::text(leaks < 1 ? t("Leaks", "Sızıntı") : t("Leaks (" + count + ")", "Sızıntı (" + count + ")")));
    leaks_->setChecked(filter_.showOnlyLeaks);
    const QColor accent = qcolor(quil::accentColor(config.palette));
    for (auto* box : {userApps_, frozenOnly_, leaks_}) box->setAccent(accent);
    sortPicker_->setState(appFreezerSortModeOrMemory(config.freezerSortModeRaw), model_.language());
    sortPicker_->setToolTip(ui::text(t("Sort", "Sırala")));
    refreshButton_->setToolTip(ui::text(t("Refresh", "Yenile")));
}

void AppFreezerView::updateHeader() {
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    headerApplication_->setText(t("Application (Grouped Helpers)", "Uygulama (Yardımcı Süreçler Dahil)"));
    headerFootprint_->setText(t("Footprint", "Fiziksel RAM"));
    // The RSS header cell follows showRSS_, which updateRSSColumn sets from the card's width.
    setShown(headerRSS_, showRSS_);
    headerIdle_->setText(t("Idle", "Boşta"));
    headerActions_->setText(t("Actions", "İşlemler"));
}

void AppFreezerView::updateList() {
    // Counts every filter-and-sort pass, whatever triggered it.
    ++listingCount_;
    listed_ = appFreezerFilteredGroups(model_.appGroups(), model_.appTrends(), model_.config(), filter_);
    const bool empty = listed_.empty();
    // Exactly one of the empty state and the scroll area is visible.
    setShown(emptyState_, empty);
    setShown(scroll_, !empty);
    emptyText_->setText(model_.text("No applications match the active filters.", "Seçili filtrelere uyan uygulama bulunamadı."));
    resetButton_->setText(ui::text(model_.text("Reset Filters", "Filtreleri Temizle")));

    // Keyed by g.id: the third function builds an entry for a group without one, the fourth
    // updates an existing entry's row with the new group data and the current RSS setting.
    rows_->sync(
        listed_, [](const AppMemoryGroup& g) { return g.id; },
        [this](const AppMemoryGroup& g) {
            // Each new row gets the scroll bar's room so its content keeps clear of the bar, as
            // the header does.
            auto* entry = new AppFreezerListEntry(model_, filter_, ui::scrollBarRoom(scroll_));
            entry->row()->setGroup(g, showRSS_);
            return entry;
        },
        [this](AppFreezerListEntry* entry, const AppMemoryGroup& g) { entry->row()->setGroup(g, showRSS_); });
}

void AppFreezerView::updateRSSColumn() {
    // The RSS column shows once the list card is at least 760 px wide: at 759 px it is hidden, at
    // 760 px shown.
    const bool show = listCard_->width() >= kRSSMinimumListWidth;
    if (show == showRSS_) return;
    showRSS_ = show;
    updateHeader();
    // Only listed groups have rows; each is re-set so its RSS cell appears or disappears with the
    // header.
    for (const auto& group : listed_)
        if (auto* row = rowFor(group.id)) row->setGroup(group, showRSS_);
}

void AppFreezerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The card's width follows once the layout has run.
    layout()->activate();
    updateRSSColumn();
}

}  // namespace hivelo
