#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/ProfileTransfer.h"
#include "app/Restart.h"
#include "common/BuildConfig.h"
#include "common/GameTheme.h"
#include "engine/DataFolder.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "online/OnlineConfig.h"
#include "profile/TovPrefs.h"

namespace {

using namespace TOVAMI;

// Says why the program stops: on standard error, and in the log file when there is one.
int Stop(int code, const std::string& message) {
    Engine::Log::Error(message);
    std::fprintf(stderr, "tovami: %s\n", message.c_str());
    return code;
}

// A window run keeps its log in the state folder (tovami.log and the logs of the runs before
// it), so what went wrong in a window can be read afterwards. Headless runs log to their
// standard output instead.
std::shared_ptr<Engine::RotatingFileLogSink> OpenLogFile() {
    try {
        auto sink = std::make_shared<Engine::RotatingFileLogSink>(Engine::DataFolder::StatePath(), "tovami.log");
        if (sink->IsOpen()) {
            Engine::Log::AddSink(sink);
            return sink;
        }
        std::fprintf(stderr, "tovami: cannot open the log file %s\n", sink->FilePath().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tovami: no log file: %s\n", error.what());
    }
    return nullptr;
}

// Loads the profile before anything else can touch it, so that one which must not be replaced
// stops the run here. What loading reports (a damaged record restored) goes to standard error.
std::optional<std::string> LoadProfile() {
    const auto sink = std::make_shared<Engine::StderrLogSink>();
    Engine::Log::AddSink(sink);
    std::optional<std::string> refusal;
    try {
        Global::TovPrefs::InitPrefs();
    } catch (const Global::ProfileUnavailable& error) {
        refusal = error.what();
    }
    Engine::Log::RemoveSink(sink);
    return refusal;
}

}  // namespace

int main(int argc, char** argv) {
    Global::BuildConfig::ValidateOrExit();
    Network::OnlineConfig::ValidateOrExit();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const App::ParseResult parsed = App::ParseCommandLine(arguments);
    if (!parsed.Error.empty()) {
        std::fprintf(stderr, "tovami: %s\nTry 'tovami --help'.\n", parsed.Error.c_str());
        return 2;
    }
    const App::ProgramOptions& options = parsed.Options;
    if (options.Help) {
        std::fputs(App::UsageText().c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::printf("tovami %s\n", TOVAMI_VERSION);
        return 0;
    }
    if (options.DataDir) Engine::DataFolder::SetOverride(*options.DataDir);

    const bool scripted = options.Headless || options.TransfersProfile();
    const auto logFile = scripted ? nullptr : OpenLogFile();

    std::filesystem::path dataFolder;
    try {
        dataFolder = Engine::DataFolder::Path();
    } catch (const std::exception& error) {
        return Stop(App::ExitDataFolder, std::string("cannot make the data folder: ") + error.what());
    }
    // Held to the end of main: one program per data folder.
    std::optional<Engine::DataFolderLock> lock;
    try {
        const auto wait = scripted ? std::chrono::seconds(App::ScriptedLockWaitSeconds) : std::chrono::seconds(0);
        lock.emplace(dataFolder, wait, [&](const std::string& holder) {
            std::fprintf(stderr, "tovami: waiting for the data folder %s: it is in use by %s\n", dataFolder.c_str(),
                         holder.c_str());
        });
    } catch (const std::exception& error) {
        return Stop(App::ExitDataFolder, error.what());
    }

    std::error_code ec;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path content = App::ResolveContentDirectory(options, ec ? argv[0] : executable);

    if (options.ImportProfile) return App::ImportProfile(*options.ImportProfile, content);
    if (const auto refusal = LoadProfile()) return Stop(App::ExitDataFolder, *refusal);
    if (options.ExportProfile) return App::ExportProfile(*options.ExportProfile, content);
    TOVAMI::GameUI::InstallGameTheme();

    if (!options.Headless) App::InstallRestart();
    const int code = options.Headless ? App::RunHeadless(options, content) : App::RunDesktop(options, content);
    if (logFile) Engine::Log::RemoveSink(logFile);
    if (!App::RestartPending()) return code;
    // Everything is saved; the new program takes the data folder over.
    lock.reset();
    return App::ExecuteSelf(argv);
}
