// Cipher text from outside (chart files, stored profiles, cloud-save files) goes through Decrypt.
// The first byte picks the way in: the rest as cipher text, or the rest as plaintext bytes that
// are encrypted here first, so the text decoding behind AES is reached too (random cipher text
// almost never ends in valid padding).

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "chart/StringEncryptor.h"
#include "common/BuildConfig.h"

using TOVAMI::Utils::Tools::StringEncryptor;

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// The cipher text of raw plaintext bytes, with no mark added.
std::string EncryptBytes(std::string_view plain) {
    const auto* key = reinterpret_cast<const unsigned char*>(StringEncryptor::Key().data());
    const auto* iv = reinterpret_cast<const unsigned char*>(StringEncryptor::Iv().data());
    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    std::string out(plain.size() + 16, '\0');
    auto* target = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int last = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key, iv) != 1 ||
        EVP_EncryptUpdate(context.get(), target, &written,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), target + written, &last) != 1) {
        __builtin_trap();
    }
    out.resize(static_cast<std::size_t>(written + last));
    return StringEncryptor::Base64Encode(out);
}

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsWellFormedUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < low || next > high) return false;
            low = 0x80, high = 0xBF;
        }
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TOVAMI::Global::BuildConfig::ValidateOrExit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool fromPlain = (data[0] & 1) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string cipher = fromPlain ? EncryptBytes(rest) : std::string(rest);

    std::string text;
    try {
        text = StringEncryptor::Decrypt(cipher);
    } catch (const std::invalid_argument&) {
        if (fromPlain) __builtin_trap();  // our own cipher text must always decrypt
        return 0;
    } catch (const std::runtime_error&) {
        if (fromPlain) __builtin_trap();
        return 0;
    }

    if (!IsWellFormedUtf8(text)) __builtin_trap();
    std::string viaTry = "stale";
    if (!StringEncryptor::TryDecrypt(cipher, viaTry) || viaTry != text) __builtin_trap();
    if (!text.empty() && StringEncryptor::Decrypt(StringEncryptor::Encrypt(text)) != text) __builtin_trap();
    if (StringEncryptor::Inverse(StringEncryptor::Inverse(text)) != text) __builtin_trap();
    return 0;
}
