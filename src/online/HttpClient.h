#pragma once
// The game's web requests, through libcurl: TLS peers and host names are always verified, no
// redirect is followed, only the schemes a request names are allowed, every request has a
// time-out, and an answer larger than its limit is cut off as a failure.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Task.h"
#include "online/platform/AccountPlatform.h"

namespace TOVAMI::Network {

struct HttpRequest {
    std::string Method = "GET";  // "GET" or "POST"
    std::string Url;
    std::vector<std::string> Headers;  // "Name: value"
    std::string Body;                  // sent with POST
    std::chrono::milliseconds Timeout{10'000};
    // Comma-separated schemes the address may use ("https", "http,https", "file").
    std::string Protocols = "http,https";
    std::size_t MaxBodyBytes = 16 * 1024 * 1024;
    // Certificates to trust instead of the system's (tests with a server of their own).
    std::filesystem::path CaFile;
};

class HttpClient {
public:
    using Response = Platform::WebResponse;

    // Performs the request on the calling thread; gives up early once `stop` is set. Never
    // throws: a failure is a response without Success, its Error saying why.
    static Response Perform(const HttpRequest& request, const std::atomic<bool>* stop = nullptr);
    // Performs the request on a background thread; resumes on the main thread.
    static Engine::Task<Response> Send(HttpRequest request);

    // "file:///absolute/path" with the path's bytes percent-encoded where needed.
    static std::string FileUrl(const std::filesystem::path& absolutePath);
};

}  // namespace TOVAMI::Network
