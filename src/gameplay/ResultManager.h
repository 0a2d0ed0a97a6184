#pragma once
// The hand-over from a finished play to the result screen: the level and the play's own record
// (the same object the score display fed), as the last play published them.

#include <memory>

#include "common/ScoreRecord.h"
#include "gameplay/PlaySession.h"
#include "profile/LevelData.h"

namespace TOVAMI::Gameplay::Managers {

class ResultManager {
public:
    // Null before any play reached its end.
    static std::shared_ptr<Data::LevelData> LevelData() {
        const auto& result = PlayHandOff::LastResult();
        return result ? result->LevelData : nullptr;
    }
    static std::shared_ptr<Gameplay::ScoreRecord> ScoreRecord() {
        const auto& result = PlayHandOff::LastResult();
        return result ? result->ScoreRecord : nullptr;
    }
};

}  // namespace TOVAMI::Gameplay::Managers
