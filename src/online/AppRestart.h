#pragma once
// How the game restarts itself after it adopted another profile (the caches of this run are not
// reloaded). The program installs the way its platform restarts; without one, or when it
// fails, the player is asked to start the game again and it quits.

#include <functional>

namespace TOVAMI::Network {

class AppRestart {
public:
    // Starts the restart; false (after logging why) when it cannot be done.
    using Handler = std::function<bool()>;

    static void SetHandler(Handler handler);
    // The handler; without one or when it fails, a popup with the translation of
    // "basic.gamesave.restarterror" whose button quits the application.
    static void Restart();
};

}  // namespace TOVAMI::Network
