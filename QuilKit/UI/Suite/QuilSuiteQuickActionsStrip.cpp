/*
 * Builds a strip of command chips from a fixed table of rows. It keeps one button widget per chip
 * number and sends each press either as a background bus run on the environment or by writing a
 * pending command and then waking or opening the sibling. refresh derives the chip list from the
 * held summary, Varnok status, language, layout and reachable groups, and touches the widgets only
 * when that list differs from the last one. refreshAvailability asks the environment again and
 * feeds refresh. Results that arrive from other threads are posted to the interface thread and
 * dropped once the destructor has reset alive_.
 */
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Look/QuilSideScrollArea.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "platform/uuid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>

namespace quil {
namespace {

using A = QuilSuiteApp;
using K = QuilSuiteCommandKind;
using Route = QuilSuiteQuickActionsStrip::Route;

// Tint shared by the three Varnok window chips: crosshair, quick-kill HUD and 24-hour analytics.
constexpr QuilColor kPink = QuilColor::fromHex(0xFF6B81);

// One static row of the chip table. number is the key that widgets are kept by and that titleOf
// switches on. route picks runOnBus or deliverDirectly, and fullLayoutOnly drops the row from
// compact strips. The string_views refer to literals, so a Chip can carry them for as long as the
// program runs.
struct ChipRow {
    int number;
    A target;
    K kind;
    Route route;
    bool bringToFront;
    bool fullLayoutOnly;
    std::string_view symbol;
    QuilColor tint;
    std::string_view helpEN, helpTR;
    std::string_view statusEN, statusTR;
};

// Display order. Titles are built in chipsFor, since two of them carry counts.
constexpr ChipRow kChipRows[] = {
    {1, A::hivelo, K::hiveloSmartOffload, Route::busRun, false, false, "bolt.fill", QuilGlassTokens::accentViolet,
     "Trigger Hivelo smart memory offload in the background", "Arka planda Hivelo akıllı bellek rahatlatmayı çalıştır",
     "Sent Smart RAM Offload to Hivelo", "Hivelo Akıllı RAM Açma tetiklendi"},
    {2, A::hivelo, K::hiveloThawAll, Route::busRun, false, false, "sun.max.fill", QuilGlassTokens::warning,
     "Resume all apps frozen by Hivelo", "Hivelo tarafından dondurulan tüm uygulamaları uyandır",
     "Sent Thaw All command to Hivelo", "Hivelo tüm donukları uyandırma komutu gönderildi"},
    {3, A::hivelo, K::hiveloOpenDiskLab, Route::directDelivery, true, true, "externaldrive.badge.timemachine",
     QuilGlassTokens::accentViolet, "Open Hivelo Virtual Disk & mmap Pool Lab",
     "Hivelo Sanal Disk ve Bellek Havuzu Laboratuvarını aç", "Opening Hivelo Virtual Disk Lab",
     "Hivelo Sanal Disk Laboratuvarı açılıyor"},
    {4, A::varnok, K::varnokAllFrozen, Route::busRun, false, false, "xmark.octagon.fill", QuilGlassTokens::danger,
     "Terminate unresponsive or frozen apps via Varnok", "Yanıt vermeyen/donmuş uygulamaları Varnok ile sonlandır",
     "Sent Kill All Frozen command to Varnok", "Varnok'e donmuş uygulamaları öldürme komutu gönderildi"},
    {5, A::varnok, K::varnokOpenCrosshair, Route::directDelivery, false, false, "scope", kPink,
     "Activate Varnok crosshair to click-kill any frozen window",
     "Herhangi bir donmuş pencereyi tıklayıp öldürmek için Varnok nişangahını aç", "Varnok window targeter activated",
     "Varnok pencere hedefleme nişangahı açıldı"},
    {6, A::varnok, K::varnokToggleQuickHUD, Route::directDelivery, false, false, "bolt.circle.fill", kPink,
     "Toggle Varnok floating Quick Kill HUD", "Varnok yüzen Hızlı Öldürme panelini aç/kapat", "Toggled Varnok Quick HUD",
     "Varnok Hızlı Öldür HUD açıldı/kapatıldı"},
    {7, A::varnok, K::varnokOpenAnalytics24h, Route::directDelivery, true, true, "chart.bar.xaxis", kPink,
     "Open Varnok 24h CPU / RAM / Disk analytics", "Varnok 24 saatlik CPU / RAM / Disk analizini aç",
     "Opening Varnok 24h Analytics", "Varnok 24 Saatlik Analiz açılıyor"},
    {8, A::telmar, K::telmarToggleHUD, Route::directDelivery, false, false, "rectangle.inset.topright.filled",
     QuilGlassTokens::accentCyan, "Show or hide the Telmar floating desktop telemetry HUD",
     "Telmar masaüstü yüzen sensör HUD'unu aç/kapat", "Toggled Telmar Floating HUD",
     "Telmar Masaüstü HUD açıldı/kapatıldı"},
    {9, A::telmar, K::telmarOpenThermalsPower, Route::directDelivery, true, true, "thermometer.medium",
     QuilGlassTokens::accentCyan, "Open Telmar live thermal sensors, fan RPM & power view",
     "Telmar canlı sıcaklık sensörleri, fan RPM ve güç ekranını aç", "Opening Telmar Thermals & Power",
     "Telmar Sıcaklık ve Fan ekranı açılıyor"},
};

// Gives a row's title in the given language. count matters only for numbers 2 and 4. Row 4 shows
// its count only from one upward: 3 gives "Kill Frozen (3)" and 0 gives "Kill Frozen". Row 2
// always prints its count, which chipsFor keeps at one or more. A number outside 1 to 9 gives an
// empty string.
std::string titleOf(const ChipRow& row, std::int64_t count, QuilLanguage language) {
    auto t = [&](std::string_view en, std::string_view tr) { return quilText(en, tr, std::nullopt, language); };
    switch (row.number) {
        case 1: return t("Smart RAM Offload", "Akıllı RAM Aç");
        case 2: return t(fmt::format("Thaw Apps ({})", count), fmt::format("Donukları Uyandır ({})", count));
        case 3: return t("Virtual Disk Lab", "Sanal Disk Lab");
        case 4:
            if (count >= 1) return t(fmt::format("Kill Frozen ({})", count), fmt::format("Donmuşları Öldür ({})", count));
            return t("Kill Frozen", "Donmuşları Öldür");
        case 5: return t("Target Window", "Pencere Hedefle");
        case 6: return t("Quick Kill HUD", "Hızlı Öldür HUD");
        case 7: return t("24h Usage", "24s Analiz");
        case 8: return t("Telmar HUD", "Telmar HUD");
        case 9: return t("Thermals & Fan", "Sıcaklık & Fan");
        default: return {};
    }
}

// Point sizes for a chip's symbol and title and its inner horizontal and vertical padding. Compact
// strips use the smaller set.
struct ChipMetrics {
    double symbolSize, titleSize, hPad, vPad;
};
constexpr ChipMetrics kFullChip{10.5, 11, 10, 5};
constexpr ChipMetrics kCompactChip{9.5, 10, 8, 4};
constexpr double kChipSpacing = 5;

// One chip: symbol and title on a tinted capsule, dimmed while held as plain buttons are.
class ActionChip final : public QAbstractButton {
public:
    // metrics_ is set in the initialiser list before setChip runs, because setChip's
    // updateGeometry leads to sizeHint, which reads it. NoFocus means a click does not take
    // keyboard focus from the host.
    ActionChip(const QuilSuiteQuickActionsStrip::Chip& chip, bool compact, QWidget* parent)
        : QAbstractButton(parent), metrics_(compact ? kCompactChip : kFullChip) {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
        setChip(chip);
    }

    // Relayouts only for a new title and repaints only for a new look.
    void setChip(const QuilSuiteQuickActionsStrip::Chip& chip) {
        // Compared with the previous chip before it is overwritten. Title and help changes are
        // handled below through setText and setToolTip, so only tint, emphasis or symbol call for
        // an explicit repaint.
        const bool looks = chip.tint != chip_.tint || chip.emphasized != chip_.emphasized || chip.symbol != chip_.symbol;
        chip_ = chip;
        const QString title = ui::text(chip.title);
        if (title != text()) {
            setText(title);
            updateGeometry();
        }
        const QString help = ui::text(chip.helpText);
        if (help != toolTip()) setToolTip(help);
        if (looks) update();
    }

    QSize sizeHint() const override {
        const QFontMetricsF m(chipFont());
        // Width is symbol plus gap plus title advance plus padding on both sides. With full
        // metrics and a 60 pt title that is 10.5 + 5 + 60 + 20 = 95.5, rounded up to 96. Height is
        // the taller of the symbol and the font line, plus vertical padding on both sides.
        return {static_cast<int>(std::ceil(metrics_.symbolSize + kChipSpacing + m.horizontalAdvance(text()) + 2 * metrics_.hPad)),
                static_cast<int>(std::ceil(std::max(metrics_.symbolSize, m.height()) + 2 * metrics_.vPad))};
    }

    QFont chipFont() const { return ui::font(metrics_.titleSize, QuilFontWeight::semibold); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // While the button is held, the whole chip (fill, border, symbol and text) draws at 70%
        // opacity.
        if (isDown()) painter.setOpacity(0.7);
        const QColor tint = ui::color(chip_.tint);
        const QRectF bounds(rect());
        // An emphasized chip (Kill Frozen with at least one problematic app) gets a stronger fill
        // and border and a white foreground instead of its tint.
        painter.fillPath(ui::capsule(bounds), ui::withAlpha(tint, chip_.emphasized ? 0.30 : 0.14));
        ui::strokeInnerCapsuleBorder(painter, bounds, ui::withAlpha(tint, chip_.emphasized ? 0.65 : 0.32));
        const QColor foreground = chip_.emphasized ? QColor(Qt::white) : tint;
        // In right-to-left layout the symbol sits at the right edge of the padded content and the
        // title fills the space to its left, aligned right.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF content = bounds.adjusted(metrics_.hPad, metrics_.vPad, -metrics_.hPad, -metrics_.vPad);
        const double s = metrics_.symbolSize;
        ui::drawSymbol(painter, QRectF(rtl ? content.right() - s : content.left(), content.center().y() - s / 2, s, s),
                       chip_.symbol, foreground);
        const QRectF textRect = rtl ? content.adjusted(0, 0, -(s + kChipSpacing), 0) : content.adjusted(s + kChipSpacing, 0, 0, 0);
        painter.setFont(chipFont());
        painter.setPen(foreground);
        painter.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine, text());
    }

private:
    QuilSuiteQuickActionsStrip::Chip chip_;
    ChipMetrics metrics_;
};

// Label metrics: symbol size, text size, gap between symbol and text, and a small trailing gap at
// the end away from the symbol.
constexpr double kLabelSymbolSize = 10, kLabelTextSize = 10.5, kLabelSpacing = 5, kLabelTrailing = 2;

// "Suite Actions" with its grid symbol, heading the studio bar.
class StripLabel final : public QWidget {
public:
    explicit StripLabel(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setLanguage(QuilLanguage language) {
        // Geometry and repaint are requested only when the translated text actually differs.
        QString text = ui::text(quilText("Suite Actions", "Suite Hızlı İşlemler", std::nullopt, language));
        if (text == text_) return;
        text_ = std::move(text);
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    static QFont textFont() { return ui::font(kLabelTextSize, QuilFontWeight::bold); }
    QSize sizeHint() const override {
        const QFontMetricsF m(textFont());
        return {static_cast<int>(std::ceil(kLabelSymbolSize + kLabelSpacing + m.horizontalAdvance(text_) + kLabelTrailing)),
                static_cast<int>(std::ceil(std::max(kLabelSymbolSize, m.height())))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QColor muted = ui::color(QuilGlassTokens::textMuted);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The trailing gap is taken from the end opposite the symbol: the right in left-to-right
        // layout and the left in right-to-left.
        const QRectF content = QRectF(rect()).adjusted(rtl ? kLabelTrailing : 0, 0, rtl ? 0 : -kLabelTrailing, 0);
        const double s = kLabelSymbolSize;
        ui::drawSymbol(painter, QRectF(rtl ? content.right() - s : content.left(), content.center().y() - s / 2, s, s),
                       "square.grid.2x2.fill", muted);
        painter.setFont(textFont());
        painter.setPen(muted);
        const QRectF textRect = rtl ? content.adjusted(0, 0, -(s + kLabelSpacing), 0) : content.adjusted(s + kLabelSpacing, 0, 0, 0);
        painter.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine, text_);
    }

private:
    QString text_;
};

// Runs `job` on the interface thread unless the strip is gone by then.
template <typename Job>
void postToInterface(std::weak_ptr<int> alive, Job job) {
    // With no application object there is no event loop to post to, so the job is dropped.
    // Otherwise the lambda is queued on the application object, whose thread is the interface
    // thread, and checks the weak pointer only when it finally runs.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [alive = std::move(alive), job = std::move(job)]() mutable {
            if (!alive.expired()) job();
        },
        Qt::QueuedConnection);
}

}  // namespace

// groups_ starts with every flag false, so the first refresh leaves no chips and hides the scroll
// area. Real reachability arrives on showEvent or on the first suite-change notification.
QuilSuiteQuickActionsStrip::QuilSuiteQuickActionsStrip(QuilSuiteApp currentApp,
                                                       std::optional<QuilVirtualMemorySummary> vmSummary,
                                                       std::optional<VarnokLiveStatus> varnokStatus,
                                                       QuilLanguage language, bool compact, FeedbackHandler onFeedback,
                                                       QuilSuiteQuickActionsEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      currentApp_(currentApp),
      vmSummary_(std::move(vmSummary)),
      varnokStatus_(std::move(varnokStatus)),
      language_(language),
      compact_(compact),
      onFeedback_(std::move(onFeedback)),
      environment_(environment) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // row_ is created without a parent and handed to the scroll area by setWidget below.
    scroll_ = new QuilSideScrollArea(this);
    row_ = new QWidget;
    row_->setAutoFillBackground(false);
    rowLayout_ = new QHBoxLayout(row_);
    // SetMinimumSize keeps the row at least its minimum size hint, so a narrow strip scrolls the
    // row instead of squeezing the chips.
    rowLayout_->setSizeConstraint(QLayout::SetMinimumSize);
    if (compact_) {
        rowLayout_->setSpacing(6);
        rowLayout_->setContentsMargins(2, 0, 2, 0);
    } else {
        rowLayout_->setSpacing(8);
        rowLayout_->setContentsMargins(14, 7, 14, 7);
        auto* label = new StripLabel(row_);
        label->setLanguage(language_);
        label_ = label;
        rowLayout_->addWidget(label_);
    }
    // The trailing stretch pushes the chips to the leading side. The keyed rows start inserting
    // after the label when there is one (index 1) and at index 0 otherwise.
    rowLayout_->addStretch(1);
    buttons_ = std::make_unique<QuilKeyedRows<int, QAbstractButton, QHBoxLayout>>(rowLayout_, label_ ? 1 : 0);
    scroll_->setWidget(row_);
    row_->setAutoFillBackground(false);  // setWidget turns it on
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    // The handler captures copies of the shared pointers, not the members, because it may run on
    // any thread. It reaches `this` only inside the posted job, after alive has been checked.
    std::weak_ptr<int> alive = alive_;
    auto queued = refreshQueued_;
    changes_ = environment_.observeSuiteChanges([this, alive, queued] {
        // A burst of notifications makes one look-up.
        if (queued->exchange(true)) return;
        // The first notification sets the flag and posts. Later ones find it already true and
        // return until the posted job clears it. So five notifications before the interface thread
        // gets to the job cause a single refreshAvailability.
        postToInterface(alive, [this, queued] {
            // The flag is cleared before the look-up, so a notification that arrives during the
            // look-up queues another one instead of being lost.
            queued->store(false);
            refreshAvailability();
        });
    });
    refresh();
}

QuilSuiteQuickActionsStrip::~QuilSuiteQuickActionsStrip() {
    // No change notification runs its handler after this, and posted work sees the strip gone.
    changes_.reset();
    alive_.reset();
}

// Equal values return early, so a host may pass the same summary on every tick without rebuilding
// chips. The two setters below follow the same rule.
void QuilSuiteQuickActionsStrip::setVMSummary(std::optional<QuilVirtualMemorySummary> summary) {
    if (summary == vmSummary_) return;
    vmSummary_ = std::move(summary);
    refresh();
}

void QuilSuiteQuickActionsStrip::setVarnokStatus(std::optional<VarnokLiveStatus> status) {
    if (status == varnokStatus_) return;
    varnokStatus_ = std::move(status);
    refresh();
}

void QuilSuiteQuickActionsStrip::setLanguage(QuilLanguage language) {
    if (language == language_) return;
    language_ = language;
    // label_ exists only in the full layout and was built as a StripLabel there, so the cast
    // matches.
    if (label_) static_cast<StripLabel*>(label_)->setLanguage(language_);
    refresh();
}

void QuilSuiteQuickActionsStrip::refreshAvailability() {
    // Called from showEvent and from queued suite-change notifications. The chips are rebuilt only
    // when some sibling's reachability flipped.
    const Groups groups = availableGroups(currentApp_, environment_);
    if (groups == groups_) return;
    groups_ = groups;
    refresh();
}

QuilSuiteQuickActionsStrip::Groups QuilSuiteQuickActionsStrip::availableGroups(QuilSuiteApp currentApp,
                                                                              QuilSuiteQuickActionsEnvironment& env) {
    // A sibling counts as reachable when it is not the host and either its command-line tool is
    // found or it is installed. For a Hivelo host with Varnok installed but no Varnok tool, this
    // gives hivelo false and varnok true.
    auto reachable = [&](QuilSuiteApp app) { return currentApp != app && (env.isCLIAvailable(app) || env.isInstalled(app)); };
    Groups groups;
    groups.hivelo = reachable(A::hivelo);
    groups.varnok = reachable(A::varnok);
    groups.telmar = reachable(A::telmar);
    return groups;
}

std::vector<QuilSuiteQuickActionsStrip::Chip> QuilSuiteQuickActionsStrip::chipsFor(
    const std::optional<QuilVirtualMemorySummary>& vmSummary, const std::optional<VarnokLiveStatus>& varnokStatus,
    QuilLanguage language, bool compact, const Groups& groups) {
    // A missing summary or status counts as zero, which hides Thaw Apps and leaves Kill Frozen
    // plain and without a count.
    const std::int64_t frozen = vmSummary ? vmSummary->frozenAppCount : 0;
    const std::int64_t problematic = varnokStatus ? varnokStatus->problematicCount : 0;
    std::vector<Chip> chips;
    for (const ChipRow& row : kChipRows) {
        // Every target that is neither Hivelo nor Varnok is governed by the Telmar flag.
        const bool groupShown = row.target == A::hivelo ? groups.hivelo : row.target == A::varnok ? groups.varnok : groups.telmar;
        // Compact strips skip rows 3, 7 and 9, the only rows marked fullLayoutOnly.
        if (!groupShown || (compact && row.fullLayoutOnly)) continue;
        // Thaw Apps shows only while at least one app is frozen, so its title never reads "(0)".
        if (row.number == 2 && frozen < 1) continue;
        // Only rows 2 and 4 put a count into their titles; every other row gets zero, which
        // titleOf ignores.
        const std::int64_t count = row.number == 2 ? frozen : row.number == 4 ? problematic : 0;
        Chip chip;
        chip.number = row.number;
        chip.target = row.target;
        chip.kind = row.kind;
        chip.route = row.route;
        chip.bringToFront = row.bringToFront;
        chip.title = titleOf(row, count, language);
        chip.helpText = quilText(row.helpEN, row.helpTR, std::nullopt, language);
        chip.symbol = row.symbol;
        chip.tint = row.tint;
        // Only Kill Frozen is ever emphasized, and only while Varnok reports one or more
        // problematic apps.
        chip.emphasized = row.number == 4 && problematic >= 1;
        chip.statusEN = row.statusEN;
        chip.statusTR = row.statusTR;
        chips.push_back(std::move(chip));
    }
    return chips;
}

std::string QuilSuiteQuickActionsStrip::notInstalledText(QuilSuiteApp target, QuilLanguage language) {
    // The app's raw value forms the name in both languages of the message.
    const std::string name(rawValue(target));
    return quilText(name + " is not installed", name + " kurulu değil", std::nullopt, language);
}

std::string QuilSuiteQuickActionsStrip::cliUnavailableText(QuilSuiteApp target, QuilLanguage language) {
    const std::string name(rawValue(target));
    return quilText(name + " CLI is unavailable", name + " CLI bulunamadı", std::nullopt, language);
}

std::vector<QAbstractButton*> QuilSuiteQuickActionsStrip::chipButtons() const {
    std::vector<QAbstractButton*> buttons;
    for (const auto& [number, button] : buttons_->rows()) buttons.push_back(button);
    return buttons;
}

// Visibility is set before the equality check, so the scroll area follows groups_ even when the
// chip list is unchanged. Chips compare as whole values, so a new count, language or emphasis
// passes the check.
void QuilSuiteQuickActionsStrip::refresh() {
    std::vector<Chip> chips = chipsFor(vmSummary_, varnokStatus_, language_, compact_, groups_);
    ui::setShown(scroll_, groups_.any());
    if (chips == chips_) return;
    chips_ = std::move(chips);
    // Keyed by chip number. A number new to the list gets a fresh ActionChip, and a number that
    // stays keeps its widget and is updated in place through setChip.
    buttons_->sync(
        chips_, [](const Chip& chip) { return chip.number; },
        [this](const Chip& chip) -> QAbstractButton* {
            auto* button = new ActionChip(chip, compact_, row_);
            // The handler carries only the number, so a press acts on the chip as chips_ holds it
            // at click time rather than as it was when the button was built.
            connect(button, &QAbstractButton::clicked, this, [this, number = chip.number] { press(number); });
            return button;
        },
        [](QAbstractButton* button, const Chip& chip) { static_cast<ActionChip*>(button)->setChip(chip); });
    // The strip is as tall as its row, which a scroll area holds outside any layout of the strip.
    updateGeometry();
}

// Returns zero when no sibling is reachable, so the hidden strip takes no room. Otherwise it asks
// for the row's full minimum size, so a roomy host shows every chip without scrolling.
QSize QuilSuiteQuickActionsStrip::sizeHint() const {
    if (!groups_.any()) return {0, 0};
    return row_->minimumSizeHint();
}

// A minimum width of zero lets the host make the strip narrower than its chips, leaving the scroll
// area to page sideways.
QSize QuilSuiteQuickActionsStrip::minimumSizeHint() const {
    if (!groups_.any()) return {0, 0};
    return {0, row_->minimumSizeHint().height()};
}

// Every show asks the catalogue again, so chips appear for siblings installed while the strip was
// hidden.
void QuilSuiteQuickActionsStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshAvailability();
}

void QuilSuiteQuickActionsStrip::paintEvent(QPaintEvent*) {
    // Compact strips stay transparent. The full layout paints a surface1 band behind its label and
    // chips.
    if (compact_ || !groups_.any()) return;
    QPainter painter(this);
    painter.fillRect(rect(), ui::color(QuilGlassTokens::surface1));
}

void QuilSuiteQuickActionsStrip::press(int number) {
    // The chip as it reads now: its count may have changed since it was built.
    const auto chip = std::find_if(chips_.begin(), chips_.end(), [number](const Chip& c) { return c.number == number; });
    // A number no longer in chips_ (its chip disappeared after the click was queued) does nothing
    // and reports nothing.
    if (chip == chips_.end()) return;
    // Dispatch works on this copy rather than on an element of chips_.
    const Chip pressed = *chip;
    if (pressed.route == Route::busRun) runOnBus(pressed);
    else deliverDirectly(pressed);
}

void QuilSuiteQuickActionsStrip::report(const std::string& text, bool succeeded) {
    if (onFeedback_) onFeedback_(text, succeeded);
}

// Headless commands never launch or raise the sibling. The environment runs them on its own thread
// and hands back the result there.
void QuilSuiteQuickActionsStrip::runOnBus(const Chip& chip) {
    QuilSuiteQuickActionsEnvironment::BusRun run;
    run.kind = chip.kind;
    run.from = currentApp_;
    run.to = chip.target;
    run.launchIfNeeded = false;
    run.bringToFront = false;
    run.timeoutSeconds = QuilSuiteCommandBus::kSendTimeoutSeconds;
    // What the press saw is what reports, whatever changes while the run goes on.
    FeedbackHandler feedback = onFeedback_;
    const QuilLanguage language = language_;
    const QuilSuiteApp target = chip.target;
    // These views point into the static table, so they stay valid however long the run takes.
    const std::string_view statusEN = chip.statusEN, statusTR = chip.statusTR;
    std::weak_ptr<int> alive = alive_;
    // Everything is captured by value. The lambda runs on the environment's thread and never
    // touches the strip, and its posted job is skipped once the strip is gone.
    environment_.startBusRun(std::move(run), [=](QuilSuiteCommandResult result) {
        postToInterface(alive, [=, result = std::move(result)] {
            if (!feedback) return;
            std::string text = result.summary;
            // A summary from the result is reported as is. Without one, success shows the chip's
            // status text and failure shows the CLI-unavailable text.
            if (text.empty())
                text = result.succeeded ? quilText(statusEN, statusTR, std::nullopt, language)
                                        : cliUnavailableText(target, language);
            feedback(text, result.succeeded);
        });
    });
}

void QuilSuiteQuickActionsStrip::deliverDirectly(const Chip& chip) {
    const QuilSuiteApp target = chip.target;
    // Each press gets a fresh id and timestamp, and the envelope carries no target PID, name or
    // payload.
    const QuilSuiteCommandEnvelope envelope{platform::newUUIDString(), std::chrono::system_clock::now(), currentApp_,
                                            target, chip.kind, std::nullopt, std::nullopt, std::nullopt};
    // Read once: it decides both the installation check and whether the sibling is woken or
    // opened.
    const bool running = environment_.isRunning(target);
    std::optional<std::filesystem::path> entry;
    if (!running) {
        // Found before writing, so no command is left behind for a sibling that cannot open.
        if (!environment_.isInstalled(target) || !(entry = environment_.installedURL(target)))
            return report(notInstalledText(target, language_), false);
    }
    QuilSuiteCommandBus& bus = environment_.bus();
    // A command that cannot be written also reports the not-installed text, and nothing is woken
    // or opened.
    if (!bus.enqueue(envelope)) return report(notInstalledText(target, language_), false);
    if (running) {
        // A running sibling is woken by posting its bus notification. Chips marked bringToFront
        // (disk lab, analytics, thermals) also ask launch to bring it forward.
        platform::notifications().post(QuilSuiteCommandBus::notificationName(target));
        if (chip.bringToFront) environment_.launch(target);
    } else if (!environment_.openApplication(*entry, chip.bringToFront)) {
        // When opening fails, the command just written is withdrawn, so it does not stay in the
        // sibling's pending file.
        bus.withdraw(target);
        return report(notInstalledText(target, language_), false);
    }
    // Success here means the command was written and the sibling was woken or opened, not that it
    // carried the command out.
    report(quilText(chip.statusEN, chip.statusTR, std::nullopt, language_), true);
}

}  // namespace quil
