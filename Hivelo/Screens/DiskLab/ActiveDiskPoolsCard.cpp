/*
 * Builds the card that lists a StudioScreenModel's disk-backed pools: one DiskPoolRow per active
 * pool, plus one UnmappedDiskPoolRow per pool record that is not mapped, in a column that is
 * hidden when there are none. refresh() reads the pools, limits, palette and language from the
 * model. It hands each list to KeyedRows::sync with a key by pool id, a function that builds a row
 * and one that updates an existing row. Rows hold the pool they last showed and send each button
 * press back to the model with it. The model's busy state and reports are read only in set, so a
 * row's buttons and lines change only when the card refreshes.
 */
#include "Hivelo/Screens/DiskLab/ActiveDiskPoolsCard.h"

#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"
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
#include <QVBoxLayout>

namespace hivelo {

namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// Widgets in wrapping lines, each at its natural size.
QWidget* flowOf(double spacing, double lineSpacing, const std::vector<QWidget*>& items) {
    // The layout is created with host as its parent, so it manages host, and the widgets it is
    // given are laid out inside host.
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* flow = new quil::QuilFlowLayout(spacing, lineSpacing, host);
    for (QWidget* item : items) flow->addWidget(item);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width, the parent layout can ask how tall the wrapped lines are at the width
    // it offers.
    policy.setHeightForWidth(true);
    host->setSizePolicy(policy);
    return host;
}

quil::QuilButton* actionButton(const std::string& text, const std::string& name) {
    // Each button gets a fixed object name, such as "verify", that findChild can look it up by.
    auto* button = glassButton(text, {}, false, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    button->setObjectName(QString::fromStdString(name));
    return button;
}

}  // namespace

// MARK: DiskPoolRow

DiskPoolRow::DiskPoolRow(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    chip_ = new SymbolText("memorychip.fill", {}, ui::font(QuilTextStyle::title3), {});
    title_ = new SymbolText({}, {}, ui::font(QuilTextStyle::callout, QuilFontWeight::semibold), qcolor(T::textPrimary));
    title_->setElides(true);
    mode_ = new CapsuleBadge({}, {}, ui::font(9.5, QuilFontWeight::bold), qcolor(T::textSecondary), qcolor(T::surface3), 6,
                             1.5);
    disk_ = new SymbolText({}, {}, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textMuted));
    path_ = new MiddleElidedText({}, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textMuted));
    auto* text = column(2, {flowOf(6, 3, {title_, mode_, disk_}), path_});
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QWidget* identity = row(10, {chip_, text});

    stressSize_ = new DiskLabSegmentedPicker(ActiveDiskPoolsCard::kStressPickerWidth);
    stressSize_->setObjectName(QStringLiteral("stressSize"));
    connect(stressSize_, &DiskLabSegmentedPicker::picked, this, [this](int index) {
        // The index is checked against the current presets_, which set() replaces. An index that
        // is out of range is ignored.
        if (index < 0 || index >= static_cast<int>(presets_.size())) return;
        const std::int64_t megabytes = presets_[static_cast<std::size_t>(index)];
        // The choice goes into the configuration, not into the row. set() reads it back through
        // shownStressWriteMB on the next refresh.
        model_.modifyConfig([megabytes](HiveloConfiguration& c) { c.diskLab.stressWriteMB = megabytes; });
    });
    stressWrite_ = actionButton({}, "stressWrite");
    connect(stressWrite_, &QAbstractButton::clicked, this, [this] {
        // A stress write on any pool blocks a new one, matching the disabled state set in set().
        if (model_.isStressTestingPoolID()) return;
        // The write uses shownStressMB_, the size the picker shows, rather than the raw configured
        // value.
        model_.stressWriteDiskPool(pool_, shownStressMB_);
    });
    verify_ = actionButton({}, "verify");
    connect(verify_, &QAbstractButton::clicked, this, [this] { model_.verifyDiskPool(pool_); });
    release_ = actionButton({}, "release");
    connect(release_, &QAbstractButton::clicked, this, [this] { model_.releaseDiskPool(pool_); });
    QWidget* actions = flowOf(6, 6, {stressSize_, stressWrite_, verify_, release_});

    arrangement_ = new RowOrColumn(identity, actions, 8, 8);
    arrangement_->setTrailingWraps(true);
    stressLine_ = wrappingText({}, ui::font(10.5, QuilFontWeight::medium, QuilFontDesign::monospaced), {});
    verificationLine_ = wrappingText({}, ui::font(10.5, QuilFontWeight::semibold, QuilFontDesign::monospaced), {});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new FilledPanel(column(6, {arrangement_, stressLine_, verificationLine_}), qcolor(T::surface2), 8, 10, 10));
    keepFocusOnClick(this);
}

void DiskPoolRow::set(const DiskPoolAllocation& pool, const DynamicLimitsProfile& limits, QColor accent) {
    StudioScreenModel& m = model_;
    pool_ = pool;
    // Names each row after its pool, for example "pool-" followed by the id.
    setObjectName(QString::fromStdString("pool-" + pool.id));
    chip_->setColor(accent);
    title_->setText(poolTitleLine(pool));
    mode_->setText(screenText(titleEN(pool.allocationMode), titleTR(pool.allocationMode), m.language()));
    const std::string onDisk = quil::QuilByteFormatter::format(pool.actualDiskBytes);
    disk_->setText(m.text("Disk: " + onDisk, "Diskte: " + onDisk));
    path_->setText(pool.filePath);

    presets_ = limits.stressWritePresetsMB;
    // The picker selects the preset equal to the shown size, and it stays at −1 (nothing selected)
    // when no preset matches.
    shownStressMB_ = shownStressWriteMB(m.config().diskLab.stressWriteMB, presets_);
    std::vector<std::string> titles;
    int selected = -1;
    for (std::size_t index = 0; index < presets_.size(); ++index) {
        titles.push_back(DynamicLimitsProfile::formatMB(presets_[index]));
        if (presets_[index] == shownStressMB_) selected = static_cast<int>(index);
    }
    stressSize_->setState(std::move(titles), selected);

    // The optional is compared with this pool's id, so this is true only when this pool is the one
    // being stressed.
    const bool stressingThis = m.isStressTestingPoolID() == pool.id;
    // Release and a second verification wait while the pool's mapping is being read or written.
    const bool busy = stressingThis || m.isVerifyingPool(pool.id);
    // While this pool is being written, the button shows an activity indicator in place of its
    // text.
    setButtonText(stressWrite_, stressingThis ? std::string() : m.text("Stress Write", "Stres Yaz"));
    stressWrite_->setShowsActivity(stressingThis);
    // The button is disabled while any pool is being stressed, not only this one.
    stressWrite_->setEnabled(!m.isStressTestingPoolID().has_value());
    setButtonText(verify_, m.text("Verify", "Doğrula"));
    verify_->setEnabled(!busy);
    setButtonText(release_, m.text("Unmap & Delete", "Kapat & Sil"));
    release_->setEnabled(!busy);

    const auto stress = m.poolStressReports().find(pool.id);
    const bool hasStress = stress != m.poolStressReports().end();
    // The line's text and colour change only when a report exists. Without one, the line is hidden
    // and keeps its old text.
    if (hasStress) {
        setLabelText(stressLine_, poolStressLine(stress->second, m.language()));
        setLabelColor(stressLine_, accent);
    }
    setShown(stressLine_, hasStress);
    const auto check = m.poolVerifications().find(pool.id);
    const bool hasCheck = check != m.poolVerifications().end();
    // The verification line is coloured from the check's own result, not from the accent.
    if (hasCheck) {
        setLabelText(verificationLine_, poolVerificationLine(check->second));
        setLabelColor(verificationLine_, qcolor(poolVerificationColor(check->second)));
    }
    setShown(verificationLine_, hasCheck);
}

// MARK: UnmappedDiskPoolRow

UnmappedDiskPoolRow::UnmappedDiskPoolRow(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* chip = new SymbolText("memorychip", {}, ui::font(QuilTextStyle::title3), qcolor(T::textMuted));
    title_ = new SymbolText({}, {}, ui::font(QuilTextStyle::callout, QuilFontWeight::semibold), qcolor(T::textSecondary));
    title_->setElides(true);
    state_ = new CapsuleBadge({}, {}, ui::font(9.5, QuilFontWeight::bold), qcolor(T::warning), qcolor(T::surface3), 6, 1.5);
    reason_ = wrappingText({}, ui::font(10.5, QuilFontWeight::medium), qcolor(T::warning));
    path_ = new MiddleElidedText({}, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textMuted));
    auto* text = column(2, {flowOf(6, 3, {title_, state_}), reason_, path_});
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    release_ = actionButton({}, "releaseUnmapped");
    connect(release_, &QAbstractButton::clicked, this, [this] { model_.releaseUnmappedDiskPool(pool_); });
    auto* arrangement = new RowOrColumn(row(10, {chip, text}), release_, 8, 8);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new FilledPanel(arrangement, qcolor(T::surface1), 8, 10, 10));
    keepFocusOnClick(this);
}

void UnmappedDiskPoolRow::set(const UnmappedDiskPool& pool) {
    StudioScreenModel& m = model_;
    pool_ = pool;
    // The "unmapped-pool-" prefix keeps these names apart from the "pool-" names of the mapped
    // rows.
    setObjectName(QString::fromStdString("unmapped-pool-" + pool.record.id));
    title_->setText(poolTitleLine(pool.record));
    state_->setText(m.text("Not mapped", "Eşlenmedi"));
    setLabelText(reason_, unmappedPoolReason(pool, m.language()));
    path_->setText(pool.record.filePath);
    setButtonText(release_, m.text("Release", "Bırak"));
    // The file is on a drive that is away: forgetting the record now would leave the file there,
    // to come back as a new pool with the drive.
    release_->setEnabled(pool.reason != UnmappedDiskPool::Reason::volumeNotMounted);
}

// MARK: ActiveDiskPoolsCard

ActiveDiskPoolsCard::ActiveDiskPoolsCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 16, 14, parent) {
    title_ = new SymbolText("square.stack.3d.up.fill", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold),
                            qcolor(T::textPrimary));
    title_->setElides(true);
    totals_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, std::nullopt, QuilFontDesign::monospaced), {});
    totals_->setObjectName(QStringLiteral("poolTotals"));
    header_ = new RowOrColumn(title_, totals_, 8, 4);

    // The column starts hidden, and refresh shows it only while there are unmapped pools.
    unmappedHost_ = column(10, {});
    unmappedHost_->hide();
    auto* content = column(10, {header_, unmappedHost_});
    rows_ = std::make_unique<KeyedRows<std::string, DiskPoolRow>>(static_cast<QVBoxLayout*>(content->layout()), 1);
    unmappedRows_ =
        std::make_unique<KeyedRows<std::string, UnmappedDiskPoolRow>>(static_cast<QVBoxLayout*>(unmappedHost_->layout()));
    setContent(content);
    keepFocusOnClick(this);
}

ActiveDiskPoolsCard::~ActiveDiskPoolsCard() = default;

// Returns the rows in the order rows_->rows() yields them. The pointers belong to the widgets in
// the card's layout, not to the caller.
std::vector<DiskPoolRow*> ActiveDiskPoolsCard::rows() const {
    std::vector<DiskPoolRow*> rows;
    for (const auto& [id, row] : rows_->rows()) rows.push_back(row);
    return rows;
}

std::vector<UnmappedDiskPoolRow*> ActiveDiskPoolsCard::unmappedRows() const {
    std::vector<UnmappedDiskPoolRow*> rows;
    for (const auto& [id, row] : unmappedRows_->rows()) rows.push_back(row);
    return rows;
}

void ActiveDiskPoolsCard::refresh() {
    // The limits and the accent are read once per refresh and shared by every row.
    const DynamicLimitsProfile limits = model().dynamicLimits();
    const QColor accent = qcolor(quil::accentColor(model().config().palette));
    const auto& pools = model().activeDiskPools();

    title_->setText(model().text("Active Disk-Backed mmap Pools", "Aktif Disk-Destekli mmap Havuzları"));
    totals_->setText(diskPoolTotalsText(diskPoolTotals(pools), model().language()));
    totals_->setColor(accent);

    // The same function fills new rows and updates existing ones, so a fresh row shows exactly
    // what an updated row would.
    const auto show = [&](DiskPoolRow* row, const DiskPoolAllocation& pool) { row->set(pool, limits, accent); };
    rows_->sync(
        pools, [](const DiskPoolAllocation& pool) { return pool.id; },
        [&](const DiskPoolAllocation& pool) {
            // Each new row is filled before it is returned to sync.
            auto* row = new DiskPoolRow(model());
            show(row, pool);
            return row;
        },
        show);

    const auto& unmapped = model().unmappedDiskPools();
    unmappedRows_->sync(
        unmapped, [](const UnmappedDiskPool& pool) { return pool.record.id; },
        [&](const UnmappedDiskPool& pool) {
            auto* row = new UnmappedDiskPoolRow(model());
            row->set(pool);
            return row;
        },
        [](UnmappedDiskPoolRow* row, const UnmappedDiskPool& pool) { row->set(pool); });
    // The unmapped column stays hidden while the model reports no unmapped pools.
    setShown(unmappedHost_, !unmapped.empty());
}

}  // namespace hivelo
