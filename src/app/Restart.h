#pragma once
// The program's restart after it adopted another profile: the run ends as on quit (everything
// saved, the window closed), main() lets go of the data folder, and the program executes itself
// again with the arguments it was started with.

namespace TOVAMI::App {

// Makes the game's restart end the run and mark the restart as pending. It refuses (and the game
// asks the player to start it again) when this program's file cannot be executed again.
void InstallRestart();
// A restart was asked for in this run.
bool RestartPending();
// Executes /proc/self/exe with `argv` (the original arguments). Returns only when that fails,
// with exit code 1 after a message on standard error.
int ExecuteSelf(char** argv);

}  // namespace TOVAMI::App
