#include <cstdio>

#include "app/Program.h"

namespace TOVAMI::App {

// The window host lives in the desktop backend (src/engine/sdl); until it is wired in here the
// program runs only headless.
int RunDesktop(const ProgramOptions& /*options*/, const std::filesystem::path& /*contentDirectory*/) {
    std::fprintf(stderr, "tovami: this build has no desktop window yet; run it with --headless\n");
    return 1;
}

}  // namespace TOVAMI::App
