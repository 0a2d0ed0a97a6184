/*
 * Passes the user's settings on to the running engine. Awake subscribes to changes and applies the
 * current settings once; later changes arrive through the same Apply until OnDestroy ends the
 * subscription. The frame rate is set on every call, the audio buffer only when its setting
 * differs from the last one requested.
 */
#include "profile/SettingsApplier.h"

#include <exception>
#include <string>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/audio/AudioEngine.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Global {

void SettingsApplier::Awake() {
    subscription_ = GlobalSettings::Changed().Add([this](const GlobalSettings& settings) { Apply(settings); });
    Apply(GlobalSettings::CurrentSettings());
}

void SettingsApplier::OnDestroy() {
    // The callback holds this object's pointer, so it must not stay registered once the object is
    // gone.
    if (subscription_) GlobalSettings::Changed().Remove(subscription_);
    subscription_ = 0;
}

void SettingsApplier::Apply(const GlobalSettings& settings) {
    Engine::Application& app = App();
    app.GetFrameLimiter().SetTargetFrameRate(settings.TargetFrameRate);

    Engine::Audio::AudioEngine* audio = app.GetAudio();
    if (!audio) return;
    if (settings.DSPBufferSize == requestedBuffer_) return;
    // Recorded before the attempt, so a size the device refuses is not tried again at every
    // unrelated settings change.
    requestedBuffer_ = settings.DSPBufferSize;
    Engine::Audio::AudioConfiguration configuration = audio->GetConfiguration();
    const int wanted = Engine::Audio::NormalisedBufferSize(settings.DSPBufferSize);
    if (configuration.DspBufferSize != wanted) {
        // Reopening the device costs a short gap in the sound; only a real change is worth it.
        // The device logs the size it obtained.
        configuration.DspBufferSize = wanted;
        try {
            configuration = audio->Reset(configuration);
        } catch (const std::exception& error) {
            Engine::Log::Warning(std::string("The audio output cannot take the new buffer size: ") + error.what());
            configuration = audio->GetConfiguration();
        }
    }
    obtainedBuffer_ = configuration.DspBufferSize;
}

}  // namespace TOVAMI::Global
