#pragma once
// Connects the screens to the online services: the settings screen's account page and gift popup
// speak through the platform account (TapUser, TapNetwork). Part of the composition root.

namespace TOVAMI::App {

// Installs the settings screen's account and gift redemption; call once at start-up.
void WireOnlineIntoScreens();

}  // namespace TOVAMI::App
