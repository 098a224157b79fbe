/*
 * Builds the disk lab tab as one scrolling column and keeps it in step with the model. The
 * constructor makes the sub-tab bar, the storage picker and every card once, groups the cards into
 * one page per sub-tab, and adds all pages to the column; refresh then decides what shows. refresh
 * rereads the chosen sub-tab from the configuration, retitles and lights the bar's buttons, shows
 * only the chosen page, and passes new RAM disk sizes to that card only when they differ from the
 * last ones. A click on a sub-tab only writes the configuration through choose; the view itself
 * changes in the refresh that follows.
 */
#include "Hivelo/Screens/DiskLab/DiskMemoryLabView.h"

#include "Hivelo/Screens/DiskLab/ActiveDiskPoolsCard.h"
#include "Hivelo/Screens/DiskLab/DiskLabBenchmarkCard.h"
#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"
#include "Hivelo/Screens/DiskLab/DiskPoolCreatorCard.h"
#include "Hivelo/Screens/DiskLab/RAMDiskCard.h"
#include "Hivelo/Screens/DiskLab/SwapHeadroomRescueCard.h"
#include "Hivelo/Screens/DiskLab/VirtualSparseDiskCard.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace hivelo {

namespace {
namespace ui = quil::ui;
using quil::QuilFontWeight;
using quil::QuilTextStyle;
}  // namespace

DiskMemoryLabView::DiskMemoryLabView(StudioScreenModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    QVBoxLayout* layout = setUpTabColumn(this, column_, kInset, kSpacing);
    subTab_ = diskLabSubTab(model_.config().diskLab.selectedSubTabRaw);
    storagePicker_ = new DiskLabStoragePickerCard(model_);

    // The RAM disk card's sizes follow the limits and the configuration (see refresh).
    ramDiskSize_ = ramDiskCardSize(model_.dynamicLimits(), model_.config().diskLab.ramDiskSizeMB);
    sparseDisks_ = new VirtualSparseDiskCard(model_);
    poolCreator_ = new DiskPoolCreatorCard(model_);
    activePools_ = new ActiveDiskPoolsCard(model_);
    // The card starts from the same clamped size that ramDiskSize_ holds; llround turns the double
    // into whole megabytes, so 2047.6 becomes 2048.
    ramDisks_ = new RAMDiskCard(model_, ramDiskSize_.maxMB, std::llround(ramDiskSize_.clampedMB));
    banner_ = new DiskLabArchitectureBanner(model_);
    benchmark_ = new DiskLabBenchmarkCard(model_);
    rescue_ = new SwapHeadroomRescueCard(model_);
    // Each page sits at its sub-tab's enum value in pages_, the same index subTabPage reads, so
    // the enum's values must run from zero to below kAllDiskLabSubTabs.size().
    pages_[static_cast<std::size_t>(DiskLabSubTab::virtualDisks)] =
        hivelo::column(kSpacing, {sparseDisks_, poolCreator_, activePools_, ramDisks_});
    pages_[static_cast<std::size_t>(DiskLabSubTab::benchmark)] = hivelo::column(kSpacing, {banner_, benchmark_});
    pages_[static_cast<std::size_t>(DiskLabSubTab::swapRescue)] = hivelo::column(kSpacing, {rescue_});

    // All three pages are added, one under another; refresh hides every page but the chosen one,
    // and hides the picker on the swap rescue.
    layout->addWidget(subTabBar());
    layout->addWidget(storagePicker_);
    for (QWidget* page : pages_) layout->addWidget(page);
    layout->addStretch(1);
    ui::setScrolledContent(this, column_);
    // refresh is the callback handed to bindToModel, and it is the only place where titles, lit
    // buttons and shown pages are set.
    bindToModel(model_, this, [this] { refresh(); });
}

void DiskMemoryLabView::refresh() {
    // One reading of the limits for the bar and the sizes handed to the cards.
    const DynamicLimitsProfile limits = model_.dynamicLimits();
    // Rereading on every refresh is how a choice made through choose reaches subTab_.
    subTab_ = diskLabSubTab(model_.config().diskLab.selectedSubTabRaw);

    const std::string maxSparse = DynamicLimitsProfile::formatGB(limits.maxSparseDiskGB);
    const std::string titles[] = {
        model_.text("Virtual Disks & mmap (Max " + maxSparse + ")", "Sanal Diskler & mmap (Maks " + maxSparse + ")"),
        model_.text("RAM vs. SSD Benchmark", "RAM vs. SSD Hız Testi"),
        model_.text("SSD Swap Space Rescue", "SSD Swap Alanı Kurtar"),
    };
    // Buttons, titles and kAllDiskLabSubTabs entries are paired by index, so the buttons made in
    // subTabBar must keep the same order as the titles and that list.
    for (std::size_t index = 0; index < subTabButtons_.size(); ++index) {
        setButtonText(subTabButtons_[index], titles[index]);
        setGlassButtonActive(subTabButtons_[index], kAllDiskLabSubTabs[index] == subTab_);
    }

    setShown(storagePicker_, subTab_ != DiskLabSubTab::swapRescue);
    for (DiskLabSubTab tab : kAllDiskLabSubTabs) setShown(subTabPage(tab), tab == subTab_);
    // Shown while either list has a pool, mapped or not.
    setShown(activePools_, !model_.activeDiskPools().empty() || !model_.unmappedDiskPools().empty());

    // The RAM disk card keeps its name field and slider; later limits and stored sizes reach it
    // through setSizes, so a drag is never cut short.
    const ClampedSizeMB size = ramDiskCardSize(limits, model_.config().diskLab.ramDiskSizeMB);
    // Unchanged sizes skip setSizes, so the RAM disk card keeps the size it worked out from its
    // own slider; only a new limit or a new stored size resets it.
    if (!(size == ramDiskSize_)) {
        ramDiskSize_ = size;
        ramDisks_->setSizes(size.maxMB, std::llround(size.clampedMB));
    }
}

// Called once, from the constructor: each subTabButton call appends to subTabButtons_, so a second
// bar would double the list that refresh walks.
QWidget* DiskMemoryLabView::subTabBar() {
    auto* bar = new QWidget;
    bar->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(static_cast<int>(kSubTabSpacing));
    layout->addWidget(subTabButton(DiskLabSubTab::virtualDisks, "externaldrive.fill.badge.plus"));
    layout->addWidget(subTabButton(DiskLabSubTab::benchmark, "speedometer"));
    layout->addWidget(subTabButton(DiskLabSubTab::swapRescue, "externaldrive.badge.checkmark"));
    layout->addStretch(1);

    // Scrolls sideways without indicators where the window is narrower than the buttons.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("subTabBar"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(bar);
    showGroundThrough(scroll);
    // The buttons' height does not depend on their titles.
    scroll->setFixedHeight(bar->sizeHint().height());
    return scroll;
}

quil::QuilButton* DiskMemoryLabView::subTabButton(DiskLabSubTab tab, const std::string& symbol) {
    // Made without a title; refresh sets it along with the lit state.
    auto* button = glassButton({}, symbol, false, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    button->setObjectName(QString::fromStdString("subTab-" + rawValue(tab)));
    // The click only records the choice; the bar and pages change on the next refresh.
    connect(button, &QAbstractButton::clicked, this, [this, tab] { choose(tab); });
    keepFocusOnClick(button);
    subTabButtons_.push_back(button);
    return button;
}

void DiskMemoryLabView::choose(DiskLabSubTab tab) {
    // Stored as the raw value, the same form refresh reads back through diskLabSubTab.
    model_.modifyConfig([tab](HiveloConfiguration& c) { c.diskLab.selectedSubTabRaw = rawValue(tab); });
    // The rescue card lists what one scan found; a scan already running or done is enough.
    if (tab == DiskLabSubTab::swapRescue && model_.reclaimableCaches().empty() && !model_.isScanningCaches())
        model_.scanReclaimableCaches();
}

}  // namespace hivelo
