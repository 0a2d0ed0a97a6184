/*
 * Checks a queue-backed object pool from filling to reuse. The fixture's template numbers the
 * objects as it makes them, so a serial tells which object came out and whether it was newly made.
 * Count follows the idle objects waiting in the queue, while Length follows how many the pool has
 * created, and the tests watch the two move apart as objects are taken and returned.
 */
#include "common/ObjectPoolQueue.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/Application.h"

namespace TOVAMI {
namespace {

using Utils::Pool::ObjectPoolQueue;

struct Visual final : Engine::Component {
    int serial;
    explicit Visual(int s) : serial(s) {}
};

struct PoolFixture : ::testing::Test {
    Engine::Application app;
    // Members are initialised in declaration order, so the application must stand above this
    // reference into its scene.
    Engine::Node& parent = app.GetScenes().ActiveScene().CreateNode("pool");
    int made = 0;
    // The template captures the fixture to advance its counter, so it must not be used after the
    // fixture is gone.
    ObjectPoolQueue<Visual>::Template visualTemplate = [this](Engine::Node& under) -> Visual& {
        Engine::Node& node = under.CreateChild("visual");
        node.SetLocalPosition({5, 5, 5});  // the pool moves it to the origin
        return node.AddComponent<Visual>(made++);
    };
};

TEST_F(PoolFixture, APoolOfTwelveGivesTwelveThenCreatesAThirteenth) {
    ObjectPoolQueue<Visual> pool(visualTemplate, 12, parent);
    EXPECT_EQ(pool.Count(), 12);
    EXPECT_EQ(pool.Length, 12);
    EXPECT_EQ(parent.ChildCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const Engine::Node& node = parent.Child(i);
        EXPECT_FALSE(node.ActiveSelf());
        EXPECT_EQ(node.Position(), Engine::Vector3(0));
    }
    std::vector<Visual*> taken;
    // PrepareObject takes an object and activates it, whereas GetObject further down hands it over
    // inactive.
    for (int i = 0; i < 12; ++i) taken.push_back(pool.PrepareObject());
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(pool.Length, 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(taken[i]->serial, i);  // oldest first
    EXPECT_TRUE(taken[0]->GetNode().ActiveSelf());

    // The queue is empty here, so the pool makes a new object instead of returning null: serial
    // 12, and Length grows to 13.
    Visual* thirteenth = pool.GetObject();
    EXPECT_EQ(thirteenth->serial, 12);
    EXPECT_EQ(pool.Length, 13);
    EXPECT_FALSE(thirteenth->GetNode().ActiveSelf());  // GetObject leaves it inactive
    taken.push_back(thirteenth);

    for (Visual* v : taken) pool.ReturnObject(v);
    EXPECT_EQ(pool.Count(), 13);
    for (Visual* v : taken) EXPECT_FALSE(v->GetNode().ActiveSelf());
    // First in, first out: they come back in the order they were returned.
    pool.ReturnObject(pool.GetObject());  // 0 goes to the back
    std::vector<int> order;
    // Exactly 13 objects are idle, so 13 takes drain the queue without making a new one, and
    // Length stays 13.
    for (int i = 0; i < 13; ++i) order.push_back(pool.GetObject()->serial);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}));
    EXPECT_EQ(pool.Length, 13);
}

TEST_F(PoolFixture, TryReturnAcceptsOnlyThePoolsOwnObjects) {
    ObjectPoolQueue<Visual> pool(visualTemplate, 2, parent);
    Visual& stranger = app.GetScenes().ActiveScene().CreateNode("stranger").AddComponent<Visual>(99);
    EXPECT_FALSE(pool.Contains(&stranger));
    EXPECT_FALSE(pool.TryReturnObject(&stranger));
    EXPECT_FALSE(pool.TryReturnObject(nullptr));
    Visual* own = pool.GetObject();
    // Contains asks whether the object belongs to the pool, not whether it is idle: this one is
    // out at the moment.
    EXPECT_TRUE(pool.Contains(own));
    EXPECT_TRUE(pool.TryReturnObject(own));
    EXPECT_EQ(pool.Count(), 2);
    // A second return queues it twice (callers return each object once).
    pool.ReturnObject(own);
    EXPECT_EQ(pool.Count(), 3);
}

TEST_F(PoolFixture, ObjectsDestroyedWhileIdleAreSkipped) {
    ObjectPoolQueue<Visual> pool(visualTemplate, 3, parent);
    // This destroys serial 0, which is at the front of the queue. The pool must pass over the dead
    // entry, and after 1 and 2 it runs dry and creates serial 3.
    Engine::DestroyImmediate(parent.Child(0));
    EXPECT_EQ(pool.GetObject()->serial, 1);
    EXPECT_EQ(pool.GetObject()->serial, 2);
    EXPECT_EQ(pool.GetObject()->serial, 3);  // a new one
}

TEST_F(PoolFixture, NodesCanBePooledDirectly) {
    // With Node as the pooled type, the template returns the node itself and no component is
    // involved. A size of 1 means the last take must give the same node back.
    ObjectPoolQueue<Engine::Node> pool([](Engine::Node& under) -> Engine::Node& { return under.CreateChild("n"); }, 1,
                                       parent);
    Engine::Node* node = pool.PrepareObject();
    EXPECT_TRUE(node->ActiveSelf());
    pool.ReturnObject(node);
    EXPECT_FALSE(node->ActiveSelf());
    EXPECT_EQ(pool.GetObject(), node);
}

}  // namespace
}  // namespace TOVAMI
