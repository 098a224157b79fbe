#pragma once
// The base of the credits views' interface states: its revision rises by one on every change of
// the interface language, so a view that reads it is drawn again in the new language. The rise
// happens on the main actor after the notification has reached every observer; a state that is
// gone by then is left alone.
#include "QuilKit/Foundation/QuilObservable.h"
#include "QuilKit/Foundation/QuilNotificationCenter.h"

#include <memory>

namespace quil {

class QuilLanguageAwareUIState {
public:
    QuilLanguageAwareUIState();
    virtual ~QuilLanguageAwareUIState();
    QuilLanguageAwareUIState(const QuilLanguageAwareUIState&) = delete;
    QuilLanguageAwareUIState& operator=(const QuilLanguageAwareUIState&) = delete;

    QuilObjectWillChange objectWillChange;
    QuilPublished<QuilLanguageAwareUIState, int> languageRevision{objectWillChange, 0};

private:
    std::shared_ptr<QuilLanguageAwareUIState*> self_;
    QuilNotificationCenter::Token observer_ = 0;
};

}  // namespace quil
