#pragma once
// The hand-over from a finished play to the result screen.

#include <memory>

#include "common/ScoreRecord.h"
#include "profile/LevelData.h"

namespace TOVAMI::Gameplay::Managers {

class ResultManager {
public:
    inline static std::shared_ptr<Data::LevelData> LevelData;
    // The play's own record (the same object the score display fed).
    inline static std::shared_ptr<Gameplay::ScoreRecord> ScoreRecord;
};

}  // namespace TOVAMI::Gameplay::Managers
