// Screens switched on the headless host: the order of the screen hooks, where in the frame a
// switch lands, the fade's overlay taking the touches, held loads under a transition of one's own.

#include "engine/ScreenManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Group.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"

namespace TOVAMI::Engine {
namespace {

using Headless::HeadlessHost;

constexpr Vector2 Middle{960, 540};

// What every screen and the test share.
struct Trace {
    std::vector<std::string> Hooks;   // "A enter ''", "A suspend", …
    std::vector<long long> HookFrames;
    std::vector<FramePhase> HookPhases;
    std::vector<std::string> Updates;  // per frame: the screen whose Update ran
    int Clicks[2] = {0, 0};            // on the full-screen button of A, of B
};

class TraceScreen final : public ScreenRoot {
public:
    TraceScreen(Trace& trace, std::string name) : trace_(&trace), name_(std::move(name)) {}

protected:
    void OnEnter(std::string_view from) override { Note("enter '" + std::string(from) + "'"); }
    void OnLeave(std::string_view to) override { Note("leave '" + std::string(to) + "'"); }
    void OnSuspend() override { Note("suspend"); }
    void OnResume() override { Note("resume"); }
    void Update() override { trace_->Updates.push_back(name_); }

private:
    void Note(const std::string& what) {
        trace_->Hooks.push_back(name_ + " " + what);
        trace_->HookFrames.push_back(App().GetTime().FrameCount());
        trace_->HookPhases.push_back(App().CurrentPhase());
    }
    Trace* trace_;
    std::string name_;
};

// A screen: its root carries the screen interface and a canvas with one full-screen button.
void BuildScreen(Scene& scene, Trace& trace, const std::string& name, int index) {
    Node& root = scene.CreateNode("Screen " + name);
    root.AddComponent<TraceScreen>(trace, name);
    root.AddComponent<UI::RectTransform>();
    root.AddComponent<UI::Canvas>();
    UI::RectTransform& area = UI::CreateUiNode(root, "Button");
    area.Stretch();
    area.GetNode().AddComponent<UI::Image>();
    area.GetNode().AddComponent<UI::Button>().OnClick().Add([&trace, index] { ++trace.Clicks[index]; });
}

class Screens : public ::testing::Test {
protected:
    Screens() {
        scenes_.Register("A", [this](Scene& scene) { BuildScreen(scene, trace_, "A", 0); });
        scenes_.Register("B", [this](Scene& scene) { BuildScreen(scene, trace_, "B", 1); });
        scenes_.Register("Slow", [this](Scene& scene) { BuildScreen(scene, trace_, "Slow", 1); }, 6);
        UI::EventSystem::Ensure(scenes_.KeptScene());
        manager_ = &ScreenManager::Ensure(app_);
        scenes_.LoadScene("A");
        host_.Step(2);
        trace_.Hooks.clear();
        trace_.HookFrames.clear();
        trace_.HookPhases.clear();
        trace_.Updates.clear();
    }

    // A tap now; delivered in the next frame.
    void Tap() { host_.Input().Tap(host_.Now(), 0, Middle, 0.0); }
    long long Frame() { return app_.GetTime().FrameCount(); }

    Trace trace_;  // before the host: shutting down still calls hooks
    HeadlessHost host_;  // 60 fps
    Application& app_ = host_.App();
    SceneManager& scenes_ = app_.GetScenes();
    ScreenManager* manager_ = nullptr;
};

using Hooks = std::vector<std::string>;

TEST_F(Screens, AFadedSwitchLandsBetweenFramesAndTheOverlayTakesTheTouches) {
    Tap();
    host_.Step(2);
    ASSERT_EQ(trace_.Clicks[0], 1) << "the screen takes touches before the switch";

    manager_->Switch("B", FadeSettings{Colors::Black, 0.25f, 0.25f});
    EXPECT_EQ(trace_.Hooks, Hooks{"A suspend"});
    EXPECT_TRUE(manager_->Overlay().GetNode().ActiveSelf());

    // Fade-out: A stays, covered; a tap lands on the overlay.
    std::vector<float> alpha;
    Tap();
    while (scenes_.ActiveScene().Name() == "A" && alpha.size() < 60) {
        host_.Step();
        alpha.push_back(manager_->Overlay().Alpha());
    }
    ASSERT_EQ(scenes_.ActiveScene().Name(), "B");
    EXPECT_EQ(trace_.Clicks[0], 1) << "a tap during the fade-out reached the screen";
    EXPECT_NEAR(static_cast<double>(alpha.size()), 0.25 * 60, 1.0);  // the fade-out's frames
    for (std::size_t i = 1; i < alpha.size(); ++i) EXPECT_GE(alpha[i], alpha[i - 1]);
    EXPECT_EQ(alpha.back(), 1.0f) << "the switch landed before the screen was covered";
    // Drawn last, over the whole screen.
    ASSERT_FALSE(host_.Renderer().LastFrame().empty());
    const Headless::DrawRecord& top = host_.Renderer().LastFrame().back();
    EXPECT_EQ(top.Tag, "Fade");
    EXPECT_EQ(top.ScreenRect.Width, 1920.0f);
    EXPECT_EQ(top.ScreenRect.Height, 1080.0f);

    // Left and entered in the end-of-frame phase of one frame; no Update of A after it, B's from
    // the next frame on.
    ASSERT_EQ(trace_.Hooks, (Hooks{"A suspend", "A leave 'B'", "B enter 'A'"}));
    EXPECT_EQ(trace_.HookFrames[1], trace_.HookFrames[2]);
    EXPECT_EQ(trace_.HookPhases[1], FramePhase::EndOfFrame);
    EXPECT_EQ(trace_.HookPhases[2], FramePhase::EndOfFrame);
    EXPECT_EQ(trace_.Updates.back(), "A");
    auto* b = scenes_.ActiveScene().FindComponent<TraceScreen>();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsSuspended()) << "entered under the overlay";

    // Fade-in: B is covered until the overlay is gone.
    Tap();
    host_.Step(3);
    EXPECT_EQ(trace_.Updates.back(), "B");
    EXPECT_EQ(trace_.Clicks[1], 0) << "a tap during the fade-in reached the new screen";
    ASSERT_TRUE(host_.StepUntil([&] { return !manager_->IsSwitching(); }, 60));
    EXPECT_EQ(trace_.Hooks.back(), "B resume");
    EXPECT_FALSE(b->IsSuspended());
    EXPECT_FALSE(manager_->Overlay().GetNode().ActiveSelf());
    EXPECT_FALSE(scenes_.IsScreenCovered());

    Tap();
    host_.Step(2);
    EXPECT_EQ(trace_.Clicks[1], 1) << "the new screen takes touches once the overlay is gone";
}

TEST_F(Screens, SwitchesWithoutATransitionLandAtTheEndOfAFrameInTheOrderAsked) {
    manager_->Switch("B");
    manager_->Switch("A");
    manager_->Switch("Nowhere");  // logged, dropped
    const long long asked = Frame();
    host_.Step(6);
    EXPECT_EQ(trace_.Hooks, (Hooks{"A leave 'B'", "B enter 'A'", "B leave 'A'", "A enter 'B'"}));
    EXPECT_GT(trace_.HookFrames[0], asked);
    EXPECT_GT(trace_.HookFrames[2], trace_.HookFrames[1]) << "the second switch waits for the first";
    for (FramePhase phase : trace_.HookPhases) EXPECT_EQ(phase, FramePhase::EndOfFrame);
    EXPECT_EQ(scenes_.ActiveScene().Name(), "A");
    EXPECT_FALSE(manager_->IsSwitching());
}

// A loading screen of its own: covers, holds the new scene at 0.9 for a while, lets it in.
Task<> HoldingTransition(ScreenSwitch& s, std::vector<std::string>& seen, int holdFrames) {
    seen.push_back(s.From() + " -> " + s.To());
    s.Cover();
    SceneLoadOperation& load = s.Load();
    while (load.Progress() < 0.9f) co_await NextFrame();
    for (int i = 0; i < holdFrames; ++i) {
        co_await NextFrame();
        seen.push_back(std::to_string(load.Progress()).substr(0, 3) + " " +
                       Application::Current().GetScenes().ActiveScene().Name());
    }
    s.AllowActivation();
    co_await s.WaitActivated();
    seen.push_back("active " + Application::Current().GetScenes().ActiveScene().Name());
    s.Uncover();
}

TEST_F(Screens, ATransitionOfItsOwnHoldsTheNewSceneAtNineTenthsUntilItLetsItIn) {
    std::vector<std::string> seen;
    manager_->Switch("Slow", [&seen](ScreenSwitch& s) { return HoldingTransition(s, seen, 3); });
    ASSERT_TRUE(host_.StepUntil([&] { return !manager_->IsSwitching(); }, 60));
    EXPECT_EQ(seen, (std::vector<std::string>{"A -> Slow", "0.9 A", "0.9 A", "0.9 A", "active Slow"}));
    EXPECT_EQ(trace_.Hooks, (Hooks{"A suspend", "A leave 'Slow'", "Slow enter 'A'", "Slow resume"}));
}

Task<> FailingTransition(ScreenSwitch& s) {
    s.Cover();
    co_await NextFrame();
    throw std::runtime_error("no loading screen");
}

TEST_F(Screens, ASwitchLandsAndUncoversEvenWhenItsTransitionFails) {
    ScopedLogCapture log;
    manager_->Switch("B", [](ScreenSwitch& s) { return FailingTransition(s); });
    ASSERT_TRUE(host_.StepUntil([&] { return !manager_->IsSwitching(); }, 30));
    EXPECT_EQ(scenes_.ActiveScene().Name(), "B");
    EXPECT_FALSE(scenes_.IsScreenCovered());
    EXPECT_EQ(trace_.Hooks, (Hooks{"A suspend", "A leave 'B'", "B enter 'A'", "B resume"}));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "Screen transition to 'B' failed: no loading screen");
}

TEST_F(Screens, CoversNestAndAnyLoadEntersAndLeavesScreens) {
    scenes_.CoverScreen();
    scenes_.CoverScreen();
    scenes_.UncoverScreen();
    EXPECT_EQ(trace_.Hooks, Hooks{"A suspend"});
    // A plain load (no screen manager involved) still tells the screens.
    scenes_.LoadScene("B");
    host_.Step();
    scenes_.UncoverScreen();
    scenes_.UncoverScreen();  // one too many: ignored
    EXPECT_EQ(trace_.Hooks, (Hooks{"A suspend", "A leave 'B'", "B enter 'A'", "B resume"}));
    EXPECT_FALSE(scenes_.IsScreenCovered());
}

}  // namespace
}  // namespace TOVAMI::Engine
