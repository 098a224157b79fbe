#include "Hivelo/Screens/DiskMemoryLabView.h"

#include "Hivelo/Screens/ActiveDiskPoolsCard.h"
#include "Hivelo/Screens/DiskLabParts.h"
#include "Hivelo/Screens/DiskPoolCreatorCard.h"
#include "Hivelo/Screens/OverviewActionParts.h"
#include "QuilKit/UI/QuilButton.h"
#include "QuilKit/UI/QuilUIPort.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hivelo {

namespace {
namespace ui = quil::ui;
using quil::QuilFontWeight;
using quil::QuilTextStyle;
}  // namespace

DiskMemoryLabView::DiskMemoryLabView(StudioScreenModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    showGroundThrough(this);

    column_ = new QWidget;
    column_->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(column_);
    const int inset = static_cast<int>(kInset);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(static_cast<int>(kSpacing));
    subTabBarSlot_ = new DiskLabSlot;
    storagePicker_ = new DiskLabStoragePickerCard(model_);
    contentSlot_ = new DiskLabSlot;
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
    HiveloConfiguration config = model_.config();
    config.diskLab.selectedSubTabRaw = rawValue(tab);
    model_.setConfig(std::move(config));
    // The rescue card lists what one scan found; a scan already running or done is enough.
    if (tab == DiskLabSubTab::swapRescue && model_.reclaimableCaches().empty() && !model_.isScanningCaches())
        model_.scanReclaimableCaches();
}

// The cards of each sub-tab, top to bottom, made when the sub-tab is chosen. The sparse disk,
// RAM disk, architecture, benchmark and swap rescue cards are views of their own, placed here.
QWidget* DiskMemoryLabView::subTabContent(DiskLabSubTab tab) {
    poolCreator_ = nullptr;
    activePools_ = nullptr;
    ramDiskSlot_ = nullptr;
    std::vector<QWidget*> cards;
    switch (tab) {
        case DiskLabSubTab::virtualDisks:
            // First: VirtualSparseDiskCard(model_).
            poolCreator_ = new DiskPoolCreatorCard(model_);
            activePools_ = new ActiveDiskPoolsCard(model_);
            activePools_->setVisible(!model_.activeDiskPools().empty());
            // Last: the RAM disk card, in a place of its own (placeRAMDiskCard).
            ramDiskSlot_ = new DiskLabSlot;
            cards = {poolCreator_, activePools_, ramDiskSlot_};
            placeRAMDiskCard(model_.dynamicLimits());
            break;
        case DiskLabSubTab::benchmark:
            // DiskLabArchitectureBanner(model_), then DiskLabBenchmarkCard(model_).
            break;
        case DiskLabSubTab::swapRescue:
            // SwapHeadroomRescueCard(model_) alone.
            break;
    }
    auto* content = hivelo::column(kSpacing, cards);
    return content;
}

// The RAM disk card takes its range and shown size when it is made: it is made again when either
// changes.
void DiskMemoryLabView::placeRAMDiskCard(const DynamicLimitsProfile& limits) {
    const ClampedSizeMB size = ramDiskCardSize(limits, model_.config().diskLab.ramDiskSizeMB);
    if (size == ramDiskSize_ && ramDiskSlot_->child()) return;
    ramDiskSize_ = size;
    // Here: ramDiskSlot_->set(new RAMDiskCard(model_, size.maxMB, roundedMB(size.clampedMB))).
    ramDiskSlot_->setVisible(ramDiskSlot_->child() != nullptr);
}

}  // namespace hivelo
