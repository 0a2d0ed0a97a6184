#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Math.h"

namespace TOVAMI::Engine {
namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Same rotation (q and −q are the same rotation).
void ExpectSameRotation(const Quaternion& a, const Quaternion& b) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

TEST(Rotations, EulerTurnsAboutZThenXThenY) {
    struct Case {
        Vector3 degrees;
        Vector3 forward;  // where +Z ends up
    };
    const Case cases[] = {
        {{0, 90, 0}, {1, 0, 0}},     // yaw right
        {{90, 0, 0}, {0, -1, 0}},    // pitch down
        {{0, 0, 90}, {0, 0, 1}},     // roll leaves forward alone
        {{90, 90, 0}, {0, -1, 0}},   // pitch first, then yaw about the world up: still down
        {{0, 180, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) ExpectNear(Euler(c.degrees) * Vector3(0, 0, 1), c.forward);
    // Roll then pitch: +X (right) rolled by 90° about Z becomes +Y, then pitched about X stays on the YZ plane.
    ExpectNear(Euler(90, 0, 90) * Vector3(1, 0, 0), Vector3(0, 0, 1));
}

TEST(Rotations, EulerAnglesRoundTrip) {
    const Vector3 cases[] = {{10, 20, 30}, {350, 5, 270}, {45, 0, 0}, {0, 300, 15}, {89, 10, 0}};
    for (const Vector3& degrees : cases) ExpectSameRotation(Euler(EulerAngles(Euler(degrees))), Euler(degrees));
}

struct SceneGraph : ::testing::Test {
    Application app;
    Scene& scene = app.GetScenes().ActiveScene();
};

TEST_F(SceneGraph, WorldPlacementComposesParentAndChild) {
    Node& parent = scene.CreateNode("parent");
    parent.SetLocalPlacement({10, 0, 0}, Euler(0, 90, 0), {2, 2, 2});
    Node& child = parent.CreateChild("child");
    child.SetLocalPosition({0, 0, 1});  // one unit ahead of the parent, scaled by 2
    ExpectNear(child.Position(), {12, 0, 0});
    ExpectNear(child.LossyScale(), {2, 2, 2});
    ExpectNear(child.Forward(), {1, 0, 0});
    ExpectNear(child.InverseTransformPoint(child.TransformPoint({1, 2, 3})), {1, 2, 3});
    ExpectNear(parent.InverseTransformPoint({12, 0, 0}), {0, 0, 1});
    ExpectNear(parent.TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(parent.TransformVector({0, 0, 1}), {2, 0, 0});
    ExpectNear(parent.InverseTransformDirection({1, 0, 0}), {0, 0, 1});
    // Moving the parent moves the child (cached matrices are refreshed).
    parent.SetLocalPosition({0, 5, 0});
    ExpectNear(child.Position(), {2, 5, 0});
    child.SetPosition({0, 0, 0});
    ExpectNear(child.LocalPosition(), {0, -2.5f, 0});
}

TEST_F(SceneGraph, ReparentingKeepsTheWorldPlacementOrTheLocalOne) {
    Node& a = scene.CreateNode("a");
    a.SetLocalPlacement({1, 2, 3}, Euler(0, 45, 0), {1, 1, 1});
    Node& b = scene.CreateNode("b");
    b.SetLocalPlacement({-5, 0, 2}, Euler(30, 0, 10), {2, 2, 2});
    Node& child = a.CreateChild("child");
    child.SetLocalPlacement({0, 1, 0}, Euler(0, 0, 20), {1, 1, 1});
    const Vector3 worldPosition = child.Position();
    const Quaternion worldRotation = child.Rotation();

    child.SetParent(&b);  // world kept
    EXPECT_EQ(child.Parent(), &b);
    EXPECT_EQ(a.ChildCount(), 0);
    ExpectNear(child.Position(), worldPosition);
    ExpectSameRotation(child.Rotation(), worldRotation);
    ExpectNear(child.LossyScale(), {1, 1, 1});
    ExpectNear(child.LocalScale(), {0.5f, 0.5f, 0.5f});

    const Vector3 local = child.LocalPosition();
    child.SetParent(&a, /*worldPositionStays=*/false);
    ExpectNear(child.LocalPosition(), local);
    ExpectNear(child.Position(), a.TransformPoint(local));

    child.SetParent(nullptr);  // to the scene's roots, world kept
    EXPECT_EQ(child.Parent(), nullptr);
    EXPECT_EQ(scene.RootCount(), 3);
    ExpectNear(child.LocalPosition(), a.TransformPoint(local));

    a.SetParent(&a.CreateChild("inner"));  // a cycle is refused
    EXPECT_EQ(a.Parent(), nullptr);
}

TEST_F(SceneGraph, FindAndSiblingOrder) {
    Node& root = scene.CreateNode("root");
    Node& first = root.CreateChild("first");
    root.CreateChild("second").CreateChild("leaf");
    EXPECT_EQ(scene.Find("root/second/leaf"), root.Find("second/leaf"));
    EXPECT_NE(scene.Find("root/second/leaf"), nullptr);
    EXPECT_EQ(scene.Find("root/missing"), nullptr);
    first.SetSiblingIndex(5);
    EXPECT_EQ(root.Child(1).Name(), "first");
    EXPECT_EQ(first.SiblingIndex(), 1);
}

struct Hooks final : Component {
    std::vector<std::string>* log;
    explicit Hooks(std::vector<std::string>& l) : log(&l) {}
    void Awake() override { log->push_back(GetNode().Name() + " awake"); }
    void OnEnable() override { log->push_back(GetNode().Name() + " enable"); }
    void Start() override { log->push_back(GetNode().Name() + " start"); }
    void OnDisable() override { log->push_back(GetNode().Name() + " disable"); }
    void OnDestroy() override { log->push_back(GetNode().Name() + " destroy"); }
};

TEST_F(SceneGraph, ActivityFollowsTheHierarchyAndDrivesTheHooks) {
    std::vector<std::string> log;
    Node& parent = scene.CreateNode("parent");
    Node& child = parent.CreateChild("child");
    parent.SetActive(false);
    child.AddComponent<Hooks>(log);
    EXPECT_TRUE(log.empty());  // Awake waits until the node is active in the hierarchy
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());
    parent.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"child awake", "child enable"}));
    app.StepFrame(0.01);
    parent.SetActive(false);
    parent.SetActive(true);
    Destroy(parent);
    EXPECT_EQ(log.back(), "child enable");  // destruction waits for the end of the frame
    app.StepFrame(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"child awake", "child enable", "child start", "child disable",
                                             "child enable", "child disable", "child destroy"}));
    EXPECT_EQ(scene.RootCount(), 0);
    EXPECT_EQ(app.ComponentCount(), 0u);
}

TEST_F(SceneGraph, WeakReferencesReadNullOnceTheObjectIsGone) {
    std::vector<std::string> log;
    Node& node = scene.CreateNode("n");
    WeakRef<Node> ref(node);
    WeakRef<Hooks> hooks(node.AddComponent<Hooks>(log));
    Destroy(*hooks.Get());
    EXPECT_TRUE(hooks);  // still there until the end of the frame
    EXPECT_EQ(node.GetComponent<Hooks>(), nullptr);  // but no longer found
    app.StepFrame(0.01);
    EXPECT_FALSE(hooks);
    EXPECT_TRUE(ref);
    DestroyImmediate(node);
    EXPECT_FALSE(ref);
}

// ---- camera and rays -----------------------------------------------------------------------

TEST_F(SceneGraph, ARayThroughTheScreenCentreHitsThePlaneInFront) {
    app.SetScreen({1920, 1080, 96, {0, 0, 1920, 1080}});
    Node& rig = scene.CreateNode("camera");
    rig.SetPosition({0, 0, -10});
    Camera& camera = rig.AddComponent<Camera>();

    const Ray centre = camera.ScreenPointToRay({960, 540, 0});
    ExpectNear(centre.Direction, {0, 0, 1});
    ExpectNear(centre.Origin, {0, 0, -10 + camera.NearClipPlane()});
    const Plane ground = Plane::FromNormalAndPoint({0, 0, -1}, {0, 0, 0});
    const std::optional<float> hit = ground.Raycast(centre);
    ASSERT_TRUE(hit.has_value());
    ExpectNear(centre.GetPoint(*hit), {0, 0, 0});

    // The top edge of the screen is half the vertical field of view up: tan(30°) · 10 at z = 0.
    const Ray top = camera.ScreenPointToRay({960, 1080, 0});
    ExpectNear(top.GetPoint(*ground.Raycast(top)), {0, 10 * std::tan(30 * Deg2Rad), 0}, 1e-3f);
    // The right edge scales by the aspect ratio.
    const Ray right = camera.ScreenPointToRay({1920, 540, 0});
    ExpectNear(right.GetPoint(*ground.Raycast(right)), {10 * std::tan(30 * Deg2Rad) * 16 / 9.0f, 0, 0}, 1e-3f);

    // Screen ↔ world round trip, and a turned camera.
    const Vector3 world(1.5f, -2, 4);
    const Vector3 screen = camera.WorldToScreenPoint(world);
    EXPECT_NEAR(screen.z, 14, 1e-4f);
    ExpectNear(camera.ScreenToWorldPoint(screen), world, 1e-3f);
    rig.SetRotation(Euler(0, 90, 0));
    ExpectNear(camera.ScreenPointToRay({960, 540, 0}).Direction, {1, 0, 0});
}

TEST(Planes, RaycastMissesParallelAndBehind) {
    const Plane plane = Plane::FromPoints({0, 0, 5}, {0, 1, 5}, {1, 0, 5});
    struct Case {
        Ray ray;
        std::optional<float> expected;
    };
    const Case cases[] = {
        {Ray({0, 0, 0}, {0, 0, 1}), 5.0f},
        {Ray({0, 0, 0}, {0, 0, 2}), 5.0f},     // the direction is normalised
        {Ray({0, 0, 0}, {1, 0, 0}), std::nullopt},  // parallel
        {Ray({0, 0, 0}, {0, 0, -1}), std::nullopt}, // plane behind the origin
        {Ray({3, 4, 10}, {0, 0, -1}), 5.0f},
    };
    for (const Case& c : cases) {
        const std::optional<float> got = plane.Raycast(c.ray);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-5f);
        }
    }
    EXPECT_EQ(Ray({0, 0, 0}, {0, 0, 1e-6f}).Direction, Vector3(0));  // too short counts as zero
}

}  // namespace
}  // namespace TOVAMI::Engine
