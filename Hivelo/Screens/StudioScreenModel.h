#pragma once
// What the screens read of the studio's published state and which of its operations they call.
// The application binds them to the view model (ViewModelScreenModel); tests bind them to a
// scriptable fake, so every state of a card can be drawn exactly. Later screens add members here.
//
// stateChanged() follows every change of the published state; screens redraw on it.
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Memory/MemoryHistoryPoint.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "QuilKit/Foundation/QuilLanguage.h"

#include <QObject>

#include <string>
#include <string_view>
#include <vector>

namespace hivelo {

class StudioScreenModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~StudioScreenModel() override = default;

    virtual quil::QuilLanguage language() const = 0;
    virtual const VirtualMemorySnapshot& snapshot() const = 0;
    // The sampled history, oldest first.
    virtual const std::vector<MemoryHistoryPoint>& history() const = 0;
    virtual const HiveloConfiguration& config() const = 0;

    // Assigns the whole configuration, which the studio then saves.
    virtual void setConfig(HiveloConfiguration config) = 0;

    // The text of the current language.
    std::string text(std::string_view en, std::string_view tr) const;

Q_SIGNALS:
    void stateChanged();
};

}  // namespace hivelo
