// Desktop input mapping: finger ids for the mouse and touch-screen fingers, positions in drawable
// pixels from the bottom-left, keys and text, and letting go of everything on focus loss.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sdl/SdlInput.h"

namespace TOVAMI::Tests {
namespace {

using namespace Engine;
using namespace Engine::Sdl;

// A HiDPI window: 640 × 360 in window coordinates, 1280 × 720 pixels.
constexpr PointerSpace HiDpi{640, 360, 1280, 720};

// SDL_Event is a union, so only the member that belongs to the type is filled. For motion the
// button argument is ignored.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        e.button.which = which;
    }
    return e;
}

// SDL reports touch positions as fractions of the window, 0 to 1 from the top-left. The touch
// device is the same for every call, so fingers differ by their finger id alone.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

// Starts from empty events each time, so a test sees just what this one poll delivers.
InputEvents Poll(SdlInput& input) {
    InputEvents events;
    input.Poll(0, events);
    return events;
}

TEST(FingerIdsTest, LowestFreeIdAndNoReuseUntilTheEndWasReported) {
    FingerIds ids;
    EXPECT_EQ(ids.Acquire({1, 10}, 0), 0);
    EXPECT_EQ(ids.Acquire({1, 11}, 0), 1);
    EXPECT_EQ(ids.Acquire({1, 10}, 0), 0);  // the same finger keeps its id
    EXPECT_EQ(ids.Release({1, 10}, 0), 0);
    // A second release finds no held finger and gives nothing, so one finger cannot end twice.
    EXPECT_EQ(ids.Release({1, 10}, 0), std::nullopt);
    // Id 0 is free again two polls after its release; until then new fingers skip it.
    EXPECT_EQ(ids.Acquire({1, 12}, 1), 2);
    // Finger 10 let go in poll 0. In poll 1 id 0 was still blocked and id 1 held, which left id 2;
    // in poll 2 id 0 is the lowest free one again.
    EXPECT_EQ(ids.Acquire({1, 13}, 2), 0);
    EXPECT_EQ(ids.Held(), (std::vector<int>{0, 1, 2}));
}

TEST(FingerIdsTest, TwentyFingersAtMost) {
    FingerIds ids;
    for (int i = 0; i < FingerIds::Count; ++i) EXPECT_EQ(ids.Acquire({1, i}, 0), i);
    // With all ids held, a further finger gets none instead of sharing one.
    EXPECT_EQ(ids.Acquire({1, 99}, 0), std::nullopt);
    EXPECT_EQ(ids.ReleaseAll(0).size(), static_cast<std::size_t>(FingerIds::Count));
    EXPECT_TRUE(ids.Held().empty());
}

TEST(PointerSpaceTest, WindowAndTouchPositionsBecomeDrawablePixelsFromTheBottom) {
    EXPECT_EQ(HiDpi.FromWindow(0, 0), Vector2(0, 720));
    // The scale is 1280 / 640 = 2 and y is flipped: x = 100 × 2 = 200, y = 720 − 50 × 2 = 620.
    EXPECT_EQ(HiDpi.FromWindow(100, 50), Vector2(200, 620));
    EXPECT_EQ(HiDpi.FromWindow(640, 360), Vector2(1280, 0));
    // A quarter of the way down is 0.25 × 720 = 180 pixels from the top, so 720 − 180 = 540 from
    // the bottom.
    EXPECT_EQ(HiDpi.FromNormalised(0.5f, 0.25f), Vector2(640, 540));
}

TEST(SdlInputTest, TheMouseIsFingerZeroWhileTheLeftButtonIsHeld) {
    SdlInput input;
    input.Handle(Mouse(SDL_MOUSEMOTION, 10, 10), HiDpi);  // hovering is no touch
    input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT), HiDpi);
    input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 50), HiDpi);
    input.Handle(Mouse(SDL_MOUSEMOTION, 110, 50), HiDpi);
    InputEvents events = Poll(input);
    // Four events went in, but the hover before the press and the right button leave no pointer
    // event. Only the left press and the move while it is held do.
    ASSERT_EQ(events.Pointers.size(), 2u);
    EXPECT_EQ(events.Hover, Vector2(220, 620));  // where the mouse is, held or not
    EXPECT_EQ(events.Pointers[0].FingerId, 0);
    EXPECT_EQ(events.Pointers[0].Action, PointerAction::Down);
    EXPECT_EQ(events.Pointers[0].Position, Vector2(200, 620));
    EXPECT_EQ(events.Pointers[1].Action, PointerAction::Move);
    EXPECT_EQ(events.Pointers[1].Position, Vector2(220, 620));

    // Handled before the next motion, so the touch ends at (120, 60), which is (240, 600) in
    // pixels. The later motion changes Hover alone.
    input.Handle(Mouse(SDL_MOUSEBUTTONUP, 120, 60), HiDpi);
    input.Handle(Mouse(SDL_MOUSEMOTION, 130, 60), HiDpi);
    events = Poll(input);
    ASSERT_EQ(events.Pointers.size(), 1u);
    EXPECT_EQ(events.Pointers[0].Action, PointerAction::Up);
    EXPECT_EQ(events.Pointers[0].Position, Vector2(240, 600));
    EXPECT_EQ(events.Hover, Vector2(260, 600));
    // The previous poll took everything queued, so without new events neither the release nor the
    // hover position is reported again.
    events = Poll(input);
    EXPECT_TRUE(events.Pointers.empty());
    EXPECT_FALSE(events.Hover);  // it did not move
    input.MouseLeft();
    EXPECT_TRUE(Poll(input).HoverLeft);
}

TEST(SdlInputTest, WheelTurnsAddUpPerPollInTheUsersDirection) {
    SdlInput input;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = -1;
    input.Handle(wheel, HiDpi);
    wheel.wheel.preciseX = 0.5f;
    wheel.wheel.preciseY = 0.25f;
    // A flipped wheel has both axes negated before adding: x = 0 − 0.5 = −0.5 and y = −1 − 0.25 =
    // −1.25.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;  // "natural" scrolling reports the other way
    input.Handle(wheel, HiDpi);
    EXPECT_EQ(Poll(input).Wheel, Vector2(-0.5f, -1.25f));
    // The sum starts again at zero after each poll; otherwise one turn would keep scrolling.
    EXPECT_EQ(Poll(input).Wheel, Vector2(0));
}

TEST(SdlInputTest, TouchFingersShareTheIdsWithTheMouseAndSyntheticMiceAreIgnored) {
    SdlInput input;
    input.Handle(Finger(SDL_FINGERDOWN, 501, 0.25f, 0.5f), HiDpi);
    input.Handle(Finger(SDL_FINGERDOWN, 502, 0.75f, 0.5f), HiDpi);
    // SDL marks mouse events it makes from touches with this id. Were they not dropped, one touch
    // would count as two fingers, and the real mouse below would not get id 2.
    input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), HiDpi);
    input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5), HiDpi);
    input.Handle(Finger(SDL_FINGERMOTION, 502, 0.8f, 0.5f), HiDpi);
    input.Handle(Finger(SDL_FINGERUP, 501, 0.25f, 0.5f), HiDpi);
    const InputEvents events = Poll(input);
    struct Expected {
        int Id;
        PointerAction Action;
        Vector2 Position;
    };
    // Pointer events keep the order in which they were handled, across touch and mouse. The moved
    // finger is at 0.8 × 1280 = 1024.
    const std::vector<Expected> expected = {
        {0, PointerAction::Down, {320, 360}},
        {1, PointerAction::Down, {960, 360}},
        {2, PointerAction::Down, {10, 710}},  // the real mouse, after the two fingers
        {1, PointerAction::Move, {1024, 360}},
        {0, PointerAction::Up, {320, 360}},
    };
    // Stops the test on a different count, because the loop indexes both lists by the same i.
    ASSERT_EQ(events.Pointers.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events.Pointers[i].FingerId, expected[i].Id) << i;
        EXPECT_EQ(events.Pointers[i].Action, expected[i].Action) << i;
        EXPECT_EQ(events.Pointers[i].Position, expected[i].Position) << i;
    }
    // Finger 501 was lifted, which frees id 0 from the held list. Id 1 is still finger 502 and id
    // 2 the mouse; held ids do not move down.
    EXPECT_EQ(input.HeldFingers(), (std::vector<int>{1, 2}));
}

TEST(SdlInputTest, KeysTextAndLettingGoOnFocusLoss) {
    SdlInput input;
    input.Handle(Key(SDL_KEYDOWN, SDLK_SPACE), HiDpi);
    input.Handle(Key(SDL_KEYDOWN, SDLK_SPACE, 1), HiDpi);  // auto-repeat
    input.Handle(Key(SDL_KEYDOWN, SDLK_LEFT), HiDpi);
    input.Handle(Key(SDL_KEYDOWN, SDLK_CAPSLOCK), HiDpi);  // no engine key
    input.Handle(Key(SDL_KEYUP, SDLK_LEFT), HiDpi);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // SDL's text field is a fixed array of 32 bytes. This text takes 3 + 1 bytes of UTF-8 and the
    // terminator, so the copy fits.
    std::strcpy(text.text.text, "中a");
    input.Handle(text, HiDpi);
    input.Handle(Finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f), HiDpi);
    InputEvents events = Poll(input);
    // Space down, left down and left up. The auto-repeat and the key without an engine code add
    // nothing.
    ASSERT_EQ(events.Keys.size(), 3u);
    EXPECT_EQ(events.Keys[0].Key, KeyCode::Space);
    EXPECT_TRUE(events.Keys[0].Down);
    EXPECT_EQ(events.Keys[1].Key, KeyCode::LeftArrow);
    EXPECT_EQ(events.Keys[2].Key, KeyCode::LeftArrow);
    EXPECT_FALSE(events.Keys[2].Down);
    EXPECT_EQ(events.Text, "中a");

    // The window loses focus with space and a finger down: both are released where they were.
    input.ReleaseAll();
    events = Poll(input);
    ASSERT_EQ(events.Pointers.size(), 1u);
    EXPECT_EQ(events.Pointers[0].Action, PointerAction::Up);
    EXPECT_EQ(events.Pointers[0].Position, Vector2(640, 360));
    // Only space gets a release, since the left arrow had already come up. Without it the game
    // would see space held for as long as the window's own key-up never arrives.
    ASSERT_EQ(events.Keys.size(), 1u);
    EXPECT_EQ(events.Keys[0].Key, KeyCode::Space);
    EXPECT_FALSE(events.Keys[0].Down);
    EXPECT_TRUE(input.HeldFingers().empty());
}

TEST(SdlInputTest, KeyCodes) {
    struct Case {
        SDL_Keycode Sdl;
        KeyCode Engine;
    };
    // Letters, digits and function keys are checked at both ends of their ranges. Both Enter keys
    // share one engine code, and a key the engine does not know becomes None.
    const std::vector<Case> cases = {
        {SDLK_a, KeyCode::A},          {SDLK_z, KeyCode::Z},           {SDLK_0, KeyCode::Alpha0},
        {SDLK_9, KeyCode::Alpha9},     {SDLK_F1, KeyCode::F1},         {SDLK_F12, KeyCode::F12},
        {SDLK_RETURN, KeyCode::Return}, {SDLK_KP_ENTER, KeyCode::Return}, {SDLK_ESCAPE, KeyCode::Escape},
        {SDLK_UP, KeyCode::UpArrow},   {SDLK_RCTRL, KeyCode::RightControl}, {SDLK_CAPSLOCK, KeyCode::None},
    };
    for (const Case& c : cases) EXPECT_EQ(ToKeyCode(c.Sdl), c.Engine) << c.Sdl;
}

}  // namespace
}  // namespace TOVAMI::Tests
