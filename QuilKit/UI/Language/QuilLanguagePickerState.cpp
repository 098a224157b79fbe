/*
 * Tracks whether the interface follows the system language and carries out the two choices,
 * storing the preference before calling the handler. setFollowingSystem is the only place the flag
 * changes, and it emits only when the value differs.
 */
#include "QuilKit/UI/Language/QuilLanguagePickerState.h"

#include "QuilKit/Foundation/QuilText.h"

namespace quil {

QuilLanguagePickerState::QuilLanguagePickerState(QObject* parent)
    : QObject(parent), isFollowingSystem_(language::isFollowingSystem()) {}

void QuilLanguagePickerState::syncFromDefaults() { setFollowingSystem(language::isFollowingSystem()); }

void QuilLanguagePickerState::setFollowingSystem(bool following) {
    if (following == isFollowingSystem_) return;
    isFollowingSystem_ = following;
    emit isFollowingSystemChanged(following);
}

void QuilLanguagePickerState::chooseSystem(const std::function<void(QuilLanguage)>& onSelect) {
    // The flag flips before the preference is applied, so listeners of isFollowingSystemChanged
    // already see true.
    setFollowingSystem(true);
    // onSelect is captured by reference and is valid only while chooseSystem is running.
    language::applyFollowSystem([&] {
        if (onSelect) onSelect(language::systemResolved());
    });
}

void QuilLanguagePickerState::chooseLanguage(QuilLanguage language, const std::function<void(QuilLanguage)>& onSelect) {
    language::setCurrent(language);
    // The language is stored before the flag clears and before the handler runs.
    setFollowingSystem(false);
    if (onSelect) onSelect(language);
}

std::string QuilLanguagePickerState::systemEntryText(QuilLanguage language) {
    return quilText("System Language", "Sistem Dili", std::nullopt, language) + " (" +
           std::string(nativeName(language::systemResolved())) + ")";
}

}  // namespace quil
