/*
 * Feeds an Input with hand-made frames of pointer and key events and checks the touches, the
 * primary pointer and the keys it reports after each frame. Input carries state from one
 * ApplyFrame to the next, so frames have to be applied in time order and each test starts with its
 * own Input. Tests of touches describe whole sequences as tables, which Play runs.
 */
#include "engine/Input.h"

#include <gtest/gtest.h>

#include <vector>

namespace TOVAMI::Engine {
namespace {

struct Frame {
    double time;
    std::vector<PointerEvent> events;
};

struct Expected {
    int finger;
    TouchPhase phase;
    Vector2 position;
    Vector2 delta;
    float deltaTime;
};

// Entry f of both lists belongs to the same frame, and an empty expected entry means that no touch
// is left. The count is asserted first, because GetTouch is then called for each expected index.
void Play(Input& input, const std::vector<Frame>& frames, const std::vector<std::vector<Expected>>& expected) {
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        InputEvents events;
        events.Pointers = frames[f].events;
        input.ApplyFrame(events, frames[f].time);
        ASSERT_EQ(input.TouchCount(), static_cast<int>(expected[f].size())) << "frame " << f;
        for (std::size_t i = 0; i < expected[f].size(); ++i) {
            const Touch& t = input.GetTouch(static_cast<int>(i));
            const Expected& e = expected[f][i];
            EXPECT_EQ(t.FingerId, e.finger) << "frame " << f;
            EXPECT_EQ(t.Phase, e.phase) << "frame " << f << " finger " << e.finger;
            EXPECT_EQ(t.Position, e.position) << "frame " << f;
            EXPECT_EQ(t.DeltaPosition, e.delta) << "frame " << f;
            EXPECT_FLOAT_EQ(t.DeltaTime, e.deltaTime) << "frame " << f;
        }
    }
}

using A = PointerAction;
using P = TouchPhase;

TEST(Touches, PhasesDeltasAndTimesAcrossFrames) {
    // A touch's delta time runs from its last change, not from the last frame. Finger 0 lands at
    // 1.0, rests at 1.5 and moves at 2.0, which gives 1.0. While resting it shows the frame's own
    // step, 0.5.
    Input input;
    Play(input,
        {
            {1.0, {{0, A::Down, {10, 10}}}},
            {1.5, {}},                                   // resting
            {2.0, {{0, A::Move, {14, 13}}, {3, A::Down, {50, 50}}}},
            {2.5, {{0, A::Move, {14, 13}}}},             // a move to the same spot is resting
            {3.0, {{0, A::Up, {20, 13}}, {3, A::Cancel, {50, 50}}}},
            {3.5, {}},
        },
        {
            {{0, P::Began, {10, 10}, {0, 0}, 0}},
            {{0, P::Stationary, {10, 10}, {0, 0}, 0.5f}},
            {{0, P::Moved, {14, 13}, {4, 3}, 1.0f}, {3, P::Began, {50, 50}, {0, 0}, 0}},
            {{0, P::Stationary, {14, 13}, {0, 0}, 0.5f}, {3, P::Stationary, {50, 50}, {0, 0}, 0.5f}},
            {{0, P::Ended, {20, 13}, {6, 0}, 1.0f}, {3, P::Canceled, {50, 50}, {0, 0}, 1.0f}},
            {},
        });
}

TEST(Touches, ATapWithinOneFrameBeginsThenEndsInTheNext) {
    // Began is reported at the last position of the frame, (3, 4), without a delta. Ended is held
    // back one frame, so code that looks for either phase sees the tap.
    Input input;
    Play(input,
        {
            {0.1, {{5, A::Down, {1, 2}}, {5, A::Move, {3, 2}}, {5, A::Up, {3, 4}}}},
            {0.2, {}},
            {0.3, {}},
        },
        {
            {{5, P::Began, {3, 4}, {0, 0}, 0}},
            {{5, P::Ended, {3, 4}, {0, 0}, 0.1f}},
            {},
        });
}

TEST(Touches, PrimaryPointerIsTheLowestFinger) {
    Input input;
    InputEvents events;
    // Finger 4 goes down first, so the order of arrival cannot be what picks finger 2.
    events.Pointers = {{4, A::Down, {40, 0}}, {2, A::Down, {20, 0}}};
    input.ApplyFrame(events, 0);
    EXPECT_TRUE(input.PointerDown());
    EXPECT_EQ(input.PointerPosition(), Vector2(20, 0));
    // In the frame of its release finger 2 is still the primary pointer, so nothing counts as held
    // although finger 4 is down. Finger 4 takes over one frame later.
    events.Pointers = {{2, A::Up, {25, 0}}};
    input.ApplyFrame(events, 0.1);
    EXPECT_TRUE(input.PointerUp());
    EXPECT_FALSE(input.PointerHeld());
    events.Pointers.clear();
    input.ApplyFrame(events, 0.2);
    EXPECT_EQ(input.PointerPosition(), Vector2(40, 0));
    EXPECT_TRUE(input.PointerHeld());
}

TEST(Keys, DownHeldAndUpPerFrame) {
    Input input;
    InputEvents events;
    // Space is pressed and released within the frame, so it reports both edges but is not held
    // afterwards.
    events.Keys = {{KeyCode::Escape, true}, {KeyCode::Space, true}, {KeyCode::Space, false}};
    input.ApplyFrame(events, 0);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(input.GetKey(KeyCode::Escape));
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(input.GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(input.GetKey(KeyCode::Space));
    events.Keys = {{KeyCode::Escape, true}};  // a repeat is not a new press
    input.ApplyFrame(events, 0.1);
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(input.GetKey(KeyCode::Escape));
    // Without any event a key stays held; only a release event ends it.
    events.Keys.clear();
    input.ApplyFrame(events, 0.2);
    EXPECT_TRUE(input.GetKey(KeyCode::Escape));
    EXPECT_FALSE(input.GetKeyUp(KeyCode::Escape));
}

}  // namespace
}  // namespace TOVAMI::Engine
