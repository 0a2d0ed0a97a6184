/*
 * Starts a session from a level and carries a play's request and result between scenes in static
 * slots.
 */
#include "gameplay/PlaySession.h"

#include <utility>

namespace TOVAMI::Gameplay {

// Chart reads the LevelData member, declared and so initialised before it, because the parameter
// has already been moved from.
PlaySession::PlaySession(std::shared_ptr<Data::LevelData> level)
    : LevelData(std::move(level)), Chart(LevelData ? LevelData->UsingChart : nullptr) {}

void PlayHandOff::RequestPlay(std::shared_ptr<Data::LevelData> level) {
    request_ = std::move(level);
}

std::shared_ptr<Data::LevelData> PlayHandOff::TakeRequest() {
    return std::exchange(request_, nullptr);
}

void PlayHandOff::PublishResult(PlayResult result) {
    result_ = std::move(result);
}

const std::optional<PlayResult>& PlayHandOff::LastResult() {
    return result_;
}

}  // namespace TOVAMI::Gameplay
