#pragma once
// The one text cipher of the game (AES-128-CBC, PKCS#7, Base64) and its digests. Its exact form
// is a stored-data format: charts and saved profiles are readable only with the same key and IV.
//
// Text is UTF-8. Where a text came out of Inverse it may hold lone UTF-16 surrogates, kept in
// their three-byte form (WTF-8); everything that turns text into bytes (Encrypt, the digests)
// writes such a surrogate as U+FFFD, the way a standard UTF-8 encoder does.

#include <string>
#include <string_view>

namespace TOVAMI::Utils::Tools {

class StringEncryptor {
public:
    // UTF-8 BOM + the text's UTF-8, encrypted, as Base64. Throws std::invalid_argument for "".
    static std::string Encrypt(std::string_view plainText);
    // Throws std::invalid_argument (empty or not Base64) or std::runtime_error (bad padding).
    static std::string Decrypt(std::string_view cipherStr);
    // Decrypt; on any failure false and "".
    static bool TryDecrypt(std::string_view cipherStr, std::string& decrypted);

    static std::string EncryptMD5(std::string_view encryptContent);  // 32 upper-case hex digits
    static std::string EncryptSHA1(std::string_view signString);     // 40 lower-case hex digits
    // Reversed text of 16-bit complemented UTF-16 code units; lone surrogates kept as WTF-8.
    static std::string Inverse(std::string_view input);
    // Text as UTF-16 code units and back, for the saved texts that are cut by code unit. Lone
    // surrogates survive both ways (WTF-8).
    static std::u16string ToUtf16(std::string_view text);
    static std::string FromUtf16(std::u16string_view units);

    // The configured key and IV (16 ASCII characters each). Throw std::runtime_error when the
    // build configuration is missing or invalid.
    static const std::string& Key();
    static const std::string& Iv();

    // Standard Base64 with '=' padding and no line breaks.
    static std::string Base64Encode(std::string_view bytes);
    // Strict Base64: space, tab, CR and LF are skipped; any other character outside the
    // alphabet, a length that is not a multiple of 4 or misplaced '=' throws
    // std::invalid_argument. Bits beyond the last whole byte are ignored.
    static std::string Base64Decode(std::string_view text);

    // Bytes to UTF-8 text as Decrypt reads its plaintext: a leading byte-order mark (UTF-8,
    // UTF-16 LE/BE, UTF-32 LE/BE) selects the encoding and is dropped, otherwise UTF-8; invalid
    // sequences become U+FFFD.
    static std::string DecodeText(std::string_view bytes);
};

}  // namespace TOVAMI::Utils::Tools
