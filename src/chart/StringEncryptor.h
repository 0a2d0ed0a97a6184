#pragma once
// The one text cipher of the game (AES-128-CBC, PKCS#7, Base64) and its digests. Its exact form
// is a stored-data format: charts and saved profiles are readable only with the same key and IV.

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

    // The configured key and IV (16 ASCII characters each).
    static const std::string& Key();
    static const std::string& Iv();
};

}  // namespace TOVAMI::Utils::Tools
