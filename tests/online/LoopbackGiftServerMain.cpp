// Serves gift codes on 127.0.0.1 until stopped, for `tovami --demo gift`:
//
//   loopback_gift_server &            # prints TOVAMI_GIFT_HOST=http://127.0.0.1:PORT
//   TOVAMI_GIFT_HOST=http://127.0.0.1:PORT tovami --demo gift --windowed
//
// WELCOME-TOVAMI grants 300 Prism, 1200 Exp and the Star avatar; LIMITED-TOVAMI is refused as
// used up; BROKEN-TOVAMI answers with a wrong content signature; SLOW-TOVAMI grants 50 Fluidium
// after four seconds (the indicator shows meanwhile).

#include <csignal>
#include <cstdio>
#include <thread>

#include "common/BuildConfig.h"
#include "online/LoopbackGiftServer.h"
#include "online/OnlineConfig.h"

namespace {
volatile std::sig_atomic_t stopping = 0;
}

int main() {
    TOVAMI::Global::BuildConfig::ValidateOrExit();
    TOVAMI::Network::OnlineConfig::ValidateOrExit();
    using Server = TOVAMI::Testing::LoopbackGiftServer;
    Server server(TOVAMI::Network::OnlineConfig::Current().China.ClientId);
    server.Set("WELCOME-TOVAMI",
               {Server::Kind::Grant, R"([{"name":"N_Prism","number":300},{"name":"N_Exp","number":1200},{"name":"A_N004","number":1}])"});
    server.Set("LIMITED-TOVAMI", {Server::Kind::Refuse, "[]", 100006});
    server.Set("BROKEN-TOVAMI", {Server::Kind::WrongContentSign, R"([{"name":"N_Prism","number":300}])"});
    server.Set("SLOW-TOVAMI", {Server::Kind::Grant, R"([{"name":"N_Fluidium","number":50}])", 0, std::chrono::seconds(4)});
    std::printf("TOVAMI_GIFT_HOST=%s\n", server.Host().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { stopping = 1; });
    std::signal(SIGTERM, [](int) { stopping = 1; });
    while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
