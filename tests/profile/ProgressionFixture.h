#pragma once
// A blank profile with the player's progress services reset, a small content folder (a
// mirror-level table of 0, 100, 250 and reward tables, English keyword texts that show which
// key and arguments were used) and a game manager whose catalogue has the levels the test adds.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/ScoreRecord.h"
#include "engine/KeyValueStore.h"
#include "profile/GameManager.h"
#include "profile/GlobalNumericalSystem.h"
#include "profile/GlobalResultSave.h"
#include "profile/GlobalUnlockSystem.h"
#include "profile/LevelData.h"
#include "profile/TovPrefs.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Testing {

// A played record with these counts; `noteCount` 0 means the judged notes.
inline std::shared_ptr<Gameplay::ScoreRecord> Record(int precise, int great, int blur, int miss,
                                                     int noteCount = 0) {
    auto record =
        std::make_shared<Gameplay::ScoreRecord>(noteCount ? noteCount : precise + great + blur + miss);
    record->Precise = precise;
    record->Great = great;
    record->Blur = blur;
    record->Miss = miss;
    record->IsPlayed = true;
    return record;
}

class ProgressionTest : public ContentProfileTest {
protected:
    void ResetGameState() override {
        Global::GlobalNumericalSystem::Reset();
        Global::GlobalResultSave::Reset();
        Global::GlobalUnlockSystem::Reset();
        Data::LevelData::ResetUnlockedHarderDict();
    }
    void PrepareProfile() override {
        // Rewards: difficulties 0 and 1; 10 Exp per play whatever the result.
        std::string expRewards;
        for (int level = 0; level < 8; ++level)
            expRewards += std::string(level ? ", " : "") + R"({"firstRewards": 0, "continueRewards": 10})";
        WriteContent("DataAssets/GlobalNumericalConfigs.json", R"({
            "mirrorLevelConfig": [{"expBegin": 0, "fluidiumRewards": 0}, {"expBegin": 100, "fluidiumRewards": 20},
                                  {"expBegin": 250, "fluidiumRewards": 30}],
            "resultRewardConfig": {
                "prismRewardsList": [{"firstRewards": 20, "continueRewards": 5}, {"firstRewards": 30, "continueRewards": 8}],
                "prismRewardsRate": [0, 0.5, 0.8, 1, 1.2, 1.5, 1.8, 2],
                "expRewardsList": [)" + expRewards + "]}}");
        WriteContent("Languages/Keyword/en",
                     "unlocklogic.message.logicnotable Not#space#met:#space#{0}\n"
                     "unlocklogic.message.logicwithnumber No.{0}\n"
                     "unlocklogic.message.numericalcost Spend#space#{1}#space#{0}\n"
                     "unlocklogic.message.numericalreached {0}#space#{1}#space#{2}\n"
                     "unlocklogic.comparison.overthan above\n"
                     "unlocklogic.comparison.overthanorequals at#space#least\n"
                     "basic.and AND\nbasic.or OR\nbasic.prism Prism\nbasic.fluidium Fluidium\nbasic.exp Exp\n"
                     "basic.tampered Tampered\n");
        Global::TovPrefs::SetInt("Lang_Type", 20);  // English
    }
    void SetUp() override {
        ContentProfileTest::SetUp();
        manager_ = &NewNode("GameManager").AddComponent<Global::GameManager>();
    }

    // As if the game started again on the stored profile: every cache is dropped.
    void Restart() {
        ResetGameState();
        Global::TovPrefs::Reset();
        Engine::PlayerPrefs::Store().Flush();
        Engine::PlayerPrefs::Open(Root() / "prefs");
    }

    void SetCurrencies(std::int32_t prism, std::int32_t fluidium, std::int32_t exp) {
        Global::GlobalNumericalSystem::SetCurrentPrism(prism);
        Global::GlobalNumericalSystem::SetCurrentFluidium(fluidium);
        Global::GlobalNumericalSystem::SetCurrentExp(exp);
    }

    Global::GameManager* manager_ = nullptr;
};

}  // namespace TOVAMI::Testing
