#pragma once
// A handler of the settings' change event that goes away with its owner: the managers of a play
// follow a change of the settings at once and stop listening when they are destroyed.

#include <functional>
#include <utility>

#include "profile/GlobalSettings.h"

namespace TOVAMI::Gameplay {

class SettingsSubscription {
public:
    SettingsSubscription() = default;
    ~SettingsSubscription() { Reset(); }
    SettingsSubscription(const SettingsSubscription&) = delete;
    SettingsSubscription& operator=(const SettingsSubscription&) = delete;

    // Calls `handler` with the new settings after every change, until Reset.
    void Follow(std::function<void(const Global::GlobalSettings&)> handler) {
        Reset();
        id_ = Global::GlobalSettings::Changed().Add(std::move(handler));
    }
    void Reset() {
        if (id_ != 0) Global::GlobalSettings::Changed().Remove(id_);
        id_ = 0;
    }

private:
    int id_ = 0;
};

}  // namespace TOVAMI::Gameplay
