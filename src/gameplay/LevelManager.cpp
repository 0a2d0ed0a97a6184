/*
 * Runs one play from the scene's awakening to the result screen. OnAwake checks the session's
 * level and chart and sets up audio, HUD and the length of the play; Start builds the chart's
 * objects and hands over to the state manager; OnFrame then advances tempo, progress bar, tracks
 * and vibration. Once the clock passes the length, open notes are missed, the result is published
 * and the scene changes. An early exit from OnAwake leaves ready_ unset, which turns Start and
 * OnFrame into no-ops.
 */
#include "gameplay/LevelManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/audio/AudioEngine.h"
#include "gameplay/CameraManager.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/InstantiateManager.h"
#include "gameplay/NoteControl.h"
#include "gameplay/ScoreManager.h"
#include "gameplay/StateManager.h"
#include "gameplay/TrackControl.h"
#include "profile/GlobalSettings.h"
#include "profile/LevelDataHelper.h"
#include "common/SceneDatabase.h"

namespace TOVAMI::Gameplay::Managers {

namespace {

// The member name of a single difficulty flag, as the difficulty line shows it.
std::string_view HarderName(Data::LevelHarder harder) {
    switch (harder) {
        case Data::LevelHarder::None: return "None";
        case Data::LevelHarder::Easy: return "Easy";
        case Data::LevelHarder::Parallel: return "Parallel";
        case Data::LevelHarder::Rhythm: return "Rhythm";
        case Data::LevelHarder::Havoc: return "Havoc";
        case Data::LevelHarder::Error: return "Error";
        case Data::LevelHarder::Test: return "Test";
    }
    // Reached by a value that is not exactly one listed flag, such as a combination; the
    // difficulty line then begins with an empty name.
    return {};
}

// Latest note end over the whole chart; 0 for a chart without notes.
float LatestNoteEnd(const Data::ChartData* chart) {
    // The maximum is needed because the last note to start need not end last: a hold at 8 s
    // lasting 5 s ends at 13 s, after a tap at 10 s. The any flag lets the first note set the
    // value even if its end is negative.
    float latest = 0;
    bool any = false;
    if (!chart || !chart->Tracks) return latest;
    for (const Data::TrackData& track : *chart->Tracks) {
        if (!track.Notes) continue;
        for (const Data::NoteData& note : *track.Notes) {
            const float end = note.HitTime + note.HoldTime;
            if (!any || end > latest) latest = end;
            any = true;
        }
    }
    return latest;
}

}  // namespace

void LevelManager::GoToScene(const Global::SceneName& scene) {
    // An installed SceneRequest takes over completely; the application's own scenes are tried only
    // without one.
    if (SceneRequest) {
        SceneRequest(scene);
        return;
    }
    Engine::Application* app = Engine::Application::TryCurrent();
    if (app && app->GetScenes().IsRegistered(scene.Name)) {
        app->GetScenes().LoadScene(scene.Name);
        return;
    }
    Engine::Log::Warning("LevelManager: no way to go to scene " + scene.Name);
}

void LevelManager::OnAwake() {
    const View& view = *view_;
    PlaySession& session = view.Session;
    if (!session.LevelData) {
        GoToScene(SceneToGo());
        return;
    }
    // Start builds the chart through a call that throws on the same errors, so they are caught
    // here while leaving the scene is still simple. A missing chart is allowed and gives a play
    // without tracks.
    if (session.Chart) {
        try {
            InstantiateManager::CheckPlayable(*session.Chart);
        } catch (const std::invalid_argument& e) {
            Engine::Log::Error(std::string("The chart cannot be played: ") + e.what());
            GoToScene(SceneToGo());
            return;
        }
    }
    Data::LevelData& level = *session.LevelData;
    if (Engine::Audio::AudioEngine* audio = App().GetAudio()) {
        mMusicSource.emplace(audio->GetMixer());
        mVideoMusicSource.emplace(audio->GetMixer());
    }
    // A failure in here is only logged: the play goes on with an incomplete display.
    try {
        if (mMusicSource) mMusicSource->SetClip(level.UsingMusicClip);
        view.Hud.mMusicName.SetText(level.musicName);

        const std::int32_t index = Data::LevelDataHelper::Index(level.UsingLevelHarder);
        // A negative index turns into a huge unsigned value, so the one upper-bound test also
        // covers it; the rating then counts as 0 and the picture stays as it is.
        const auto slot = static_cast<std::size_t>(index);
        const float difficulty = slot < level.levelDifficulty.size() ? level.levelDifficulty[slot] : 0.0f;
        // "{0} {1}": the difficulty's member name, then its rating's name.
        view.Hud.mLevelHarder.SetText(std::string(HarderName(level.UsingLevelHarder)) + " " +
                                      Data::LevelDataHelper::GetDifficultyName(difficulty));
        if (slot < view.Hud.levelHarderTextures.size())
            view.Hud.mLevelHarderImage.SetTexture(view.Hud.levelHarderTextures[slot]);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("LevelManager: level display failed: ") + e.what());
    }

    // Without a sound output there is no player, yet the clip still sets the length of the play.
    const Engine::Audio::ClipPtr& clip = mMusicSource ? mMusicSource->Clip() : level.UsingMusicClip;
    // Length in seconds is samples over frequency: 5,292,000 samples at 44,100 Hz give 120 s. The
    // frequency test prevents a division by zero.
    if (clip && clip->Frequency() > 0) {
        session.MusicLength = static_cast<float>(clip->Samples()) / static_cast<float>(clip->Frequency());
    } else {
        // Without a usable clip the play lasts until the last note ends. With no notes either, the
        // length is 0 and the play ends as soon as the clock is above 0.
        session.MusicLength = LatestNoteEnd(session.Chart.get());
    }

    ApplySettings(Global::GlobalSettings::CurrentSettings());
    // The volumes and the effect size follow a change at once, also in the middle of a play.
    settings_.Follow([this](const Global::GlobalSettings& settings) { ApplySettings(settings); });

    // The tempo phase goes into a private copy, so the shared material stays untouched.
    const std::shared_ptr<Engine::Material>& shared = view.mBackGroundApplique.SharedMaterial();
    // The empty material stands in for a missing one, so UpdateBpm can write to appliqueMaterial_
    // without a null check.
    appliqueMaterial_ = shared ? std::make_shared<Engine::Material>(*shared) : std::make_shared<Engine::Material>();
    view.mBackGroundApplique.SetSharedMaterial(appliqueMaterial_);
    // The previous scene's objects are gone with it; nothing else needs reclaiming here.
    ready_ = true;
}

void LevelManager::ApplySettings(const Global::GlobalSettings& settings) {
    if (mMusicSource) mMusicSource->SetVolume(settings.MusicVolume);
    if (mVideoMusicSource) mVideoMusicSource->SetVolume(settings.UIVolume);
    view_->Session.Feedback.HitFxSize = settings.HitFxSize;
}

void LevelManager::Start() {
    if (!ready_) return;
    const View& view = *view_;
    MatchScreenSize();
    // The tracks must be in the session before PrepareGameplay is called, and their notes are
    // built in the same step.
    if (const std::shared_ptr<Data::ChartData>& chart = view.Session.Chart) {
        view.Instantiate.Init(*chart, view.mLevel);
        view.Camera.Init(chart->Camera);
    }
    view.State.PrepareGameplay();
}

void LevelManager::MatchScreenSize() {
    const Engine::Screen& screen = App().GetScreen();
    view_->Session.ScreenSize = {static_cast<std::int32_t>(screen.Width), static_cast<std::int32_t>(screen.Height)};
}

void LevelManager::UpdateBpm() {
    PlaySession& session = view_->Session;
    const float now = session.NowTime;
    if (session.Chart && session.Chart->BpmGroups) {
        const std::vector<Data::BpmGroup>& groups = *session.Chart->BpmGroups;
        // Duration is compared with the clock as an end time: with groups ending at 10 and 25, a
        // time of 12 selects the second. The search resumes at the group found last, so it does
        // not step back, and after the last group the tempo stays unchanged.
        for (std::size_t i = static_cast<std::size_t>(std::max(_bpmIndex, 0)); i < groups.size(); ++i) {
            if (groups[i].Duration >= now) {
                session.NowBpm = groups[i].TargetBpm;
                _bpmIndex = static_cast<int>(i);
                break;
            }
        }
    }

    if (session.IsPlaying()) {
        // The phase grows with time and tempo: 0.016 s at 120 BPM adds 1.92 / 1000 = 0.00192.
        const float step = App().GetTime().SmoothDeltaTime() * session.NowBpm;
        session._bpmDuringTime += step / 1000.0f;
        appliqueMaterial_->Properties.SetFloat(AppliqueID, session._bpmDuringTime);
    } else if (session._bpmDuringTime > 1000000.0f) {
        // Keeps only the fraction, so 1000000.25 becomes 0.25. At that size neighbouring floats
        // lie 0.0625 apart, and a normal frame's step would be lost in rounding.
        session._bpmDuringTime = std::fmod(session._bpmDuringTime, 1.0f);
        appliqueMaterial_->Properties.SetFloat(AppliqueID, session._bpmDuringTime);
    }
}

void LevelManager::UpdateTimeBar() {
    const PlaySession& session = view_->Session;
    const float fill = session.NowTime / session.MusicLength;
    // 0 / 0 gives NaN, which clamp would pass through, hence the separate test. A positive time
    // over a zero length is infinite and clamps to a full bar.
    view_->Hud.mProgressBar.SetFillAmount(std::isnan(fill) ? 0.0f : std::clamp(fill, 0.0f, 1.0f));
}

void LevelManager::MissUnjudgedNotes() {
    for (Controls::TrackControl* track : view_->Session.Tracks)
        for (const auto& note : track->Notes)
            if (!note->IsJudged && !note->IsFake()) note->JudgeNote(HitAccuracy::Miss);
}

Engine::Task<> LevelManager::CO_GameOver() {
    // Set before the wait, because OnFrame keeps running during those three seconds and would
    // otherwise start another game over.
    GameOvered = true;
    // Comes before publishing, so the remaining real notes are judged before the score record is
    // handed over.
    MissUnjudgedNotes();
    PlayHandOff::PublishResult({view_->Session.LevelData, view_->Score.CurrentScoreRecord});
    co_await Engine::WaitSeconds(3.0f);
    GoToScene(Global::SceneDatabase::Result);
}

void LevelManager::OnFrame() {
    if (!ready_) return;
    const PlaySession& session = view_->Session;
    if (session.NowTime > session.MusicLength && !GameOvered) {
        Run(CO_GameOver());
        return;
    }
    UpdateBpm();
    UpdateTimeBar();
    // Each track's events are updated before its notes. Vibration comes last, after the requests
    // made during this step have been merged.
    for (Controls::TrackControl* track : session.Tracks) {
        track->UpdateTrackEvents();
        track->UpdateNotes();
    }
    view_->Haptics.OnUpdate();
}

void LevelManager::OnDestroy() {
    // The settings callback captures this, so it has to be released before the manager is gone.
    settings_.Reset();
    // Volume tweens name the sources by address; they must not outlive them.
    if (mMusicSource) App().GetTweens().Kill(&*mMusicSource);
    if (mVideoMusicSource) App().GetTweens().Kill(&*mVideoMusicSource);
}

}  // namespace TOVAMI::Gameplay::Managers
