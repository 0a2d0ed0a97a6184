/*
 * Runs the program in a window, showing either the game or one demo scene. Both paths turn the
 * options into host options, open the host, build the application on the host's services and hand
 * it to the host's run loop, whose result becomes the exit code. Exceptions derived from
 * std::exception end in a message on stderr and code 1, and the log sink is removed afterwards in
 * either case.
 */
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/Demos.h"
#include "app/GameLaunch.h"
#include "app/GameStartup.h"
#include "app/Program.h"
#include "app/RumbleHaptics.h"
#include "engine/InputRecorder.h"
#include "gameplay/BotPlayer.h"
#include "engine/DataFolder.h"
#include "engine/Log.h"
#include "engine/sdl/SdlHost.h"
#include "engine/ui/UiServices.h"
#include "common/UISoundManager.h"
#include "screens/TransitionManager.h"

namespace TOVAMI::App {

namespace {

// The window's host as the command line asks for it; widgets play their interface sounds
// through the game's sound manager.
Engine::Sdl::SdlHostOptions HostOptions(const ProgramOptions& options, const std::filesystem::path& contentDirectory) {
    Engine::Sdl::SdlHostOptions hostOptions;
    hostOptions.ContentDirectory = contentDirectory;
    hostOptions.Window.SettingsFile = Engine::DataFolder::Path() / Engine::Sdl::DesktopSettings::FileName;
    hostOptions.Window.Fullscreen = options.Fullscreen;
    // Zero stands for no limit given; it cannot clash with a real value, since the parser refuses
    // "--frames 0".
    hostOptions.Frames = options.Frames.value_or(0);
    if (options.FpsGiven) hostOptions.FixedFps = options.Fps;
    if (options.Screenshot) hostOptions.Screenshot = *options.Screenshot;
    // Unlike the rest of this function, this is a side effect outside the returned options: it
    // installs the player for the widgets' sounds. The lambda captures nothing, so it may outlive
    // this call.
    Engine::UI::UiServices::SetSoundPlayer(
        [](std::string_view key) { GameUI::Global::Managers::UISoundManager::Play(key); });
    return hostOptions;
}

// The game in the window, at its Home screen or playing the level asked for. In a play the mouse
// is finger 0; the scripted player, when asked for, adds its touches to the window's input, and
// the recorder keeps what both delivered.
int RunDesktopGame(const ProgramOptions& options, const std::filesystem::path& contentDirectory) {
    const auto sink = std::make_shared<Engine::StderrLogSink>();
    Engine::Log::AddSink(sink);
    int code = 0;
    std::optional<std::string> recordLine;
    try {
        Engine::Sdl::SdlHost host(HostOptions(options, contentDirectory));
        const auto rumble = InstallRumbleHaptics();
        // Declared before the application and outside its block, because the application receives
        // bare pointers to them and must be gone first. They come after the host, whose input
        // source they wrap.
        std::optional<Gameplay::BotPlayer> bot;
        std::optional<Engine::InputRecorder> recorder;
        Engine::EngineServices services = host.Services();
        if (options.Bot) services.InputSource = &bot.emplace(*options.Bot, services.InputSource);
        // Has to follow the bot's line: the recorder wraps whatever source is current, which is
        // the bot around the window's input when there is a bot. The other way round, the bot's
        // touches would be missing from the recording.
        if (options.RecordInput) services.InputSource = &recorder.emplace(*services.InputSource);
        {
            Engine::Application app(std::move(services));
            // Another loading screen every time the game starts.
            GameUI::TransitionManager::SeedRandom(std::random_device{}());
            GameLaunch launch;
            if (options.FromHome) code = PlayFromHome(app, *options.Level, *options.Difficulty, {});
            else if (options.PlaysLevel()) code = launch.Start(app, options);
            else StartAtHome(app);
            if (code == 0) {
                code = host.Run(app);
                // Copied out while launch still exists, and printed only after the log sink is
                // gone.
                recordLine = launch.RecordLine();
            }
        }
        // The application has been destroyed by now, so no more input is read. A failed run writes
        // no file, and an exception from saving still turns into code 1.
        if (recorder && code == 0) recorder->Save(*options.RecordInput);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tovami: %s\n", e.what());
        code = 1;
    }
    Engine::Log::RemoveSink(sink);
    if (recordLine) std::printf("%s\n", recordLine->c_str());
    std::fflush(stdout);
    return code;
}

}  // namespace

int RunDesktop(const ProgramOptions& options, const std::filesystem::path& contentDirectory) {
    if (options.Demo.empty()) return RunDesktopGame(options, contentDirectory);
    const std::string& demo = options.Demo;
    bool known = false;
    // Checked before a window opens, so a mistyped name returns 2 like other command line errors.
    // It also means that RegisterDemo below finds the demo and does not return an empty scene
    // name.
    for (const std::string& name : DemoNames()) known = known || name == demo;
    if (!known) {
        std::fprintf(stderr, "tovami: unknown demo '%s'\n", demo.c_str());
        return 2;
    }
    const auto sink = std::make_shared<Engine::StderrLogSink>();
    Engine::Log::AddSink(sink);
    int code = 0;
    try {
        Engine::Sdl::SdlHost host(HostOptions(options, contentDirectory));
        Engine::Application app(host.Services());
        app.GetScenes().LoadScene(RegisterDemo(app.GetScenes(), demo, {0}));
        code = host.Run(app);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tovami: cannot open a window: %s\n", e.what());
        code = 1;
    }
    Engine::Log::RemoveSink(sink);
    return code;
}

}  // namespace TOVAMI::App
