/*
 * Starts one X server as a child process, waits until it reports its display number through a
 * pipe, and then points this process's environment at it. The server object is a function-local
 * static, so the first call does the work and later calls return the same outcome, an empty text
 * or the reason for failure, without another attempt. Its destructor ends the child and reaps it
 * at normal process exit.
 */
#include "visual/XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace TOVAMI::Tests {

namespace {

// The search happens before the fork, so a missing program gives a readable reason instead of a
// child that exits with 127.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

class Server {
public:
    Server() {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) {
            error_ = "Xvfb is not installed (apt-get install xvfb): no display for the visual tests";
            return;
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            error_ = "pipe() failed";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, STDOUT_FILENO);
                ::dup2(devnull, STDERR_FILENO);
            }
            // pipe() sets no close-on-exec flag, so the write end stays open across execl and its
            // number can be handed over as text.
            const std::string fd = std::to_string(fds[1]);
            ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                    "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid_ < 0) {
            ::close(fds[0]);
            error_ = "fork() failed";
            return;
        }
        // Xvfb writes the display number once it accepts connections.
        std::string number;
        pollfd waiting{fds[0], POLLIN, 0};
        // The limit of 20000 ms applies to each wait, not to the whole number. A child that dies
        // closes the last write end, so read returns 0 and the loop ends at once.
        while (::poll(&waiting, 1, 20000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        ::close(fds[0]);
        if (number.empty()) {
            error_ = "Xvfb did not start";
            Stop();
            return;
        }
        const std::string display = ":" + number;
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~Server() { Stop(); }
    const std::string& Error() const { return error_; }

private:
    void Stop() {
        // kill() with 0 or -1 would signal a whole group of processes, so a server that was never
        // forked must stop here.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string error_;
};

}  // namespace

std::string StartVirtualDisplay() {
    static Server server;
    return server.Error();
}

}  // namespace TOVAMI::Tests
