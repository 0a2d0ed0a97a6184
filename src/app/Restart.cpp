/*
 * Splits a restart in two: the handler marks it as pending and quits the run, and ExecuteSelf
 * later replaces the process with a new run of the same program.
 */
#include "app/Restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/Application.h"
#include "engine/Log.h"
#include "online/AppRestart.h"

namespace TOVAMI::App {

namespace {
constexpr const char* SelfPath = "/proc/self/exe";
bool pending = false;
}  // namespace

void InstallRestart() {
    Network::AppRestart::SetHandler([] {
        // Checked before quitting, so that a refusal leaves the game running.
        if (::access(SelfPath, X_OK) != 0) {
            Engine::Log::Error(std::string("The program cannot run itself again: ") + std::strerror(errno));
            return false;
        }
        Engine::Application* app = Engine::Application::TryCurrent();
        if (!app) return false;
        pending = true;
        app->Quit();
        return true;
    });
}

bool RestartPending() { return pending; }

int ExecuteSelf(char** argv) {
    // A successful execv drops unflushed stdio buffers, so buffered output is written first.
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(SelfPath, argv);
    std::fprintf(stderr, "tovami: cannot restart: %s; start the game again\n", std::strerror(errno));
    return 1;
}

}  // namespace TOVAMI::App
