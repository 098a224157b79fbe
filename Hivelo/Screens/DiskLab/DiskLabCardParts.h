#pragma once
// Pieces shared by the disk lab's virtual disk, RAM disk, benchmark and swap-rescue cards: their
// size rules, setters that leave a widget alone when nothing changed, the name field and slider,
// and the folder reveal.
#include "Hivelo/Screens/DiskLab/DiskLabFigures.h"
#include "Hivelo/Screens/DiskLab/DiskLabParts.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <QColor>
#include <QSlider>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace quil {
class QuilButton;
}

namespace hivelo {

// Sparse disks count whole 2^30-byte gigabytes. The upper bound has a floor of 8, a stored size is
// shown at least 4 and at most the bound, and the slider steps by 4 below a bound of 512, else 16.
std::int64_t sparseDiskUpperBoundGB(const DynamicLimitsProfile& limits);
double sparseDiskClampedGB(std::int64_t storedGB, std::int64_t upperBoundGB);
std::int64_t sparseDiskChosenGB(double clampedGB);
std::int64_t sparseDiskSliderStepGB(std::int64_t upperBoundGB);

// RAM disks count MiB (their range: ramDiskMaxMB, ramDiskClampedMB), and the slider steps by 128.
inline constexpr std::int64_t kRAMDiskSliderStepMB = 128;
// "2.00 GB": the size in 1024-MiB gigabytes.
std::string ramDiskSizeLabel(double clampedMB);

// The benchmark picker's selection: the stored size when it is a preset, else the first preset,
// 128 without presets.
std::int64_t benchmarkPickerSelectionMB(std::int64_t storedMB, const std::vector<std::int64_t>& presetsMB);
// "Cold SSD is 12.3× slower ..." in the language, with both factors filled in first.
std::string benchmarkSummaryText(const MmapBenchmarkResult& result, quil::QuilLanguage language);

// The swap-rescue card's figures: the total of the listed categories, and a size's colour (the
// palette accent below one decimal gigabyte, warning from there).
std::int64_t reclaimableTotalBytes(const std::vector<ReclaimableCacheCategory>& categories);
QColor cacheSizeColor(std::int64_t sizeBytes, QColor accent);
// "<path>  ·  12,345 files", the count grouped as the locale groups digits.
std::string cachePathLine(const ReclaimableCacheCategory& category);

// Opens a folder in the file manager; anything that is not an existing folder is never opened.
// Returns whether it asked to open one.
bool revealDirectory(const std::filesystem::path& folder);

// The width of a text on one line.
int oneLineWidth(const std::string& text, const QFont& font);

// A rounded-border text field with a placeholder that reports every edit the user makes (not the
// text the card sets from the model).
QLineEdit* diskLabNameField(const std::string& placeholder, std::function<void(const std::string&)> edited);
// Shows the model's text unless it already does, keeping the cursor while the user types.
void syncNameField(QLineEdit* field, const std::string& text);

// Setters that leave a widget alone when it shows the value already, so a tick that changes
// nothing asks for no relayout and no repaint.
void setGlassActive(quil::QuilButton* button, bool active);
void setButtonText(QAbstractButton* button, const std::string& text);
void setToolTipText(QWidget* widget, const std::string& text);
void setLabelText(QLabel* label, const std::string& text);
void setLabelColor(QLabel* label, QColor color);

// The buttons under `root` (and `root`, when it is one) take the keyboard focus from the Tab key
// only: a click leaves the focus where it was, so a button that a click disables or takes away
// never hands the focus on, and the page never scrolls to where the focus went.
void keepFocusOnClick(QWidget* root);

// A slider over [lower, upper] that snaps to lower + k·step; reports the snapped value when the user
// moves it.
class DiskLabSlider final : public QSlider {
    Q_OBJECT
public:
    explicit DiskLabSlider(std::function<void(std::int64_t)> moved, QWidget* parent = nullptr);
    void setRange(std::int64_t lower, std::int64_t upper, std::int64_t step);
    // Shown without reporting.
    void showValue(double value);
    // Restyles only when the colour changes.
    void setTint(QColor accent);
    std::int64_t step() const { return step_; }
    std::int64_t snapped(int raw) const;

private:
    std::function<void(std::int64_t)> moved_;
    std::int64_t lower_ = 0;
    std::int64_t step_ = 1;
    QColor tint_;
};

}  // namespace hivelo
