#include "chart/StringEncryptor.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <climits>
#include <memory>
#include <stdexcept>

#include "common/BuildConfig.h"
#include "common/Utf8.h"

namespace TOVAMI::Utils::Tools {

namespace {

constexpr char32_t kReplacement = U'\uFFFD';
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

constexpr bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
constexpr bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
constexpr char32_t CombineSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// ---- UTF-8 -------------------------------------------------------------------------------------

// Standard UTF-8 of a text that may hold WTF-8 surrogates: a high surrogate followed by a low
// one becomes their code point, any other surrogate or ill-formed byte becomes U+FFFD.
std::string ToStandardUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = NextCodePoint(text, pos, true);
        if (IsHighSurrogate(cp)) {
            std::size_t after = pos;
            const char32_t next = after < text.size() ? NextCodePoint(text, after, true) : 0;
            if (IsLowSurrogate(next)) {
                cp = CombineSurrogates(cp, next);
                pos = after;
            } else {
                cp = kReplacement;
            }
        } else if (IsLowSurrogate(cp)) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// ---- UTF-16 ------------------------------------------------------------------------------------

std::u16string ToUtf16Units(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = NextCodePoint(text, pos, true);
        if (cp >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
    }
    return units;
}

// UTF-8 of code units; a unit without its partner stays a surrogate (WTF-8) when `keepLone`,
// else becomes U+FFFD.
std::string FromUtf16Units(std::u16string_view units, bool keepLone) {
    std::string out;
    out.reserve(units.size() * 3);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (IsHighSurrogate(cp) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            cp = CombineSurrogates(cp, units[++i]);
        } else if (IsSurrogate(cp) && !keepLone) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// ---- Decoding of plaintext bytes ---------------------------------------------------------------

std::string DecodeUtf8Bytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) AppendUtf8(out, NextCodePoint(bytes, pos, false));
    return out;
}

std::string DecodeUtf16Bytes(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    std::string out = FromUtf16Units(units, false);
    if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);  // a half unit at the end
    return out;
}

std::string DecodeUtf32Bytes(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        char32_t cp = 0;
        for (int k = 0; k < 4; ++k) {
            const auto byte = static_cast<unsigned char>(bytes[i + (bigEndian ? k : 3 - k)]);
            cp = (cp << 8) | byte;
        }
        AppendUtf8(out, cp > 0x10FFFF || IsSurrogate(cp) ? kReplacement : cp);
    }
    if (bytes.size() % 4 != 0) AppendUtf8(out, kReplacement);  // a partial unit at the end
    return out;
}

// ---- Base64 ------------------------------------------------------------------------------------

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> MakeBase64Values() {
    std::array<signed char, 256> values{};
    for (auto& v : values) v = -1;
    for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i) {
        values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
    }
    return values;
}
constexpr std::array<signed char, 256> kBase64Values = MakeBase64Values();

constexpr bool IsBase64Space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Hex(unsigned value) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    return std::string{digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// Strict decoding; on failure returns false with the reason in `error`.
bool TryBase64Decode(std::string_view text, std::string& out, std::string& error) {
    out.clear();
    out.reserve(text.size() / 4 * 3);
    std::array<unsigned char, 4> quantum{};
    int filled = 0;         // places of the current quantum taken, padding included
    int padding = 0;        // '=' seen in the current quantum
    bool finished = false;  // a padded quantum ended the data
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBase64Space(c)) continue;
        if (finished) {
            error = "data after the padding at offset " + std::to_string(i);
            return false;
        }
        if (c == '=') {
            if (filled < 2) {
                error = "'=' in place of data at offset " + std::to_string(i);
                return false;
            }
            ++padding;
            quantum[filled++] = 0;
        } else {
            const signed char value = kBase64Values[static_cast<unsigned char>(c)];
            if (value < 0) {
                error =
                    "character 0x" + Hex(static_cast<unsigned char>(c)) + " at offset " + std::to_string(i);
                return false;
            }
            if (padding > 0) {
                error = "data after '=' at offset " + std::to_string(i);
                return false;
            }
            quantum[filled++] = static_cast<unsigned char>(value);
        }
        if (filled == 4) {
            out += static_cast<char>((quantum[0] << 2) | (quantum[1] >> 4));
            if (padding < 2) out += static_cast<char>(((quantum[1] & 0x0F) << 4) | (quantum[2] >> 2));
            if (padding < 1) out += static_cast<char>(((quantum[2] & 0x03) << 6) | quantum[3]);
            finished = padding > 0;
            filled = 0;
        }
    }
    if (filled != 0) {
        error = "length is not a multiple of 4";
        return false;
    }
    return true;
}

// ---- OpenSSL -----------------------------------------------------------------------------------

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::string AesCbc(std::string_view input, bool encrypt) {
    const std::string& key = StringEncryptor::Key();
    const std::string& iv = StringEncryptor::Iv();
    if (input.size() > static_cast<std::size_t>(INT_MAX) - 32) {
        throw std::length_error("text too long to encrypt");
    }
    const int inputLength = static_cast<int>(input.size());
    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, Bytes(key), Bytes(iv),
                                      encrypt ? 1 : 0) != 1) {
        ERR_clear_error();
        throw std::runtime_error("cannot set up AES-128-CBC");
    }
    std::string out(input.size() + 16, '\0');
    auto* target = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(context.get(), target, &written, Bytes(input), inputLength) != 1 ||
        EVP_CipherFinal_ex(context.get(), target + written, &last) != 1) {
        ERR_clear_error();  // the queue is per thread and would only grow
        throw std::runtime_error(encrypt ? "AES-128-CBC encryption failed"
                                         : "cipherStr does not decrypt: bad padding");
    }
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

std::string Digest(const EVP_MD* algorithm, std::string_view text, bool upperCase) {
    const std::string bytes = ToStandardUtf8(text);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, algorithm, nullptr) != 1) {
        ERR_clear_error();
        throw std::runtime_error("digest failed");
    }
    constexpr std::string_view upper = "0123456789ABCDEF";
    constexpr std::string_view lower = "0123456789abcdef";
    const std::string_view digits = upperCase ? upper : lower;
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace

const std::string& StringEncryptor::Key() {
    return Global::BuildConfig::Current().CipherKey;
}

const std::string& StringEncryptor::Iv() {
    return Global::BuildConfig::Current().CipherIv;
}

std::string StringEncryptor::Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    const auto at = [&](std::size_t k) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[k]));
    };
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned group = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += kBase64Alphabet[(group >> 18) & 0x3F];
        out += kBase64Alphabet[(group >> 12) & 0x3F];
        out += kBase64Alphabet[(group >> 6) & 0x3F];
        out += kBase64Alphabet[group & 0x3F];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned group = (at(i) << 16) | (two ? at(i + 1) << 8 : 0);
        out += kBase64Alphabet[(group >> 18) & 0x3F];
        out += kBase64Alphabet[(group >> 12) & 0x3F];
        out += two ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

std::string StringEncryptor::Base64Decode(std::string_view text) {
    std::string out;
    std::string error;
    if (!TryBase64Decode(text, out, error)) throw std::invalid_argument("invalid Base64 text: " + error);
    return out;
}

std::string StringEncryptor::DecodeText(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t n = bytes.size();
    if (n >= 3 && bytes.substr(0, 3) == kUtf8Bom) return DecodeUtf8Bytes(bytes.substr(3));
    if (n >= 2 && at(0) == 0xFE && at(1) == 0xFF) return DecodeUtf16Bytes(bytes.substr(2), true);
    if (n >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
        // FF FE 00 00 is the UTF-32 mark, though it could also start UTF-16 text with a U+0000.
        if (n >= 4 && at(2) == 0 && at(3) == 0) return DecodeUtf32Bytes(bytes.substr(4), false);
        return DecodeUtf16Bytes(bytes.substr(2), false);
    }
    if (n >= 4 && at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) {
        return DecodeUtf32Bytes(bytes.substr(4), true);
    }
    return DecodeUtf8Bytes(bytes);
}

std::string StringEncryptor::Encrypt(std::string_view plainText) {
    if (plainText.empty()) throw std::invalid_argument("plainText must not be empty");
    std::string bytes(kUtf8Bom);
    bytes += ToStandardUtf8(plainText);
    return Base64Encode(AesCbc(bytes, true));
}

std::string StringEncryptor::Decrypt(std::string_view cipherStr) {
    std::string cipherBytes;
    std::string error;
    if (!TryBase64Decode(cipherStr, cipherBytes, error)) {
        throw std::invalid_argument("cipherStr is not valid Base64: " + error);
    }
    if (cipherBytes.empty()) throw std::invalid_argument("cipherStr must not be empty");
    if (cipherBytes.size() % 16 != 0) {
        throw std::runtime_error("cipherStr does not decrypt: " + std::to_string(cipherBytes.size()) +
                                 " bytes is not a whole number of 16-byte blocks");
    }
    return DecodeText(AesCbc(cipherBytes, false));
}

bool StringEncryptor::TryDecrypt(std::string_view cipherStr, std::string& decrypted) {
    try {
        std::string text = Decrypt(cipherStr);
        decrypted = std::move(text);
        return true;
    } catch (...) {
        decrypted.clear();
        return false;
    }
}

std::string StringEncryptor::EncryptMD5(std::string_view encryptContent) {
    return Digest(EVP_md5(), encryptContent, true);
}

std::string StringEncryptor::EncryptSHA1(std::string_view signString) {
    return Digest(EVP_sha1(), signString, false);
}

std::u16string StringEncryptor::ToUtf16(std::string_view text) { return ToUtf16Units(text); }

std::string StringEncryptor::FromUtf16(std::u16string_view units) { return FromUtf16Units(units, true); }

std::string StringEncryptor::Inverse(std::string_view input) {
    const std::u16string units = ToUtf16Units(input);
    std::u16string inverted(units.size(), u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        inverted[i] = static_cast<char16_t>(~units[units.size() - 1 - i]);
    }
    return FromUtf16Units(inverted, true);
}

}  // namespace TOVAMI::Utils::Tools
