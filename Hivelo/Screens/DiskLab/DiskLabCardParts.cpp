/*
 * Shared helpers for the disk lab cards: clamping and slider steps for the sparse-disk size, the
 * benchmark picker's fallback and summary, cache totals and labels, and setters that write a
 * widget property only when it differs, so cards can call them on every refresh. DiskLabSlider
 * snaps raw slider positions to a step grid counted from its lower bound before reporting them.
 * Its setRange and showValue block signals so model-driven updates never echo back through the
 * moved callback. diskLabNameField and syncNameField split the same way: the first reports user
 * edits, the second writes model text silently.
 */
#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"

#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Desktop/QuilFileManagerReveal.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilGlassInputField.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace hivelo {

using T = quil::QuilGlassTokens;

// The 8 GB floor keeps the upper bound above the 4 GB lower clamp, so the slider range never
// collapses.
std::int64_t sparseDiskUpperBoundGB(const DynamicLimitsProfile& limits) { return std::max<std::int64_t>(limits.maxSparseDiskGB, 8); }

// Clamps into [4, upper], applying the floor first; e.g. with upper 64, a stored 2 gives 4.0 and a
// stored 100 gives 64.0.
double sparseDiskClampedGB(std::int64_t storedGB, std::int64_t upperBoundGB) {
    return std::min(std::max(static_cast<double>(storedGB), 4.0), static_cast<double>(upperBoundGB));
}

// llround rounds halves away from zero, so 6.5 gives 7.
std::int64_t sparseDiskChosenGB(double clampedGB) { return std::llround(clampedGB); }

// Above 512 GB the step grows to 16, giving fewer stops; e.g. 256 GB gives 64 stops of 4 and 1024
// GB gives 64 stops of 16.
std::int64_t sparseDiskSliderStepGB(std::int64_t upperBoundGB) { return upperBoundGB < 512 ? 4 : 16; }

// Divides by 1024 and keeps two decimals; e.g. 1536 MB gives "1.50 GB".
std::string ramDiskSizeLabel(double clampedMB) { return fmt::format("{:.2f} GB", clampedMB / 1024.0); }

// Returns the stored size when it is one of the presets, else the first preset, else 128, which
// matches the picker's default selection.
std::int64_t benchmarkPickerSelectionMB(std::int64_t storedMB, const std::vector<std::int64_t>& presetsMB) {
    if (std::find(presetsMB.begin(), presetsMB.end(), storedMB) != presetsMB.end()) return storedMB;
    return presetsMB.empty() ? 128 : presetsMB.front();
}

std::string benchmarkSummaryText(const MmapBenchmarkResult& result, quil::QuilLanguage language) {
    const double slowdown = result.readSlowdownFactor();
    const double penalty = result.latencyPenaltyFactor();
    return screenText(fmt::format("Cold SSD is {:.1f}\u00d7 slower in throughput and ~{:.0f}\u00d7 higher in random "
                                  "fault latency than Physical RAM.",
                                  slowdown, penalty),
                      fmt::format("So\u011fuk SSD bant geni\u015fli\u011finde {:.1f}\u00d7 daha yava\u015f, rastgele "
                                  "sayfa gecikmesinde ~{:.0f}\u00d7 daha y\u00fcksek gecikmeli.",
                                  slowdown, penalty),
                      language);
}

std::int64_t reclaimableTotalBytes(const std::vector<ReclaimableCacheCategory>& categories) {
    std::int64_t total = 0;
    for (const auto& category : categories) total += category.sizeBytes;
    return total;
}

// The threshold is 10^9 bytes, so 999,999,999 bytes keeps the accent and 1,000,000,000 turns to
// the warning colour.
QColor cacheSizeColor(std::int64_t sizeBytes, QColor accent) {
    return sizeBytes >= 1'000'000'000 ? qcolor(T::warning) : accent;
}

// The file count uses the current locale's digit grouping.
std::string cachePathLine(const ReclaimableCacheCategory& category) {
    return category.path + "  \u00b7  " + QLocale().toString(static_cast<qlonglong>(category.fileCount)).toStdString() +
           " files";
}

bool revealDirectory(const std::filesystem::path& folder) {
    return quil::QuilFileManagerReveal::revealFolder(folder);
}

// MARK: text width

int oneLineWidth(const std::string& text, const QFont& font) {
    // The fractional advance is rounded up and one pixel added, so a widget given this width has
    // room for the whole text.
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(quil::ui::text(text)))) + 1;
}

// MARK: setters that change only what differs

void setGlassActive(quil::QuilButton* button, bool active) {
    // A button that already has a glass style with the same active flag is left alone; any other
    // style is replaced by a glass style.
    const auto* glass = std::get_if<quil::QuilGlassButtonStyle>(&button->buttonStyle());
    if (glass && glass->isActive == active) return;
    button->setButtonStyle(quil::QuilGlassButtonStyle{active});
}

void setButtonText(QAbstractButton* button, const std::string& text) {
    const QString wanted = quil::ui::text(text);
    if (button->text() != wanted) button->setText(wanted);
}

void setToolTipText(QWidget* widget, const std::string& text) {
    const QString wanted = quil::ui::text(text);
    if (widget->toolTip() != wanted) widget->setToolTip(wanted);
}

void setLabelText(QLabel* label, const std::string& text) {
    const QString wanted = quil::ui::text(text);
    if (label->text() != wanted) label->setText(wanted);
}

void setLabelColor(QLabel* label, QColor color) {
    // Only the WindowText role is compared and replaced; the label's other palette roles are kept.
    if (label->palette().color(QPalette::WindowText) == color) return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

void keepFocusOnClick(QWidget* root) {
    // The root is checked on its own because findChildren returns only descendants.
    if (auto* button = qobject_cast<QAbstractButton*>(root)) button->setFocusPolicy(Qt::TabFocus);
    for (auto* button : root->findChildren<QAbstractButton*>()) button->setFocusPolicy(Qt::TabFocus);
}

// MARK: name field and slider

QLineEdit* diskLabNameField(const std::string& placeholder, std::function<void(const std::string&)> edited) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(quil::ui::text(placeholder));
    field->setFont(quil::ui::font(12));
    quil::QuilGlassInputField::apply(field, 6, 8, 3);
    // textEdited fires only for user edits, not for setText, so model text written by
    // syncNameField is never reported back through edited.
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [edited = std::move(edited)](const QString& text) { edited(text.toStdString()); });
    return field;
}

void syncNameField(QLineEdit* field, const std::string& text) {
    const QString wanted = quil::ui::text(text);
    if (field->text() == wanted) return;
    // The blocker also silences textChanged and other signals for this write.
    const QSignalBlocker block(field);
    field->setText(wanted);
}

DiskLabSlider::DiskLabSlider(std::function<void(std::int64_t)> moved, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), moved_(std::move(moved)) {
    // Every raw position is snapped and, when the snap moved it, written back under a blocker so
    // the write does not re-enter this lambda; the callback then gets the snapped value.
    connect(this, &QSlider::valueChanged, this, [this](int raw) {
        const std::int64_t value = snapped(raw);
        if (value != raw) {
            const QSignalBlocker block(this);
            setValue(static_cast<int>(value));
        }
        if (moved_) moved_(value);
    });
}

// Blocked so a range change that clamps the current value reports no move. A step below 1 becomes
// 1, and an upper below lower collapses the range to the lower bound.
void DiskLabSlider::setRange(std::int64_t lower, std::int64_t upper, std::int64_t step) {
    const QSignalBlocker block(this);
    lower_ = lower;
    step_ = std::max<std::int64_t>(step, 1);
    QSlider::setRange(static_cast<int>(lower), static_cast<int>(std::max(lower, upper)));
    setSingleStep(static_cast<int>(step_));
    setPageStep(static_cast<int>(step_));
}

std::int64_t DiskLabSlider::snapped(int raw) const {
    // Steps are counted from lower_, not zero, and the result is clamped because rounding can pass
    // the top; e.g. range 4 to 10, step 4, raw 10 gives 1.5 steps, rounded to 2, which is 12,
    // clamped to 10.
    const double steps = std::round(static_cast<double>(raw - lower_) / static_cast<double>(step_));
    const std::int64_t value = lower_ + static_cast<std::int64_t>(steps) * step_;
    return std::clamp<std::int64_t>(value, minimum(), maximum());
}

// Shows a model value without calling the callback; the value is clamped and rounded but not
// snapped to the step grid.
void DiskLabSlider::showValue(double value) {
    const QSignalBlocker block(this);
    setValue(static_cast<int>(std::llround(std::clamp<double>(value, minimum(), maximum()))));
}

// The style sheet is rebuilt only when the accent changes: the groove uses surface3 and the filled
// part left of the handle uses the accent.
void DiskLabSlider::setTint(QColor accent) {
    if (accent == tint_) return;
    tint_ = accent;
    setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                                 "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                                 "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0; "
                                 "border-radius: 7px; background: #F2F4F8; }")
                      .arg(qcolor(T::surface3).name(QColor::HexArgb), accent.name()));
}

}  // namespace hivelo
