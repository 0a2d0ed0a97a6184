#pragma once
// The gift-code redemption protocol: the signed request body and the signed answer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TOVAMI::Network {

// One granted item: "N_<currency>" with a number of units, or "A_<avatar id>".
struct TapGiftContent {
    std::string Name;
    std::int32_t Number = 0;
    bool operator==(const TapGiftContent&) const = default;

    // Reads the JSON array of the answer's content. Throws std::runtime_error when it is not one.
    static std::vector<TapGiftContent> ParseList(std::string_view json);
};

struct TapGiftResponse {
    std::string ActivityId;   // "activity_id"
    std::string NonceStr;     // "nonce_str"
    std::int32_t Timestamp = 0;
    std::string ContentJson;  // "content": the granted items, itself JSON text
    std::string ReturnSign;   // "sign": over time stamp and nonce
    std::string ContentSign;  // "c_sign": over time stamp and content
    bool Success = false;
    std::int32_t ErrorCode = 0;  // "error"
    std::string ClientId;        // the client identifier the signatures are checked against

    // Reads an answer body; unknown members are ignored, missing ones keep their defaults.
    // Throws std::runtime_error when the body is empty, not a JSON object, or a member has the
    // wrong type.
    static TapGiftResponse Parse(std::string_view body, std::string clientId);

    // Both signatures are there and equal the SHA-1 of time stamp + nonce + client identifier
    // and of time stamp + content + client identifier.
    bool CheckSign() const;
    // The text of ErrorCode.
    std::string GetErrorLog() const;
    static std::string ErrorText(std::int32_t code);
};

// The request body: compact JSON, members in protocol order, signed.
struct TapGiftRequest {
    std::string ClientId;
    std::string GiftCode;     // trimmed
    std::string CharacterId;  // the account's object identifier
    std::string NonceStr;     // 5 decimal digits
    std::int32_t Timestamp = 0;

    // SHA-1 (lowercase hexadecimal) of decimal Timestamp + NonceStr + ClientId.
    std::string Sign() const;
    std::string ToJson() const;
    // A request stamped now with a random nonce.
    static TapGiftRequest Make(std::string clientId, std::string_view giftCode, std::string characterId);
};

}  // namespace TOVAMI::Network
