/*
 * Builds signed gift-code requests and reads and checks the answers to them. Make() fills in a
 * request, and ToJson() signs and writes it. TapGiftResponse::Parse() takes the answer's body with
 * the client id, which CheckSign() needs to recompute both signatures. The gift items travel as a
 * JSON text inside the answer, and ParseList() reads that text in a separate step. The parsers
 * throw std::runtime_error on malformed data, while a missing or null member counts as empty or
 * zero.
 */
#include "online/TapGift.h"

#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

#include "chart/StringEncryptor.h"
#include "common/Utf8.h"

namespace TOVAMI::Network {

namespace {

using Json = nlohmann::ordered_json;
using Utils::Tools::StringEncryptor;

// Missing and null both read as an empty string; a value of another type throws, so a number is
// not quietly turned into text.
std::string ReadString(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) throw std::runtime_error(std::string("\"") + name + "\" is not a string");
    return it->get<std::string>();
}

std::int32_t ReadInt(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return 0;
    // A number written with a fraction or exponent, such as 5.0, is refused too, since the JSON
    // library stores it as floating point.
    if (!it->is_number_integer()) throw std::runtime_error(std::string("\"") + name + "\" is not a whole number");
    const auto value = it->get<std::int64_t>();
    // Checked at 64 bits before narrowing: 2147483648 throws here instead of wrapping to a
    // negative number.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error(std::string("\"") + name + "\" is out of range");
    return static_cast<std::int32_t>(value);
}

}  // namespace

// All or nothing: one bad entry throws and no items are returned. An empty array gives an empty
// list, and an entry without "number" counts 0.
std::vector<TapGiftContent> TapGiftContent::ParseList(std::string_view json) {
    const Json list = Json::parse(json.begin(), json.end(), nullptr, false);
    if (list.is_discarded() || !list.is_array()) throw std::runtime_error("the content is not a JSON array");
    std::vector<TapGiftContent> items;
    for (const Json& entry : list) {
        if (!entry.is_object()) throw std::runtime_error("an item of the content is not an object");
        items.push_back({ReadString(entry, "name"), ReadInt(entry, "number")});
    }
    return items;
}

TapGiftResponse TapGiftResponse::Parse(std::string_view body, std::string clientId) {
    const Json json = Json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw std::runtime_error("the answer is not a JSON object");
    TapGiftResponse response;
    response.ActivityId = ReadString(json, "activity_id");
    response.NonceStr = ReadString(json, "nonce_str");
    response.Timestamp = ReadInt(json, "timestamp");
    // Kept as the exact text received, because CheckSign() hashes it; parsing and writing it again
    // could change a space and break the match.
    response.ContentJson = ReadString(json, "content");
    response.ReturnSign = ReadString(json, "sign");
    response.ContentSign = ReadString(json, "c_sign");
    // A missing or null member leaves Success at its initial value; any other type than a boolean
    // throws.
    if (const auto success = json.find("success"); success != json.end() && !success->is_null()) {
        if (!success->is_boolean()) throw std::runtime_error("\"success\" is not true or false");
        response.Success = success->get<bool>();
    }
    response.ErrorCode = ReadInt(json, "error");
    response.ClientId = std::move(clientId);
    return response;
}

bool TapGiftResponse::CheckSign() const {
    // Parse() leaves a missing signature empty, so an answer lacking either one fails here before
    // any hashing.
    if (ReturnSign.empty() || ContentSign.empty()) return false;
    const std::string stamp = std::to_string(Timestamp);
    // The parts are joined with no separator and in this order. Stamp 1700000000, nonce "12345"
    // and client id "abc" hash as "170000000012345abc". The second signature puts the content text
    // in the nonce's place. Both comparisons are exact, letter case included.
    return ReturnSign == StringEncryptor::EncryptSHA1(stamp + NonceStr + ClientId) &&
           ContentSign == StringEncryptor::EncryptSHA1(stamp + ContentJson + ClientId);
}

std::string TapGiftResponse::GetErrorLog() const { return ErrorText(ErrorCode); }

std::string TapGiftResponse::ErrorText(std::int32_t code) {
    // Code 0, which Parse() also stores when "error" is missing, falls to the default text, so ask
    // for a message only once the request is known to have failed.
    switch (code) {
        case 100001: return "Input params was wrong.";
        case 100004: return "Input verify-code was wrong.";
        case 100005: return "Requested params was wrong.";
        case 100006: return "Requested CDKey was limited.";
        case 100008: return "Activity was out of time.";
        case 100009: return "Activity was paused.";
        case 100010: return "Server's region was wrong.";
        case 100011: return "Requested much times, please try again later.";
        case 100012: return "Requested CDKey was not enough.";
        case 100013: return "Requested CDKey was not signed.";
        case 100014: return "Server traffic is restricted.";
        case 100015: return "Send gift failed.";
        case 100016: return "Requested CDKey was invalid.";
        case 100017: return "User's request was limited.";
        case 100018: return "Activity was not able to request api.";
        case 100022: return "Application's region was wrong.";
        case 500001: return "TapTap server was broken.";
        case 500002: return "TapTap api was broken.";
        default: return "Received data was broken.";  // 100002, 100003, 100007, 100019–100021 and the rest
    }
}

std::string TapGiftRequest::Sign() const {
    // The same formula as the answer's ReturnSign, computed afresh from the fields on each call.
    return StringEncryptor::EncryptSHA1(std::to_string(Timestamp) + NonceStr + ClientId);
}

std::string TapGiftRequest::ToJson() const {
    Json body = Json::object();
    body["client_id"] = ClientId;
    body["gift_code"] = GiftCode;
    body["character_id"] = CharacterId;
    body["nonce_str"] = NonceStr;
    body["timestamp"] = Timestamp;
    // Signed while writing, so the signature matches the stamp, nonce and client id as they are
    // now; changing one of them later calls for a new ToJson().
    body["sign"] = Sign();
    // Compact, in the order of insertion. Invalid UTF-8 in a field becomes the replacement
    // character; the library's default handling would throw.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

TapGiftRequest TapGiftRequest::Make(std::string clientId, std::string_view giftCode, std::string characterId) {
    TapGiftRequest request;
    request.ClientId = std::move(clientId);
    request.GiftCode = std::string(Utils::TrimWhiteSpace(giftCode));
    request.CharacterId = std::move(characterId);
    // Seeded once and shared by all calls without a lock, so Make() must not run on two threads at
    // once.
    static std::mt19937 generator{std::random_device{}()};
    // Both bounds are included, so the nonce always has five digits.
    request.NonceStr = std::to_string(std::uniform_int_distribution<int>(10000, 99999)(generator));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    request.Timestamp = static_cast<std::int32_t>(seconds.count());
    return request;
}

}  // namespace TOVAMI::Network
