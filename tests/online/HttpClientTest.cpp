// The web request against servers on loopback: TLS peers are verified, redirects are not
// followed, only the named schemes are used, answers are limited in size, time-outs hold.

#include <httplib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "online/HttpClient.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Testing {
namespace {

using ::testing::HasSubstr;
using Network::HttpClient;
using Network::HttpRequest;

// A server of `Server` type on a free port of 127.0.0.1 with a few routes.
template <class Server>
class Serving {
public:
    // The arguments go to the server's constructor: none for plain HTTP, the certificate and key
    // paths for TLS.
    template <class... Args>
    explicit Serving(Args&&... args) : server_(std::forward<Args>(args)...) {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello", "text/plain"); });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& r) { r.set_content(std::string(5000, 'b'), "text/plain"); });
        server_.Get("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/hello"); });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
        // The pause of 800 milliseconds is longer than the 200 the time-out test allows, but well
        // within the 3000 of Get.
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            r.set_content("late", "text/plain");
        });
        // Content type and body come back in one string, so a single comparison checks that both
        // were sent.
        server_.Post("/echo", [](const httplib::Request& q, httplib::Response& r) {
            r.set_content(q.get_header_value("Content-Type") + "|" + q.body, "text/plain");
        });
        // Binding happens before the thread starts, so the port is known once the constructor
        // returns. The constructor also waits until the server runs, so that a test's first
        // request finds it listening.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes the listening call return; without it join() would wait forever. The join is
    // needed before the members go, because the thread uses server_ and destroying a joinable
    // thread ends the program.
    ~Serving() {
        server_.stop();
        thread_.join();
    }
    // A TLS server that could not load its certificate or key is not valid, and a failed bind
    // leaves no positive port.
    bool Valid() { return server_.is_valid() && port_ > 0; }
    int Port() const { return port_; }

private:
    Server server_;
    int port_ = 0;
    std::thread thread_;
};

// With no CA file given, a TLS peer is judged by what the system trusts.
HttpClient::Response Get(const std::string& url, const std::filesystem::path& ca = {}) {
    HttpRequest request;
    request.Url = url;
    request.Timeout = std::chrono::milliseconds(3000);
    request.CaFile = ca;
    return HttpClient::Perform(request);
}

TEST(HttpClient, PlainHttpAnswersStatusesAndPosts) {
    Serving<httplib::Server> server;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    const auto hello = Get(base + "/hello");
    EXPECT_TRUE(hello.Success);
    EXPECT_TRUE(hello.Completed);
    EXPECT_EQ(hello.Status, 200);
    EXPECT_EQ(hello.Body, "hello");

    const auto missing = Get(base + "/missing");
    EXPECT_FALSE(missing.Success);
    // Completed means that an answer arrived, Success that its status was a good one. A 404
    // therefore completes without success, while a time-out or a refused peer does not even
    // complete.
    EXPECT_TRUE(missing.Completed);
    EXPECT_EQ(missing.Status, 404);

    // A redirect is an answer of its own, never followed.
    const auto moved = Get(base + "/moved");
    EXPECT_FALSE(moved.Success);
    EXPECT_EQ(moved.Status, 302);

    HttpRequest post;
    post.Method = "POST";
    post.Url = base + "/echo";
    post.Headers = {"Content-Type: application/json"};
    post.Body = R"({"a":1})";
    EXPECT_EQ(HttpClient::Perform(post).Body, R"(application/json|{"a":1})");
}

TEST(HttpClient, TimeOutsSizeLimitsAndSchemesHold) {
    Serving<httplib::Server> server;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    HttpRequest slow;
    slow.Url = base + "/slow";
    slow.Timeout = std::chrono::milliseconds(200);
    const auto late = HttpClient::Perform(slow);
    EXPECT_FALSE(late.Completed);
    EXPECT_THAT(late.Error, HasSubstr("Timeout"));

    HttpRequest big;
    big.Url = base + "/big";
    // The route sends 5000 bytes, five times the limit. The request must fail as a whole rather
    // than hand over the first 1000.
    big.MaxBodyBytes = 1000;
    const auto cut = HttpClient::Perform(big);
    EXPECT_FALSE(cut.Completed);
    EXPECT_EQ(cut.Error, "the answer is larger than 1000 bytes");

    HttpRequest https;
    https.Url = base + "/hello";
    // The server and its route work over http, so only the list of allowed schemes can stop this
    // request.
    https.Protocols = "https";
    EXPECT_FALSE(HttpClient::Perform(https).Completed) << "http is not allowed where only https is";
}

TEST(HttpClient, FileAddressesReadFilesWithAnyNameOnlyWhereFileIsAllowed) {
    const TempFolder folder("http-file");
    // The name holds characters with a meaning in a URL: an unescaped # would start a fragment and
    // a % an escape. " #1%.save" has to become "%20%231%25.save".
    const std::filesystem::path file = folder / std::filesystem::u8path("云 存档 #1%.save");
    // Six bytes, counted explicitly because the first is a zero; reading them back shows that the
    // body is not cut there.
    std::ofstream(file, std::ios::binary) << std::string("\0\x01save", 6);
    const std::string url = HttpClient::FileUrl(file);
    EXPECT_THAT(url, ::testing::StartsWith("file:///"));
    EXPECT_THAT(url, HasSubstr("%20%231%25.save"));

    HttpRequest request;
    request.Url = url;
    request.Protocols = "file";
    const auto read = HttpClient::Perform(request);
    EXPECT_TRUE(read.Success) << read.Error;
    EXPECT_EQ(read.Body, std::string("\0\x01save", 6));

    // The same URL that has just been read fails once file is not among the schemes, so access
    // depends on the list and not on the address.
    request.Protocols = "http,https";
    EXPECT_FALSE(HttpClient::Perform(request).Completed);
    request.Protocols = "file";
    request.Url = HttpClient::FileUrl(folder / "missing.save");
    EXPECT_FALSE(HttpClient::Perform(request).Success);
}

// A self-signed certificate for 127.0.0.1 only, made by the openssl program.
struct Certificate {
    std::filesystem::path Cert, Key;
};
// -nodes leaves the key without a passphrase, so the server can load it unattended. The address is
// also given as a subject alternative name of type IP, which is what a client compares when it
// connects to an address.
std::optional<Certificate> MakeCertificate(const TempFolder& folder) {
    Certificate made{folder / "cert.pem", folder / "key.pem"};
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj "
                                "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                made.Key.string() + " -out " + made.Cert.string() + " >/dev/null 2>&1";
    // A non-zero status, as when openssl is not installed, gives an empty optional, which the test
    // reports with a hint.
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return made;
}

TEST(HttpClient, TlsPeersAndHostNamesAreVerified) {
    const TempFolder folder("http-tls");
    const auto certificate = MakeCertificate(folder);
    ASSERT_TRUE(certificate) << "the openssl program (scripts/install-deps) makes the test certificate";
    Serving<httplib::SSLServer> server(certificate->Cert.c_str(), certificate->Key.c_str());
    ASSERT_TRUE(server.Valid());
    const std::string port = std::to_string(server.Port());

    // Not signed by anything the system trusts: refused.
    const auto untrusted = Get("https://127.0.0.1:" + port + "/hello");
    EXPECT_FALSE(untrusted.Completed);
    EXPECT_THAT(untrusted.Error, HasSubstr("certificate"));
    // Trusted: the same server answers.
    const auto trusted = Get("https://127.0.0.1:" + port + "/hello", certificate->Cert);
    // Only the CA file differs from the refused request, so trust in the certificate is what
    // decides.
    EXPECT_TRUE(trusted.Success) << trusted.Error;
    EXPECT_EQ(trusted.Body, "hello");
    // Trusted, but not for this name: refused.
    const auto otherName = Get("https://localhost:" + port + "/hello", certificate->Cert);
    EXPECT_FALSE(otherName.Completed);
    EXPECT_THAT(otherName.Error, HasSubstr("certificate")) << "refused for its name, not unreachable";
}

}  // namespace
}  // namespace TOVAMI::Testing
