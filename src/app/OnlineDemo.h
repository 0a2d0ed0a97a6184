#pragma once
// Demos of the online services until the settings screens that use them exist:
// `tovami --demo gift` redeems a gift code through the popups (against the host of
// TOVAMI_GIFT_HOST, such as the tests' loopback server), `tovami --demo login` opens the desktop
// platform's login window.

#include "app/Demos.h"

namespace TOVAMI::App {

// Signs a demo account in, shows the player's currencies and asks, in a popup, whether to redeem
// the code of TOVAMI_DEMO_GIFT_CODE ("WELCOME-TOVAMI" without it). A popup nobody answers within
// three seconds is confirmed by the demo itself (the question, then the outcome), so that timed
// screenshots show every step.
void BuildGiftDemo(Engine::Scene& scene, const DemoSettings& settings);
// Opens the login window and says in a popup who signed in.
void BuildLoginDemo(Engine::Scene& scene, const DemoSettings& settings);

}  // namespace TOVAMI::App
