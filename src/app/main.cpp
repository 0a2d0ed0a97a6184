#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "common/BuildConfig.h"
#include "common/GameTheme.h"
#include "engine/DataFolder.h"

int main(int argc, char** argv) {
    TOVAMI::Global::BuildConfig::ValidateOrExit();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const TOVAMI::App::ParseResult parsed = TOVAMI::App::ParseCommandLine(arguments);
    if (!parsed.Error.empty()) {
        std::fprintf(stderr, "tovami: %s\nTry 'tovami --help'.\n", parsed.Error.c_str());
        return 2;
    }
    const TOVAMI::App::ProgramOptions& options = parsed.Options;
    if (options.Help) {
        std::fputs(TOVAMI::App::UsageText().c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::printf("tovami %s\n", TOVAMI_VERSION);
        return 0;
    }
    if (options.DataDir) TOVAMI::Engine::DataFolder::SetOverride(*options.DataDir);
    TOVAMI::GameUI::InstallGameTheme();

    std::error_code ec;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path content = TOVAMI::App::ResolveContentDirectory(options, ec ? argv[0] : executable);
    return options.Headless ? TOVAMI::App::RunHeadless(options, content) : TOVAMI::App::RunDesktop(options, content);
}
