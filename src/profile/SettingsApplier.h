#pragma once
// Keeps the engine in step with the user's settings: the frame-rate cap and the audio output's
// buffer size are applied when the applier awakes and again whenever a change of the settings
// alters them. Lives on a kept object for the whole run.

#include "engine/Component.h"

namespace TOVAMI::Global {

class GlobalSettings;

class SettingsApplier final : public Engine::Component {
public:
    // The buffer size the audio output last reported, or 0 without sound.
    int ObtainedBufferSize() const { return obtainedBuffer_; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Apply(const GlobalSettings& settings);

    int subscription_ = 0;
    int requestedBuffer_ = -1;  // the setting last applied
    int obtainedBuffer_ = 0;
};

}  // namespace TOVAMI::Global
