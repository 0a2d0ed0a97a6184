/*
 * Runs a small HTTP server on a thread of its own and answers gift-code posts from a table the
 * test fills. A request is recorded, checked for form and signature, then looked up by its code;
 * the answer found decides between a signed grant, a refusal and a broken reply. Handlers run on
 * the server's threads, so one mutex guards the table and the records. The constructor returns
 * only once the server runs, and the destructor stops it and joins the thread.
 */
#include "online/LoopbackGiftServer.h"

#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "chart/StringEncryptor.h"
#include "online/TapUser.h"

namespace TOVAMI::Testing {

namespace {

using Json = nlohmann::ordered_json;
using Utils::Tools::StringEncryptor;

std::string Refusal(int error) {
    Json json = Json::object();
    json["success"] = false;
    json["error"] = error;
    return json.dump();
}

// The request's members, in the protocol's order and of its types; empty when it is of that form.
int CheckRequest(const std::string& body, const std::string& clientId, std::string& code) {
    // With exceptions off, malformed text parses to a discarded value, which is no object and so
    // ends as BadParams.
    const Json json = Json::parse(body, nullptr, false);
    if (!json.is_object()) return LoopbackGiftServer::BadParams;
    static const std::vector<std::string> order = {"client_id", "gift_code", "character_id", "nonce_str", "timestamp", "sign"};
    std::vector<std::string> names;
    for (const auto& [name, value] : json.items()) names.push_back(name);
    // Names and order must match exactly. This also guarantees that the lookups below find their
    // members, as reading a missing key of a const object is undefined.
    if (names != order) return LoopbackGiftServer::BadParams;
    for (const char* name : {"client_id", "gift_code", "character_id", "nonce_str", "sign"})
        if (!json[name].is_string()) return LoopbackGiftServer::BadParams;
    if (!json["timestamp"].is_number_integer()) return LoopbackGiftServer::BadParams;
    const std::string nonce = json["nonce_str"].get<std::string>();
    // Five characters that give at least 10000 must all be digits, the first not zero: "12a45"
    // reads as 12 and "01234" as 1234, and both are refused.
    const int number = nonce.size() == 5 ? std::atoi(nonce.c_str()) : 0;
    if (number < 10000 || number > 99999 || json["client_id"] != clientId) return LoopbackGiftServer::BadParams;
    // The signed text is timestamp, nonce and client ID without separators: 1700000000, "12345"
    // and "abc" give "170000000012345abc".
    const std::string expected =
        StringEncryptor::EncryptSHA1(std::to_string(json["timestamp"].get<std::int64_t>()) + nonce + clientId);
    if (json["sign"] != expected) return LoopbackGiftServer::BadSign;
    code = json["gift_code"].get<std::string>();
    return 0;
}

std::string Grant(const LoopbackGiftServer::Answer& answer, const std::string& clientId) {
    const auto stamp = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    const std::string nonce = "54321";
    Json json = Json::object();
    json["activity_id"] = "loopback";
    json["nonce_str"] = nonce;
    json["timestamp"] = std::stoll(stamp);
    json["content"] = answer.Content;
    // WrongSign hashes "11111" while the reply carries "54321", so only this signature fails to
    // match; c_sign stays right.
    json["sign"] = StringEncryptor::EncryptSHA1(stamp + (answer.Type == LoopbackGiftServer::Kind::WrongSign ? "11111" : nonce) +
                                                clientId);
    json["c_sign"] = StringEncryptor::EncryptSHA1(
        stamp + (answer.Type == LoopbackGiftServer::Kind::WrongContentSign ? "[]" + answer.Content : answer.Content) +
        clientId);
    json["success"] = true;
    json["error"] = answer.Error;
    return json.dump();
}

}  // namespace

LoopbackGiftServer::LoopbackGiftServer(std::string clientId)
    : clientId_(std::move(clientId)), server_(std::make_unique<httplib::Server>()) {
    server_->Post(std::string(Network::TapUser::GiftPath), [this](const httplib::Request& request, httplib::Response& response) {
        Answer answer;
        std::string code;
        int refusal = 0;
        {
            // The lock ends before the delay below, so a slow answer holds up neither Set nor
            // other requests. That is why the answer is copied out.
            const std::lock_guard lock(mutex_);
            // Recorded before the check, so refused requests show up in Bodies too.
            bodies_.push_back(request.body);
            contentTypes_.push_back(request.get_header_value("Content-Type"));
            refusal = CheckRequest(request.body, clientId_, code);
            const auto found = answers_.find(code);
            if (!refusal && found == answers_.end()) refusal = UnknownCode;
            if (!refusal) answer = found->second;
        }
        if (refusal) {
            response.set_content(Refusal(refusal), "application/json");
            return;
        }
        std::this_thread::sleep_for(answer.Delay);
        switch (answer.Type) {
            case Kind::Grant:
            case Kind::WrongSign:
            case Kind::WrongContentSign: response.set_content(Grant(answer, clientId_), "application/json"); break;
            case Kind::Refuse: response.set_content(Refusal(answer.Error), "application/json"); break;
            case Kind::Empty: response.set_content("", "application/json"); break;
            case Kind::NotJson: response.set_content("<html>Bad gateway</html>", "text/html"); break;
            case Kind::NotObject: response.set_content("[1,2,3]", "application/json"); break;
            case Kind::Cut:
                // Promises 200 bytes, sends a few, then gives up: the connection closes mid-body.
                response.set_content_provider(200, "application/json", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // The first call, at offset 0, sends 13 bytes. The next comes with offset 13,
                    // and returning false makes httplib drop the connection short of the promised
                    // 200.
                    if (offset > 0) return false;
                    sink.write("{\"success\":tr", 13);
                    return true;
                });
                break;
        }
    });
    // Binding before the thread starts makes the port known to Host as soon as the constructor
    // returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the loopback gift server cannot listen");
    // The wait that follows keeps a quick destructor from calling stop before the server runs.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackGiftServer::~LoopbackGiftServer() {
    // Stopping makes the listening call return. The join must come before the members go, since
    // the handler uses them through this.
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void LoopbackGiftServer::Set(const std::string& code, Answer answer) {
    const std::lock_guard lock(mutex_);
    answers_[code] = std::move(answer);
}

std::string LoopbackGiftServer::Host() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> LoopbackGiftServer::Bodies() const {
    const std::lock_guard lock(mutex_);
    return bodies_;
}

std::vector<std::string> LoopbackGiftServer::ContentTypes() const {
    const std::lock_guard lock(mutex_);
    return contentTypes_;
}

}  // namespace TOVAMI::Testing
