#pragma once
// One play of one level: the state every manager and control of the game scene shares, and the
// hand-off of a play between the screens and the game scene.
//
// The game scene owns one PlaySession (PlaySessionOwner, on the scene's first root). Its parts are
// given a reference to it when the scene is built, so a restart or a second play starts from a
// fresh session by construction. Members carry the names the game's managers give these values
// (ProgressManager's NowTime, LevelManager's LevelData, NowBpm, MusicLength, …).
//
// The hand-off (PlayHandOff) is the only state of a play that outlives its scene:
//   - the next play: a screen calls RequestPlay(level) before it loads the game scene; the scene's
//     builder takes the request into its new session, so a request is used once (a restart asks
//     for the same level again);
//   - the last result: the session publishes the level and its score record when the play reaches
//     its end; the result screen reads LastResult() after the game scene is gone. It stays until
//     the next play publishes its own.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/ChartData.h"
#include "common/ScoreRecord.h"
#include "engine/Component.h"
#include "engine/audio/HitSoundPlayer.h"
#include "profile/LevelData.h"

namespace TOVAMI::Gameplay {

namespace Controls {
class NoteControl;
class TrackControl;
}  // namespace Controls

struct HapticVolume {
    std::string key;  // the note type's name in the vibration table
    float intensity = 0;
    float sharpness = 0;
    float duration = 0;  // seconds
    HapticVolume() = default;
    HapticVolume(std::string key, float intensity, float sharpness, float duration)
        : key(std::move(key)), intensity(intensity), sharpness(sharpness), duration(duration) {}
};

// What the hit feedback of a play keeps between hits: the effect size, the hit-sound volume and
// play options, the sounds played, and the pending vibration with the rate limit's last time.
struct HitFeedbackState {
    float HitFxSize = 1;
    float _hitSoundVolume = 1;
    Engine::Audio::HitPlayOptions _lowLatencyOptions{0, 0, 0, false};  // zero until the volumes apply
    std::array<int, 3> PlayedCounts{};  // hit sounds played, by sound index (tests, the bot's report)
    HapticVolume PendingHaptic;
    bool isNeedToPlay = false;
    double lastTime = -1e9;  // game time of the last vibration played
};

class PlaySession {
public:
    // `level` null: the scene was started without a level (it goes back at once).
    explicit PlaySession(std::shared_ptr<Data::LevelData> level = nullptr);
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // ---- chart clock ---------------------------------------------------------------------------
    float NowTime = 0;  // seconds of chart time of the current frame

    // ---- session state -------------------------------------------------------------------------
    bool IsStart = false;  // the play has started (lead-in begun) and not been left
    bool IsPaused = true;  // paused, or counting down after a pause
    // Touches, the tempo phase and the captions only run while this holds.
    bool IsPlaying() const { return IsStart && !IsPaused; }

    // ---- level ---------------------------------------------------------------------------------
    const std::shared_ptr<Data::LevelData> LevelData;
    // The level's chart as the play started with it; kept alive for the scene even when the level
    // is given another chart meanwhile. Null without a level or chart.
    const std::shared_ptr<Data::ChartData> Chart;
    float NowBpm = 120;
    float MusicLength = 1;  // seconds: the clip's length, or the latest note end without a clip
    std::array<std::int32_t, 2> ScreenSize{1920, 1080};
    float _bpmDuringTime = 0;                     // beat phase of the background applique
    std::vector<Controls::TrackControl*> Tracks;  // the live tracks, in chart order
    // The chart's custom easing curves; null without a chart.
    const Data::CustomEasingList* CustomEasings() const { return Chart ? &Chart->CustomEasings : nullptr; }

    // ---- touch judgement scratch ---------------------------------------------------------------
    static constexpr int CandidateSlots = 16;
    std::array<Controls::NoteControl*, CandidateSlots> NotesToJudge{};  // a ring, cleared per touch
    int _notesCheckIndex = -1;
    std::vector<bool> _trackTouchMarks;  // track hit directly by the current touch
    // Track already collected through a judgement binding by the current touch: a second scan of
    // the same track would move its search start past notes this touch did not hit.
    std::vector<bool> _trackChainMarks;

    // ---- hit feedback --------------------------------------------------------------------------
    HitFeedbackState Feedback;
};

// The result of a play that reached its end.
struct PlayResult {
    std::shared_ptr<Data::LevelData> LevelData;
    std::shared_ptr<Gameplay::ScoreRecord> ScoreRecord;  // the record the score display fed, not a copy
};

class PlayHandOff {
public:
    // The level the next game scene plays (replaces a request not taken yet).
    static void RequestPlay(std::shared_ptr<Data::LevelData> level);
    // The requested level, once; null when none was requested.
    static std::shared_ptr<Data::LevelData> TakeRequest();

    static void PublishResult(PlayResult result);
    // The last play's result; none before any play reached its end.
    static const std::optional<PlayResult>& LastResult();

private:
    inline static std::shared_ptr<Data::LevelData> request_;
    inline static std::optional<PlayResult> result_;
};

// Keeps the game scene's session for as long as the scene. It sits on the scene's first root,
// which the scene destroys last: the parts holding references to the session go before it.
class PlaySessionOwner final : public Engine::Component {
public:
    explicit PlaySessionOwner(std::shared_ptr<Data::LevelData> level)
        : session_(std::make_unique<PlaySession>(std::move(level))) {}
    PlaySession& Session() const { return *session_; }

private:
    std::unique_ptr<PlaySession> session_;
};

}  // namespace TOVAMI::Gameplay
