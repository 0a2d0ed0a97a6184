/*
 * Exercises small helpers around the engine by driving a real Application by hand and comparing
 * what the scene holds afterwards. The WithApplication tests advance time in steps of 1/64 s, so
 * the position of a tween or a wait follows from the number of frames stepped. The finger test
 * builds its own Application instead, because its scripted input source has to be handed over at
 * construction.
 */
#include "common/EngineHelper.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/FingerDetector.h"
#include "common/TweenHelper.h"
#include "common/Utility.h"
#include "engine/Application.h"
#include "engine/Render.h"
#include "engine/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace TOVAMI {
namespace {

using Utils::EngineHelper;

// The inputs differ in their components, so a helper that wrote to the wrong one or disturbed a
// neighbour would show.
TEST(EngineHelperTest, ReplaceOneComponent) {
    EXPECT_EQ(EngineHelper::SetAlpha({0.1f, 0.2f, 0.3f, 0.4f}, 0.9f), Engine::Color(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_EQ(EngineHelper::SetX(Engine::Vector2(1, 2), 5), Engine::Vector2(5, 2));
    EXPECT_EQ(EngineHelper::SetY(Engine::Vector2(1, 2), 5), Engine::Vector2(1, 5));
    EXPECT_EQ(EngineHelper::SetX(Engine::Vector3(1, 2, 3), 5), Engine::Vector3(5, 2, 3));
    EXPECT_EQ(EngineHelper::SetY(Engine::Vector3(1, 2, 3), 5), Engine::Vector3(1, 5, 3));
    EXPECT_EQ(EngineHelper::SetZ(Engine::Vector3(1, 2, 3), 5), Engine::Vector3(1, 2, 5));
}

struct WithApplication : ::testing::Test {
    Engine::Application app;
    // 1/64 has an exact binary form, so summed frame times carry no rounding: 16 frames are
    // exactly 0.25 s. Plain equality on the tweened vectors below leans on that.
    void Step(int frames = 1) { app.StepFrames(frames, 1.0 / 64); }
};

TEST_F(WithApplication, ToTaskCompletesWhenTheOperationDoes) {
    app.GetScenes().Register("Scenes/Next", [](Engine::Scene&) {});
    auto load = app.GetScenes().LoadSceneAsync("Scenes/Next");
    // Holding back activation keeps the load unfinished, so the task can be seen still waiting
    // after three frames.
    load->SetAllowSceneActivation(false);
    Engine::Task<bool> done = EngineHelper::ToTask(load);
    Step(3);
    EXPECT_FALSE(done.IsDone());
    load->SetAllowSceneActivation(true);
    Step(2);
    ASSERT_TRUE(done.IsCompleted());
    EXPECT_TRUE(done.Result());
    // A null operation gives a task that already has its result, false, rather than one that waits
    // for ever.
    EXPECT_FALSE(EngineHelper::ToTask(std::shared_ptr<Engine::SceneLoadOperation>()).Result());
}

struct Owner final : Engine::Component {};

TEST_F(WithApplication, KillContinuationStopsARunningTaskAndClearsIt) {
    Owner& owner = app.GetScenes().ActiveScene().CreateNode("owner").AddComponent<Owner>();
    int ticks = 0;
    // The counter is passed as a parameter, not captured: a coroutine keeps its parameters in its
    // own frame, while captures live in the lambda object, a temporary that is gone once this
    // statement ends.
    Engine::Task<> routine = owner.Run([](int& ticks) -> Engine::Task<> {
        for (;;) {
            ++ticks;
            co_await Engine::NextFrame();
        }
    }(ticks));
    // KillContinuation empties the handle it is given, so a second handle is needed to see that
    // the task ended as canceled.
    Engine::Task<> watcher = routine;
    Step(2);
    EngineHelper::KillContinuation(owner, routine);
    EXPECT_FALSE(routine.IsValid());
    EXPECT_TRUE(watcher.IsCanceled());
    Step(2);
    // One tick at the start and one in each of the two frames before the kill make 3; the two
    // frames after it add none.
    EXPECT_EQ(ticks, 3);
    EngineHelper::KillContinuation(owner, routine);  // nothing running: nothing happens
}

TEST_F(WithApplication, WaitToDoRunsAfterGameSeconds) {
    std::vector<long long> frames;
    Utils::Utility::WaitToDo(0.5f, [&] { frames.push_back(app.GetTime().FrameCount()); });
    Utils::Utility::WaitToDo(0, [&] { frames.push_back(app.GetTime().FrameCount()); });
    // This wait would fall due at frame 32, well within the 71 frames stepped, so a kill that did
    // not take would put -1 in the list.
    Engine::Tween killed = Utils::Utility::WaitToDo(0.25f, [&] { frames.push_back(-1); });
    app.GetTime().SetTimeScale(0.5f);  // game time: 64 frames per 0.5 s
    Step();
    killed.Kill();
    Step(70);
    // The zero wait does not run on the spot but in the first frame, ahead of the longer wait that
    // was requested before it.
    EXPECT_EQ(frames, (std::vector<long long>{1, 64}));
}

TEST(TweenHelperTest, EveryGameEaseDrivesTweensAsEaseUtilityEvaluatesIt) {
    using Ease = Utils::EaseUtility::Ease;
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const auto ease = static_cast<Ease>(i);
        const Engine::EaseFunction f = Utils::TweenHelper::ToEase(ease);
        // The samples include both ends and the midpoint, where an in-out curve changes halves.
        // The comparison is exact, so both paths must give the very same floats.
        for (const float t : {0.0f, 0.1f, 0.35f, 0.5f, 0.8f, 1.0f})
            EXPECT_EQ(f(t), Utils::EaseUtility::Evaluate(ease, t, 1.0f)) << "ease " << i << " at " << t;
    }
    // A value outside the range falls back to the linear function.
    EXPECT_EQ(Utils::TweenHelper::ToEase(static_cast<Ease>(99)), Utils::TweenHelper::ToEase(Ease::Linear));
}

TEST_F(WithApplication, NodeShortcutsTweenFromTheCurrentValue) {
    Engine::Node& node = app.GetScenes().ActiveScene().CreateNode("n");
    node.SetLocalPosition({0, 10, 0});
    Engine::Tween move = Utils::TweenHelper::DoLocalMove(node, {4, 10, 0}, 0.5f);
    Utils::TweenHelper::SetEase(move, Utils::EaseUtility::Ease::Linear);
    Utils::TweenHelper::DoScale(node, 3.0f, 0.5f).SetEase(&Engine::Ease::Linear);
    Step(16);
    // 16 frames are half of both tweens: x is halfway from 0 to 4 and the scale halfway from 1 to
    // 3. The 10 in y is both start and target, so it must not move.
    EXPECT_EQ(node.LocalPosition(), Engine::Vector3(2, 10, 0));
    EXPECT_EQ(node.LocalScale(), Engine::Vector3(2));
}

TEST_F(WithApplication, WidgetShortcutsDieWithTheirWidget) {
    Engine::Node& panel = app.GetScenes().ActiveScene().CreateNode("panel");
    auto& group = panel.AddComponent<Engine::UI::CanvasGroup>();
    auto& rect = panel.AddComponent<Engine::UI::RectTransform>();
    group.SetAlpha(0);
    Utils::TweenHelper::DoFade(group, 1, 0.25f).SetEase(&Engine::Ease::Linear);
    Engine::Tween slide = Utils::TweenHelper::DoAnchorPos(rect, {-185, 0}, 0.5f).SetEase(&Engine::Ease::Linear);
    Step(8);
    EXPECT_FLOAT_EQ(group.Alpha(), 0.5f);
    // 8 frames are 0.125 s: half of the fade, but a quarter of the slide, and -185 / 4 is -46.25.
    EXPECT_EQ(rect.AnchoredPosition(), Engine::Vector2(-46.25f, 0));
    Engine::Destroy(panel);
    Step();
    // Only 9 of the slide's 32 frames have passed, so it cannot have ended by running out; the
    // loss of its widget stopped it.
    EXPECT_FALSE(slide.IsActive());
}

TEST_F(WithApplication, MaterialAndShadowTweensDriveTheirOwnCopyAndTheOutline) {
    using Engine::UI::Image;
    Engine::Node& node = app.GetScenes().ActiveScene().CreateNode("illustration");
    Image& image = node.AddComponent<Image>();
    Image& sibling = node.CreateChild("sibling").AddComponent<Image>();
    auto shared = std::make_shared<Engine::Material>();
    shared->Shader = std::string(Engine::Shaders::EdgeFade);
    image.SetMaterial(shared);
    // Both images start on the same material object, so a tween that wrote straight into it would
    // also change the sibling.
    sibling.SetMaterial(shared);
    const int right = Engine::ShaderProperty::ToId("_AlphaRX");
    const int top = Engine::ShaderProperty::ToId("_AlphaTY");
    Utils::TweenHelper::DoMaterialFloat(image, right, 0.5f, 0.5f).SetEase(&Engine::Ease::Linear);
    Utils::TweenHelper::DoMaterialInteger(image, top, 3, 0.5f).SetEase(&Engine::Ease::Linear);
    Utils::TweenHelper::DoMaterialColor(image, Engine::ShaderProperty::Color, {0, 0, 0, 0}, 0.5f)
        .SetEase(&Engine::Ease::Linear);
    // Half of each tween: 0 to 0.5 gives 0.25, 0 to 3 gives 1.5 before rounding, and white to
    // clear gives 0.5 in each channel.
    Step(16);
    const Engine::MaterialPropertyBlock& own = image.GetMaterial()->Properties;
    EXPECT_FLOAT_EQ(*own.GetFloat(right), 0.25f);
    EXPECT_EQ(*own.GetFloat(top), 2.0f) << "1.5 rounds to the even 2";
    EXPECT_EQ(*own.GetColor(Engine::ShaderProperty::Color), Engine::Color(0.5f))
        << "from the material's base colour";
    EXPECT_TRUE(shared->Properties.IsEmpty()) << "the shared material changed";
    EXPECT_EQ(sibling.GetMaterial(), shared);

    auto& title = node.CreateChild("title").AddComponent<Engine::UI::Text>();
    title.SetOutline(3, {0, 0, 0, 1});
    // The Shadow wrapper points the colour tween at the text's outline; the width set above must
    // survive it.
    Utils::TweenHelper::DoColor(Utils::TweenHelper::Shadow{title}, {1, 1, 1, 1}, 0.5f).SetEase(&Engine::Ease::Linear);
    Step(16);
    EXPECT_EQ(title.OutlineColor(), Engine::Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(title.OutlineWidth(), 3.0f);
}

// Touches straight from a list, one frame's worth per poll.
struct ListInput final : Engine::IInputSource {
    std::vector<std::vector<Engine::PointerEvent>> frames;
    std::size_t next = 0;
    void Poll(double, Engine::InputEvents& into) override {
        // Once the list is used up, the events are left as they came in.
        if (next < frames.size()) into.Pointers = frames[next++];
    }
};

TEST(FingerDetectorTest, RaisesOnceForEveryTouchThatBegins) {
    using A = Engine::PointerAction;
    ListInput input;
    // Two fingers go down in the same frame, next to a move, and the last frame has only a lift.
    // Downs alone may raise the event.
    input.frames = {
        {{0, A::Down, {1, 1}}},
        {{0, A::Move, {2, 2}}, {1, A::Down, {5, 5}}, {2, A::Down, {6, 6}}},
        {{0, A::Up, {2, 2}}},
    };
    Engine::EngineServices services;
    // The services hold a plain pointer, so the input is declared before the application and
    // outlives it.
    services.InputSource = &input;
    Engine::Application app(std::move(services));
    auto& detector = app.GetScenes().ActiveScene().CreateNode("detector").AddComponent<Utils::Tools::FingerDetector>();
    std::vector<int> fingers;
    detector.OnFingerDown.Add([&](const Engine::Touch& touch) { fingers.push_back(touch.FingerId); });
    app.StepFrames(3, 0.02);
    EXPECT_EQ(fingers, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace TOVAMI
