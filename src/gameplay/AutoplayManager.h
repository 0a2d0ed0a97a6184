#pragma once
// The session's autoplay switch. It is fixed to off: nothing in the session hits notes by itself
// (the scripted player of the command line is a touch source, not autoplay).

namespace TOVAMI::Gameplay::Managers {

class AutoplayManager {
public:
    // Whether the session plays the notes itself; always false.
    static constexpr bool IsEnable() { return false; }
};

}  // namespace TOVAMI::Gameplay::Managers
