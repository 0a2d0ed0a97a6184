// The game camera: its rig follows the bound track, its events place it, and the field of view
// keeps the horizontal extent of 16:9 on narrower screens.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gameplay/GameplayFixture.h"
#include "gameplay/Placement.h"

namespace TOVAMI::Gameplay {
namespace {

using Managers::CameraManager;
using Testing::ChartBuilder;
using Testing::GameplayOptions;
using Testing::GameplayScene;

// Half the horizontal view angle's tangent, the width the view covers at unit depth.
float HorizontalExtent(float verticalDegrees, float aspect) {
    // At 60 degrees and 16:9 this is tan(30°) * 1.7778, about 1.026. Two views with equal results
    // show the same width of the scene.
    return std::tan(verticalDegrees * 0.5f * Engine::Deg2Rad) * aspect;
}

TEST(CameraTest, NarrowScreensKeepTheWideHorizontalExtent) {
    struct Case {
        std::string name;
        int width, height;
        float fov;
        bool widened;
    };
    const std::vector<Case> cases = {
        {"16:9", 1920, 1080, 60, false}, {"21:9", 2520, 1080, 60, false}, {"4:3", 1440, 1080, 60, true},
        {"16:10", 1920, 1200, 45, true}, {"portrait", 1080, 1920, 60, true},
    };
    for (const Case& c : cases) {
        const float aspect = static_cast<float>(c.width) / static_cast<float>(c.height);
        const float v = Placement::AdjustedFieldOfView(c.fov, aspect);
        // Narrower than 16:9, the vertical angle grows until the width matches. For 4:3 at 60
        // degrees, 1.026 / 1.3333 is 0.770, whose arctangent doubled gives about 75.2 degrees.
        if (c.widened) {
            EXPECT_GT(v, c.fov) << c.name;
            EXPECT_NEAR(HorizontalExtent(v, aspect), HorizontalExtent(c.fov, 1.7777778f), 1e-5f) << c.name;
        } else {
            // At 16:9 or wider the angle must come back untouched, hence the exact comparison. The
            // 16:9 row sits right on the boundary.
            EXPECT_EQ(v, c.fov) << c.name;
        }

        // Through the camera events, with the background plane scaled to the view.
        ChartBuilder builder;
        builder.Track();
        builder.Camera().FOVEvent = std::vector{ChartBuilder::Constant(c.fov)};
        GameplayOptions options;
        options.camera = true;
        GameplayScene scene(builder.Build(), options);
        // The screen size has to be set before the update, which derives the field of view from
        // it.
        scene.Session.ScreenSize = {c.width, c.height};
        scene.Camera.OnUpdate();
        EXPECT_FLOAT_EQ(scene.Camera.Parts().targetCamera.FieldOfView(), v) << c.name;
        // The scale never drops below 1. The 16:10 case shows the floor at work: 45 degrees widens
        // to a half-angle tangent of 0.460, and 0.460 * 1.735 is only 0.80. At 60 degrees on 16:9
        // the product is 1.002, just above it.
        const float background = std::max(std::tan(v * Engine::Deg2Rad * 0.5f) * 1.735f, 1.0f);
        EXPECT_FLOAT_EQ(scene.Camera.Parts().backGroundTransform.LocalScale().x, background) << c.name;
    }
}

TEST(CameraTest, FieldOfViewIsClampedAndDefaultsTo60) {
    struct Case {
        std::vector<Data::TrackEvent> events;
        float expected;
    };
    // Without events the angle is 60; constants beyond the range stop at 179 and 0.00001. The
    // linear event runs from 40 to 80 over two seconds, so at 0.5 it is a quarter done: 40 + 40 /
    // 4 = 50.
    const std::vector<Case> cases = {
        {{}, 60}, {{ChartBuilder::Constant(200)}, 179}, {{ChartBuilder::Constant(-5)}, 0.00001f},
        {{ChartBuilder::Linear(0, 2, 40, 80)}, 50},
    };
    for (const Case& c : cases) {
        ChartBuilder builder;
        builder.Track();
        if (!c.events.empty()) builder.Camera().FOVEvent = c.events;
        GameplayOptions options;
        options.camera = true;
        GameplayScene scene(builder.Build(), options);
        scene.Step(0.5f);
        scene.Camera.OnUpdate();
        EXPECT_FLOAT_EQ(scene.Camera.Parts().targetCamera.FieldOfView(), c.expected);
    }
}

TEST(CameraTest, RigSitsBackOrFollowsItsTrackAndEventsPlaceTheCamera) {
    // An index of -1 leaves the camera unbound; 1 binds it to the second of the two tracks,
    // counting from zero.
    for (const int binding : {-1, 1}) {
        ChartBuilder builder;
        builder.Track().Track();
        Data::EventLayerData& layer = builder.FirstLayer();
        layer.MoveXEvent = std::vector{ChartBuilder::Constant(4)};
        layer.RotateYEvent = std::vector{ChartBuilder::Constant(90)};
        layer.GlobalScaleEvent = std::vector{ChartBuilder::Constant(3)};
        builder.Camera().BindingMovementIndex = binding;
        builder.Camera().MoveZEvent = std::vector{ChartBuilder::Constant(-2)};
        builder.Camera().RotateXEvent = std::vector{ChartBuilder::Constant(10)};
        GameplayOptions options;
        options.camera = true;
        GameplayScene scene(builder.Build(), options);
        // The scene is stepped before the camera updates, so that the rig copies the track's pose
        // for this moment.
        scene.Step(0);
        scene.Camera.OnUpdate();

        const Engine::Node& rig = scene.Camera.Parts().baseTransform;
        const Engine::Node& camera = scene.Camera.Parts().targetCamera.GetNode();
        if (binding < 0) {
            EXPECT_EQ(rig.Name(), "[ Game Camera ]");
            // Unbound, the rig stands at its fixed place with unit scale, whatever the tracks do.
            EXPECT_EQ(rig.Position(), Engine::Vector3(0, 0, -10));
            EXPECT_EQ(rig.LocalScale(), Engine::Vector3(1));
        } else {
            EXPECT_EQ(rig.Name(), "[ Game Camera ] - 1");
            const Engine::Node& track = scene.Track(1).GetNode();
            EXPECT_NEAR(glm::distance(rig.Position(), track.Position()), 0, 1e-5f);
            // The sign of a quaternion carries no meaning, so only the size of the dot product
            // counts.
            EXPECT_NEAR(std::fabs(glm::dot(rig.Rotation(), track.Rotation())), 1, 1e-5f);
            EXPECT_NEAR(rig.LocalScale().x, 3, 1e-5f);
        }
        // Checked for both bindings: the camera's own events act in the rig's local space, so the
        // same local values hold whether or not the rig has been moved, turned and scaled.
        EXPECT_EQ(camera.LocalPosition(), Engine::Vector3(0, 0, -2));
        EXPECT_NEAR(camera.LocalEulerAngles().x, 10, 1e-3f);
    }
}

}  // namespace
}  // namespace TOVAMI::Gameplay
