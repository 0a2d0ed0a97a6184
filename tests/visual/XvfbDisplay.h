#pragma once
// A private X server for one test process: Xvfb on a display number it picks itself (-displayfd),
// with Mesa's software OpenGL. Tests that need a window call RequireDisplay() and skip when
// Xvfb is not installed.

#include <string>

namespace TOVAMI::Tests {

// Starts the server on first use and points DISPLAY at it; stopped when the process exits.
// Returns an empty string when it runs, else why there is no display (the test should skip).
std::string StartVirtualDisplay();

}  // namespace TOVAMI::Tests

// Skips the calling test, with the reason, when no virtual display can be had.
#define TOVAMI_REQUIRE_DISPLAY()                                                      \
    do {                                                                              \
        const std::string why = ::TOVAMI::Tests::StartVirtualDisplay();               \
        if (!why.empty()) {                                                           \
            GTEST_SKIP() << why;                                                      \
        }                                                                             \
    } while (false)
