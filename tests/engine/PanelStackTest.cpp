// The panel stack of one scene on the headless host: open, back, replace and back targets, with
// every change landing at the end of the frame, and the default fade of the panels.

#include "engine/PanelStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Group.h"

namespace TOVAMI::Engine {
namespace {

using Headless::HeadlessHost;
using Keys = std::vector<std::string>;

class TracePanel final : public Panel {
public:
    explicit TracePanel(std::vector<std::string>& trace) : trace_(&trace) {}

protected:
    void OnOpen(std::string_view from) override { Note(Key() + " open from '" + std::string(from) + "'"); }
    void OnClose(std::string_view to) override { Note(Key() + " close to '" + std::string(to) + "'"); }

private:
    void Note(std::string what) {
        if (App().CurrentPhase() != FramePhase::EndOfFrame) what += " (not between frames)";
        trace_->push_back(std::move(what));
    }
    std::vector<std::string>* trace_;
};

class Panels : public ::testing::Test {
protected:
    Panels() {
        Node& root = host_.App().GetScenes().ActiveScene().CreateNode("Central");
        root.AddComponent<UI::RectTransform>();
        root.AddComponent<UI::Canvas>();
        stack_ = &root.AddComponent<PanelStack>();
        for (const char* key : {"Home", "Chapter", "Level"}) {
            UI::RectTransform& rect = UI::CreateUiNode(root, key);
            rect.Stretch();
            TracePanel& panel = rect.GetNode().AddComponent<TracePanel>(trace_);
            panel.SetKey(key);
            stack_->Add(panel);
        }
    }

    // The changes of one frame: what the stack asks for at once, what lands at its end.
    Keys Land() {
        trace_.clear();
        host_.Step();
        return trace_;
    }

    std::vector<std::string> trace_;
    HeadlessHost host_;
    PanelStack* stack_ = nullptr;
};

TEST_F(Panels, OpenBackAndReplaceLandAtTheEndOfTheFrame) {
    EXPECT_TRUE(stack_->Open("Home"));
    EXPECT_EQ(stack_->Shown(), nullptr) << "shown before the frame ended";
    EXPECT_EQ(Land(), Keys{"Home open from ''"});
    EXPECT_EQ(stack_->Shown()->Key(), "Home");

    // Two requests in one frame land as one change.
    stack_->Open("Chapter");
    stack_->Open("Level");
    EXPECT_EQ(stack_->Entries(), (Keys{"Home", "Chapter", "Level"}));
    EXPECT_EQ(Land(), (Keys{"Home close to 'Level'", "Level open from 'Home'"}));

    // Back: to the panel beneath.
    EXPECT_EQ(stack_->BackTarget("Level"), "Chapter");
    EXPECT_TRUE(stack_->Back());
    EXPECT_EQ(stack_->Entries(), (Keys{"Home", "Chapter"}));
    EXPECT_EQ(Land(), (Keys{"Level close to 'Chapter'", "Chapter open from 'Level'"}));

    // Replace: the top changes, what lies beneath stays.
    EXPECT_TRUE(stack_->Replace("Level"));
    EXPECT_EQ(stack_->Entries(), (Keys{"Home", "Level"}));
    EXPECT_EQ(Land(), (Keys{"Chapter close to 'Level'", "Level open from 'Chapter'"}));
    EXPECT_TRUE(stack_->Back());
    EXPECT_EQ(Land(), (Keys{"Level close to 'Home'", "Home open from 'Level'"}));
    EXPECT_EQ(stack_->Entries(), Keys{"Home"});

    // Opening a panel already in the stack brings it back; the bottom panel has nowhere back.
    stack_->Open("Chapter");
    stack_->Open("Level");
    stack_->Open("Home");
    EXPECT_EQ(stack_->Entries(), Keys{"Home"});
    EXPECT_EQ(Land(), Keys{}) << "no change: Home stayed shown";
    EXPECT_FALSE(stack_->Back());
    EXPECT_EQ(stack_->BackTarget("Home"), "");
}

TEST_F(Panels, BackTargetsLeadToPanelsOrToTheCaller) {
    stack_->Open("Home");
    stack_->Open("Level");
    Land();
    // A target that is a panel but not beneath: it takes the top's place.
    stack_->SetBackTarget("Level", "Chapter");
    EXPECT_TRUE(stack_->Back());
    EXPECT_EQ(stack_->Entries(), (Keys{"Home", "Chapter"}));
    EXPECT_EQ(Land(), (Keys{"Level close to 'Chapter'", "Chapter open from 'Level'"}));
    // A target outside the stack (another scene) is the caller's: nothing changes.
    stack_->SetBackTarget("Chapter", "Scenes/SettingsScene");
    EXPECT_FALSE(stack_->Back());
    EXPECT_EQ(stack_->Entries(), (Keys{"Home", "Chapter"}));
    stack_->ClearBackTarget("Chapter");
    EXPECT_EQ(stack_->BackTarget("Chapter"), "Home");

    ScopedLogCapture log;
    EXPECT_FALSE(stack_->Open("Store"));
    EXPECT_FALSE(stack_->Replace("Store"));
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(stack_->Entries(), (Keys{"Home", "Chapter"}));
    EXPECT_TRUE(stack_->Close());
    EXPECT_TRUE(stack_->Close());
    EXPECT_FALSE(stack_->Close());
    EXPECT_EQ(Land(), Keys{"Chapter close to ''"});
    EXPECT_EQ(stack_->Shown(), nullptr);
}

TEST_F(Panels, TheClosingPanelLetsTouchesThroughAtOnceAndHidesAfterItsFade) {
    stack_->Open("Home");
    Land();
    Panel& home = *stack_->Find("Home");
    Panel& level = *stack_->Find("Level");
    home.SetFade(0.2f, 0.2f);
    host_.StepSeconds(0.3);
    EXPECT_EQ(home.Group().Alpha(), 1.0f);
    EXPECT_FALSE(level.GetNode().ActiveSelf()) << "a closed panel is hidden";

    stack_->Replace("Level");
    Land();
    EXPECT_FALSE(home.IsOpen());
    EXPECT_TRUE(level.IsOpen());
    EXPECT_FALSE(home.Group().Interactable());
    EXPECT_FALSE(home.Group().BlocksInput());
    EXPECT_TRUE(home.GetNode().ActiveSelf()) << "hidden before its fade-out";
    EXPECT_TRUE(level.GetNode().ActiveSelf());
    EXPECT_TRUE(level.Group().Interactable());
    host_.StepSeconds(0.3);
    EXPECT_FALSE(home.GetNode().ActiveSelf());
    EXPECT_EQ(home.Group().Alpha(), 0.0f);
    EXPECT_EQ(level.Group().Alpha(), 1.0f);
}

TEST_F(Panels, FlushShowsTheFirstPanelInTheFrameItIsAskedFor) {
    stack_->Open("Chapter");
    stack_->Flush();
    EXPECT_EQ(stack_->Shown()->Key(), "Chapter");
    EXPECT_FALSE(stack_->HasPending());
    EXPECT_EQ(trace_, Keys{"Chapter open from '' (not between frames)"});
    EXPECT_EQ(Land(), Keys{});
}

}  // namespace
}  // namespace TOVAMI::Engine
