#pragma once
// The four pages of the settings scene, each a fading group: basic (volumes, frame rate, hit
// sounds, completion counts), gameplay (offset, note speed, hit-effect size, output, haptics, and
// a live preview that plays the real hit sound and effect), other (audio buffer, tutorial,
// privacy, language, gift codes, version) and account (player, mirror figures, avatar, sign-out,
// cloud save).
//
// Every control changes the shared settings through GlobalSettings::Change, so a change acts at
// once (and is stored at once); leaving the scene stores them again.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Task.h"
#include "engine/Tween.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/Resources.h"
#include "gameplay/PlaySession.h"
#include "gameplay/SettingsSubscription.h"

namespace TOVAMI::Engine::UI {
class Button;
class CanvasGroup;
class Image;
class LeftRightSelector;
class StepSelector;
class Text;
class Toggle;
}  // namespace TOVAMI::Engine::UI
namespace TOVAMI::Global::Components {
class LoopAudio;
}
namespace TOVAMI::Gameplay::Managers {
class HapticManager;
class HitEffectManager;
class HitSoundManager;
}  // namespace TOVAMI::Gameplay::Managers

namespace TOVAMI::GameUI::Settings {

class SettingsAvatarPopup;
class SettingsGiftsPopup;
class SettingsLanguagePopup;
class SettingsOffsetPopup;
class SliderExtended;

using PageMusic = TOVAMI::Global::Components::LoopAudio;

class SettingsPanelBase : public Engine::Component {
public:
    static constexpr float FadeSeconds = 0.15f;

    // The page's fading group; give it before the scene starts.
    void SetTargetGroup(Engine::UI::CanvasGroup& group) { targetGroup = &group; }
    Engine::UI::CanvasGroup& TargetGroup() const { return *targetGroup; }
    bool isOpened() const { return isOpened_; }

    // When closed: shows the group and fades it in, then OnPanelOpen.
    void OpenPanel();
    // When open: fades the group out; OnPanelClose and hiding follow 0.15 s later.
    void ClosePanel();
    // The manager's set-up at the scene's start.
    void InitPanel() { OnPanelInit(); }

protected:
    virtual void BeforePanelOpen() {}
    virtual void BeforePanelClose() {}
    virtual void OnPanelInit() = 0;
    virtual void OnPanelOpen() = 0;
    virtual void OnPanelClose() = 0;

    // The pages' music: at MusicVolume, its loop restarted; or its loop stopped (still sounding).
    static void PlayPageMusic(PageMusic* music);
    static void StopPageMusicLoop(PageMusic* music);

private:
    Engine::UI::CanvasGroup* targetGroup = nullptr;
    bool isOpened_ = false;
    Engine::Tween fade_;
};

class SettingsPanelBasic final : public SettingsPanelBase {
public:
    struct Parts {
        SliderExtended& MusicVolume;
        SliderExtended& HitSoundVolume;
        SliderExtended& UIVolume;
        Engine::UI::StepSelector& FrameRate;
        std::array<Engine::UI::LeftRightSelector*, 3> HitSounds;  // Click, Drag, Flick
        std::array<Engine::Node*, 5> DifficultyImages;            // by difficulty index
        std::array<Engine::UI::Text*, 3> Completion;              // AllPrecise, FullCombo, AllClear
        Gameplay::Managers::HitSoundManager& Sounds;
        SettingsOffsetPopup& OffsetPopup;
        PageMusic* Music = nullptr;
    };
    explicit SettingsPanelBasic(const Parts& parts) : parts_(parts) {}

    // The hit-sound ids each selector offers (by note type), in their order.
    const std::vector<std::string>& HitSoundList(int noteType) const {
        return lists_[static_cast<std::size_t>(noteType)];
    }

protected:
    void OnPanelInit() override;
    // The page music; the first time, the calibration instead while it was never offered.
    void OnPanelOpen() override;
    void OnPanelClose() override { StopPageMusicLoop(parts_.Music); }

private:
    void ShowHitSounds();
    void ShowCompletion();
    void ChooseHitSound(int noteType, int position);

    Parts parts_;
    std::array<std::vector<std::string>, 3> lists_;
    bool shown_ = false;
};

class SettingsPanelGameplay final : public SettingsPanelBase {
public:
    // The live preview: note pictures falling onto a judgement line, and the play's hit feedback.
    struct PreviewParts {
        std::vector<Engine::Node*> NoteImages;  // placed along the rig's y (preview units)
        Engine::Node& Root;                     // shown while the page is open
        Engine::Node& JudgeLine;                // where the hit effect shows
        Gameplay::HitFeedbackState& Feedback;
        Gameplay::Managers::HitEffectManager& Effects;
        Gameplay::Managers::HitSoundManager& Sounds;
        Gameplay::Managers::HapticManager& Haptics;
        Gameplay::HapticVolume Haptic;          // the pulse of each preview hit
        std::string MusicPath;                  // the preview's music
    };
    struct Parts {
        SliderExtended& Offset;
        SliderExtended& NoteSpeed;
        SliderExtended& HitFxSize;
        Engine::UI::Toggle& Wireless;
        Engine::UI::Toggle& Haptic;
        Engine::UI::Toggle& AutoPlay;
        Engine::UI::Button& Calibrate;
        SettingsOffsetPopup& OffsetPopup;
        PageMusic* Music = nullptr;  // the other pages' music, faded out while this one shows
        PreviewParts Preview;
    };
    explicit SettingsPanelGameplay(const Parts& parts) : parts_(parts) {}

    // Preview units per second of time ahead, and the highest a note shows.
    static constexpr float PreviewSpeed = 750;
    static constexpr float PreviewHeight = 1250;
    static constexpr double BeatSeconds = 12.0 / 7.0;
    static constexpr double MusicDelay = 6.0 / 7.0;
    static constexpr float OffHeight = 3000;

    int LastBeat() const { return lastBeat_; }
    bool PreviewStarted() const { return started_; }
    Engine::Audio::AudioSource* PreviewMusic() const { return music_.get(); }

protected:
    void Awake() override;
    void OnPanelInit() override;
    void OnPanelOpen() override;
    void OnPanelClose() override;
    void LateUpdate() override;

private:
    void ShowOffset();
    void ClosePreview();

    Parts parts_;
    Gameplay::SettingsSubscription settings_;  // the preview's effect size follows the settings
    std::unique_ptr<Engine::Audio::AudioSource> music_;
    std::shared_ptr<Engine::ResourceRequest<Engine::Audio::AudioClip>> musicClip_;
    Engine::Tween musicFade_, pageMusicFade_;
    float previewNoteSpeed_ = 1;
    double openedAt_ = 0;  // game time
    int lastBeat_ = 0;
    bool started_ = false;       // the preview ran a frame since the page opened
    bool musicStarted_ = false;
    bool previewing_ = false;
};

class SettingsPanelOther final : public SettingsPanelBase {
public:
    struct Parts {
        Engine::UI::StepSelector& DspBuffer;
        Engine::UI::Button& ConfirmBuffer;
        Engine::UI::Text& BufferStatus;  // what the output runs with
        Engine::UI::Button& Tutorial;
        Engine::UI::Button& Privacy;
        Engine::UI::Button& Language;
        Engine::UI::Button& Gift;
        Engine::UI::Text& Version;
        SettingsGiftsPopup& GiftsPopup;
        SettingsLanguagePopup& LanguagePopup;
        PageMusic* Music = nullptr;
    };
    explicit SettingsPanelOther(const Parts& parts) : parts_(parts) {}

    static constexpr std::string_view PrivacyTitle = "用户隐私政策";
    static constexpr std::string_view PrivacyResource = "User/PrivacyCN";

    // The buffer size chosen and not yet confirmed.
    int ChosenBufferSize() const { return chosenBuffer_; }
    // Reopens the audio output with the chosen size (the confirm button).
    void ConfirmBufferSize();

protected:
    void OnPanelInit() override;
    void OnPanelOpen() override;
    void OnPanelClose() override { StopPageMusicLoop(parts_.Music); }

private:
    void ShowBufferStatus();

    Parts parts_;
    int chosenBuffer_ = 512;
};

class SettingsPanelAccount final : public SettingsPanelBase {
public:
    struct Parts {
        Engine::UI::Image& Avatar;
        Engine::UI::Text& PlayerName;
        Engine::UI::Text& Information;
        Engine::UI::Button& AvatarButton;
        Engine::UI::Button& SignOut;
        Engine::UI::Button& Upload;
        Engine::UI::Button& Retrieve;
        SettingsAvatarPopup& AvatarPopup;
        PageMusic* Music = nullptr;
    };
    explicit SettingsPanelAccount(const Parts& parts) : parts_(parts) {}

    // "Mirror Rank: {0:F2}\nMirror Level: {1}\nMirror Exp: {2}", the rank rounded down.
    static std::string InformationText(float mirrorRank, int mirrorLevel, int exp);

protected:
    void OnPanelInit() override;
    void BeforePanelOpen() override;
    void OnPanelOpen() override { PlayPageMusic(parts_.Music); }
    void OnPanelClose() override { StopPageMusicLoop(parts_.Music); }

private:
    void ShowAvatar(const std::string& key);

    Parts parts_;
};

}  // namespace TOVAMI::GameUI::Settings
