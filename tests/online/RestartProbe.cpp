// A program that restarts itself once the way tovami does: it holds the data folder's lock, asks
// for the game's restart in a running application, and executes itself again once the run ended
// and the lock is released. Each run prints its generation and arguments.
//
//   restart_probe DATA_FOLDER [ARGUMENTS...]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/Restart.h"
#include "engine/Application.h"
#include "engine/DataFolder.h"
#include "online/AppRestart.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* given = std::getenv("RESTART_PROBE_GENERATION");
    const int generation = given ? std::atoi(given) : 0;
    std::printf("generation %d:", generation);
    for (int i = 1; i < argc; ++i) std::printf(" %s", argv[i]);
    std::printf("\n");
    std::optional<TOVAMI::Engine::DataFolderLock> lock;
    try {
        lock.emplace(argv[1], std::chrono::milliseconds(0));
    } catch (const std::exception& error) {
        std::printf("lock: %s\n", error.what());
        return 3;
    }
    if (generation > 0) return 0;
    setenv("RESTART_PROBE_GENERATION", std::to_string(generation + 1).c_str(), 1);
    TOVAMI::App::InstallRestart();
    {
        TOVAMI::Engine::Application app;
        TOVAMI::Network::AppRestart::Restart();
        while (!app.QuitRequested()) app.StepFrame(0.02);
    }
    if (!TOVAMI::App::RestartPending()) return 1;
    lock.reset();
    return TOVAMI::App::ExecuteSelf(argv);
}
