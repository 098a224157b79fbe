#pragma once
// What the language controls remember between drawings: whether the interface follows the system
// language. Read from the stored preference when made and at each appearance of a control; set at
// once by the controls' own choices. Both controls choose through it, so they behave alike.
#include "QuilKit/Foundation/QuilLanguage.h"

#include <QObject>

#include <functional>

namespace quil {

class QuilLanguagePickerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isFollowingSystem READ isFollowingSystem NOTIFY isFollowingSystemChanged)
public:
    explicit QuilLanguagePickerState(QObject* parent = nullptr);

    bool isFollowingSystem() const { return isFollowingSystem_; }
    // Reads the stored preference again; announces only a change.
    void syncFromDefaults();

    // Follows the system: stores "system", then calls onSelect with the system's language while
    // a setCurrent from the handler cannot overwrite the stored "system".
    void chooseSystem(const std::function<void(QuilLanguage)>& onSelect);
    // Stores the language, then calls onSelect with it.
    void chooseLanguage(QuilLanguage language, const std::function<void(QuilLanguage)>& onSelect);

    // "System Language (Deutsch)": the system's language in its own name.
    static std::string systemEntryText(QuilLanguage language);

signals:
    void isFollowingSystemChanged(bool following);

private:
    void setFollowingSystem(bool following);
    bool isFollowingSystem_;
};

}  // namespace quil
