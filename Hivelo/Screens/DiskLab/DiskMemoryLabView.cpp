#include "Hivelo/Screens/DiskLab/DiskMemoryLabView.h"

#include "Hivelo/Screens/DiskLab/ActiveDiskPoolsCard.h"
#include "Hivelo/Screens/DiskLab/DiskLabBenchmarkCard.h"
#include "Hivelo/Screens/DiskLab/DiskLabParts.h"
#include "Hivelo/Screens/DiskLab/DiskPoolCreatorCard.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/DiskLab/RAMDiskCard.h"
#include "Hivelo/Screens/DiskLab/SwapHeadroomRescueCard.h"
#include "Hivelo/Screens/DiskLab/VirtualSparseDiskCard.h"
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
    subTabBarSlot_ = new WidgetSlot;
    storagePicker_ = new DiskLabStoragePickerCard(model_);
    contentSlot_ = new WidgetSlot;
    layout->addWidget(subTabBarSlot_);
    layout->addWidget(storagePicker_);
    layout->addWidget(contentSlot_);
    layout->addStretch(1);
    setWidget(column_);

    subTab_ = diskLabSubTab(model_.config().diskLab.selectedSubTabRaw);
    contentSlot_->set(subTabContent(subTab_));
    connect(&model_, &StudioScreenModel::stateChanged, this,
            [this] { ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); }); });
    sync();
}

void DiskMemoryLabView::sync() {
    syncPending_ = false;
    // One reading of the limits for the bar and the sizes handed to the cards.
    const DynamicLimitsProfile limits = model_.dynamicLimits();
    const DiskLabSubTab tab = diskLabSubTab(model_.config().diskLab.selectedSubTabRaw);
    if (tab != subTab_) {
        subTab_ = tab;
        contentSlot_->set(subTabContent(subTab_));
    }
    subTabBarSlot_->set(subTabBar(limits));
    storagePicker_->setVisible(subTab_ != DiskLabSubTab::swapRescue);
    if (activePools_) activePools_->setVisible(!model_.activeDiskPools().empty());
    if (ramDiskSlot_) placeRAMDiskCard(limits);
    contentSlot_->setVisible(contentSlot_->child() && !contentSlot_->child()->findChildren<QWidget*>().isEmpty());
}

QWidget* DiskMemoryLabView::subTabBar(const DynamicLimitsProfile& limits) {
    subTabButtons_.clear();
    const std::string maxSparse = DynamicLimitsProfile::formatGB(limits.maxSparseDiskGB);
    auto* bar = new QWidget;
    bar->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(static_cast<int>(kSubTabSpacing));
    layout->addWidget(subTabButton(DiskLabSubTab::virtualDisks, "externaldrive.fill.badge.plus",
                                   model_.text("Virtual Disks & mmap (Max " + maxSparse + ")",
                                               "Sanal Diskler & mmap (Maks " + maxSparse + ")")));
    layout->addWidget(subTabButton(DiskLabSubTab::benchmark, "speedometer",
                                   model_.text("RAM vs. SSD Benchmark", "RAM vs. SSD Hız Testi")));
    layout->addWidget(subTabButton(DiskLabSubTab::swapRescue, "externaldrive.badge.checkmark",
                                   model_.text("SSD Swap Space Rescue", "SSD Swap Alanı Kurtar")));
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
    scroll->setFixedHeight(bar->sizeHint().height());
    return scroll;
}

quil::QuilButton* DiskMemoryLabView::subTabButton(DiskLabSubTab tab, const std::string& symbol, const std::string& title) {
    auto* button = glassButton(title, symbol, tab == subTab_, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    button->setObjectName(QString::fromStdString("subTab-" + rawValue(tab)));
    connect(button, &QAbstractButton::clicked, this, [this, tab] { choose(tab); });
    subTabButtons_.push_back(button);
    return button;
}

void DiskMemoryLabView::choose(DiskLabSubTab tab) {
    model_.modifyConfig([tab](HiveloConfiguration& c) { c.diskLab.selectedSubTabRaw = rawValue(tab); });
    // The rescue card lists what one scan found; a scan already running or done is enough.
    if (tab == DiskLabSubTab::swapRescue && model_.reclaimableCaches().empty() && !model_.isScanningCaches())
        model_.scanReclaimableCaches();
}

// The cards of each sub-tab, top to bottom, made when the sub-tab is chosen.
QWidget* DiskMemoryLabView::subTabContent(DiskLabSubTab tab) {
    poolCreator_ = nullptr;
    activePools_ = nullptr;
    ramDiskSlot_ = nullptr;
    std::vector<QWidget*> cards;
    switch (tab) {
        case DiskLabSubTab::virtualDisks:
            poolCreator_ = new DiskPoolCreatorCard(model_);
            activePools_ = new ActiveDiskPoolsCard(model_);
            activePools_->setVisible(!model_.activeDiskPools().empty());
            // The RAM disk card's sizes follow the limits and the configuration (placeRAMDiskCard).
            ramDiskSlot_ = new WidgetSlot;
            cards = {new VirtualSparseDiskCard(model_), poolCreator_, activePools_, ramDiskSlot_};
            placeRAMDiskCard(model_.dynamicLimits());
            break;
        case DiskLabSubTab::benchmark:
            cards = {new DiskLabArchitectureBanner(model_), new DiskLabBenchmarkCard(model_)};
            break;
        case DiskLabSubTab::swapRescue:
            cards = {new SwapHeadroomRescueCard(model_)};
            break;
    }
    auto* content = hivelo::column(kSpacing, cards);
    return content;
}

// The RAM disk card is made once per showing of the sub-tab and keeps its name field and slider;
// later limits and stored sizes reach it through setSizes, so a drag is never cut short.
void DiskMemoryLabView::placeRAMDiskCard(const DynamicLimitsProfile& limits) {
    const ClampedSizeMB size = ramDiskCardSize(limits, model_.config().diskLab.ramDiskSizeMB);
    auto* card = dynamic_cast<RAMDiskCard*>(ramDiskSlot_->child());
    if (!card) {
        ramDiskSlot_->set(new RAMDiskCard(model_, size.maxMB, std::llround(size.clampedMB)));
    } else if (!(size == ramDiskSize_)) {
        card->setSizes(size.maxMB, std::llround(size.clampedMB));
    }
    ramDiskSize_ = size;
}

}  // namespace hivelo
