/*
 * Carries each chart note through a frame: OnUpdate settles whether the note has a visual, places
 * and colours it, then judges it, and the note types replace single steps of that sequence.
 * Touches reach a note through HitNote, which sets IsPreJudged; a later update turns that mark
 * into JudgeNote, which acts once and passes the result on to judgement, effects and sounds.
 * Drawing follows distances along the track, judgement follows NowTime. Visuals are borrowed from
 * the pools, so a note can exist, and be judged, without one.
 */
#include "gameplay/NoteControl.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/JudgementManager.h"
#include "gameplay/NotePoolManager.h"
#include "gameplay/NoteTypes.h"
#include "gameplay/NoteVisual.h"
#include "gameplay/TrackControl.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Gameplay::Controls {

using Data::NoteType;

namespace {
// How long after its end a note keeps its visual, fading out.
constexpr float ReturnDelay = 0.2f;
}  // namespace

// ---- NoteControl ---------------------------------------------------------------------------

NoteControl::NoteControl(const Data::NoteData& data, TrackControl& track)
    : CurrentData(data),
      Track(track),
      Play(track.Play),
      NowTime(track.Play.Session.NowTime),
      HitTime(data.HitTime),
      HoldTime(data.HoldTime) {
    // Both distances are computed once here, so the track must already be able to answer
    // GetDistance when its notes are built.
    StartDistance = track.GetDistance(HitTime);
    EndDistance = track.GetDistance(HitTime + HoldTime);
}

void NoteControl::OnUpdate() {
    const float now = NowTime;
    // A judged note at 10 s with no hold time is hidden after 10.2 s; one still higher than the
    // track's current scale is hidden at once, whatever its state.
    const bool hide = (now > HitTime + HoldTime + ReturnDelay && CanReturnNote()) ||
                      CalculateNoteHeight() > Track.NowScale;
    if (hide) {
        if (NoteInstance) ReturnNoteInstance();
    } else {
        // The order matters: placing needs the visual, and UpdateNoteRender resets TargetColor to
        // white, so the tint applied by UpdateNoteOthers has to come after it.
        if (!NoteInstance) GetNoteInstance();
        UpdateNoteTransform();
        UpdateNoteRender();
        UpdateNoteOthers();
    }
    // Judging goes before the miss test, so a mark that is due in this frame wins over a Miss;
    // JudgeNote ignores the second call. Both run for hidden notes too.
    UpdateNoteJudge();
    UpdateNoteMiss();
    if (IsFake()) UpdateFakeFeature();
    if (!hide) UpdateNoteOthersForce();
}

bool NoteControl::IsFinished() const {
    // A note that still holds a visual is not finished, because only OnUpdate gives the visual
    // back.
    if (NoteInstance) return false;
    if (!(IsJudged || (IsFake() && isFakeOutOfTime))) return false;
    return NowTime > HitTime + HoldTime + ReturnDelay && CanReturnNote();
}

// A fake note is never judged; its (invisible) visual goes back once it has ended, like a judged one.
bool NoteControl::CanReturnNote() const { return IsJudged || IsFake(); }

// Only the first touch gets true. Fakes refuse every touch, so they never become pre-judged.
bool NoteControl::HitNote() {
    if (IsPreJudged || IsFake()) return false;
    IsPreJudged = true;
    return true;
}

void NoteControl::UpdateNoteMiss() {
    if (!IsJudged && !IsFake() && NowTime > HitTime + Play.Judgement.BlurRange())
        JudgeNote(HitAccuracy::Miss);
}

int NoteControl::GetHitSoundIndex() const { return NoteTypes::RoleOf(CurrentData).HitSound; }

Engine::Vector3 NoteControl::GetNoteLocalPos() const {
    return Engine::Vector3(CurrentData.PositionXOffset, CurrentData.PositionYOffset, 0);
}

// IsJudged is set before listeners are called, so a repeated call, even from inside one of them,
// does nothing. The hit effect is requested for a Miss as well, whereas sound and haptic need
// Great or Precise.
void NoteControl::JudgeNote(HitAccuracy accuracy) {
    if (IsJudged) return;
    IsJudged = true;
    if (IsFake()) return;
    Play.Judgement.OnNoteJudged.Invoke(Type(), accuracy);
    if (!CurrentData.IsNoHitEffect())
        Play.Effects.ShowHitEffect(accuracy, Track.GetNode(), GetNoteLocalPos(), GetNoteLocalRot());
    // Holds sounded at their head.
    if ((accuracy == HitAccuracy::Precise || accuracy == HitAccuracy::Great) && Type() != NoteType::Hold)
        PlayHitSoundAndHaptic();
}

void NoteControl::PlayHitSoundAndHaptic() const {
    Play.Sounds.Play(GetHitSoundIndex());
    if (!Global::GlobalSettings::CurrentSettings().UsingHaptic) return;
    // A note type without an entry in HapticVolumes gives sound but no haptic.
    if (const auto found = Play.HapticVolumes.find(Type()); found != Play.HapticVolumes.end())
        Play.Haptics.PrepareHaptic(found->second);
}

void NoteControl::UpdateNoteTransform() {
    if (!NoteInstance) return;
    const Engine::Vector3 offset = GetNoteLocalPos();
    Engine::Node& node = NoteInstance->GetNode();
    node.SetLocalPosition(Engine::Vector3(offset.x, CalculateNoteHeight() + offset.y, offset.z));
    node.SetLocalRotation(Engine::Euler(GetNoteLocalRot()));
}

void NoteControl::UpdateNoteRender() {
    const float now = NowTime;
    const float end = HitTime + HoldTime;
    float alpha;
    if (IsJudged) {
        alpha = 0;
    } else if (IsFake() && now > end) {
        alpha = 0;
    } else if (now > end) {
        // The fade lasts as long as ReturnDelay: 0.1 s after the end the factor is 1 - 5 * 0.1 =
        // 0.5, and at 0.2 s it is 0. It shows only on real notes not yet judged, since judged ones
        // turn invisible at once.
        alpha = std::clamp(1 - 5 * (now - HitTime - HoldTime), 0.0f, 1.0f) * CurrentData.LocalAlpha;
    } else {
        alpha = CurrentData.LocalAlpha;
    }
    TargetColor = Engine::Color(1, 1, 1, alpha);
    // Holds colour all their parts themselves.
    if (Type() != NoteType::Hold && NoteInstance) NoteInstance->SetColor(Engine::Color(1, 1, 1, alpha));
}

float NoteControl::CalculateNoteHeight() const {
    // A hold's head stays on the judgement line once it has arrived.
    if (Type() == NoteType::Hold && HitTime < NowTime) return 0;
    // With StartDistance 12, NowDistance 10 and LocalSpeed 1.5 the note is 3 above the line. The
    // value turns negative once the track has moved past the note.
    return (StartDistance - Track.NowDistance) * CurrentData.LocalSpeed;
}

void NoteControl::UpdateFakeFeature() {
    const float now = NowTime;
    // The flag makes the fake hit fire once when the clock reaches HitTime; if the clock goes back
    // before HitTime, the flag is cleared and the hit can fire again.
    if (HitTime <= now && !isFakeOutOfTime) {
        isFakeOutOfTime = true;
        HitFakeNote();
    } else if (now < HitTime) {
        isFakeOutOfTime = false;
    }
}

void NoteControl::HitFakeNote() const {
    if (!CurrentData.IsNoHitEffect())
        Play.Effects.ShowHitEffect(HitAccuracy::Precise, Track.GetNode(), GetNoteLocalPos(),
                                                  GetNoteLocalRot());
    if (!CurrentData.IsNoHitSound()) Play.Sounds.Play(GetHitSoundIndex());
}

void NoteControl::GetNoteInstance() {
    NoteInstance = &Play.Pools.PrepareNote(Type());
    const bool highlighted = CurrentData.IsHighLighted;
    NoteInstance->SetHeadMaterial(highlighted ? NoteInstance->highlightMat : NoteInstance->normalMat);
    NoteInstance->GetNode().SetParent(&Track.noteTransform, false);
    if (Type() == NoteType::Hold) {
        HoldNoteInstance = dynamic_cast<HoldNoteVisual*>(NoteInstance);
    } else if (Type() == NoteType::DFlick) {
        DFlickNoteInstance = dynamic_cast<DFlickNoteVisual*>(NoteInstance);
        // The second half of a double flick replaces the head material chosen above with its own
        // pair.
        if (DFlickNoteInstance && CurrentData.DFlickNum == 1)
            NoteInstance->SetHeadMaterial(highlighted ? DFlickNoteInstance->otherHighlightMat
                                                      : DFlickNoteInstance->otherNormalMat);
    }
}

// All three pointers refer to the same visual and must be cleared together; a leftover one would
// let this note keep drawing on a visual the pool may have lent to another.
void NoteControl::ReturnNoteInstance() {
    if (NoteInstance) Play.Pools.ReturnNote(Type(), *NoteInstance);
    NoteInstance = nullptr;
    HoldNoteInstance = nullptr;
    DFlickNoteInstance = nullptr;
}

// ---- Click ---------------------------------------------------------------------------------

void ClickControl::UpdateNoteJudge() {
    if (IsPreJudged && !IsJudged) JudgeNote(GetAccuracy());
}

bool ClickControl::IsInJudgeTime() const {
    // There is no upper limit here; the late side is closed by UpdateNoteMiss once BlurRange has
    // passed.
    return NowTime >= HitTime - Play.Judgement.BlurRange();
}

HitAccuracy ClickControl::GetAccuracy() const {
    // The touch was seen one frame before this update judges it.
    const float frame = 1.0f / static_cast<float>(Global::GlobalSettings::CurrentSettings().TargetFrameRate);
    // At 60 frames per second, NowTime 10.05 and HitTime 10 give 10.05 - 0.0167 - 10, about 0.033
    // s. A difference equal to a range still earns the better grade.
    const float d = std::fabs(NowTime - frame - HitTime);
    if (d > Play.Judgement.GreatRange()) return HitAccuracy::Blur;
    if (d > Play.Judgement.PreciseRange()) return HitAccuracy::Great;
    return HitAccuracy::Precise;
}

// ---- Drag and Flick ------------------------------------------------------------------------

void DragControl::UpdateNoteJudge() {
    // A touch may come up to PreciseRange early, but the judgement waits for the note's end time,
    // so an early touch still sounds on time.
    if (IsPreJudged && !IsJudged && NowTime >= HitTime + HoldTime) JudgeNote(HitAccuracy::Precise);
}

bool DragControl::IsInJudgeTime() const {
    return NowTime >= HitTime - Play.Judgement.PreciseRange();
}

// ---- DFlick --------------------------------------------------------------------------------

bool DFlickControl::CanReturnNote() const {
    // The second half may lose its visual before it is judged; IsFinished checks IsJudged
    // separately, so it keeps being updated until then.
    if (CurrentData.DFlickNum == 1) return true;
    // The first half draws the connecting line, so it stays until its partner is done.
    if (OtherDFlick->IsJudged) return true;
    return OtherDFlick->IsFake() && OtherDFlick->isFakeOutOfTime;
}

void DFlickControl::UpdateNoteOthers() {
    // An unpaired half sets its own flag here, which has no effect on judging because
    // UpdateNoteJudge reads CanJudge only when DFlickNum is 1.
    if (CurrentData.DFlickNum == 0 && !IsFake() && !IsPreJudged &&
        NowTime > HitTime + HoldTime + Play.Judgement.BlurRange())
        OtherDFlick->CanJudge = false;  // the first half was missed: the second can only be missed
    if (!CanJudge) {
        TargetColor.r = 0.5f;
        TargetColor.g = 0.5f;
        TargetColor.b = 0.5f;
    }
}

void DFlickControl::UpdateNoteJudge() {
    if (!IsPreJudged || IsJudged || NowTime < HitTime + HoldTime) return;
    const int num = CurrentData.DFlickNum;
    if (num == 0) {
        // The first half needs only its own mark. The second also needs the first to be marked or
        // fake; a mark suffices, so the result does not depend on which half is updated first.
        // Otherwise it stays unjudged until UpdateNoteMiss.
        JudgeNote(HitAccuracy::Precise);
    } else if (num == 1 && CanJudge && (OtherDFlick->IsPreJudged || OtherDFlick->IsFake())) {
        JudgeNote(HitAccuracy::Precise);
    }
}

bool DFlickControl::IsInJudgeTime() const {
    const float early = CurrentData.DFlickNum != 0 ? Play.Judgement.PreciseRange() : Play.Judgement.BlurRange();
    return NowTime >= HitTime - early;
}

void DFlickControl::UpdateDFlickLine() {
    if (!DFlickNoteInstance) return;
    Engine::LineRenderer& line = DFlickNoteInstance->dFlickLine;
    const auto show = [&line](bool visible) {
        if (line.Enabled() != visible) line.SetEnabled(visible);
    };
    // Only the half numbered 0 draws the line; the other switches off the one on its own visual.
    if (CurrentData.DFlickNum != 0) {
        show(false);
        return;
    }
    const float now = NowTime;
    if (now > OtherDFlick->HitTime && now > HitTime) {
        show(false);
        return;
    }
    show(true);

    const float h1 = CalculateNoteHeight();
    const float h2 = OtherDFlick->CalculateNoteHeight();
    Engine::Vector3 p1 = Track.GetNode().TransformPoint(Engine::Vector3(0, h1, 0));
    Engine::Vector3 p2 = OtherDFlick->Track.GetNode().TransformPoint(Engine::Vector3(0, h2, 0));

    const float otherScale = OtherDFlick->Track.NowScale;
    if (h2 > otherScale) {
        // The far end grows out of this half while the other is still beyond its track's end.
        if (!dFlickInited) {
            // Taken the first time the far half is seen beyond its track, so it is above zero and
            // can be divided by. If it was 4 and the excess is now 1, k is 0.25 and the line
            // reaches three quarters of the way.
            otherStartHeight = h2 - otherScale;
            dFlickInited = true;
        }
        const float k = (h2 - otherScale) / otherStartHeight;
        p2 = p2 - (p2 - p1) * k;
    }
    // The return above leaves only now <= OtherDFlick->HitTime here, so the divisor is positive
    // even for equal hit times or an unpaired note. Hit times 10 and 10.4 at 10.1 give p = 0.25.
    if (now > HitTime && h1 < Track.NowScale) {
        // The near end slides towards the other half between the two hit times.
        const float p = (now - HitTime) / (OtherDFlick->HitTime - HitTime);
        p1 = p1 + (p2 - p1) * p;
    }
    if (line.PositionCount() != 2) line.SetPositionCount(2);
    if (!line.UseWorldSpace()) line.SetUseWorldSpace(true);
    line.SetPosition(0, p1);
    line.SetPosition(1, p2);
}

// ---- Hold ----------------------------------------------------------------------------------

bool HoldControl::IsInJudgeTime() const {
    // Unlike the other types, a hold needs a late limit here, because its Miss comes only after
    // the tail.
    const float now = NowTime;
    const float blur = Play.Judgement.BlurRange();
    return HitTime - blur <= now && now <= HitTime + blur;
}

bool HoldControl::HitNote() {
    if (IsPreJudged || IsFake()) return false;
    IsPreJudged = true;
    // The grade is fixed when the head is touched and kept for the judgement at the tail. The
    // sound plays now, which is why JudgeNote skips it for holds.
    TargetAccuracy = GetAccuracy();
    PlayHitSoundAndHaptic();
    return true;
}

HitAccuracy HoldControl::GetAccuracy() const {
    return std::fabs(NowTime - HitTime) > Play.Judgement.PreciseRange() ? HitAccuracy::Great
                                                                                          : HitAccuracy::Precise;
}

void HoldControl::UpdateNoteJudge() {
    // A hold that was let go is not judged here; it waits for UpdateNoteMiss, BlurRange after its
    // end.
    if (IsPreJudged && !IsJudged && NowTime >= HitTime + HoldTime && IsHolding)
        JudgeNote(TargetAccuracy);
}

void HoldControl::UpdateNoteMiss() {
    if (!IsJudged && !IsFake() && NowTime > HitTime + HoldTime + Play.Judgement.BlurRange())
        JudgeNote(HitAccuracy::Miss);
}

void HoldControl::UpdateNoteOthers() { UpdateHoldBody(); }

bool HoldControl::DidHoldALot() const {
    // For a 1 s hold at 10 s this is 0.8, so the hold counts as long enough from 10.8 s on.
    const float freeTail = HoldTime > 0.4f ? HoldTime - 0.2f : 0.0f;
    return didHold && NowTime >= HitTime + freeTail;
}

float HoldControl::CalculateHoldSize() const {
    const float now = NowTime;
    float size = 0;
    if (!(now > HitTime + HoldTime)) {
        // The body keeps its full length until the head arrives, then shrinks. With EndDistance
        // 14, NowDistance 11 and LocalSpeed 1, 3 remains.
        const float from = HitTime >= now ? StartDistance : Track.NowDistance;
        size = std::fabs(EndDistance - from) * CurrentData.LocalSpeed;
    }
    // Nothing is drawn beyond the end of the track.
    return std::min(size, Track.NowScale - CalculateNoteHeight());
}

void HoldControl::UpdateHoldBody() {
    const float size = CalculateHoldSize();
    if (!IsHolding && !IsFake()) {
        TargetColor.r = 0.75f;
        TargetColor.g = 0.75f;
        TargetColor.b = 0.75f;
    }
    HoldNoteVisual* visual = HoldNoteInstance;
    if (!visual) return;
    visual->SetAppliqueClip(size);
    // A size of 3 gives a body of 13 with the end piece at 15; a size of 0.2 would give -1, so the
    // body is held at 0 and the end piece at 2.
    const float body = std::max(size * 5 - 2, 0.0f);
    visual->holdBodyTransform.SetLocalScale(Engine::Vector3(1, body, 1));
    visual->holdEndTexture.GetNode().SetLocalPosition(Engine::Vector3(0, body + 2, 0));
    visual->SetColor(TargetColor);
}

void HoldControl::UpdateNoteOthersForce() {
    const float now = NowTime;
    const float missRange = Play.Judgement.MissRange();
    if (now < HitTime - missRange) return;

    // This reads didHold and holdEnded as the previous update left them. DidHoldALot keeps it true
    // when the finger leaves during the free tail.
    const bool held = (IsPreJudged && Track.IsFlicking && !holdEnded) || DidHoldALot() || IsFake();

    if (now > HitTime + missRange) {
        // Only a finger that hit the head can be lifted: before the head is hit the grace below
        // decides, so a head tapped inside its window after HitTime + missRange still holds.
        if (!Track.IsFlicking && IsPreJudged) holdEnded = true;
        const float g = movedTime;
        // Time not held adds up, and a held frame sets it back to 0. With 0.02 s frames it reaches
        // 0.06 on the third, and the next update clears IsHolding. From then on movedTime no
        // longer changes, so the hold cannot recover.
        if (g > 0.05f) {
            IsHolding = false;
        } else {
            IsHolding = true;
            movedTime = held ? 0.0f : g + Track.App().GetTime().UnscaledDeltaTime();
        }
    }

    // The last 0.2 s of a long hold need not be held; a short one counts once its head was hit.
    if (HoldTime > 0.4f) {
        // Within the last 0.2 s the value is left frozen, so lifting then does not undo it.
        if (!(now > HitTime + HoldTime - 0.2f)) didHold = IsPreJudged && Track.IsFlicking && !holdEnded;
    } else {
        didHold = IsPreJudged;
    }

    UpdateHoldEffect(held);
}

void HoldControl::UpdateHoldEffect(bool held) {
    const float now = NowTime;
    if (now > HitTime + HoldTime - 0.1f) return;
    if (IsFake()) {
        if (now < HitTime) return;
        TargetAccuracy = HitAccuracy::Precise;
    }
    if (CurrentData.IsNoHitEffect() || !held) return;
    // A sixteenth note at the current tempo.
    const float interval = 15 / Play.Session.NowBpm;
    if (now >= lastEffectTime + interval) {
        Play.Effects.ShowHitEffect(TargetAccuracy, Track.GetNode(), GetNoteLocalPos(),
                                                  GetNoteLocalRot());
        // The first effect starts the rhythm; later ones advance by the interval rather than to
        // now, so late frames do not shift the beat. At 120 BPM the interval is 0.125 s: after
        // 10.0, an effect shown at 10.13 is stored as 10.125.
        lastEffectTime = lastEffectTime <= 0 ? now : lastEffectTime + interval;
    }
}

}  // namespace TOVAMI::Gameplay::Controls
