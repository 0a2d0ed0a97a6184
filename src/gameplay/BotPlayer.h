#pragma once
// A scripted player for tests and chart authors. It is an input source, not an autoplay switch:
// from the live tracks and camera it works out where each note will be on screen at its hit time
// and sends touches through the input layer, so every judgement takes the real touch path.
//
//   perfect        every note at its time
//   none           no touches at all
//   offset:MS      every touch MS milliseconds late (negative: early)
//   random:SEED    timing errors drawn from a seeded generator

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Input.h"

namespace TOVAMI::Gameplay {

struct BotMode {
    enum class Kind { Perfect, None, Offset, Random };
    Kind Mode = Kind::Perfect;
    float OffsetSeconds = 0;
    std::uint64_t Seed = 0;

    // "perfect", "none", "offset:70", "random:42"; none for anything else.
    static std::optional<BotMode> Parse(std::string_view text);
};

class BotPlayer final : public Engine::IInputSource {
public:
    // `inner` keeps delivering its own events (a real mouse, a script); may be null.
    BotPlayer(BotMode mode, Engine::IInputSource* inner);
    ~BotPlayer() override;

    void Poll(double realtime, Engine::InputEvents& into) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace TOVAMI::Gameplay
