// The gift-code server's answer on arbitrary bytes: read or refused with std::runtime_error; the
// signature check and the content list never fail otherwise.

#include "online/TapGift.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

using TOVAMI::Network::TapGiftContent;
using TOVAMI::Network::TapGiftResponse;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    TapGiftResponse answer;
    try {
        answer = TapGiftResponse::Parse(body, "fuzz-client");
    } catch (const std::runtime_error&) {
        return 0;
    }
    (void)answer.CheckSign();
    (void)answer.GetErrorLog();
    try {
        (void)TapGiftContent::ParseList(answer.ContentJson);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
