/*
 * Tests the headless host, which runs an application on a virtual clock with scripted input, a
 * silent audio device and a renderer that records its draws. The host tests set up options, input
 * or a scene, step whole frames and look at what arrived. An event reaches the application in the
 * first frame whose time is not before the event's own. The script reader and the image decoder
 * are also tested without a host.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Renderers.h"
#include "engine/headless/HeadlessAudio.h"
#include "engine/headless/HeadlessHost.h"

namespace TOVAMI::Engine::Headless {
namespace {

HeadlessOptions Options(int fps, bool audio) {
    HeadlessOptions options;
    options.Fps = fps;
    options.Audio = audio;
    return options;
}

TEST(HeadlessHostTest, TheVirtualClockStepsWholeFrames) {
    HeadlessHost host(Options(50, true));
    host.Step(10);
    EXPECT_EQ(host.Frame(), 10);
    EXPECT_DOUBLE_EQ(host.Now(), 0.2);
    EXPECT_FLOAT_EQ(host.App().GetTime().DeltaTime(), 0.02f);
    // At 0.02 s a frame, 0.05 s is 2.5 frames, so three are run and the count goes from 10 to 13.
    host.StepSeconds(0.05);  // rounds up to whole frames
    EXPECT_EQ(host.Frame(), 13);
    int seen = 0;
    // The condition is asked after each frame, so being true on the fourth call costs four frames.
    // The next call gives up after its limit of three, and 13 + 4 + 3 = 20.
    EXPECT_TRUE(host.StepUntil([&] { return ++seen == 4; }, 10));
    EXPECT_FALSE(host.StepUntil([] { return false; }, 3));
    EXPECT_EQ(host.Frame(), 20);
    ASSERT_NE(host.Audio(), nullptr);
    EXPECT_DOUBLE_EQ(host.Audio()->DspTime(), 0.4);  // the silent device kept pace
}

TEST(HeadlessHostTest, ScriptedTouchesArriveInTheFrameThatReachesTheirTime) {
    HeadlessHost host(Options(10, false));
    // The last argument is how long the finger stays down, so one tap queues a down event and an
    // up event.
    host.Input().Tap(0.25, 3, {10, 20}, 0.2);
    std::vector<std::string> seen;
    // Hooks of the Input phase run once the frame's events are applied, so a touch is seen in the
    // same frame in which it arrives. Frame 4 has no event, yet the resting touch is still listed
    // there.
    host.App().AddFrameHook(FramePhase::Input, [&] {
        for (const Touch& t : host.App().GetInput().Touches())
            seen.push_back(std::to_string(host.Frame()) + ":" + std::to_string(static_cast<int>(t.Phase)));
    });
    host.Step(6);
    // Down at 0.25 s → frame 3 (0.3 s); up at 0.45 s → frame 5 (0.5 s).
    EXPECT_EQ(seen, (std::vector<std::string>{"3:0", "4:2", "5:3"}));
    EXPECT_EQ(host.Input().Pending(), 0u);
}

// Moves every pointer event 100 px right: shows the application reads the front, not the script.
class ShiftedInput final : public IInputSource {
public:
    // The inner source is only referenced and must live as long as this object.
    explicit ShiftedInput(IInputSource& inner) : inner_(inner) {}
    void Poll(double realtime, InputEvents& into) override {
        // Poll adds to what is already in the list, so only the entries behind the old end are
        // moved. Shifting from 0 would also move events another source had put there.
        const std::size_t first = into.Pointers.size();
        inner_.Poll(realtime, into);
        for (std::size_t i = first; i < into.Pointers.size(); ++i) into.Pointers[i].Position.x += 100;
    }

private:
    IInputSource& inner_;
};

TEST(HeadlessHostTest, AnInputFrontStandsBetweenTheScriptAndTheApplication) {
    // The second pass returns no front, and the application must then read the script directly.
    for (const bool withFront : {true, false}) {
        SCOPED_TRACE(withFront ? "front" : "null front");
        int calls = 0;
        HeadlessOptions options = Options(10, false);
        // The host calls this once while it is being constructed. The script it hands over can
        // already be filled, and it can be wrapped by reference.
        options.InputFront = [&](ScriptedInput& scripted) -> std::unique_ptr<IInputSource> {
            ++calls;
            scripted.Tap(0.25, 3, {10, 20}, 0.2);  // before the application exists
            if (!withFront) return nullptr;
            return std::make_unique<ShiftedInput>(scripted);
        };
        HeadlessHost host(std::move(options));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(host.Front() != nullptr, withFront);
        std::vector<float> xs;
        host.App().AddFrameHook(FramePhase::Input, [&] {
            for (const Touch& t : host.App().GetInput().Touches()) xs.push_back(t.Position.x);
        });
        host.Step(6);
        // The tap is seen in frames 3, 4 and 5, hence three equal values. With the front each is
        // 10 + 100 = 110.
        const float x = withFront ? 110.0f : 10.0f;
        EXPECT_EQ(xs, (std::vector<float>{x, x, x}));
        EXPECT_EQ(host.Input().Pending(), 0u);
    }
}

TEST(ScriptedInputTest, ScriptErrorsNameTheEvent) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Events are counted from 0, so a fault in the second one is reported as event 1. The number
    // 1e999 does not fit a double and already fails in the JSON parser, which is why it gets the
    // general message.
    const Case cases[] = {
        {"[1, 2", "not JSON: "},
        {R"({"frames": []})", "expected an array of events or {\"events\": [...]}"},
        {R"([{"action": "tap", "x": 1, "y": 1}])", "event 0: \"time\" (seconds) is missing"},
        {R"([{"time": 1, "action": "tap"}])", "event 0: \"x\" and \"y\" (pixels) are missing"},
        {R"([{"time": 1, "action": "down", "x": 1, "y": 1}, {"time": -1, "action": "up", "x": 1, "y": 1}])",
         "event 1: \"time\" is negative"},
        {R"([{"time": 1, "action": "key", "key": "Hyper"}])", "event 0: unknown key \"Hyper\""},
        {R"([{"time": 1, "action": "wave", "x": 0, "y": 0}])", "event 0: unknown action \"wave\""},
        // Members of the wrong kind are refused, not thrown through as JSON errors.
        {R"([{"time": 1, "action": "key", "key": "Escape", "down": "yes"}])", "event 0: \"down\" is not true or false"},
        {R"([{"time": 1, "action": "down", "x": 1, "y": 1, "finger": "0"}])", "event 0: \"finger\" is not a whole"},
        {R"([{"time": 1, "action": "down", "x": 1, "y": 1, "finger": 1e12}])", "event 0: \"finger\" is not a whole"},
        {R"([{"time": 1, "action": "tap", "x": 1, "y": 1, "hold": -1}])", "event 0: \"hold\" is negative"},
        {R"([{"time": 1, "action": "tap", "x": "1", "y": 1}])", "event 0: \"x\" is not a finite number"},
        {R"([{"time": 1e999, "action": "up", "x": 1, "y": 1}])", "not JSON: "},
    };
    for (const Case& c : cases) {
        // A new reader for each case keeps a rejected script from affecting the next one.
        ScriptedInput input;
        try {
            input.LoadJson(c.json);
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const InputScriptError& e) {
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test. The wording after the prefix, such as the JSON parser's own text, is left
            // open.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
}

TEST(ScriptedInputTest, EventsComeOutInTimeOrderAndKeysAndTheWheelToo) {
    ScriptedInput input;
    // The latest event stands first to show that the reader sorts by time. Events with the same
    // time keep their order in the script, so the down comes before the move of finger 4. A wheel
    // event may leave out either axis, which then counts as 0.
    input.LoadJson(R"({"events": [
        {"time": 0.2, "action": "up", "x": 5, "y": 5},
        {"time": 0.1, "action": "wheel", "dy": -1},
        {"time": 0.1, "action": "wheel", "dx": 0.5, "dy": -0.25},
        {"time": 0.1, "action": "down", "x": 1, "y": 1},
        {"time": 0.1, "action": "key", "key": "Space", "down": true},
        {"time": 0.1, "finger": 4, "action": "move", "x": 2, "y": 2}
    ]})");
    InputEvents events;
    input.Poll(0.1, events);
    ASSERT_EQ(events.Pointers.size(), 2u);
    EXPECT_EQ(events.Pointers[0].Action, PointerAction::Down);
    EXPECT_EQ(events.Pointers[1].FingerId, 4);
    ASSERT_EQ(events.Keys.size(), 1u);
    EXPECT_EQ(events.Keys[0].Key, KeyCode::Space);
    EXPECT_EQ(events.Wheel, Vector2(0.5f, -1.25f)) << "turns in one frame add up";
    // The same object goes into the next poll, which must find nothing between 0.1 and 0.15.
    events.Clear();
    input.Poll(0.15, events);
    EXPECT_TRUE(events.Pointers.empty());
    EXPECT_EQ(events.Wheel, Vector2(0));
    input.Poll(0.2, events);
    ASSERT_EQ(events.Pointers.size(), 1u);
    EXPECT_EQ(events.Pointers[0].Position, Vector2(5, 5));
}

TEST(RecordingRendererTest, RecordsEachCamerasDrawsWithTheirPerInstanceValues) {
    HeadlessHost host(Options(60, false));
    Scene& scene = host.App().GetScenes().ActiveScene();
    // The camera with depth 1 is created first, so the recorded order, 0 before 1, can only come
    // from the depth.
    for (int depth : {1, 0}) {
        Node& rig = scene.CreateNode("camera " + std::to_string(depth));
        rig.AddComponent<Camera>().SetDepth(depth);
    }
    auto material = std::make_shared<Material>();
    material->Name = "Notes";
    material->BaseColor = {0.5f, 0.5f, 0.5f, 1};
    // Both notes share this mesh and the material, so differences between their draws come from
    // the node's position and the property block.
    auto quad = Mesh::Quad();
    for (int i = 0; i < 2; ++i) {
        Node& note = scene.CreateNode("note " + std::to_string(i));
        note.SetLocalPosition({static_cast<float>(i), 2, 3});
        MeshRenderer& r = note.AddComponent<MeshRenderer>();
        r.SetMesh(quad);
        r.SetSharedMaterial(material);
        if (i == 1) {
            // The block belongs to this renderer alone: its colour replaces the material's grey in
            // the recorded tint, and the clip value is printed only for the note that sets one.
            r.PropertyBlock().SetColor(ShaderProperty::Color, {1, 0, 0, 0.5f});
            r.PropertyBlock().SetFloat(ShaderProperty::Clip, 0.25f);
        }
    }
    scene.CreateNode("hidden").AddComponent<MeshRenderer>().SetMesh(quad);
    // An inactive node is not drawn by either camera. If it were, there would be six draws instead
    // of four.
    scene.Find("hidden")->SetActive(false);
    host.Step();
    const auto draws = host.Renderer().LastFrame();
    ASSERT_EQ(draws.size(), 4u);  // two notes for each of two cameras
    EXPECT_EQ(host.Renderer().LastCameras().size(), 2u);
    EXPECT_EQ(host.Renderer().Describe(),
              "mesh note 0 cam 0 at (0.000, 2.000, 3.000) tint (0.500, 0.500, 0.500, 1.000)\n"
              "mesh note 1 cam 0 at (1.000, 2.000, 3.000) tint (1.000, 0.000, 0.000, 0.500) clip 0.250\n"
              "mesh note 0 cam 1 at (0.000, 2.000, 3.000) tint (0.500, 0.500, 0.500, 1.000)\n"
              "mesh note 1 cam 1 at (1.000, 2.000, 3.000) tint (1.000, 0.000, 0.000, 0.500) clip 0.250\n");
}

TEST(HeadlessImageDecoderTest, ReadsSizesFromHeaders) {
    const HeadlessImageDecoder decoder;
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                           0,    0,   1,   0x40, 0,   0,   0,    0xF0, 8, 6, 0, 0, 0};
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0x20, 0, 0x10, 0};
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0,  // APP0, 2 bytes of data
                                            0xFF, 0xC0, 0, 11, 8, 0, 0x30, 0, 0x50, 3, 0, 0, 0};
    struct Case {
        const std::vector<std::uint8_t>* bytes;
        int width, height;
    };
    for (const Case c : {Case{&png, 320, 240}, Case{&gif, 32, 16}, Case{&jpeg, 80, 48}}) {
        const std::optional<Image> image = decoder.Decode(*c.bytes);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->Width, c.width);
        EXPECT_EQ(image->Height, c.height);
        // The pixel buffer always has the full size of four bytes per pixel, although the inputs
        // are this short. For 320 by 240 that is 307200 bytes.
        EXPECT_EQ(image->Pixels.size(), static_cast<std::size_t>(c.width * c.height * 4));
    }
    // Unknown data gives an empty result and not an exception.
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_FALSE(decoder.Decode(text).has_value());
}

}  // namespace
}  // namespace TOVAMI::Engine::Headless
