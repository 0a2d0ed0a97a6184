/*
 * Runs tweens out of pooled slots that handles reach by index and generation. A new slot waits in
 * Pending, joins Active in the Update of a later frame, and is then placed by Apply at its
 * accumulated position. Apply works out loop, eased fraction and value from that position; for a
 * sequence it hands positions on to the items through ApplyChildren. Kills only mark a slot and
 * Update frees it later, so a core stays usable while its callbacks run. BeginFrame has to come
 * before Update in each frame, since the frame number decides which tweens may join.
 */
#include "engine/Tween.h"

#include <algorithm>

namespace TOVAMI::Engine {

// ---- eases ---------------------------------------------------------------------------------

namespace Ease {
float Linear(float t) { return t; }
float InSine(float t) { return 1.0f - std::cos(t * Pi / 2.0f); }
// A quarter sine wave, quick at first and slowing towards the end: half the time gives sin(π/4) ≈
// 0.71 of the way.
float OutSine(float t) { return std::sin(t * Pi / 2.0f); }
float InOutSine(float t) { return -(std::cos(Pi * t) - 1.0f) / 2.0f; }
float InQuad(float t) { return t * t; }
float OutQuad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }
// Two parabolas that meet at t = 0.5 with value 0.5. At t = 0.75, u is 0.5 and the result 1 −
// 0.125 = 0.875.
float InOutQuad(float t) {
    if (t < 0.5f) return 2.0f * t * t;
    const float u = -2.0f * t + 2.0f;
    return 1.0f - u * u / 2.0f;
}
}  // namespace Ease

// ---- storage -------------------------------------------------------------------------------

struct Tween::Core {
    enum class Kind : std::uint8_t { Value, Timer, Sequence };
    struct Item {
        float Start = 0;
        std::uint32_t Index = 0;
        std::uint32_t Generation = 0;
        bool IsCallback = false;
        InplaceFunction<void(), 64> Callback;
    };

    // Raised by Free and compared by Get, so handles to the slot's previous tween stop resolving.
    std::uint32_t Generation = 1;
    bool InUse = false;
    Kind Type = Kind::Value;
    int Dimensions = 0;
    Vector4 From{0};
    Vector4 To{0};
    bool HasStart = false;
    bool Started = false;
    InplaceFunction<Vector4()> Getter;
    InplaceFunction<void(const Vector4&)> Setter;
    float Duration = 0;  // one loop; for a sequence the span of its items
    float Delay = 0;
    float Position = 0;  // seconds advanced, delay included
    int Loops = 1;
    LoopType Loop = LoopType::Restart;
    EaseFunction EaseFn = &Ease::OutSine;
    std::shared_ptr<const AnimationCurve> Curve;
    const void* Id = nullptr;
    // Shared, so the flag can still be read after the target object itself is gone.
    std::shared_ptr<Detail::LifeState> TargetLife;
    bool Unscaled = false;
    bool Paused = false;
    bool Killed = false;
    // Set by Insert. From then on the sequence places the tween and frees its slot, and Update
    // passes it over.
    bool InSequence = false;
    bool CompleteFired = false;
    InplaceFunction<void(), 64> CompleteAction;
    InplaceFunction<void(), 64> KillAction;
    // Sequences.
    std::vector<Item> Items;
    float LastAppendStart = 0;
    float ItemsPosition = -1;  // where the items were last placed within the current loop
    int LastLoop = 0;
    long long CreatedFrame = 0;

    bool TargetGone() const { return TargetLife && !TargetLife->Alive; }
};

namespace {
constexpr std::uint32_t ChunkSize = 256;
}

struct TweenManager::Storage {
    // Separate blocks rather than one flat vector, so references to cores stay valid when a
    // callback creates tweens and the pool grows.
    std::vector<std::unique_ptr<Core[]>> Chunks;
    std::vector<std::uint32_t> FreeList;
    std::vector<std::uint32_t> Active;
    std::vector<std::uint32_t> Pending;  // created since the last update
};

TweenManager::TweenManager() : storage_(std::make_unique<Storage>()) {}
// Defined here, where Storage is complete, because unique_ptr needs the full type to delete it.
TweenManager::~TweenManager() = default;

TweenManager::Core& TweenManager::At(std::uint32_t index) const {
    return storage_->Chunks[index / ChunkSize][index % ChunkSize];
}

TweenManager::Core* TweenManager::Get(std::uint32_t index, std::uint32_t generation) const {
    if (index / ChunkSize >= storage_->Chunks.size()) return nullptr;
    Core& core = At(index);
    return core.InUse && core.Generation == generation ? &core : nullptr;
}

void TweenManager::Reserve(std::size_t count) {
    while (storage_->Chunks.size() * ChunkSize < count) {
        const auto base = static_cast<std::uint32_t>(storage_->Chunks.size() * ChunkSize);
        storage_->Chunks.push_back(std::make_unique<Core[]>(ChunkSize));
        // Pushed from high to low so that Allocate, taking from the back, hands out the lowest
        // index first. From empty, a count of 300 makes two chunks, 512 slots.
        for (std::uint32_t i = ChunkSize; i-- > 0;) storage_->FreeList.push_back(base + i);
    }
    storage_->FreeList.reserve(count);
    storage_->Active.reserve(count);
    storage_->Pending.reserve(count);
}

// Resets only the plain fields; items, callables, curve and life token are new or were cleared by
// Free. The slot enters Pending, not Active, so creating a tween in a callback leaves the list
// Update is walking untouched.
TweenManager::Core* TweenManager::Allocate(std::uint32_t& index) {
    if (storage_->FreeList.empty()) Reserve(storage_->Chunks.size() * ChunkSize + ChunkSize);
    index = storage_->FreeList.back();
    storage_->FreeList.pop_back();
    Core& core = At(index);
    core.InUse = true;
    core.Type = Core::Kind::Value;
    core.Dimensions = 0;
    core.From = core.To = Vector4(0);
    core.HasStart = core.Started = false;
    core.Duration = core.Delay = core.Position = 0;
    core.Loops = 1;
    core.Loop = LoopType::Restart;
    core.EaseFn = &Ease::OutSine;
    core.Id = nullptr;
    core.Unscaled = core.Paused = core.Killed = core.InSequence = core.CompleteFired = false;
    core.LastAppendStart = 0;
    core.ItemsPosition = -1;
    core.LastLoop = 0;
    core.CreatedFrame = frame_;
    storage_->Pending.push_back(index);
    return &core;
}

void TweenManager::Free(std::uint32_t index) {
    Core& core = At(index);
    if (!core.InUse) return;
    // A sequence owns its members' slots; nested sequences release theirs through the same call.
    for (const Core::Item& item : core.Items) {
        if (!item.IsCallback && Get(item.Index, item.Generation)) Free(item.Index);
    }
    core.Items.clear();
    core.Getter.Reset();
    core.Setter.Reset();
    core.CompleteAction.Reset();
    core.KillAction.Reset();
    core.Curve.reset();
    core.TargetLife.reset();
    core.InUse = false;
    // Zero is skipped on wrap-around: it is the generation of a default-constructed handle, never
    // of a slot in use.
    if (++core.Generation == 0) core.Generation = 1;
    storage_->FreeList.push_back(index);
}

Tween TweenManager::Create(int dimensions, const Vector4& end, float duration, InplaceFunction<Vector4()> getter,
                           InplaceFunction<void(const Vector4&)> setter, const Vector4& start, bool hasStart) {
    std::uint32_t index = 0;
    Core* core = Allocate(index);
    // No dimensions means nothing to animate: a timer only waits out its duration.
    core->Type = dimensions > 0 ? Core::Kind::Value : Core::Kind::Timer;
    core->Dimensions = dimensions;
    core->To = end;
    core->From = start;
    core->HasStart = hasStart;
    core->Duration = duration > 0 ? duration : 0;
    core->Getter = std::move(getter);
    core->Setter = std::move(setter);
    return Tween(this, index, core->Generation);
}

Tween TweenManager::Timer(float duration) { return Create(0, Vector4(0), duration, {}, {}, Vector4(0), false); }

Sequence TweenManager::NewSequence() {
    std::uint32_t index = 0;
    Core* core = Allocate(index);
    core->Type = Core::Kind::Sequence;
    // Linear keeps the items at their own pace. With OutSine, a 2 s sequence would stand at about
    // 1.41 s after 1 s.
    core->EaseFn = &Ease::Linear;
    return Sequence(this, index, core->Generation);
}

// ---- evaluation ----------------------------------------------------------------------------

namespace {
float Evaluate(const Tween::Core& core, float t);
}

bool TweenManager::Apply(Core& core, float position) {
    const float local = position - core.Delay;
    if (local < 0) return false;
    // The start value is read once and kept for later loops. A tween completed early passes here
    // too, so its start is known before its end is applied.
    if (!core.Started) {
        core.Started = true;
        if (core.Type == Core::Kind::Value && !core.HasStart && core.Getter) core.From = core.Getter();
    }
    const bool infinite = core.Loops < 0;
    const int loops = infinite ? 1 : std::max(core.Loops, 1);
    const float duration = core.Duration;
    bool finished = false;
    int loop = 0;
    float inLoop = 0;
    // A zero-length loop would divide by zero below, so it counts as finished at once.
    if (duration <= 0) {
        finished = true;
        loop = infinite ? 0 : loops - 1;
        inLoop = 0;
    } else if (!infinite && local >= duration * static_cast<float>(loops)) {
        // Stays in the last loop instead of entering the next: three loops of 2 s at local time 6
        // give loop 2 at 2 s, not loop 3 at 0 s.
        finished = true;
        loop = loops - 1;
        inLoop = duration;
    } else {
        // Loops of 2 s at local time 5 give loop 2, 1 s in. The min keeps rounding from passing
        // the loop's end.
        loop = static_cast<int>(std::floor(local / duration));
        inLoop = std::min(local - static_cast<float>(loop) * duration, duration);
    }
    // Loops count from 0, so the odd ones run in reverse; two Yoyo loops end on loop 1, back at
    // the start value.
    const bool backwards = core.Loop == LoopType::Yoyo && loop % 2 == 1;
    float t = duration <= 0 ? 1.0f : inLoop / duration;
    if (backwards) t = 1.0f - t;

    switch (core.Type) {
        case Core::Kind::Timer: break;
        case Core::Kind::Value: {
            Vector4 from = core.From;
            Vector4 to = core.To;
            // Shifts both ends by the full distance per loop: for 0 to 10, loop 2 runs from 20 to
            // 30.
            if (core.Loop == LoopType::Incremental && loop > 0) {
                const Vector4 step = to - from;
                from += step * static_cast<float>(loop);
                to += step * static_cast<float>(loop);
            }
            Vector4 value = to;
            // Bypasses the ease, so neither rounding nor a curve that does not finish at 1 can
            // leave the value off its end.
            if (finished && core.Loop != LoopType::Incremental) {
                value = backwards ? core.From : core.To;  // the exact end value
            } else {
                const float e = Evaluate(core, t);
                for (int i = 0; i < core.Dimensions; ++i) value[i] = from[i] + (to[i] - from[i]) * e;
            }
            if (core.Setter) core.Setter(value);
            break;
        }
        case Core::Kind::Sequence: {
            if (loop != core.LastLoop) {
                // Finish the pass that was running, then start the new one from its beginning.
                if (core.ItemsPosition >= 0 && core.ItemsPosition < duration) ApplyChildren(core, core.ItemsPosition, duration, false);
                if (core.Loop == LoopType::Restart) {
                    // Rewinds the last item first, so where several items drive one property, the
                    // start value of the first is written last and stands. Clearing CompleteFired
                    // lets OnComplete run again in the new pass.
                    for (auto it = core.Items.rbegin(); it != core.Items.rend(); ++it) {
                        if (it->IsCallback) continue;
                        Core* child = Get(it->Index, it->Generation);
                        if (!child || child->Killed || !child->Started) continue;
                        Apply(*child, child->Delay);
                        child->CompleteFired = false;
                    }
                }
                // Below zero, so that a callback at time 0 lies after it and fires in a new
                // forward pass.
                core.ItemsPosition = -1;
                core.LastLoop = loop;
            }
            // Ending on the exact duration keeps rounding from missing a callback placed at the
            // very end.
            const float at = finished && !backwards ? duration : Evaluate(core, t) * duration;
            ApplyChildren(core, core.ItemsPosition, at, backwards);
            core.ItemsPosition = at;
            break;
        }
    }
    return finished;
}

void TweenManager::ApplyChildren(Core& sequence, float from, float to, bool backwards) {
    // Index-based: callbacks may add tweens (not items) and kill items.
    for (std::size_t i = 0; i < sequence.Items.size(); ++i) {
        Core::Item& item = sequence.Items[i];
        if (item.IsCallback) {
            // Open at `from` and closed at `to`, so consecutive steps do not fire a callback
            // twice: one at 0.5 fires in the step from 0.4 to 0.5, not in the next from 0.5 to
            // 0.7.
            if (!backwards && item.Start > from && item.Start <= to && item.Callback) item.Callback();
            continue;
        }
        Core* child = Get(item.Index, item.Generation);
        if (!child || child->Killed || child->TargetGone()) continue;
        // Counts from the item's own start. While this is negative, a member that has not started
        // is left alone, so its start value is not read early.
        const float childPosition = to - item.Start;
        if (childPosition < 0) {
            if (child->Started) Apply(*child, child->Delay);  // before its start: its start value
            continue;
        }
        const bool done = Apply(*child, childPosition);
        // A member past its end is placed there again on later steps; CompleteFired keeps
        // OnComplete from repeating. The action is called in place, not moved out, because a
        // Restart pass needs it again.
        if (done && !backwards && !child->CompleteFired) {
            child->CompleteFired = true;
            if (child->CompleteAction) child->CompleteAction();
        }
    }
}

namespace {
float Evaluate(const Tween::Core& core, float t) {
    if (core.Curve) {
        // Stretches t over the curve's time range: with the last key at 2 s, t = 0.5 reads the
        // curve at 1 s.
        const float span = core.Curve->LastKeyTime();
        return core.Curve->Evaluate(span > 0 ? t * span : t);
    }
    return core.EaseFn ? core.EaseFn(t) : t;
}
}  // namespace

void TweenManager::FireComplete(Core& core) {
    if (core.CompleteFired) return;
    core.CompleteFired = true;
    if (core.CompleteAction) {
        // Moved out first, so the action can set a new OnComplete on its own tween without
        // destroying the closure that is running.
        InplaceFunction<void(), 64> action = std::move(core.CompleteAction);
        action();
    }
}

void TweenManager::KillCore(Core& core, bool complete) {
    if (core.Killed) return;
    // An endless tween has no end to jump to, so `complete` just kills it; with a dead target
    // neither setter nor OnComplete may run.
    if (complete && core.Loops >= 0 && !core.TargetGone()) {
        const float total = core.Duration * static_cast<float>(std::max(core.Loops, 1));
        // Apply takes positions that include the delay: delay 1 and two loops of 2 s give position
        // 5.
        Apply(core, core.Delay + total);
        FireComplete(core);
    }
    // Set before OnKill runs, so a Kill made from inside it returns at once.
    core.Killed = true;
    for (const Core::Item& item : core.Items) {
        if (item.IsCallback) continue;
        if (Core* child = Get(item.Index, item.Generation)) child->Killed = true;
    }
    if (core.KillAction && !core.TargetGone()) {
        InplaceFunction<void(), 64> action = std::move(core.KillAction);
        action();
    }
}

// ---- frame update --------------------------------------------------------------------------

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    Storage& s = *storage_;
    // Tweens created before this frame join; the ones created during it wait for the next.
    std::size_t waiting = 0;
    // Compacts in place; `waiting` never overtakes the read position. Sequence members drop out,
    // as their sequence frees them.
    for (const std::uint32_t index : s.Pending) {
        Core& core = At(index);
        if (!core.InUse || core.InSequence) continue;
        if (core.Killed) {
            Free(index);
        } else if (core.CreatedFrame < frame_) {
            s.Active.push_back(index);
        } else {
            // Created in this frame: one made in frame 5 before this Update stays here and joins
            // in frame 6.
            s.Pending[waiting++] = index;
        }
    }
    s.Pending.resize(waiting);

    for (std::size_t i = 0; i < s.Active.size(); ++i) {
        Core& core = At(s.Active[i]);
        if (core.Killed || core.InSequence) continue;
        if (core.TargetGone()) {
            // Marked directly instead of through KillCore, so no callback runs for a dead target.
            core.Killed = true;
            continue;
        }
        if (core.Paused) continue;
        core.Position += core.Unscaled ? unscaledDeltaTime : deltaTime;
        // The setter or an item's callback may have killed the tween during Apply; completion is
        // then skipped.
        if (Apply(core, core.Position) && !core.Killed) {
            FireComplete(core);
            KillCore(core, false);
        }
    }
    // Tweens killed above are freed only now: freeing them during the walk would let a callback's
    // new tween take a slot that Active still lists.
    std::size_t kept = 0;
    for (const std::uint32_t index : s.Active) {
        Core& core = At(index);
        if (core.InSequence) continue;
        if (core.Killed) {
            Free(index);
            continue;
        }
        s.Active[kept++] = index;
    }
    s.Active.resize(kept);
}

int TweenManager::Kill(const void* target, bool complete) {
    int killed = 0;
    auto visit = [&](const std::vector<std::uint32_t>& list) {
        // By index, because callbacks run by KillCore may create tweens and so grow Pending, which
        // would invalidate iterators.
        for (std::size_t i = 0; i < list.size(); ++i) {
            Core& core = At(list[i]);
            if (!core.InUse || core.Killed || core.InSequence || core.Id != target) continue;
            KillCore(core, complete);
            ++killed;
        }
    };
    visit(storage_->Active);
    visit(storage_->Pending);
    return killed;
}

void TweenManager::KillAll(bool complete) {
    auto visit = [&](const std::vector<std::uint32_t>& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            Core& core = At(list[i]);
            if (core.InUse && !core.Killed && !core.InSequence) KillCore(core, complete);
        }
    };
    visit(storage_->Active);
    // Visited last, so tweens that the callbacks create along the way are killed as well.
    visit(storage_->Pending);
}

int TweenManager::ActiveCount() const {
    int n = 0;
    for (const auto* list : {&storage_->Active, &storage_->Pending}) {
        for (const std::uint32_t index : *list) {
            const Core& core = At(index);
            // Adds 1 or 0. Pending is counted too, so a tween is included as soon as it is
            // created.
            n += core.InUse && !core.Killed && !core.InSequence;
        }
    }
    return n;
}

// ---- Tween handle --------------------------------------------------------------------------

Tween::Core* Tween::Resolve() const { return manager_ ? manager_->Get(index_, generation_) : nullptr; }

bool Tween::IsActive() const {
    const Core* core = Resolve();
    return core && !core->Killed && !core->TargetGone();
}

bool Tween::IsPlaying() const {
    const Core* core = Resolve();
    // IsActive resolves the same handle, so a null core is never dereferenced.
    return IsActive() && !core->Paused;
}

float Tween::Duration() const {
    const Core* core = Resolve();
    return core ? core->Duration : 0;
}

float Tween::Elapsed() const {
    const Core* core = Resolve();
    return core ? core->Position : 0;
}

Tween& Tween::SetEase(EaseFunction ease) {
    if (Core* core = Resolve()) {
        core->EaseFn = ease;
        // Evaluate prefers a curve to the function, so an earlier curve has to go for this ease to
        // take effect.
        core->Curve.reset();
    }
    return *this;
}

Tween& Tween::SetEase(std::shared_ptr<const AnimationCurve> curve) {
    // EaseFn stays set and is used again if the curve is null.
    if (Core* core = Resolve()) core->Curve = std::move(curve);
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (Core* core = Resolve()) core->Delay = seconds > 0 ? seconds : 0;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    // Members are refused because Insert has already added their length to the sequence. Zero
    // counts as one loop.
    if (Core* core = Resolve(); core && !core->InSequence) {
        core->Loops = loops == 0 ? 1 : loops;
        core->Loop = type;
    }
    return *this;
}

Tween& Tween::SetTarget(const Object& target) {
    if (Core* core = Resolve()) {
        // The address doubles as the id that TweenManager::Kill compares.
        core->Id = &target;
        core->TargetLife = target.LifeToken();
    }
    return *this;
}

Tween& Tween::SetId(const void* id) {
    // A different id replaces the one from SetTarget but leaves its life token: the tween still
    // dies with the target, though Kill(target) no longer finds it.
    if (Core* core = Resolve()) core->Id = id;
    return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
    if (Core* core = Resolve()) core->Unscaled = unscaled;
    return *this;
}

Tween& Tween::OnComplete(InplaceFunction<void(), 64> action) {
    if (Core* core = Resolve()) core->CompleteAction = std::move(action);
    return *this;
}

Tween& Tween::OnKill(InplaceFunction<void(), 64> action) {
    if (Core* core = Resolve()) core->KillAction = std::move(action);
    return *this;
}

void Tween::Kill(bool complete) {
    // Does nothing for a sequence member, which ends with its sequence.
    if (Core* core = Resolve(); core && !core->InSequence) manager_->KillCore(*core, complete);
}

void Tween::Pause() {
    if (Core* core = Resolve()) core->Paused = true;
}

void Tween::Play() {
    if (Core* core = Resolve()) core->Paused = false;
}

// ---- Sequence ------------------------------------------------------------------------------

namespace {
float Span(const Tween::Core& core) {
    return core.Delay + core.Duration * static_cast<float>(std::max(core.Loops, 1));
}
}  // namespace

Sequence& Sequence::Insert(float atSeconds, Tween tween) {
    Core* sequence = Resolve();
    Core* child = tween.Resolve();
    // A tween has one owner at most: members, killed tweens and the sequence itself are refused,
    // leaving the sequence unchanged.
    if (!sequence || !child || child == sequence || child->InSequence || child->Killed) return *this;
    child->InSequence = true;
    // An endless member would leave no finite end for the next Append to start from.
    if (child->Loops < 0) child->Loops = 1;
    const float start = atSeconds > 0 ? atSeconds : 0;
    // Join reads this, so it lines up with the latest tween added, by whichever method, and not
    // with an interval or callback.
    sequence->LastAppendStart = start;
    sequence->Items.push_back({start, tween.index_, tween.generation_, false, {}});
    // Takes the furthest end, so a short joined tween does not shorten the sequence. Inserted at 1
    // with delay 0.5 and two loops of 1 s, a member reaches 3.5.
    sequence->Duration = std::max(sequence->Duration, start + Span(*child));
    return *this;
}

Sequence& Sequence::Append(Tween tween) {
    const Core* sequence = Resolve();
    return sequence ? Insert(sequence->Duration, tween) : *this;
}

Sequence& Sequence::Join(Tween tween) {
    const Core* sequence = Resolve();
    if (!sequence) return *this;
    const float start = sequence->LastAppendStart;
    Insert(start, tween);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    // No item is stored; the longer Duration alone moves the next Append. After a 2 s tween and a
    // 1 s interval it starts at 3.
    if (Core* sequence = Resolve(); sequence && seconds > 0) sequence->Duration += seconds;
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, InplaceFunction<void(), 64> action) {
    if (Core* sequence = Resolve()) {
        const float start = atSeconds > 0 ? atSeconds : 0;
        sequence->Items.push_back({start, 0, 0, true, std::move(action)});
        // Extends the timeline so that a callback placed after the last tween is still reached.
        sequence->Duration = std::max(sequence->Duration, start);
    }
    return *this;
}

Sequence& Sequence::AppendCallback(InplaceFunction<void(), 64> action) {
    const Core* sequence = Resolve();
    return sequence ? InsertCallback(sequence->Duration, std::move(action)) : *this;
}

}  // namespace TOVAMI::Engine
