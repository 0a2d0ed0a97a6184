/*
 * Fills the settings scene's four pages from the stored settings, writes the player's changes back
 * and fades the pages in and out. OnPanelInit sets a page's controls first and attaches their
 * listeners afterwards; from then on OpenPanel and ClosePanel run the page's own hooks around the
 * fade. Changes to settings go through Profile::Change, while the audio buffer size waits in a
 * member until it is confirmed. Three pages play the page music they were given; the gameplay page
 * fades it out and runs a preview from LateUpdate, whose notes, hits and music are timed from the
 * page's opening.
 */
#include "screens/SettingsPanels.h"

// Before the headers of TOVAMI::GameUI::Global, which would hide TOVAMI::Global from its names.
#include "screens/TransitionManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "common/PopupManager.h"
#include "common/ScoreRecord.h"
#include "common/TweenHelper.h"
#include "common/UISoundManager.h"
#include "common/UserAvatarManager.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/audio/AudioEngine.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Group.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "gameplay/HitFeedback.h"
#include "localisation/LanguageManager.h"
#include "profile/GameManager.h"
#include "profile/GlobalNumericalSystem.h"
#include "profile/GlobalResultSave.h"
#include "profile/GlobalSettings.h"
#include "profile/GlobalUnlockSystem.h"
#include "profile/LevelDataHelper.h"
#include "profile/LoopAudio.h"
#include "profile/TovPrefs.h"
#include "screens/SettingsAccount.h"
#include "screens/SettingsControls.h"
#include "screens/SettingsManager.h"
#include "screens/SettingsOffsetPopup.h"
#include "screens/SettingsPopups.h"

namespace TOVAMI::GameUI::Settings {

using Profile = TOVAMI::Global::GlobalSettings;
using Language::LanguageManager;
using Utils::TweenHelper;
namespace Popups = Global::Popup;

namespace {

// The hit-sound choice of a note type (0 Click, 1 Drag, 2 Flick).
std::string& HitSoundSetting(Profile& settings, int noteType) {
    // The result refers into the `settings` passed in, so ShowHitSounds can edit its own copy with
    // it and Profile::Change the shared settings. A type other than 0 or 1 falls through to Flick.
    return noteType == 0 ? settings.ClickSoundResId : noteType == 1 ? settings.DragSoundResId : settings.FlickSoundResId;
}

// Runs `step`; a failure is logged and the page goes on without it.
template <class F>
void Try(const char* what, F&& step) {
    try {
        // What `step` did before it threw stays done, and exceptions not derived from
        // std::exception still pass through.
        step();
    } catch (const std::exception& error) {
        Engine::Log::Warning(std::string(what) + ": " + error.what());
    }
}

}  // namespace

// ---- SettingsPanelBase -----------------------------------------------------------------------

void SettingsPanelBase::OpenPanel() {
    if (isOpened_) return;
    BeforePanelOpen();
    isOpened_ = true;
    // A closing fade may still be running when the page is opened again. Left alive, its
    // completion would run OnPanelClose and hide the group that has just been shown.
    fade_.Kill();
    targetGroup->SetAlpha(0);
    targetGroup->SetInteractable(true);
    targetGroup->SetBlocksInput(true);
    targetGroup->GetNode().SetActive(true);
    fade_ = TweenHelper::DoFade(*targetGroup, 1, FadeSeconds);
    OnPanelOpen();
}

// isOpened() turns false at the start of the fade, so OnPanelClose already sees the page as
// closed; SettingsPanelGameplay::ClosePreview relies on that to hide its preview. A second call
// during the fade returns at once.
void SettingsPanelBase::ClosePanel() {
    if (!isOpened_) return;
    isOpened_ = false;
    BeforePanelClose();
    fade_.Kill();
    // The controls stop answering at once, but the group goes on blocking input until the fade
    // ends, so a press on the vanishing page does not reach what lies beneath it.
    targetGroup->SetInteractable(false);
    fade_ = TweenHelper::DoFade(*targetGroup, 0, FadeSeconds);
    fade_.OnComplete([this] {
        OnPanelClose();
        targetGroup->SetBlocksInput(false);
        targetGroup->GetNode().SetActive(false);
    });
}

// A page may have no music, and the call then does nothing. The factor is set on each call because
// it can have been left at 0, as SettingsPanelBasic does under the calibration.
void SettingsPanelBase::PlayPageMusic(PageMusic* music) {
    if (!music) return;
    // The page music plays at MusicVolume: the factor is that volume, not multiplied by it again.
    music->volumeFactor = Profile::CurrentSettings().MusicVolume;
    music->Play(false);
}

void SettingsPanelBase::StopPageMusicLoop(PageMusic* music) {
    if (music) music->StopLoopOnly();
}

// ---- SettingsPanelBasic ----------------------------------------------------------------------

void SettingsPanelBasic::OnPanelInit() {
    // The controls get their stored values before the listeners are attached, so filling them does
    // not run the handlers below and write the settings back.
    const Profile& settings = Profile::CurrentSettings();
    parts_.MusicVolume.SetValue(settings.MusicVolume);
    parts_.HitSoundVolume.SetValue(settings.HitSoundVolume);
    parts_.UIVolume.SetValue(settings.UIVolume);
    parts_.Sounds.RefreshVolumes();
    parts_.FrameRate.SetIndex(FrameRateChoices().PositionOf(settings.TargetFrameRate), false);

    parts_.MusicVolume.OnValueChanged().Add([this](float value) {
        Profile::Change([value](Profile& s) { s.MusicVolume = value; });
        if (parts_.Music) parts_.Music->volumeFactor = value;
        parts_.Sounds.RefreshVolumes();
    });
    parts_.HitSoundVolume.OnValueChanged().Add([this](float value) {
        Profile::Change([value](Profile& s) { s.HitSoundVolume = value; });
        parts_.Sounds.RefreshVolumes();
    });
    parts_.UIVolume.OnValueChanged().Add([this](float value) {
        Profile::Change([value](Profile& s) { s.UIVolume = value; });
        parts_.Sounds.RefreshVolumes();
    });
    // The frame-rate applier follows the change at once.
    parts_.FrameRate.OnValueChanged().Add([](int position) {
        const std::int32_t rate = FrameRateChoices().ValueAt(position);
        Profile::Change([rate](Profile& s) { s.TargetFrameRate = rate; });
    });

    // Has to come before the listeners: it fills lists_, from which ChooseHitSound takes the id at
    // the chosen position.
    ShowHitSounds();
    for (int type = 0; type < 3; ++type)
        parts_.HitSounds[static_cast<std::size_t>(type)]->OnValueChanged().Add(
            [this, type](int position) { ChooseHitSound(type, position); });
    ShowCompletion();
}

// Corrects a copy of the settings type by type and changes the shared ones once at the end, and
// only if a choice other than "Default" had to be replaced.
void SettingsPanelBasic::ShowHitSounds() {
    // A stored choice that is not offered, or no longer unlocked, goes back to "Default".
    Profile settings = Profile::CurrentSettings();
    bool reset = false;
    for (int type = 0; type < 3; ++type) {
        const std::string_view noteType = HitSoundNoteTypes[static_cast<std::size_t>(type)];
        std::vector<std::string>& list = lists_[static_cast<std::size_t>(type)];
        const auto ids = HitSoundIds(noteType);
        list.assign(ids.begin(), ids.end());
        std::string& id = HitSoundSetting(settings, type);
        const bool offered = std::find(list.begin(), list.end(), id) != list.end();
        if (!offered || !TOVAMI::Global::GlobalUnlockSystem::IsHitSoundUnlocked(id, noteType)) {
            reset = reset || id != "Default";
            id = "Default";
        }
        std::vector<std::string> names;
        for (const std::string& entry : list) names.push_back(LanguageManager::Translate(HitSoundNameKey(entry)));
        Engine::UI::LeftRightSelector& selector = *parts_.HitSounds[static_cast<std::size_t>(type)];
        selector.SetOptions(std::move(names));
        // `list` is an element of lists_, not a local, so the reference stays good after this
        // method returns. The selector may use this check later, and lists_ must live as long as
        // it does.
        selector.SetCanChoose([&list, noteType](int position) {
            return TOVAMI::Global::GlobalUnlockSystem::IsHitSoundUnlocked(list[static_cast<std::size_t>(position)], noteType);
        });
        selector.SetIndex(static_cast<int>(std::find(list.begin(), list.end(), id) - list.begin()), false);
    }
    if (reset)
        Profile::Change([&settings](Profile& s) {
            for (int type = 0; type < 3; ++type) HitSoundSetting(s, type) = HitSoundSetting(settings, type);
        });
}

void SettingsPanelBasic::ChooseHitSound(int type, int position) {
    const std::string_view noteType = HitSoundNoteTypes[static_cast<std::size_t>(type)];
    const std::string id = lists_[static_cast<std::size_t>(type)][static_cast<std::size_t>(position)];
    // The hit-sound manager follows the change and loads the play's sound of that note type.
    Profile::Change([type, &id](Profile& s) { HitSoundSetting(s, type) = id; });
    Global::Managers::UISoundManager::Play(HitSoundPreviewKey(noteType, id));
}

void SettingsPanelBasic::ShowCompletion() {
    // The difficulty last chosen on the level screen (a single one of Easy … Error, else Easy).
    const std::int32_t stored = TOVAMI::Global::TovPrefs::GetInt("LevelSelect_LastHarder", 1);
    // A power of two shares no bit with the number below it: 8 & 7 is 0, so 8 is accepted, while 6
    // & 5 is 4, so a combined value of 6 falls back to Easy. Zero would pass the bit test and is
    // kept out by the first comparison.
    const bool single = stored > 0 && stored <= 16 && (stored & (stored - 1)) == 0;
    const auto harder = single ? static_cast<Data::LevelHarder>(stored) : Data::LevelHarder::Easy;
    const std::int32_t index = Data::LevelDataHelper::Index(harder);
    for (std::size_t i = 0; i < parts_.DifficultyImages.size(); ++i)
        parts_.DifficultyImages[i]->SetActive(static_cast<std::int32_t>(i) == index);

    using State = Gameplay::ScoreRecord::ComboState;
    constexpr State states[] = {State::AllPrecise, State::FullCombo, State::AllClear};
    const TOVAMI::Global::GameManager* manager = TOVAMI::Global::GameManager::Instance();
    for (std::size_t s = 0; s < 3; ++s) {
        // Chapters with 3 of 10 and 5 of 12 show together as 8/22. A chapter whose counts throw
        // adds to neither sum, because the call comes before both additions; without a GameManager
        // the text is 0/0.
        int reached = 0, total = 0;
        if (manager)
            for (const auto& [chapter, name] : manager->AllChaptersName)
                Try("Completion counts", [&, chapterId = chapter] {
                    const auto [r, t] = TOVAMI::Global::GlobalResultSave::GetChapterComboStateCount(chapterId, harder, states[s]);
                    reached += r;
                    total += t;
                });
        parts_.Completion[s]->SetText(std::to_string(reached) + "/" + std::to_string(total));
    }
}

void SettingsPanelBasic::OnPanelOpen() {
    PlayPageMusic(parts_.Music);
    if (std::exchange(shown_, true)) return;
    constexpr std::string_view wizardKey = "Offset_Wizard_Inited";
    if (TOVAMI::Global::TovPrefs::GetBool(wizardKey, false)) return;
    // Muted under the calibration, whose clip plays at the music volume.
    if (parts_.Music) parts_.Music->volumeFactor = 0;
    // The callback starts the page music again, and PlayPageMusic lifts the factor from 0 back to
    // MusicVolume. The key is stored right after the launch, not when the calibration ends, so
    // leaving it early does not bring it back.
    parts_.OffsetPopup.Launch([this](float) { PlayPageMusic(parts_.Music); });
    TOVAMI::Global::TovPrefs::SetBool(wizardKey, true);
}

// ---- SettingsPanelGameplay -------------------------------------------------------------------

void SettingsPanelGameplay::Awake() {
    // Without an audio engine music_ stays null and the preview runs without its music. The clip
    // loads in the background, and LateUpdate picks it up in the first previewing frame that finds
    // it ready.
    if (Engine::Audio::AudioEngine* audio = App().GetAudio())
        music_ = std::make_unique<Engine::Audio::AudioSource>(audio->GetMixer());
    musicClip_ = Engine::Resources::LoadAsync<Engine::Audio::AudioClip>(parts_.Preview.MusicPath);
}

void SettingsPanelGameplay::ShowOffset() {
    // Whole milliseconds of the active offset, halves to even.
    const float offset = std::clamp(Profile::CurrentSettings().ChartOffsetLocal(), -0.5f, 0.5f);
    // In the default rounding mode 0.0625 s makes 62.5 and shows as 62, while 0.1875 s makes 187.5
    // and shows as 188.
    parts_.Offset.SetValue(static_cast<float>(std::nearbyint(static_cast<double>(offset) * 1000)));
}

void SettingsPanelGameplay::OnPanelInit() {
    const Profile& settings = Profile::CurrentSettings();
    ShowOffset();
    previewNoteSpeed_ = std::clamp(settings.GlobalNoteSpeed(), 1.0f, 1.5f);
    parts_.NoteSpeed.SetValue(previewNoteSpeed_);
    parts_.HitFxSize.SetValue(settings.HitFxSize);
    parts_.Preview.Feedback.HitFxSize = settings.HitFxSize;
    parts_.Wireless.SetIsOn(settings.UsingWireless, false);
    parts_.Haptic.SetIsOn(settings.UsingHaptic, false);
    // Autoplay is never switched on from here: shown off, and it takes no presses.
    parts_.AutoPlay.SetIsOn(false, false);
    parts_.AutoPlay.SetInteractable(false);

    parts_.Offset.OnValueChanged().Add([](float value) {
        const float seconds = std::clamp(value / 1000, -0.5f, 0.5f);
        Profile::Change([seconds](Profile& s) { s.SetChartOffsetLocal(seconds); });
    });
    parts_.NoteSpeed.OnValueChanged().Add([this](float value) {
        previewNoteSpeed_ = value;
        Profile::Change([value](Profile& s) { s.SetGlobalNoteSpeed(std::clamp(value, 1.0f, 1.5f)); });
    });
    parts_.HitFxSize.OnValueChanged().Add([](float value) { Profile::Change([value](Profile& s) { s.HitFxSize = value; }); });
    settings_.Follow([this](const Profile& s) { parts_.Preview.Feedback.HitFxSize = s.HitFxSize; });
    parts_.Wireless.OnValueChanged().Add([this](bool on) {
        Profile::Change([on](Profile& s) { s.UsingWireless = on; });
        // Read again only after the change, since the output chosen can decide which offset is the
        // active one.
        ShowOffset();
    });
    parts_.Haptic.OnValueChanged().Add([](bool on) { Profile::Change([on](Profile& s) { s.UsingHaptic = on; }); });
    parts_.Calibrate.OnClick().Add([this] {
        // The preview falls silent before the calibration starts. The callback may come after the
        // page was left, so it tests isOpened() first; on an open page OnPanelOpen starts the
        // beats from zero again.
        ClosePreview();
        parts_.OffsetPopup.Launch([this](float) {
            if (isOpened()) OnPanelOpen();
        });
    });
    ClosePreview();
}

void SettingsPanelGameplay::OnPanelOpen() {
    ShowOffset();
    // The other pages' music gives way to the preview's.
    if (PageMusic* music = parts_.Music) {
        music->StopLoopOnly();
        pageMusicFade_.Kill();
        pageMusicFade_ = TweenHelper::DoVolume(music->Source(), 0, 0.25f);
        pageMusicFade_.OnComplete([music] { music->Source().Pause(); });
    }
    // A fade left over from ClosePreview would stop the music after LateUpdate has started it
    // again.
    musicFade_.Kill();
    openedAt_ = App().GetTime().GameTimeAsDouble();
    lastBeat_ = 0;
    started_ = musicStarted_ = false;
    previewing_ = true;
    parts_.Preview.Root.SetActive(true);
}

void SettingsPanelGameplay::OnPanelClose() {
    // The fade of the page music must not outlast this page: its completion would pause music that
    // the next page has started.
    pageMusicFade_.Kill();
    ClosePreview();
}

void SettingsPanelGameplay::ClosePreview() {
    previewing_ = false;
    if (music_ && music_->IsPlaying()) {
        musicFade_.Kill();
        Engine::Audio::AudioSource* music = music_.get();
        musicFade_ = TweenHelper::DoVolume(*music, 0, 0.25f);
        musicFade_.OnComplete([music] { music->Stop(); });
    }
    for (Engine::Node* note : parts_.Preview.NoteImages) {
        note->SetLocalPosition({0, OffHeight, 0});
        note->SetActive(false);
    }
    // On a real close isOpened() is already false and the root is hidden. When the calibration
    // takes over, the page is still open, so the root stays and only its notes are gone.
    parts_.Preview.Root.SetActive(isOpened());
    lastBeat_ = 0;
    started_ = musicStarted_ = false;
}

void SettingsPanelGameplay::LateUpdate() {
    if (!previewing_) return;
    const Profile& settings = Profile::CurrentSettings();
    const double t = App().GetTime().GameTimeAsDouble() - openedAt_;
    started_ = true;
    if (!musicStarted_ && music_ && musicClip_ && musicClip_->IsDone() && musicClip_->Asset()) {
        // The music's bars line up with the beats: it starts 6/7 s after the page opened, on the
        // audio clock (a clip that came late joins at the place it would have reached).
        musicStarted_ = true;
        musicFade_.Kill();
        const Engine::Audio::ClipPtr& clip = musicClip_->Asset();
        if (music_->Clip() != clip) music_->SetClip(clip);
        music_->SetLoop(true);
        // Set on every start, because the fade in ClosePreview leaves the source at 0.
        music_->SetVolume(settings.MusicVolume);
        if (t <= MusicDelay) {
            // If 0.5 s have passed since the opening, the start is scheduled 6/7 - 0.5, about
            // 0.357 s, ahead.
            music_->PlayScheduled(music_->GetMixer().DspTime() + (MusicDelay - t));
        } else {
            // After 3 s the music would have been playing for 3 - 6/7, about 2.143 s. The
            // remainder by the clip's length finds that place even if the loop would have gone
            // round already.
            music_->SetTime(static_cast<float>(std::fmod(t - MusicDelay, static_cast<double>(clip->Length()))));
            music_->Play();
        }
    }
    const double offset = settings.ChartOffsetReal();
    // Integer division takes the beats in groups of eight: while lastBeat_ is 0 to 6 the group is
    // 0, and at 7 it becomes 8, so the first note picture then stands for beat 8.
    const int group = (lastBeat_ + 1) / 8 * 8;
    const auto due = [offset](int beat) { return beat * BeatSeconds + offset; };
    for (std::size_t i = 0; i < parts_.Preview.NoteImages.size(); ++i) {
        Engine::Node& note = *parts_.Preview.NoteImages[i];
        // The height is the time left times the speed. Beat 1 is due at 12/7 s, so with no offset
        // and note speed 1 its picture stands at about 0.714 * 750 = 536 after one second and at 0
        // when due. It comes into view 1250 / 750, about 1.67 s, ahead; at speed 1.5, about 1.11
        // s.
        const float height =
            static_cast<float>((due(static_cast<int>(i) + group) - t) * PreviewSpeed * previewNoteSpeed_);
        const bool shown = height >= 0 && height <= PreviewHeight;
        note.SetActive(shown);
        if (shown) note.SetLocalPosition({0, height, 0});
    }
    // At most one hit is played in a frame, so beats missed during a long frame are caught up one
    // by one. Counting starts at beat 1.
    if (t >= due(lastBeat_ + 1)) {
        // The play's own hit: the click sound, the Precise effect on the line and a pulse.
        parts_.Preview.Sounds.Play(0);
        parts_.Preview.Effects.ShowHitEffect(Gameplay::HitAccuracy::Precise, parts_.Preview.JudgeLine, Engine::Vector3(0),
                                             Engine::Vector3(0));
        if (settings.UsingHaptic) parts_.Preview.Haptics.PrepareHaptic(parts_.Preview.Haptic);
        ++lastBeat_;
    }
    parts_.Preview.Haptics.OnUpdate();
}

// ---- SettingsPanelOther ----------------------------------------------------------------------

void SettingsPanelOther::OnPanelInit() {
    parts_.Version.SetText("v" + std::string(TOVAMI_VERSION) + "(" + std::to_string(TOVAMI::Global::GameManager::BuildIndex()) + ")");
    chosenBuffer_ = Profile::CurrentSettings().DSPBufferSize;
    parts_.DspBuffer.SetIndex(DspBufferChoices().PositionOf(chosenBuffer_), false);
    parts_.DspBuffer.OnValueChanged().Add([this](int position) { chosenBuffer_ = DspBufferChoices().ValueAt(position); });
    parts_.ConfirmBuffer.OnClick().Add([this] { ConfirmBufferSize(); });
    parts_.Tutorial.OnClick().Add([] { SettingsManager::StartTutorial(); });
    parts_.Privacy.OnClick().Add([] {
        std::string text;
        if (auto asset = Engine::Resources::Load<Engine::TextAsset>(PrivacyResource)) text = std::string(asset->Text());
        Popups::PopupManager::PopupSingleStatic(text, {}, {.UsingCustomTitle = true, .CustomTitle = std::string(PrivacyTitle)});
    });
    parts_.Language.OnClick().Add([this] {
        parts_.LanguagePopup.Launch([](Language::LanguageType) {
            // The settings are stored before the scene is loaded again, which sets the pages up
            // anew in the chosen language.
            SettingsManager::Save();
            TransitionManager::DoScene(TOVAMI::Global::SceneDatabase::Settings, TransitionType::Loading);
        });
    });
    parts_.Gift.OnClick().Add([this] { parts_.GiftsPopup.Launch(); });
    ShowBufferStatus();
}

void SettingsPanelOther::OnPanelOpen() {
    PlayPageMusic(parts_.Music);
    ShowBufferStatus();
}

void SettingsPanelOther::ConfirmBufferSize() {
    // The page music is stopped before the change can reopen the output, and started again once
    // that is done.
    if (parts_.Music) parts_.Music->Stop();
    // The settings applier reopens the output when the size changes, and the device logs what
    // it obtained.
    const int chosen = chosenBuffer_;
    Profile::Change([chosen](Profile& s) { s.DSPBufferSize = chosen; });
    if (Engine::Audio::AudioEngine* audio = App().GetAudio())
        Engine::Log::Info("Audio buffer: " + std::to_string(chosen) + " frames asked for, " +
                          std::to_string(audio->GetConfiguration().DspBufferSize) + " obtained");
    // The size obtained can differ from the one asked for, so the status is read from the engine,
    // not from chosenBuffer_.
    ShowBufferStatus();
    PlayPageMusic(parts_.Music);
}

void SettingsPanelOther::ShowBufferStatus() {
    Engine::Audio::AudioEngine* audio = App().GetAudio();
    parts_.BufferStatus.SetText(
        audio ? LanguageManager::TranslateFormat("settings.other.bufferobtained", audio->GetConfiguration().DspBufferSize)
              : LanguageManager::Translate("settings.other.nosound"));
}

// ---- SettingsPanelAccount --------------------------------------------------------------------

std::string SettingsPanelAccount::InformationText(float mirrorRank, int mirrorLevel, int exp) {
    char rank[32];
    // The floor comes first because %.2f alone rounds to nearest: 12.349 becomes 1234 hundredths
    // and shows as 12.34, not 12.35.
    std::snprintf(rank, sizeof rank, "%.2f", std::floor(static_cast<double>(mirrorRank) * 100) / 100);
    return "Mirror Rank: " + std::string(rank) + "\nMirror Level: " + std::to_string(mirrorLevel) +
           "\nMirror Exp: " + std::to_string(exp);
}

void SettingsPanelAccount::OnPanelInit() {
    Try("The best results cannot be read", [] { TOVAMI::Global::GlobalResultSave::RefreshPerformances(); });
    parts_.AvatarButton.OnClick().Add([this] {
        // The popup hands back a key on cancel too, the one in use before, so the picture can be
        // set either way.
        parts_.AvatarPopup.Launch([this](const std::string& key) { ShowAvatar(key); });
    });
    parts_.SignOut.OnClick().Add([] {
        SettingsAccount& account = SettingsAccount::Current();
        if (!account.IsSignedIn()) return NotSignedInAccount::TellNotSignedIn();
        Popups::PopupManager::PopupDoubleStatic(LanguageManager::Translate("settings.quitaccount.warning"), {},
                                                [] { SettingsAccount::Current().QuitAccount(); });
    });
    parts_.Upload.OnClick().Add([] { SettingsAccount::Current().UploadCloudSave(); });
    parts_.Retrieve.OnClick().Add([] { SettingsAccount::Current().RetrieveCloudSave(); });
}

void SettingsPanelAccount::BeforePanelOpen() {
    const std::string name = SettingsAccount::Current().UserName();
    parts_.PlayerName.SetText(name.empty() ? "[Unknown]" : name);
    // Stays 0 if the rank cannot be computed, and the page then opens showing 0.00.
    float rank = 0;
    Try("The mirror rank cannot be computed", [&rank] { rank = TOVAMI::Global::GlobalResultSave::GetMirrorRank(); });
    parts_.Information.SetText(InformationText(rank, TOVAMI::Global::GlobalNumericalSystem::CurrentMirrorLevel(),
                                               TOVAMI::Global::GlobalNumericalSystem::CurrentExp()));
    ShowAvatar(Global::Managers::UserAvatarManager::GetUsingKey());
}

void SettingsPanelAccount::ShowAvatar(const std::string& key) {
    const auto picture = Global::Managers::UserAvatarManager::GetAvatar(key);
    parts_.Avatar.SetSprite(picture ? Engine::UI::Sprite{picture, {0, 0, 1, 1}} : Engine::UI::Sprite{});
}

}  // namespace TOVAMI::GameUI::Settings
