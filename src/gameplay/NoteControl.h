#pragma once
// Note controllers: one plain object per chart note. Once per frame each updates its visibility,
// drawing and judgement; touch processing only marks a note as hit (HitNote), the controller turns
// the mark into a judgement at the moment its type prescribes, or into a Miss.

#include "chart/ChartData.h"
#include "common/Judgement.h"
#include "engine/Math.h"
#include "gameplay/PlayContext.h"

namespace TOVAMI::Gameplay::Controls {

class TrackControl;
class NoteVisual;
class HoldNoteVisual;
class DFlickNoteVisual;

class NoteControl {
public:
    // The borrowed visual, and the same seen as a hold's or double flick's: none while the note
    // is off screen.
    NoteVisual* NoteInstance = nullptr;
    HoldNoteVisual* HoldNoteInstance = nullptr;
    DFlickNoteVisual* DFlickNoteInstance = nullptr;
    const Data::NoteData& CurrentData;
    TrackControl& Track;
    const PlayContext& Play;  // the track's
    const float& NowTime;     // the session's chart clock, read at every step
    float HitTime = 0;
    float HoldTime = 0;
    float StartDistance = 0;
    float EndDistance = 0;
    bool IsPreJudged = false;
    bool IsJudged = false;
    Engine::Color TargetColor{0, 0, 0, 0};
    bool isFakeOutOfTime = false;

    // Copies the times from `data` and takes both distances from `track`.
    NoteControl(const Data::NoteData& data, TrackControl& track);
    virtual ~NoteControl() = default;
    NoteControl(const NoteControl&) = delete;
    NoteControl& operator=(const NoteControl&) = delete;

    Data::NoteType Type() const { return CurrentData.Type; }
    bool IsFake() const { return CurrentData.IsFake(); }

    // ---- per frame ---------------------------------------------------------------------------
    void OnUpdate();
    // True once nothing the per-frame update does can change any more (judged, no visual, past
    // its end); the track then skips the note.
    bool IsFinished() const;

    // ---- virtual operations ------------------------------------------------------------------
    virtual bool CanReturnNote() const;
    virtual void UpdateNoteOthers() {}
    virtual void UpdateNoteOthersForce() {}
    virtual void UpdateNoteJudge() = 0;
    // Called by touch processing; true when the mark is new.
    virtual bool HitNote();
    virtual void UpdateNoteMiss();
    virtual Engine::Vector3 GetNoteLocalPos() const;
    virtual Engine::Vector3 GetNoteLocalRot() const { return Engine::Vector3(0); }
    // Open for touches at NowTime.
    virtual bool IsInJudgeTime() const = 0;
    virtual HitAccuracy GetAccuracy() const = 0;
    // The note type's (a double flick's: its half's) hit sound.
    int GetHitSoundIndex() const;

    // ---- shared steps ------------------------------------------------------------------------
    void JudgeNote(HitAccuracy accuracy);
    void PlayHitSoundAndHaptic() const;
    void UpdateNoteTransform();
    void UpdateNoteRender();
    float CalculateNoteHeight() const;
    void UpdateFakeFeature();
    void HitFakeNote() const;

    // Borrow / give back the pooled visual.
    void GetNoteInstance();
    void ReturnNoteInstance();
};

class ClickControl final : public NoteControl {
public:
    using NoteControl::NoteControl;
    void UpdateNoteJudge() override;
    bool IsInJudgeTime() const override;
    HitAccuracy GetAccuracy() const override;
};

class DragControl : public NoteControl {
public:
    using NoteControl::NoteControl;
    void UpdateNoteJudge() override;
    bool IsInJudgeTime() const override;
    HitAccuracy GetAccuracy() const override { return HitAccuracy::Precise; }
};

class FlickControl final : public DragControl {
public:
    using DragControl::DragControl;
};

class DFlickControl final : public NoteControl {
public:
    DFlickControl* OtherDFlick = this;  // the other half; itself when unpaired
    bool CanJudge = true;
    bool dFlickInited = false;
    float otherStartHeight = -1;

    using NoteControl::NoteControl;
    bool CanReturnNote() const override;
    void UpdateNoteOthers() override;
    void UpdateNoteOthersForce() override { UpdateDFlickLine(); }
    void UpdateNoteJudge() override;
    bool IsInJudgeTime() const override;
    HitAccuracy GetAccuracy() const override { return HitAccuracy::Precise; }
    void UpdateDFlickLine();
};

class HoldControl final : public NoteControl {
public:
    bool IsHolding = true;
    bool didHold = false;
    bool holdEnded = false;
    float movedTime = 0;
    float lastEffectTime = 0;
    HitAccuracy TargetAccuracy = HitAccuracy::Precise;

    using NoteControl::NoteControl;
    void UpdateNoteOthers() override;
    void UpdateNoteOthersForce() override;
    void UpdateNoteJudge() override;
    bool HitNote() override;
    void UpdateNoteMiss() override;
    bool IsInJudgeTime() const override;
    HitAccuracy GetAccuracy() const override;

    bool DidHoldALot() const;
    void UpdateHoldBody();
    float CalculateHoldSize() const;
    void UpdateHoldEffect(bool held);
};

}  // namespace TOVAMI::Gameplay::Controls
