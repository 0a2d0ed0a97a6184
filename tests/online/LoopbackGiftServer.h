#pragma once
// A gift-code redemption server on 127.0.0.1 (cpp-httplib), speaking the platform's protocol: it
// checks the request's form, members and signature, and answers each code as the test says:
// a signed grant, a refusal with an error code, wrong signatures, an empty, non-JSON or cut-off
// answer, slowly or at once.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace TOVAMI::Testing {

class LoopbackGiftServer {
public:
    enum class Kind {
        Grant,             // success, both signatures right
        Refuse,            // success false with Error
        WrongSign,         // success, "sign" of another nonce
        WrongContentSign,  // success, "c_sign" of other content (and Error in "error")
        Empty,             // 200 with no body
        NotJson,           // 200 with text that is no JSON
        NotObject,         // 200 with a JSON array
        Cut,               // the connection closes in the middle of the body
    };
    struct Answer {
        Kind Type = Kind::Grant;
        std::string Content = "[]";  // the granted items (JSON array text)
        int Error = 0;
        std::chrono::milliseconds Delay{0};  // before answering
    };

    // Error codes for requests that are not of the protocol's form.
    static constexpr int BadParams = 100001;
    static constexpr int BadSign = 100004;
    static constexpr int UnknownCode = 100016;

    // Listens on a free port of 127.0.0.1, checking signatures against `clientId`.
    explicit LoopbackGiftServer(std::string clientId);
    ~LoopbackGiftServer();
    LoopbackGiftServer(const LoopbackGiftServer&) = delete;
    LoopbackGiftServer& operator=(const LoopbackGiftServer&) = delete;

    void Set(const std::string& code, Answer answer);
    // "http://127.0.0.1:<port>".
    std::string Host() const;
    // The bodies and Content-Type headers of the requests so far, in order.
    std::vector<std::string> Bodies() const;
    std::vector<std::string> ContentTypes() const;

private:
    std::string clientId_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<std::string> bodies_;
    std::vector<std::string> contentTypes_;
};

}  // namespace TOVAMI::Testing
