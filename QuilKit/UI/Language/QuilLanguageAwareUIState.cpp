/*
 * Subscribes each state to the language-change notification when it is made and unsubscribes when
 * it is destroyed. The observer holds only a weak pointer to a cell that points back at the state,
 * so a main-actor task queued before the state went away finds the cell expired.
 */
#include "QuilKit/UI/Language/QuilLanguageAwareUIState.h"

#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilMainActor.h"

#include <string>

namespace quil {

QuilLanguageAwareUIState::QuilLanguageAwareUIState() : self_(std::make_shared<QuilLanguageAwareUIState*>(this)) {
    observer_ = QuilNotificationCenter::shared().addObserver(
        std::string(quilLanguageDidChange),
        [weak = std::weak_ptr<QuilLanguageAwareUIState*>(self_)](std::string_view, const std::any&) {
            // The change may be posted from any thread; the revision moves on the main actor.
            QuilMainActor::post([weak] {
                // self_ is the cell's lasting owner, so once the state has been destroyed this
                // lock fails and nothing is touched.
                if (auto self = weak.lock()) {
                    QuilLanguageAwareUIState& state = **self;
                    state.languageRevision.set(state.languageRevision() + 1);
                }
            });
        });
}

QuilLanguageAwareUIState::~QuilLanguageAwareUIState() {
    if (observer_ != 0) QuilNotificationCenter::shared().removeObserver(observer_);
}

}  // namespace quil
