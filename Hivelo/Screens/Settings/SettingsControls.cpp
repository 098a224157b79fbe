/*
 * Implements the three settings controls, none of which changes its own value on input: each shows
 * what its set call gives it and reports a click through a callback, leaving the owner's next sync
 * to decide what it shows. The toggle turns a click into a request for the opposite state. The
 * stepper keeps the last value and range so its buttons can work out one step and enable
 * themselves. The segmented picker turns each segment's click into its index and restyles the
 * segments when the selection changes.
 */
#include "Hivelo/Screens/Settings/SettingsControls.h"

#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QVBoxLayout>

namespace hivelo {

namespace {
using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontWeight;
using quil::QuilTextStyle;
}  // namespace

// MARK: SettingsToggle

SettingsToggle::SettingsToggle(const char* name, std::function<void(bool)> onToggle, QWidget* parent)
    : GlassCheckBox(parent), onToggle_(std::move(onToggle)) {
    setObjectName(name);
    setFont(ui::font(QuilTextStyle::caption));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SettingsToggle::set(const std::string& title, bool on, QColor accent) {
    // A check box reads "&" as the mark of its shortcut letter.
    const QString text = ui::text(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
    setAccent(accent);
    // Comparing first skips redundant text and state changes when a sync repeats the same values.
    if (this->text() != text) setText(text);
    if (isChecked() != on) {
        // Blocking signals keeps listeners of the box's toggled signal from seeing a sync as if
        // the user had changed it.
        const QSignalBlocker block(this);
        setChecked(on);
    }
}

// Qt calls this on a click to advance the state, and not calling the base class is what leaves the
// box unchanged. It reports the negation of the shown state, and with no callback the click does
// nothing.
void SettingsToggle::nextCheckState() {
    // The box keeps its state until the owner shows the outcome.
    if (onToggle_) onToggle_(!isChecked());
}

// MARK: SettingsStepper

SettingsStepper::SettingsStepper(const char* name, std::function<void(std::int64_t)> onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setObjectName(name);
    setAttribute(Qt::WA_TranslucentBackground);
    const QFont font = ui::font(QuilTextStyle::caption);
    label_ = new SymbolText({}, {}, font, qcolor(T::textPrimary));
    label_->setElides(true);
    minus_ = glassButton("−", {}, false, ui::font(QuilTextStyle::caption, QuilFontWeight::bold));
    plus_ = glassButton("+", {}, false, ui::font(QuilTextStyle::caption, QuilFontWeight::bold));
    minus_->setObjectName(QStringLiteral("decrement"));
    plus_->setObjectName(QStringLiteral("increment"));
    // The callback gets the result of stepped(). For example, with range 64 to 1000, step 128 and
    // value 960, a plus press asks for 1000 rather than 1088.
    connect(minus_, &QAbstractButton::clicked, this, [this] {
        if (range_.canStep(value_, -1)) onChange_(range_.stepped(value_, -1));
    });
    connect(plus_, &QAbstractButton::clicked, this, [this] {
        if (range_.canStep(value_, +1)) onChange_(range_.stepped(value_, +1));
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(label_, 1);
    layout->addWidget(minus_);
    layout->addWidget(plus_);
}

// Storing the value and range here is what the button handlers step from, so a click before the
// first set steps from value 0 and a default range.
void SettingsStepper::set(const std::string& label, std::int64_t value, SettingsStepRange range) {
    value_ = value;
    range_ = range;
    label_->setText(label);
    minus_->setEnabled(range_.canStep(value_, -1));
    plus_->setEnabled(range_.canStep(value_, +1));
}

const std::string& SettingsStepper::label() const { return label_->text(); }
QAbstractButton* SettingsStepper::decrementButton() const { return minus_; }
QAbstractButton* SettingsStepper::incrementButton() const { return plus_; }

// MARK: SettingsSegmentedPicker

SettingsSegmentedPicker::SettingsSegmentedPicker(const char* name, std::vector<std::string> titles,
                                                 std::function<void(std::size_t)> onSelect, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Segments are built once from the titles. Each click handler captures its own index by value
    // and a copy of onSelect.
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto* segment = glassButton(titles[i], {}, false, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
        // The object name is the displayed title text, so each segment can be found by its title.
        segment->setObjectName(ui::text(titles[i]));
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(segment, &QAbstractButton::clicked, this, [onSelect, i] { onSelect(i); });
        layout->addWidget(segment);
        segments_.push_back(segment);
    }
}

void SettingsSegmentedPicker::setSelected(std::optional<std::size_t> index) {
    // An unchanged selection restyles nothing. A nullopt, or an index past the last segment,
    // leaves every segment unselected.
    if (index == selected_) return;
    selected_ = index;
    for (std::size_t i = 0; i < segments_.size(); ++i)
        segments_[i]->setButtonStyle(quil::QuilGlassButtonStyle{index && *index == i});
}


}  // namespace hivelo
