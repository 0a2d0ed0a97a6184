/*
 * Runs scene loads through whole frames and compares what the components in those scenes wrote
 * down on the way. The fixture registers builders by name; a load later runs the builder, whose
 * root node may carry a component that appends to the fixture's shared trace from its hooks. A
 * load call merely asks for the change, so a test asks, steps frames of 0.02 s, and then looks at
 * the active scene, the load's progress or the order of the trace.
 */
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"

namespace TOVAMI::Engine {
namespace {

// Awake and Start note the scene's name, OnDestroy the node's, so one life in scene A reads "awake
// Scenes/A", "start Scenes/A", "destroy root of Scenes/A". The vector is held by pointer and has
// to outlive the component.
struct Marker final : Component {
    std::vector<std::string>* trace;
    explicit Marker(std::vector<std::string>& t) : trace(&t) {}
    void Awake() override { trace->push_back("awake " + GetNode().GetScene().Name()); }
    void Start() override { trace->push_back("start " + GetNode().GetScene().Name()); }
    void OnDestroy() override { trace->push_back("destroy " + GetNode().Name()); }
};

struct Scenes : ::testing::Test {
    std::vector<std::string> trace;  // before the application: its shutdown still logs
    Application app;
    SceneManager& scenes = app.GetScenes();

    Scenes() {
        for (const char* name : {"Scenes/A", "Scenes/B"}) {
            // Runs at load time, long after the loop has ended, so it takes the name from the
            // scene it is given and captures nothing of the loop.
            scenes.Register(name, [this](Scene& scene) {
                scene.CreateNode("root of " + scene.Name()).AddComponent<Marker>(trace);
            });
        }
        // The 4 spreads the load over four frames: progress gains 0.9 / 4 = 0.225 in each.
        scenes.Register("Scenes/Slow", [](Scene& scene) { scene.CreateNode("slow"); }, 4);
    }
    void Step(int frames = 1) { app.StepFrames(frames, 0.02); }
};

TEST_F(Scenes, ADirectLoadReplacesTheSceneAtTheEndOfTheFrame) {
    scenes.LoadScene("Scenes/A");
    // Nothing has changed yet: the empty starting scene stays active until a frame has run.
    EXPECT_EQ(scenes.ActiveScene().RootCount(), 0);
    Step();
    EXPECT_EQ(scenes.ActiveScene().Name(), "Scenes/A");
    EXPECT_EQ(trace, std::vector<std::string>{"awake Scenes/A"});
    Step();
    scenes.LoadScene("Scenes/B");
    Step();
    // The old scene is destroyed before the new one awakes. "start Scenes/B" is absent because
    // Start waits for the frame after the one that activated the scene.
    EXPECT_EQ(trace, (std::vector<std::string>{"awake Scenes/A", "start Scenes/A", "destroy root of Scenes/A",
                                              "awake Scenes/B"}));
    EXPECT_EQ(scenes.ActiveScene().Root(0).Name(), "root of Scenes/B");
}

TEST_F(Scenes, AHeldLoadStopsAtNineTenthsUntilActivationIsAllowed) {
    std::shared_ptr<SceneLoadOperation> load = scenes.LoadSceneAsync("Scenes/Slow");
    ASSERT_NE(load, nullptr);
    load->SetAllowSceneActivation(false);
    std::vector<float> progress;
    for (int i = 0; i < 6; ++i) {
        Step();
        progress.push_back(load->Progress());
    }
    const float expected[] = {0.225f, 0.45f, 0.675f, 0.9f, 0.9f, 0.9f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(progress[i], expected[i], 1e-6f) << "frame " << i + 1;
    EXPECT_EQ(progress[5], 0.9f);
    EXPECT_FALSE(load->IsDone());
    EXPECT_EQ(scenes.ActiveScene().Name(), "");
    // Lifting the hold does not activate by itself; the next frame does, and progress then jumps
    // from 0.9 to 1.
    load->SetAllowSceneActivation(true);
    Step();
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(load->Progress(), 1.0f);
    EXPECT_EQ(scenes.ActiveScene().Name(), "Scenes/Slow");

    // Ready is exactly 0.9 whatever the frame count (0.9 × 3 / 3 is not, in float).
    scenes.Register("Scenes/Three", [](Scene&) {}, 3);
    load = scenes.LoadSceneAsync("Scenes/Three");
    load->SetAllowSceneActivation(false);
    Step(3);
    EXPECT_EQ(load->Progress(), 0.9f);
}

TEST_F(Scenes, ATaskCanAwaitALoad) {
    std::string seen;
    auto sequence = [](SceneManager& scenes, std::string& seen) -> Task<> {
        auto load = scenes.LoadSceneAsync("Scenes/B");
        // Set before the first suspension, so the load has no chance to activate unheld.
        load->SetAllowSceneActivation(false);
        while (load->Progress() < 0.9f) co_await NextFrame();
        // About five frames of 0.02 s, which the ten frames stepped below leave room for.
        co_await WaitSeconds(0.1f);
        load->SetAllowSceneActivation(true);
        co_await load;
        seen = scenes.ActiveScene().Name();
    };
    Task<> t = sequence(scenes, seen);
    Step(10);
    EXPECT_EQ(seen, "Scenes/B");
    EXPECT_TRUE(t.IsCompleted());
}

TEST_F(Scenes, AKeptObjectSurvivesLoadsAndItsTasksGoOn) {
    Node& kept = scenes.ActiveScene().CreateNode("kept");
    Marker& marker = kept.AddComponent<Marker>(trace);
    KeepAcrossLoads(kept.CreateChild("child"));  // keeps the whole root
    int ticks = 0;
    // The lambda is a temporary that dies with this statement while the coroutine goes on, so the
    // counter is passed as a parameter; a capture would dangle.
    marker.Run([](int& ticks) -> Task<> {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }(ticks));
    Node& doomed = scenes.ActiveScene().CreateNode("doomed");
    int doomedTicks = 0;
    doomed.AddComponent<Marker>(trace).Run([](int& ticks) -> Task<> {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }(doomedTicks));
    scenes.LoadScene("Scenes/A");
    Step(3);
    scenes.LoadScene("Scenes/B");
    Step(3);
    EXPECT_EQ(&kept.GetScene(), &scenes.KeptScene());
    EXPECT_EQ(scenes.KeptScene().Find("kept/child")->Parent(), &kept);
    // One tick when the task was created, then one in each of the 3 + 3 frames.
    EXPECT_EQ(ticks, 7);
    EXPECT_EQ(doomedTicks, 2);  // created, then the frame of the first load
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "destroy kept"), 0);
}

TEST_F(Scenes, UnknownScenesAreReported) {
    ScopedLogCapture log;
    scenes.LoadScene("Scenes/Nowhere");
    // Both kinds of load log an error of their own, hence two in the log; the asynchronous one
    // also returns null.
    EXPECT_EQ(scenes.LoadSceneAsync("Scenes/Nowhere"), nullptr);
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(log.Errors()[0], "Scene 'Scenes/Nowhere' couldn't be loaded because it has not been registered");
}

}  // namespace
}  // namespace TOVAMI::Engine
