#pragma once
// Touch judgement: every frame (while playing) each touch is cast as a ray from the game camera
// onto the tracks' touch areas; the earliest open notes of the touched tracks (and all within
// 10 ms of them) whose type accepts that kind of touch are marked as hit.

#include "chart/ChartData.h"
#include "common/SceneSingleton.h"
#include "engine/Camera.h"
#include "engine/Event.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "common/Judgement.h"
#include "gameplay/PlaySession.h"
#include "gameplay/Wiring.h"

namespace TOVAMI::Gameplay::Controls {
class NoteControl;
class TrackControl;
}  // namespace TOVAMI::Gameplay::Controls

namespace TOVAMI::Gameplay::Managers {

class CameraManager;

class JudgementManager final : public Utils::Singleton::SceneSingleton<JudgementManager> {
public:
    struct View {
        PlaySession& Session;           // tracks, clock, play state and the touch scratch state
        Engine::Camera& GameCamera;     // touch rays start here
        CameraManager& Camera;          // moved before any ray is cast
    };
    void Init(const View& view) { view_.Set(view); }
    const View& Parts() const { return *view_; }

    // The windows: the content's, loaded when the manager starts (the defaults when unreadable).
    JudgementData judgementData;
    // (note type, accuracy) once per real note judged.
    Engine::Event<Data::NoteType, HitAccuracy> OnNoteJudged;

    float PreciseRange() const { return judgementData.preciseRange; }
    float GreatRange() const { return judgementData.greatRange; }
    float BlurRange() const { return judgementData.blurRange; }
    float MissRange() const { return judgementData.missRange; }

    // Once the tracks exist: one touch mark per track.
    void Init(int count);

    // One touch: screen position in pixels (origin bottom-left), speed in pixels per second.
    // Finger ids outside 0 … 19 are ignored.
    void UpdateJudgement(Engine::Vector2 position, Engine::TouchPhase phase, float speed, int fingerIndex);
    // The note type's filter, then HitNote; nothing for a null note.
    static void JudgeNote(Controls::NoteControl* note, bool isClick, bool isFlick);
    // Whether the ray crosses the track's touch area.
    static bool IsInJudgeRange(const Controls::TrackControl& track, const Engine::Ray& ray);

    // The frame's step: camera, then (while playing) the touches of this frame.
    void OnFrame();

protected:
    void OnAwake() override;
    void Update() override { OnFrame(); }

private:
    Wired<View> view_;
};

}  // namespace TOVAMI::Gameplay::Managers
