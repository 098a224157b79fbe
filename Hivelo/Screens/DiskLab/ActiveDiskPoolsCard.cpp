#include "Hivelo/Screens/DiskLab/ActiveDiskPoolsCard.h"

#include "Hivelo/Screens/DiskLab/DiskLabParts.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QLabel>

namespace hivelo {

namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// Widgets in wrapping lines, each at its natural size.
QWidget* flowOf(double spacing, double lineSpacing, const std::vector<QWidget*>& items) {
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* flow = new quil::QuilFlowLayout(spacing, lineSpacing, host);
    for (QWidget* item : items) flow->addWidget(item);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    host->setSizePolicy(policy);
    return host;
}

quil::QuilButton* actionButton(const std::string& text, const std::string& name) {
    auto* button = glassButton(text, {}, false, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    button->setObjectName(QString::fromStdString(name));
    return button;
}

}  // namespace

// MARK: ActiveDiskPoolsCard

ActiveDiskPoolsCard::ActiveDiskPoolsCard(StudioScreenModel& model, QWidget* parent) : RebuiltModelCard(model, 16, 14, parent) {
    refresh();
}

QWidget* ActiveDiskPoolsCard::buildContent() {
    rows_.clear();
    const DynamicLimitsProfile limits = model().dynamicLimits();
    const QColor accent = qcolor(quil::accentColor(model().config().palette));
    const auto& pools = model().activeDiskPools();

    auto* title = new SymbolText("square.stack.3d.up.fill",
                                 model().text("Active Disk-Backed mmap Pools", "Aktif Disk-Destekli mmap Havuzları"),
                                 ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    title->setElides(true);
    totals_ = new SymbolText({}, diskPoolTotalsText(diskPoolTotals(pools), model().language()),
                             ui::font(QuilTextStyle::caption, std::nullopt, QuilFontDesign::monospaced), accent);
    totals_->setObjectName(QStringLiteral("poolTotals"));
    header_ = new RowOrColumn(title, totals_, 8, 4);

    std::vector<QWidget*> items{header_};
    rows_.reserve(pools.size());
    for (const auto& pool : pools) items.push_back(poolRow(pool, limits, accent));
    return column(10, std::move(items));
}

QWidget* ActiveDiskPoolsCard::poolRow(const DiskPoolAllocation& pool, const DynamicLimitsProfile& limits, QColor accent) {
    Row& entry = rows_.emplace_back();
    entry.poolID = pool.id;
    QWidget* identity = poolIdentityInfo(pool, accent, entry);
    QWidget* actions = poolActionButtons(pool, limits, entry);
    entry.arrangement = new RowOrColumn(identity, actions, 8, 8);
    entry.arrangement->setTrailingWraps(true);
    std::vector<QWidget*> lines{entry.arrangement};
    const QFont lineFont = ui::font(10.5, QuilFontWeight::medium, QuilFontDesign::monospaced);
    if (auto stress = model().poolStressReports().find(pool.id); stress != model().poolStressReports().end()) {
        entry.stressLine = wrappingText(poolStressLine(stress->second, model().language()), lineFont, accent);
        lines.push_back(entry.stressLine);
    }
    if (auto check = model().poolVerifications().find(pool.id); check != model().poolVerifications().end()) {
        entry.verificationLine = wrappingText(poolVerificationLine(check->second),
                                              ui::font(10.5, QuilFontWeight::semibold, QuilFontDesign::monospaced),
                                              qcolor(poolVerificationColor(check->second)));
        lines.push_back(entry.verificationLine);
    }
    auto* panel = new FilledPanel(column(6, std::move(lines)), qcolor(T::surface2), 8, 10, 10);
    panel->setObjectName(QString::fromStdString("pool-" + pool.id));
    return panel;
}

QWidget* ActiveDiskPoolsCard::poolIdentityInfo(const DiskPoolAllocation& pool, QColor accent, Row& entry) {
    auto* chip = new SymbolText("memorychip.fill", {}, ui::font(QuilTextStyle::title3), accent);
    auto* title = new SymbolText({}, poolTitleLine(pool), ui::font(QuilTextStyle::callout, QuilFontWeight::semibold),
                                 qcolor(T::textPrimary));
    title->setElides(true);
    auto* mode = new CapsuleBadge({}, screenText(titleEN(pool.allocationMode), titleTR(pool.allocationMode), model().language()),
                                  ui::font(9.5, QuilFontWeight::bold), qcolor(T::textSecondary), qcolor(T::surface3), 6, 1.5);
    const std::string onDisk = quil::QuilByteFormatter::format(pool.actualDiskBytes);
    auto* disk = new SymbolText({}, model().text("Disk: " + onDisk, "Diskte: " + onDisk),
                                ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textMuted));
    entry.path = new MiddleElidedText(pool.filePath, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                    qcolor(T::textMuted));
    auto* text = column(2, {flowOf(6, 3, {title, mode, disk}), entry.path});
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return row(10, {chip, text});
}

QWidget* ActiveDiskPoolsCard::poolActionButtons(const DiskPoolAllocation& pool, const DynamicLimitsProfile& limits,
                                                Row& entry) {
    StudioScreenModel& m = model();
    const std::vector<std::int64_t>& presets = limits.stressWritePresetsMB;
    const std::int64_t shownMB = shownStressWriteMB(m.config().diskLab.stressWriteMB, presets);
    std::vector<std::string> titles;
    int selected = -1;
    for (std::size_t index = 0; index < presets.size(); ++index) {
        titles.push_back(DynamicLimitsProfile::formatMB(presets[index]));
        if (presets[index] == shownMB) selected = static_cast<int>(index);
    }
    entry.stressSize = new DiskLabSegmentedPicker(kStressPickerWidth);
    entry.stressSize->setObjectName(QStringLiteral("stressSize"));
    entry.stressSize->setState(std::move(titles), selected);
    connect(entry.stressSize, &DiskLabSegmentedPicker::picked, this, [this, presets](int index) {
        if (index < 0 || index >= static_cast<int>(presets.size())) return;
        const std::int64_t megabytes = presets[static_cast<std::size_t>(index)];
        model().modifyConfig([megabytes](HiveloConfiguration& c) { c.diskLab.stressWriteMB = megabytes; });
    });

    const bool stressingThis = m.isStressTestingPoolID() == pool.id;
    // Release and a second verification wait while the pool's mapping is being read or written.
    const bool busy = stressingThis || m.isVerifyingPool(pool.id);
    entry.stressWrite = actionButton(stressingThis ? std::string() : m.text("Stress Write", "Stres Yaz"), "stressWrite");
    entry.stressWrite->setShowsActivity(stressingThis);
    entry.stressWrite->setEnabled(!m.isStressTestingPoolID().has_value());
    connect(entry.stressWrite, &QAbstractButton::clicked, this, [this, pool, shownMB] {
        if (model().isStressTestingPoolID()) return;
        model().stressWriteDiskPool(pool, shownMB);
    });
    entry.verify = actionButton(m.text("Verify", "Doğrula"), "verify");
    entry.verify->setEnabled(!busy);
    connect(entry.verify, &QAbstractButton::clicked, this, [this, pool] { model().verifyDiskPool(pool); });
    entry.release = actionButton(m.text("Unmap & Delete", "Kapat & Sil"), "release");
    entry.release->setEnabled(!busy);
    connect(entry.release, &QAbstractButton::clicked, this, [this, pool] { model().releaseDiskPool(pool); });
    return flowOf(6, 6, {entry.stressSize, entry.stressWrite, entry.verify, entry.release});
}

}  // namespace hivelo
