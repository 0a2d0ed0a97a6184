/*
 * Drives the popup manager through its static request functions and watches its widgets as time is
 * stepped by hand. A request opens at once when nothing is showing and otherwise waits in a queue.
 * Pressing a button starts a 0.2 s closing, and 0.25 s after the press the button's action runs
 * and the next waiting request is issued again. Countdowns lock a button and rewrite its label
 * until they run out.
 */
#include "common/PopupManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"

namespace TOVAMI::GameUI::Global::Popup {
namespace {

using Engine::Application;
using Engine::ScopedLogCapture;

// A plain application (own clock, no renderer) with a popup manager in its scene; keys are
// "translated" to "<key>" so the tests see which key was used.
class PopupManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The translator is static and therefore set without an instance. It is in place before
        // the manager is created, so no label can be made without it.
        PopupManager::SetTranslator([](std::string_view key) { return "<" + std::string(key) + ">"; });
        manager_ = &PopupManager::Create(app_.GetScenes().ActiveScene());
        // One frame lets the new manager start up before a test sends its first request.
        Step(0.02);
    }
    // The translator would outlive this test's application, so it is cleared for whatever runs
    // next.
    void TearDown() override { PopupManager::SetTranslator({}); }

    // Advances real time in frames of `frame` seconds; calls `each` after every frame.
    void Run(double seconds, double frame = 0.02, const std::function<void()>& each = {}) {
        // The small margin absorbs rounding in the summed frame times. Without it, a sum that
        // lands just below the target would run one frame too many. A length that is no multiple
        // of the frame is rounded up.
        for (double t = 0; t < seconds - 1e-9; t += frame) {
            app_.StepFrame(frame);
            if (each) each();
        }
    }
    void Step(double seconds) { app_.StepFrame(seconds); }
    double Now() const { return app_.GetTime().RealtimeSinceStartup(); }

    PopupManager& M() { return *manager_; }
    std::string Label(const PopupButton& b) { return b.text->GetText(); }
    bool Pressable(const PopupButton& b) { return b.button->IsInteractable(); }
    // Presses a button as a click would and lets the closing run to its end.
    void PressAndSettle(const PopupButton& b) {
        b.button->Press();
        // 0.4 s covers both the 0.2 s closing and the 0.25 s delay before the action runs and a
        // waiting request opens.
        Run(0.4);
    }

    Application app_;
    PopupManager* manager_ = nullptr;
};

TEST_F(PopupManagerTest, TitleFollowsTheCustomInfo) {
    struct Case {
        const char* name;
        PopupCustomInfo info;
        std::string title;
    };
    // The first flag selects the warning title, the second the custom one, and the third has the
    // custom text treated as a key to translate. When the first two are both set, the custom title
    // wins.
    const std::vector<Case> cases = {
        {"default", {}, "<basic.tips>"},
        {"warning", {true, false, false, ""}, "<basic.warning>"},
        {"custom text", {false, true, false, "用户隐私政策"}, "用户隐私政策"},
        {"custom key", {false, true, true, "basic.error"}, "<basic.error>"},
        {"custom beats warning", {true, true, false, "Own"}, "Own"},
    };
    for (const Case& c : cases) {
        PopupManager::PopupSingleStatic(std::string("body ") + c.name, {}, c.info);
        EXPECT_EQ(M().Title().GetText(), c.title) << c.name;
        // The body is shown as given: callers translate it themselves.
        EXPECT_EQ(M().Body().GetText(), std::string("body ") + c.name);
        // Each popup has to be answered before the next case; otherwise the next request would
        // only be queued and the old title would still show.
        PressAndSettle(M().SingleButton());
    }
}

TEST_F(PopupManagerTest, RequestIsLoggedAndShowsTheRowOfItsKind) {
    ScopedLogCapture log;
    PopupManager::PopupDoubleStatic("Two buttons");
    EXPECT_EQ(log.Infos(), std::vector<std::string>{"Popup : Two buttons"});
    EXPECT_TRUE(M().IsPopping());
    EXPECT_TRUE(M().DoubleRow().ActiveSelf());
    EXPECT_FALSE(M().SingleRow().ActiveSelf());
    EXPECT_EQ(Label(M().DoubleLeftButton()), "<basic.cancel>");
    EXPECT_EQ(Label(M().DoubleRightButton()), "<basic.confirm>");

    // Opening: fades in and scales up to full size over 0.2 s.
    EXPECT_TRUE(M().TargetGroup().GetNode().ActiveSelf());
    EXPECT_FLOAT_EQ(M().TargetGroup().Alpha(), 0);
    // The panel starts at 1 / 1.2, about 0.83 of its size, and grows to 1 while it fades in.
    EXPECT_FLOAT_EQ(M().TargetGroup().GetNode().LocalScale().x, 1 / 1.2f);
    Run(0.1);
    // Out-sine at half time is the sine of 45 degrees, about 0.71.
    EXPECT_GT(M().TargetGroup().Alpha(), 0.5f);  // out-sine is past half way at half time
    EXPECT_LT(M().TargetGroup().Alpha(), 1);
    Run(0.12);
    EXPECT_FLOAT_EQ(M().TargetGroup().Alpha(), 1);
    EXPECT_FLOAT_EQ(M().TargetGroup().GetNode().LocalScale().x, 1);

    // Closing: back down and hidden after 0.2 s, then no longer popping.
    M().DoubleLeftButton().button->Press();
    // A press does not end the popup at once: it counts as popping until the closing has run.
    EXPECT_TRUE(M().IsPopping());
    Run(0.22);
    EXPECT_FALSE(M().TargetGroup().GetNode().ActiveSelf());
    EXPECT_FALSE(M().IsPopping());
}

TEST_F(PopupManagerTest, CountdownRunsInRealTimeOncePerSecond) {
    app_.GetTime().SetTimeScale(0);  // a paused game: the countdown still runs
    PopupManager::PopupSingleDynamic("Wait", 3);
    const double opened = Now();
    // The first label is recorded by hand, since the callback below only runs after a frame and
    // only notes changes.
    std::vector<std::pair<double, std::string>> changes = {{0.0, Label(M().SingleButton())}};
    std::vector<bool> pressable = {Pressable(M().SingleButton())};
    Run(3.5, 0.05, [&] {
        if (Label(M().SingleButton()) != changes.back().second) {
            changes.emplace_back(Now() - opened, Label(M().SingleButton()));
            pressable.push_back(Pressable(M().SingleButton()));
        }
    });
    ASSERT_EQ(changes.size(), 4u);
    const char* labels[] = {"<basic.confirm>(3s)", "<basic.confirm>(2s)", "<basic.confirm>(1s)",
                            "<basic.confirm>"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(changes[i].second, labels[i]);
        // A change can be seen no sooner than the frame it falls in, so up to one 0.05 s frame of
        // lateness is allowed, plus a little for rounding.
        EXPECT_NEAR(changes[i].first, static_cast<double>(i), 0.051) << labels[i];
        // The button stays locked under the three counting labels and opens up together with the
        // plain one.
        EXPECT_EQ(pressable[i], i == 3) << labels[i];
    }
}

TEST_F(PopupManagerTest, DoubleCountdownOnlyOnTheButtonWithADuration) {
    // The durations belong to the left and right buttons in that order, and 0 means no countdown.
    PopupManager::PopupDoubleDynamic("Choose", {0, 5});
    EXPECT_EQ(Label(M().DoubleLeftButton()), "<basic.cancel>");
    EXPECT_TRUE(Pressable(M().DoubleLeftButton()));
    EXPECT_EQ(Label(M().DoubleRightButton()), "<basic.confirm>(5s)");
    EXPECT_FALSE(Pressable(M().DoubleRightButton()));
    Run(4.5);
    // Four whole seconds have gone by, so 5 has dropped to 1; the label shows the second that is
    // still running.
    EXPECT_EQ(Label(M().DoubleRightButton()), "<basic.confirm>(1s)");
    EXPECT_EQ(Label(M().DoubleLeftButton()), "<basic.cancel>");
    Run(0.6);
    EXPECT_EQ(Label(M().DoubleRightButton()), "<basic.confirm>");
    EXPECT_TRUE(Pressable(M().DoubleRightButton()));
}

TEST_F(PopupManagerTest, PressedButtonIgnoredWhileCountingDown) {
    bool ran = false;
    PopupManager::PopupSingleDynamic("Wait", 2, [&] { ran = true; });
    M().SingleButton().button->Press();
    // Half a second is longer than the 0.25 s after which an accepted press would have run the
    // action, and shorter than the countdown.
    Run(0.5);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(M().IsPopping());
}

TEST_F(PopupManagerTest, QueuedRequestOpensAfterTheFirstActionQuarterSecondAfterThePress) {
    std::vector<std::string> events;
    PopupManager::PopupDoubleStatic(
        "first", [&] { events.push_back("left"); },
        [&] { events.push_back("right with body " + M().Body().GetText()); });
    PopupManager::PopupSingleStatic("second", [&] { events.push_back("second"); }, {true, false, false, ""});
    EXPECT_EQ(M().WaitingCount(), 1u);
    EXPECT_EQ(M().Body().GetText(), "first");  // the second waits
    Run(1.0);
    EXPECT_EQ(M().Body().GetText(), "first");

    M().DoubleRightButton().button->Press();
    const double pressed = Now();
    double actionAt = -1;
    // Frames of 0.01 s are fine enough to place the action between 0.25 and 0.27 s after the
    // press.
    Run(0.5, 0.01, [&] {
        if (actionAt < 0 && !events.empty()) actionAt = Now() - pressed;
    });
    // The second popup's own action is absent because its button has not been pressed; opening a
    // popup does not run its action.
    ASSERT_EQ(events, std::vector<std::string>{"right with body first"});
    EXPECT_GE(actionAt, 0.25 - 1e-6);
    EXPECT_LT(actionAt, 0.27);
    EXPECT_EQ(M().Body().GetText(), "second");
    EXPECT_EQ(M().Title().GetText(), "<basic.warning>");
    EXPECT_TRUE(M().SingleRow().ActiveSelf());
    EXPECT_EQ(M().WaitingCount(), 0u);
}

TEST_F(PopupManagerTest, TwoPostponedRequestsOpenOneAfterTheOther) {
    ScopedLogCapture log;
    PopupManager::PopupSingleStatic("one");
    PopupManager::PopupSingleStatic("two");
    PopupManager::PopupSingleStatic("three");
    // Three requests are logged when made and the two that waited are logged once more on opening,
    // five lines in total. "three" is thus not issued again when "two" opens, but stays queued
    // until "two" is answered.
    EXPECT_EQ(M().WaitingCount(), 2u);
    for (const char* expected : {"one", "two", "three"}) {
        Run(2.0);  // nothing moves on until the open one is answered
        EXPECT_EQ(M().Body().GetText(), expected);
        PressAndSettle(M().SingleButton());
    }
    EXPECT_FALSE(M().IsPopping());
    // Each postponed request logs again when it is issued again.
    EXPECT_EQ(log.Infos(), (std::vector<std::string>{"Popup : one", "Popup : two", "Popup : three",
                                                     "Popup : two", "Popup : three"}));
}

TEST_F(PopupManagerTest, EmptyOrFailingActionStillReleasesTheQueue) {
    ScopedLogCapture log;
    PopupManager::PopupSingleStatic("no action");
    // The exception must be caught and logged: if it escaped, the step that issues the next
    // request would not be reached and "last" would never open.
    PopupManager::PopupSingleStatic("throws", [] { throw std::runtime_error("boom"); });
    PopupManager::PopupSingleStatic("last");
    PressAndSettle(M().SingleButton());
    EXPECT_EQ(M().Body().GetText(), "throws");
    PressAndSettle(M().SingleButton());
    EXPECT_EQ(M().Body().GetText(), "last");
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Popup action failed: boom"});
}

TEST_F(PopupManagerTest, NextPopupStopsTheCountdownOfThePreviousOne) {
    // The countdown sits on the right button, so the popup can be answered with the left one while
    // it is still running.
    PopupManager::PopupDoubleDynamic("first", {0, 5});
    PopupManager::PopupDoubleStatic("second");
    Run(0.5);
    PressAndSettle(M().DoubleLeftButton());
    ASSERT_EQ(M().Body().GetText(), "second");
    // By now 3.9 s have passed since the first popup opened. Its 5 s countdown, had it lived on,
    // would still lock the right button and show (2s).
    Run(3.0);
    EXPECT_EQ(Label(M().DoubleRightButton()), "<basic.confirm>");
    EXPECT_TRUE(Pressable(M().DoubleRightButton()));
}

TEST_F(PopupManagerTest, QueueMovesOnAtLowFrameRates) {
    PopupManager::PopupSingleStatic("first");
    PopupManager::PopupSingleStatic("second");
    Run(0.5, 0.25);
    M().SingleButton().button->Press();
    Run(0.5, 0.25);  // the fade and the delayed action fall due in the same frame
    EXPECT_EQ(M().Body().GetText(), "second");
    // The end of the first popup's closing must not mark the second one, opened in the same
    // stretch, as closed.
    EXPECT_TRUE(M().IsPopping());
    EXPECT_EQ(M().WaitingCount(), 0u);
}

TEST(PopupWithoutManager, RequestIsOnlyLogged) {
    Application app;
    ScopedLogCapture log;
    bool ran = false;
    PopupManager::PopupSingleStatic("nobody listens", [&] { ran = true; });
    PopupManager::PopupDoubleDynamic("nor here", {1, 1});
    // 30 frames of 0.05 s are 1.5 s, longer than the 1 s durations requested, so nothing is merely
    // late.
    app.StepFrames(30, 0.05);
    EXPECT_FALSE(ran);
    EXPECT_EQ(log.Infos(), (std::vector<std::string>{"Popup : nobody listens", "Popup : nor here"}));
    EXPECT_EQ(PopupManager::Instance(), nullptr);
}

}  // namespace
}  // namespace TOVAMI::GameUI::Global::Popup
