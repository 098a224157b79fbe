#pragma once
// Draws the tray item's picture: a 22-point-high image of used memory and swap in one of the
// four tray styles, in the panel's plain colours or, when the settings ask for it, in colours
// that follow memory pressure. Keeps nothing; each image holds copies of what it draws.
//
// Geometry is given as the panel draws it, y upwards from the bottom edge (12.5 is the upper row,
// 1 the lower one); the drawing turns it into Qt's y-down coordinates.
//
// The wide styles also carry a square form for hosts that give the item a square slot (see
// RAMTrayImage): their figures stacked in a 22-point square, at a size that can be read there,
// captions left out and units cut where a figure does not fit. The tooltip keeps the full figures.
#include "Hivelo/Shell/Tray/RAMTrayImage.h"

#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Memory/MemoryPressureLevel.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"

#include <QColor>

#include <cstdint>
#include <string>

class QPainter;

namespace hivelo {

class RAMTrayBitmapRenderer {
public:
    RAMTrayBitmapRenderer() = delete;

    static constexpr double kHeight = 22;
    static constexpr double kStackedDualWidth = 92;
    static constexpr double kGaugeAndPercentWidth = 68;
    static constexpr double kIconOnlyWidth = 24;
    // compactInline: space before and after its one line of text.
    static constexpr double kInlineLeading = 20;
    static constexpr double kInlineTrailing = 6;
    static constexpr double kGaugeTrackWidth = 28;
    static constexpr double kGaugeMinimumFill = 2;
    // The square form: its side, the size of its figures (digits 8 points high), and how far a
    // figure may be narrowed to fit before the next, shorter one is taken.
    static constexpr double kSquareSide = 22;
    static constexpr double kSquareFigureSize = 11;
    static constexpr double kSquareGaugeFigureSize = 12;
    static constexpr double kSquareNarrowestSqueeze = 0.75;

    // The image for `config.trayStyle`; a template exactly when pressure colours are off.
    static RAMTrayImage render(const VirtualMemorySnapshot& snapshot, const HiveloConfiguration& config,
                               bool isDarkMenuBar);

    // An image of the size whose drawing runs `render`.
    static RAMTrayImage draw(double width, double height, bool isTemplate, RAMTrayImage::Drawing render);

    // The memory-chip mark: a 10-point body centred vertically at originX + 2, its die and six pins.
    static void drawChipIcon(QPainter& painter, double originX, double height, const QColor& color);

    // Critical or at least 90 % used: red; warning or at least 78 %: amber; else plain.
    static QColor colorForPressure(MemoryPressureLevel level, double usedPercent, bool isDark);

    // "63%": the used percentage rounded half away from zero.
    static std::string percentText(double usedPercent);
    // Decimal gigabytes with one decimal below 10 ("9.9G", "10.0G" for 9.96) and none from 10 on ("12G").
    static std::string swapText(std::int64_t swapUsedBytes);
    // The gauge's share of its track: used percentage over 100, within 0...1.
    static double usedFraction(const VirtualMemorySnapshot& snapshot);
    // The one line of compactInline: "RAM 63% · 1.2G".
    static std::string inlineText(const VirtualMemorySnapshot& snapshot);
};

}  // namespace hivelo
