#pragma once
// Touch judgement: every frame (while playing) each touch is cast as a ray from the game camera
// onto the tracks' touch areas; the earliest open notes of the touched tracks (and all within
// 10 ms of them) whose type accepts that kind of touch are marked as hit.

#include <array>
#include <vector>

#include "chart/ChartData.h"
#include "common/SceneSingleton.h"
#include "engine/Event.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "common/Judgement.h"

namespace TOVAMI::Gameplay::Controls {
class NoteControl;
class TrackControl;
}  // namespace TOVAMI::Gameplay::Controls

namespace TOVAMI::Gameplay::Managers {

class JudgementManager final : public Utils::Singleton::SceneSingleton<JudgementManager> {
public:
    JudgementData judgementData;
    // (note type, accuracy) once per real note judged.
    Engine::Event<Data::NoteType, HitAccuracy> OnNoteJudged;

    static constexpr int CandidateSlots = 16;
    inline static std::array<Controls::NoteControl*, CandidateSlots> NotesToJudge{};
    inline static int _notesCheckIndex = -1;
    inline static std::vector<bool> _trackTouchMarks;
    // Track already collected through a judgement binding by the current touch: a second scan of
    // the same track would move its search start past notes this touch did not hit.
    inline static std::vector<bool> _trackChainMarks;

    // The windows of the live manager, or of the content defaults when there is none.
    static const JudgementData& Windows();
    static float PreciseRange() { return Windows().preciseRange; }
    static float GreatRange() { return Windows().greatRange; }
    static float BlurRange() { return Windows().blurRange; }
    static float MissRange() { return Windows().missRange; }

    // Once the tracks exist: one touch mark per track.
    static void Init(int count);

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
};

}  // namespace TOVAMI::Gameplay::Managers
