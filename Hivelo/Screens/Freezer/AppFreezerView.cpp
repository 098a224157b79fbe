#include "Hivelo/Screens/Freezer/AppFreezerView.h"

#include "Hivelo/Screens/Freezer/AppFreezerRow.h"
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

QCheckBox* checkBox(QFont font, const char* name) {
    auto* box = new QCheckBox;
    box->setObjectName(name);
    box->setFont(font);
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, qcolor(T::textPrimary));
    palette.setColor(QPalette::ButtonText, qcolor(T::textPrimary));
    box->setPalette(palette);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

QWidget* divider(QColor color) {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

// A fixed-width cell of the column header.
QWidget* headerCell(const std::string& text, int width) {
    auto* label = new SymbolText({}, text, ui::font(QuilTextStyle::caption2, QuilFontWeight::bold), qcolor(T::textMuted));
    auto* cell = row(0, {nullptr, label});
    cell->setFixedWidth(width);
    return cell;
}

}  // namespace

// MARK: Sort picker

AppFreezerSortPicker::AppFreezerSortPicker(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
}

void AppFreezerSortPicker::setState(AppFreezerSortMode selected, quil::QuilLanguage language) {
    selected_ = selected;
    language_ = language;
    update();
}

QRect AppFreezerSortPicker::segmentRect(AppFreezerSortMode mode) const {
    const auto index = std::find(kAllAppFreezerSortModes.begin(), kAllAppFreezerSortModes.end(), mode) -
                       kAllAppFreezerSortModes.begin();
    const double segment = static_cast<double>(width()) / kAllAppFreezerSortModes.size();
    return QRectF(index * segment, 0, segment, height()).toAlignedRect();
}

void AppFreezerSortPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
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

void AppFreezerSortPicker::mousePressEvent(QMouseEvent* event) {
    for (const auto mode : kAllAppFreezerSortModes) {
        if (segmentRect(mode).contains(event->position().toPoint())) {
            Q_EMIT picked(mode);
            return;
        }
    }
}

// MARK: Tab

AppFreezerView::AppFreezerView(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);

    // Banner: rebuilt when what it shows changes (it holds no text being typed).
    auto* bannerBox = new QWidget;
    bannerLayout_ = new QVBoxLayout(bannerBox);
    bannerLayout_->setContentsMargins(0, 0, 0, 0);
    banner_ = new quil::QuilGlassCard(14, 12, bannerBox);
    layout->addWidget(banner_);

    // Search, filter and sort row: kept, so typing is never interrupted.
    search_ = new QLineEdit;
    search_->setObjectName("searchField");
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
    searchField->setMinimumWidth(160);
    searchField->setMaximumWidth(240);
    searchField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
    filtersLayout->addWidget(searchField, 1);
    for (auto* box : {userApps_, frozenOnly_, leaks_}) filtersLayout->addWidget(box);
    filtersLayout->addStretch(0);
    auto* sortAndRefresh = row(8, {sortPicker_, refreshButton});
    sortAndRefresh->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(new FillingRowOrColumn(searchAndFilters, sortAndRefresh, 8, 8, -1));

    // List card.
    auto* listBox = new QWidget;
    listLayout_ = new QVBoxLayout(listBox);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    listCard_ = new quil::QuilGlassCard(0, 12, listBox);
    listCard_->setObjectName("listCard");
    listCard_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(listCard_, 1);

    header_ = new QWidget;
    listLayout_->addWidget(header_);
    listLayout_->addWidget(divider(qcolor(T::borderSubtle)));

    auto* resetButton = glassButton({}, {}, false, ui::font(QuilTextStyle::callout));
    resetButton->setObjectName("resetFilters");
    connect(resetButton, &QAbstractButton::clicked, this, [this] {
        filter_.reset();
        {
            const QSignalBlocker blockSearch(search_);
            search_->clear();
        }
        model_.modifyConfig([](HiveloConfiguration& c) { c.freezerShowOnlyRegularApps = true; });
        refresh();
    });
    auto* emptyText = new SymbolText({}, {}, ui::font(QuilTextStyle::callout, QuilFontWeight::semibold),
                                     qcolor(T::textSecondary));
    emptyText->setObjectName("emptyText");
    emptyState_ = column(
        10,
        {new SymbolText("line.3.horizontal.decrease.circle", {}, ui::font(28), qcolor(T::textMuted)), emptyText,
         resetButton},
        Qt::AlignHCenter);
    emptyState_->setObjectName("emptyState");
    emptyState_->layout()->setContentsMargins(28, 28, 28, 28);
    listLayout_->addWidget(emptyState_, 1);

    scroll_ = ui::glassScrollArea(nullptr);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidgetResizable(true);
    auto* rowsBox = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsBox);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    rowsLayout_->addStretch(1);
    scroll_->setWidget(rowsBox);
    rowsBox->setAutoFillBackground(false);  // the scroll area turns it on; the card shows through
    listLayout_->addWidget(scroll_, 1);

    connect(&model_, &StudioScreenModel::stateChanged, this,
            [this] { ui::runOnceOnNextPass(this, refreshPending_, [this] { refresh(); }); });
    refresh();
}

AppFreezerRow* AppFreezerView::rowFor(const std::string& groupID) const {
    const auto found = rows_.find(groupID);
    return found == rows_.end() ? nullptr : found->second.row;
}

bool AppFreezerView::showsEmptyState() const { return !emptyState_->isHidden(); }

void AppFreezerView::refresh() {
    rebuildBanner();
    updateFilterRow();
    rebuildHeader();
    updateList();
}

void AppFreezerView::rebuildBanner() {
    const auto& config = model_.config();
    const int renderers = model_.freezableBrowserRendererCount();
    const bool frozen = model_.hasFrozenRecords();
    const std::string key = std::to_string(static_cast<int>(model_.language())) + "/" + std::to_string(renderers) +
                            "/" + std::to_string(frozen) + "/" + std::to_string(config.autoFreeze.autoThawOnFocus) +
                            "/" + std::to_string(static_cast<int>(config.palette));
    if (key == bannerKey_) return;
    bannerKey_ = key;
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };

    auto* symbol = new SymbolText("snowflake.circle.fill", {}, ui::font(28),
                                  qcolor(quil::accentColor(config.palette)));
    auto* title = new SymbolText({}, t("App Freezer & Swap Offload Accelerator", "Uygulama Dondurucu & Swap Hızlandırıcı"),
                                 ui::font(QuilTextStyle::headline), qcolor(T::textPrimary));
    title->setObjectName("bannerTitle");
    auto* description = ui::plainLabel(
        ui::text(t("Freezes only safe user apps (system daemons & desktop background agents are locked out). Tabs "
                   "stay open while Linux compresses and pages cold memory to swap. Focusing any frozen app wakes "
                   "it immediately.",
                   "Yalnızca güvenli kullanıcı uygulamalarını dondurur (sistem daemon'ları ve masaüstü arka plan "
                   "ajanları korunur). Sekmeler kapanmadan Linux soğuk sayfaları swap alanına indirir; uygulamaya "
                   "tıkladığınızda anında uyanır.")),
        ui::font(QuilTextStyle::caption), qcolor(T::textSecondary), true);
    description->setObjectName("bannerDescription");
    auto* textColumn = column(3, {title, description});
    auto* descriptionRow = row(12, {symbol, textColumn});
    descriptionRow->layout()->setAlignment(symbol, Qt::AlignVCenter);

    auto* autoThaw = checkBox(ui::font(QuilTextStyle::caption, QuilFontWeight::semibold), "autoThaw");
    autoThaw->setText(ui::text(t("Auto-Thaw on Focus", "Odaklanınca Uyandır")));
    autoThaw->setChecked(config.autoFreeze.autoThawOnFocus);
    connect(autoThaw, &QCheckBox::toggled, this,
            [this](bool on) { model_.modifyConfig([on](HiveloConfiguration& c) { c.autoFreeze.autoThawOnFocus = on; }); });

    auto* buttons = new QWidget;
    auto* flow = new quil::QuilFlowLayout(8, 6, buttons);
    const QFont buttonFont = ui::font(QuilTextStyle::caption, QuilFontWeight::medium);
    const std::string count = std::to_string(renderers);
    auto* idleTabs = glassButton(renderers >= 1 ? t("Freeze Idle Tabs (" + count + ")", "Pasif Sekmeleri Dondur (" + count + ")")
                                                : t("Freeze Idle Tabs", "Pasif Sekmeleri Dondur"),
                                 "square.stack.3d.down.right", renderers >= 1, buttonFont);
    idleTabs->setObjectName("freezeIdleTabs");
    idleTabs->setToolTip(ui::text(
        t("Freeze heavy idle browser renderer tabs (>= 150 MB) while keeping browser UI & audio tabs responsive",
          "Tarayıcı arayüzü ve ses çalan sekmeleri bozmadan ağır pasif sekme renderer süreçlerini (>= 150 MB) dondurur")));
    connect(idleTabs, &QAbstractButton::clicked, this, [this] { model_.freezeIdleBrowserRenderers(kIdleTabsMinimumMB); });
    flow->addWidget(idleTabs);
    auto* top = glassButton(t("Freeze Top 5 Idle", "5 Ağır Pasifi Dondur"), "snowflake", false, buttonFont);
    top->setObjectName("freezeTop5");
    connect(top, &QAbstractButton::clicked, this, [this] { model_.freezeTopIdleApps(kTopIdleLimit); });
    flow->addWidget(top);
    auto* all = glassButton(t("Freeze All Idle", "Tüm Pasifleri Dondur"), {}, false, buttonFont);
    all->setObjectName("freezeAllIdle");
    connect(all, &QAbstractButton::clicked, this, [this] { model_.freezeTopIdleApps(kAllIdleLimit); });
    flow->addWidget(all);
    if (frozen) {
        auto* thawAll = new quil::QuilButton(ui::text(t("Thaw All", "Tümünü Uyandır")), quil::QuilPrimaryButtonStyle{});
        thawAll->setLabelFont(buttonFont);
        thawAll->setSymbolName("sun.max.fill");
        thawAll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        thawAll->setObjectName("thawAll");
        connect(thawAll, &QAbstractButton::clicked, this, [this] { model_.thawAllFrozenApps(); });
        flow->addWidget(thawAll);
    }
    auto* controls = new QWidget;
    auto* controlsLayout = new QVBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(6);
    controlsLayout->addWidget(autoThaw);
    controlsLayout->addWidget(buttons);
    // The controls' natural width is that of their buttons on one line.
    int buttonsWidth = 0;
    for (int i = 0; i < flow->count(); ++i) buttonsWidth += flow->itemAt(i)->sizeHint().width() + (i ? 8 : 0);
    controls->setMaximumWidth(std::max(buttonsWidth, autoThaw->sizeHint().width()));
    auto arrange = [controlsLayout, autoThaw](bool isRow) {
        controlsLayout->setAlignment(autoThaw, isRow ? Qt::AlignRight : Qt::AlignLeft);
    };

    auto* content = new FillingRowOrColumn(descriptionRow, controls, 24, 10, 300, arrange);
    content->setObjectName("bannerContent");
    // Never rebuilt from a handler of its own controls: their changes reach it on the next pass.
    delete bannerContent_;
    bannerContent_ = content;
    bannerLayout_->addWidget(content);
}

void AppFreezerView::updateFilterRow() {
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    const auto& config = model_.config();
    search_->setPlaceholderText(ui::text(t("Search apps or bundle IDs…", "Uygulama veya paket kimliği ara…")));
    if (search_->text().toStdString() != filter_.searchText) {
        const QSignalBlocker block(search_);
        search_->setText(ui::text(filter_.searchText));
    }
    const QSignalBlocker b1(userApps_), b2(frozenOnly_), b3(leaks_);
    userApps_->setText(ui::text(t("User Apps Only", "Kullanıcı Uygulamaları")));
    userApps_->setChecked(config.freezerShowOnlyRegularApps);
    frozenOnly_->setText(ui::text(t("Frozen Only", "Sadece Donuklar")));
    frozenOnly_->setChecked(filter_.showOnlyFrozen);
    const int leaks = model_.suspectedLeakCount();
    const std::string count = std::to_string(leaks);
    leaks_->setText(ui::text(leaks < 1 ? t("Leaks", "Sızıntı") : t("Leaks (" + count + ")", "Sızıntı (" + count + ")")));
    leaks_->setChecked(filter_.showOnlyLeaks);
    sortPicker_->setState(appFreezerSortModeOrMemory(config.freezerSortModeRaw), model_.language());
    sortPicker_->setToolTip(ui::text(t("Sort", "Sırala")));
    refreshButton_->setToolTip(ui::text(t("Refresh", "Yenile")));
}

void AppFreezerView::rebuildHeader() {
    const std::string key = std::to_string(static_cast<int>(model_.language())) + "/" + std::to_string(showRSS_);
    if (key == headerKey_) return;
    headerKey_ = key;
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    auto* application = new SymbolText({}, t("Application (Grouped Helpers)", "Uygulama (Yardımcı Süreçler Dahil)"),
                                       ui::font(QuilTextStyle::caption2, QuilFontWeight::bold), qcolor(T::textMuted));
    application->setElides(true);
    application->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    std::vector<QWidget*> cells{application, headerCell(t("Footprint", "Fiziksel RAM"), AppFreezerRow::kMemoryWidth)};
    // The same text in every language.
    if (showRSS_) cells.push_back(headerCell("RSS", AppFreezerRow::kRSSWidth));
    cells.push_back(headerCell(t("Idle", "Boşta"), AppFreezerRow::kIdleWidth));
    cells.push_back(headerCell(t("Actions", "İşlemler"), AppFreezerRow::kActionsWidth));
    auto* header = new FilledPanel(row(AppFreezerRow::kSpacing, cells), qcolor(T::surface2), 0, AppFreezerRow::kHPad, 9);
    header->setObjectName("columnHeader");
    delete listLayout_->replaceWidget(header_, header);
    delete header_;
    header_ = header;
}

void AppFreezerView::updateList() {
    ++listingCount_;
    listed_ = appFreezerFilteredGroups(model_.appGroups(), model_.appTrends(), model_.config(), filter_);
    const bool empty = listed_.empty();
    emptyState_->setVisible(empty);
    scroll_->setVisible(!empty);
    if (auto* emptyText = emptyState_->findChild<SymbolText*>("emptyText")) {
        const std::string text =
            model_.text("No applications match the active filters.", "Seçili filtrelere uyan uygulama bulunamadı.");
        if (emptyText->text() != text) {
            auto* replacement = new SymbolText({}, text, ui::font(QuilTextStyle::callout, QuilFontWeight::semibold),
                                               qcolor(T::textSecondary));
            replacement->setObjectName("emptyText");
            delete emptyState_->layout()->replaceWidget(emptyText, replacement);
            delete emptyText;
        }
    }
    if (auto* reset = emptyState_->findChild<quil::QuilButton*>("resetFilters"))
        reset->setText(ui::text(model_.text("Reset Filters", "Filtreleri Temizle")));

    // Rows are kept by group id: a listed group updates its row, a new one gets a row, a row
    // whose group left the list goes.
    std::map<std::string, ListedRow> kept;
    for (const auto& group : listed_) {
        auto found = rows_.find(group.id);
        ListedRow entry;
        if (found != rows_.end()) {
            entry = found->second;
            rows_.erase(found);
        } else {
            entry.row = new AppFreezerRow(model_, filter_);
            entry.divider = divider(QColor(255, 255, 255, 15));
        }
        entry.row->setGroup(group, showRSS_);
        kept.emplace(group.id, entry);
    }
    for (auto& [id, gone] : rows_) {
        rowsLayout_->removeWidget(gone.row);
        rowsLayout_->removeWidget(gone.divider);
        // Rows act through the model, whose changes reach the tab on the next pass, so no row is
        // inside a handler of its own here.
        delete gone.row;
        delete gone.divider;
    }
    rows_ = std::move(kept);
    // Lay the rows out in the listed order, the stretch last.
    while (rowsLayout_->count() > 0) delete rowsLayout_->takeAt(0);
    for (const auto& group : listed_) {
        const auto& entry = rows_.at(group.id);
        rowsLayout_->addWidget(entry.row);
        rowsLayout_->addWidget(entry.divider);
        entry.row->show();
        entry.divider->show();
    }
    rowsLayout_->addStretch(1);
}

void AppFreezerView::updateRSSColumn() {
    const bool show = listCard_->width() >= kRSSMinimumListWidth;
    if (show == showRSS_) return;
    showRSS_ = show;
    rebuildHeader();
    for (const auto& group : listed_) rows_.at(group.id).row->setGroup(group, showRSS_);
}

void AppFreezerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The card's width follows once the layout has run.
    layout()->activate();
    updateRSSColumn();
}

}  // namespace hivelo
