#pragma once
// Records the pointer and key events an input source delivers, with their times, and writes them
// as an input script that ScriptedInput replays exactly (headless).

#include <filesystem>
#include <vector>

#include "engine/Input.h"

namespace TOVAMI::Engine {

class InputRecorder final : public IInputSource {
public:
    explicit InputRecorder(IInputSource& inner) : inner_(&inner) {}

    void Poll(double realtime, InputEvents& into) override;

    // {"events":[{"time":…,"finger":…,"action":"down","x":…,"y":…}, …]} — times are the frames'
    // real times, so a replay delivers each event to the same frame.
    std::string ToJson() const;
    // Written through a temp file and a rename. Throws std::runtime_error when it cannot be written.
    void Save(const std::filesystem::path& file) const;

private:
    struct Recorded {
        double Time;
        bool IsKey;
        PointerEvent Pointer;
        KeyEvent Key;
    };
    IInputSource* inner_;
    std::vector<Recorded> events_;
};

}  // namespace TOVAMI::Engine
