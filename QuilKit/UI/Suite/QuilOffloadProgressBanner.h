#pragma once
// One smart-offload progress record: a wave that runs (step badge, phase title, progress bar with
// byte counts and percentage, Cancel, the four phase pills) or the summary that stays up once it
// has finished (a seal, "DONE", every pill done, a dismiss button). The banner remembers nothing
// between records: whoever owns the record decides when it shows, changes and goes. The compact
// layout (the tray popover) has smaller type and no pills.
#include "QuilKit/Foundation/QuilColor.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Suite/LiveStatus/HiveloLiveStatus.h"

#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quil {

class QuilActivityIndicator;
class QuilButton;

class QuilOffloadProgressBanner : public QWidget {
    Q_OBJECT
public:
    enum class Action { none, cancel, dismiss };

    struct PillLook {
        QuilColor color;
        double fillOpacity = 0;
        std::string_view symbol;
        bool semibold = false;
        bool operator==(const PillLook&) const = default;
    };

    // Where each piece sits for a width, in a left-to-right layout (mirrored when drawn right to left).
    struct Geometry {
        QRectF icon, badge, title, byteCounts, percentage, action;
        QRectF track, fill;
        QRectF detail;
        QStringList detailLines;
        std::array<QRectF, 4> pills{};
        bool hasPills = false;
        double height = 0;
    };

    static constexpr double kPillMinimumWidth = 135;
    static constexpr double kPillSpacing = 6;
    static constexpr double kMinimumFill = 6;

    // Absent callbacks hide the button that would call them.
    QuilOffloadProgressBanner(HiveloOffloadLiveProgress progress, QuilLanguage language, bool compact,
                              std::function<void()> onCancel, std::function<void()> onDismiss,
                              QWidget* parent = nullptr);

    const HiveloOffloadLiveProgress& progress() const { return progress_; }
    QuilLanguage language() const { return language_; }
    bool compact() const { return compact_; }
    // The owner hands in each new record (and language) here.
    void setProgress(HiveloOffloadLiveProgress progress);
    void setLanguage(QuilLanguage language);

    // What a record shows; the drawing and the tests share these.
    static QuilColor accentColor(const HiveloOffloadLiveProgress& progress);
    // fraction × 100 rounded half away from zero; not-a-number reads 0 and the ends of the range
    // hold at the 64-bit limits.
    static std::int64_t percentage(double fractionCompleted);
    static std::string badgeText(const HiveloOffloadLiveProgress& progress, QuilLanguage language);
    static std::string phaseTitle(const HiveloOffloadLiveProgress& progress, QuilLanguage language);
    // Empty when there is no detail line.
    static std::string detailText(const HiveloOffloadLiveProgress& progress, QuilLanguage language);
    // "512.0 MB / 1.07 GB" while running towards a target; none otherwise.
    static std::optional<std::string> byteCountsText(const HiveloOffloadLiveProgress& progress);
    static Action action(const HiveloOffloadLiveProgress& progress, bool hasCancel, bool hasDismiss);
    // Pills are numbered 1 to 4.
    static std::string pillTitle(int index, QuilLanguage language);
    static PillLook pillLook(const HiveloOffloadLiveProgress& progress, int index);
    // The fill's width on a track: at least kMinimumFill once anything is done, never clamped to
    // the track; a fraction that is not finite draws nothing.
    static double fillWidth(double fractionCompleted, double trackWidth);
    // Columns of the adaptive pill grid at a width.
    static int pillColumns(double width);

    Geometry geometryFor(double width) const;
    Action currentAction() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void placeChildren();
    double headerWidth(double titleWidth) const;
    QRectF mirrored(const QRectF& rect) const;

    HiveloOffloadLiveProgress progress_;
    QuilLanguage language_;
    bool compact_;
    std::function<void()> onCancel_;
    std::function<void()> onDismiss_;
    QuilActivityIndicator* spinner_ = nullptr;
    QuilButton* cancel_ = nullptr;
    QWidget* dismiss_ = nullptr;
};

}  // namespace quil
