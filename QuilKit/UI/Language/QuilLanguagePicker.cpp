/*
 * Builds the language combo box and keeps its selection in line with the shared picker state. fill
 * rebuilds every item for the current language and selectCurrent picks the row, both with the
 * combo's signals blocked. Only a user's activation reaches chosen. chosen hands the item's tag to
 * the state and then selects again, because the state decides which row is current.
 */
#include "QuilKit/UI/Language/QuilLanguagePicker.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Language/QuilLanguagePickerState.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace quil {
namespace {

// The item data of the system entry; languages carry their code.
const QString kSystemTag = QStringLiteral("system");

}  // namespace

QuilLanguagePicker::QuilLanguagePicker(std::optional<std::string> title, QuilLanguage language, bool showTitle,
                                       SelectHandler onSelect, QWidget* parent)
    : QWidget(parent),
      title_(title ? std::move(*title) : quilText("Language", "Dil", std::nullopt, language)),
      language_(language),
      showTitle_(showTitle),
      onSelect_(std::move(onSelect)),
      state_(new QuilLanguagePickerState(this)),
      label_(new QLabel(this)),
      combo_(new QComboBox(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // With showTitle off the label stays empty and hidden, but the title still names the combo for
    // accessibility.
    label_->setText(showTitle_ ? ui::text(title_) : QString());
    label_->setFont(ui::font(QuilTextStyle::body));
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, ui::color(QuilGlassTokens::textPrimary));
    label_->setPalette(palette);
    label_->setVisible(showTitle_);
    label_->setBuddy(combo_);
    combo_->setFont(ui::font(QuilTextStyle::body));
    combo_->setAccessibleName(ui::text(title_));
    if (!showTitle_) {
        combo_->setMinimumWidth(kMinimumWidth);
        combo_->setMaximumWidth(kMaximumWidth);
    }
    layout->addWidget(label_);
    layout->addWidget(combo_, 1);
    fill();
    connect(combo_, &QComboBox::activated, this, &QuilLanguagePicker::chosen);
    // The state announces only real changes, such as when syncFromDefaults finds that another
    // control switched the preference.
    connect(state_, &QuilLanguagePickerState::isFollowingSystemChanged, this, [this] { selectCurrent(); });
}

bool QuilLanguagePicker::isFollowingSystem() const { return state_->isFollowingSystem(); }

void QuilLanguagePicker::setLanguage(QuilLanguage language) {
    language_ = language;
    fill();
}

void QuilLanguagePicker::fill() {
    // Keeps clear and addItem from emitting index-change signals while the list is rebuilt.
    const QSignalBlocker quiet(combo_);
    combo_->clear();
    combo_->addItem(ui::text(QuilLanguagePickerState::systemEntryText(language_)), kSystemTag);
    // Index 1 becomes a divider, so the system entry stays at 0 and the languages start at 2.
    combo_->insertSeparator(1);
    for (QuilLanguage each : language::sortedCases()) combo_->addItem(ui::text(displayName(each)), ui::text(rawValue(each)));
    selectCurrent();
}

void QuilLanguagePicker::selectCurrent() {
    const QSignalBlocker quiet(combo_);
    // findData gives -1 for a code not in the list, which leaves no row selected.
    combo_->setCurrentIndex(state_->isFollowingSystem() ? 0 : combo_->findData(ui::text(rawValue(language_))));
}

void QuilLanguagePicker::chosen(int index) {
    const QString tag = combo_->itemData(index).toString();
    if (tag == kSystemTag) {
        state_->chooseSystem(onSelect_);
    } else if (auto chosenLanguage = language::fromRawValue(tag.toStdString())) {
        state_->chooseLanguage(*chosenLanguage, onSelect_);
    }
    // Restores the row the state now implies, whatever the user clicked.
    selectCurrent();
}

void QuilLanguagePicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    state_->syncFromDefaults();
    selectCurrent();
}

}  // namespace quil
