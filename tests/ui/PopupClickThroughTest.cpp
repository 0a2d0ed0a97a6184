// The popup panel driven like a player would: scripted touches on the headless host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/PopupManager.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::GameUI::Global::Popup {
namespace {

using namespace Engine;
using Headless::DrawRecord;
using Headless::HeadlessHost;

const Vector2 kUnder{960, 1000};

Vector2 CenterOf(const Component& widget) {
    return UI::RectTransform::Of(widget.GetNode())->ScreenRect().Center();
}

bool Drawn(const HeadlessHost& host, std::string_view tag) {
    for (const DrawRecord& r : const_cast<HeadlessHost&>(host).Renderer().LastFrame())
        if (r.Type == DrawRecord::Kind::Ui && r.Tag == tag) return true;
    return false;
}

class PopupClickThrough : public ::testing::Test {
protected:
    void SetUp() override {
        PopupManager::SetTranslator([](std::string_view key) { return std::string(key); });
        Scene& scene = host_.App().GetScenes().ActiveScene();
        // A screen beneath the popups with a button of its own near the top, outside the panel.
        UI::Canvas& screen = UI::Build::CreateCanvas(scene, "Screen");
        UI::Button& under = UI::Build::AddButton(screen.GetNode(), "Under", "Under");
        UI::RectTransform::Of(under.GetNode())->SetAnchoredPosition({0, 460});
        under.OnClick().Add([this] { underClicks_++; });
        manager_ = &PopupManager::Create(scene);
        host_.Step();
    }
    void TearDown() override { PopupManager::SetTranslator({}); }

    HeadlessHost host_;  // 60 fps, 1920 × 1080
    PopupManager* manager_ = nullptr;
    int underClicks_ = 0;
};

TEST_F(PopupClickThrough, RightButtonActsAQuarterSecondAfterTheTapThenTheQueuedPopupOpens) {
    std::vector<std::string> events;
    double actionAt = -1;
    PopupManager::PopupDoubleStatic(
        "Overwrite the cloud save?", [&] { events.push_back("left"); },
        [&] {
            events.push_back("right");
            actionAt = host_.Now();
        });
    PopupManager::PopupSingleStatic("Uploaded.", [&] { events.push_back("ok"); });
    host_.StepSeconds(0.5);
    ASSERT_TRUE(Drawn(host_, "Panel"));
    ASSERT_EQ(manager_->Body().GetText(), "Overwrite the cloud save?");

    // A tap on the backdrop, over the screen's button, reaches neither.
    host_.Input().Tap(host_.Now() + 0.1, 0, kUnder);
    host_.StepSeconds(0.5);
    EXPECT_EQ(underClicks_, 0);
    EXPECT_TRUE(events.empty());

    const Vector2 right = CenterOf(*manager_->DoubleRightButton().button.Get());
    const double up = host_.Now() + 0.1 + 0.05;
    host_.Input().Tap(host_.Now() + 0.1, 0, right, 0.05);
    host_.StepUntil([&] { return !events.empty(); }, 120);
    ASSERT_EQ(events, std::vector<std::string>{"right"});
    // The click lands in the first frame at or after the release; the action 0.25 s later.
    EXPECT_GE(actionAt - up, 0.25 - 1e-9);
    EXPECT_LE(actionAt - up, 0.25 + 2.0 / host_.Fps());

    // The queued popup opens in the same frame, with one button.
    EXPECT_EQ(manager_->Body().GetText(), "Uploaded.");
    EXPECT_TRUE(manager_->SingleRow().ActiveSelf());
    EXPECT_FALSE(manager_->DoubleRow().ActiveSelf());
    host_.StepSeconds(0.3);
    EXPECT_TRUE(Drawn(host_, "Panel"));

    host_.Input().Tap(host_.Now() + 0.1, 0, CenterOf(*manager_->SingleButton().button.Get()));
    host_.StepSeconds(0.6);
    EXPECT_EQ(events, (std::vector<std::string>{"right", "ok"}));
    EXPECT_FALSE(manager_->IsPopping());
    EXPECT_FALSE(Drawn(host_, "Panel"));

    // With the popup gone the screen's button takes taps again.
    host_.Input().Tap(host_.Now() + 0.1, 0, kUnder);
    host_.StepSeconds(0.3);
    EXPECT_EQ(underClicks_, 1);
}

TEST_F(PopupClickThrough, CountingDownButtonDoesNotTakeTaps) {
    bool ran = false;
    PopupManager::PopupSingleDynamic("Read this first", 2, [&] { ran = true; });
    host_.StepSeconds(0.5);
    const Vector2 button = CenterOf(*manager_->SingleButton().button.Get());
    host_.Input().Tap(host_.Now() + 0.1, 0, button);
    host_.StepSeconds(1.0);
    EXPECT_FALSE(ran);
    EXPECT_EQ(manager_->SingleButton().text->GetText(), "basic.confirm(1s)");
    host_.StepSeconds(1.0);
    host_.Input().Tap(host_.Now() + 0.1, 0, button);
    host_.StepSeconds(0.6);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace TOVAMI::GameUI::Global::Popup
