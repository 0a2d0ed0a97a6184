/*
 * Carries out one libcurl request per call and reports failures in the Response instead of
 * throwing them. Send runs the global setup on the calling thread and then moves Perform to a
 * background thread. Perform creates its own curl handle, header list and Transfer, the state that
 * the Collect and Progress callbacks reach through their user pointer. A failed transfer leaves
 * Completed unset, while a full answer with a bad HTTP status is completed but not successful.
 */
#include "online/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

#include "online/Background.h"

namespace TOVAMI::Network {

namespace {

// Once per process, on the main thread, before the first background thread exists: curl's and
// OpenSSL's global state must outlive every request.
void EnsureGlobalInit() {
    // The static keeps the result code, so after a failed start each later call throws the same
    // error without trying again.
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) throw std::runtime_error(std::string("libcurl cannot start: ") + curl_easy_strerror(code));
}

struct Transfer {
    std::string Body;
    std::size_t Limit = 0;
    bool TooLarge = false;
    const std::atomic<bool>* Stop = nullptr;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Checked before appending, so Body never exceeds Limit. With a limit of 10 and 6 bytes held,
    // a block of 4 is accepted and one of 5 aborts.
    if (transfer->Body.size() + bytes > transfer->Limit) {
        // Curl reports the abort as a plain write error; this flag lets Perform name the real
        // cause.
        transfer->TooLarge = true;
        return 0;  // aborts the transfer
    }
    transfer->Body.append(data, bytes);
    return bytes;
}

// A non-zero result makes curl abort the transfer. Relaxed order is enough because no other data
// is read on the strength of the flag.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<Transfer*>(user);
    return transfer->Stop && transfer->Stop->load(std::memory_order_relaxed) ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpClient::Response HttpClient::Perform(const HttpRequest& request, const std::atomic<bool>* stop) {
    Response response;
    try {
        EnsureGlobalInit();
    } catch (const std::exception& error) {
        response.Error = error.what();
        return response;
    }
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        response.Error = "libcurl cannot make a request";
        return response;
    }
    Transfer transfer;
    transfer.Limit = request.MaxBodyBytes;
    transfer.Stop = stop;
    curl_slist* list = nullptr;
    for (const std::string& header : request.Headers) {
        curl_slist* appended = curl_slist_append(list, header.c_str());
        if (!appended) {
            // A failed append leaves the earlier list intact, and the unique_ptr does not own it
            // yet, so it must be freed here.
            curl_slist_free_all(list);
            response.Error = "out of memory";
            return response;
        }
        list = appended;
    }
    const std::unique_ptr<curl_slist, ListDeleter> headers(list);

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.Protocols.c_str());
    // A redirect is returned to the caller as it is, so a 302 ends as completed but unsuccessful.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.CaFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.CaFile.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.Timeout.count()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: we run on many threads
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // Curl calls the progress function only while NOPROGRESS is 0; without this line the stop flag
    // would go unnoticed.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (request.Method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // Curl keeps the pointer and does not copy the body, so the request must stay alive until
        // the transfer ends. The explicit size allows zero bytes in it.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.Body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
    } else if (request.Method != "GET") {
        response.Error = "unsupported method " + request.Method;
        return response;
    }

    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    // Read before the error check so that a failed transfer also reports a status if one arrived;
    // otherwise it stays 0.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.Status = status;
    if (code != CURLE_OK) {
        response.Error = transfer.TooLarge ? "the answer is larger than " + std::to_string(request.MaxBodyBytes) + " bytes"
                                           : std::string(curl_easy_strerror(code));
        return response;
    }
    response.Completed = true;
    response.Body = std::move(transfer.Body);
    const bool http = request.Url.starts_with("http");
    // Other schemes such as file have no HTTP status, so finishing the transfer counts as success.
    // For HTTP, 204 succeeds and 304 does not.
    response.Success = !http || (status >= 200 && status < 300);
    if (!response.Success) response.Error = "HTTP status " + std::to_string(status);
    return response;
}

Engine::Task<HttpClient::Response> HttpClient::Send(HttpRequest request) {
    try {
        EnsureGlobalInit();
    } catch (const std::exception&) {
        // Perform reports it.
    }
    return RunInBackground<Response>(
        [request = std::move(request)](const std::atomic<bool>& stop) { return Perform(request, &stop); });
}

std::string HttpClient::FileUrl(const std::filesystem::path& absolutePath) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : absolutePath.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += Hex[c >> 4];
            url += Hex[c & 15];
        }
    }
    return url;
}

}  // namespace TOVAMI::Network
