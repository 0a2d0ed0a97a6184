#include "chart/StringEncryptor.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Utf8.h"

using TOVAMI::Utils::AppendUtf8;
using TOVAMI::Utils::Tools::StringEncryptor;
using namespace std::string_literals;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

std::string Printable(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

// Canonical generalised UTF-8 of code units: a high surrogate followed by a low one is one code
// point, any other surrogate keeps its three-byte form.
std::string Wtf8(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace

TEST(StringEncryptor, CipherTextLengthFollowsTheBlocks) {
    // BOM + text, padded up to whole 16-byte blocks (a full extra block at exactly 16), in Base64.
    const struct {
        std::string text;
        std::size_t base64Length;
    } cases[] = {
        {"A", 24},
        {"é", 24},
        {std::string(12, 'x'), 24},  // 15 bytes
        {std::string(13, 'x'), 44},  // 16 bytes: one block of padding more
        {"谱面谱面谱", 44},          // 3 + 15 bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringEncryptor::Encrypt(c.text).size(), c.base64Length) << c.text;
    }
}

TEST(StringEncryptor, DecryptUndoesEncrypt) {
    const std::string cases[] = {
        "A",
        "{\"LastSaveTimestamp\":1700000000000,\"IntDict\":{}}",
        "谱面读取失败\n第 2 行",
        "😀 emoji and ＡＳＣＩＩ look-alikes",
        "nul\0inside"s,
        "\uFEFFleading mark kept",  // only the one BOM that Encrypt adds is dropped
        "\r\n\t ",
        std::string(5000, 'z'),
    };
    for (const auto& text : cases) {
        const std::string cipher = StringEncryptor::Encrypt(text);
        EXPECT_EQ(StringEncryptor::Decrypt(cipher), text) << Printable(text);
        std::string viaTry = "stale";
        EXPECT_TRUE(StringEncryptor::TryDecrypt(cipher, viaTry));
        EXPECT_EQ(viaTry, text);
    }
    // The same text gives the same cipher text: a fixed IV.
    EXPECT_EQ(StringEncryptor::Encrypt("same"), StringEncryptor::Encrypt("same"));
}

TEST(StringEncryptor, SurrogatesAndBrokenBytesAreWrittenAsReplacementCharacters) {
    const struct {
        std::string input;
        std::string decrypted;
    } cases[] = {
        {"\xED\xA0\x80", "\uFFFD"},                      // lone high surrogate
        {"x\xED\xB0\x80y", "x\uFFFDy"},                  // lone low surrogate
        {"\xED\xA0\xBD\xED\xB8\x80", "😀"},               // a pair kept as two units joins up
        {"\xED\xB8\x80\xED\xA0\xBD", "\uFFFD\uFFFD"},    // low before high is no pair
        {StringEncryptor::Inverse("\u23FF"), "\uFFFD"},  // what Inverse leaves behind
        {"a\xFFz", "a\uFFFDz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringEncryptor::Decrypt(StringEncryptor::Encrypt(c.input)), c.decrypted)
            << Printable(c.input);
    }
}

TEST(StringEncryptor, EmptyTextsAreArgumentErrorsNamingTheParameter) {
    const auto message = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const std::invalid_argument& error) {
            return error.what();
        }
        return "no std::invalid_argument";
    };
    EXPECT_NE(message([] { StringEncryptor::Encrypt(""); }).find("plainText"), std::string::npos);
    EXPECT_NE(message([] { StringEncryptor::Decrypt(""); }).find("cipherStr"), std::string::npos);
    EXPECT_NE(message([] { StringEncryptor::Decrypt(" \r\n\t"); }).find("cipherStr"), std::string::npos);
}

TEST(StringEncryptor, MalformedCipherTextFailsAndTryDecryptGivesEmpty) {
    // Two blocks; flipping the top bit of byte 15 of the first block turns the final padding
    // byte 0x0C into 0x8C whatever the key is.
    std::string raw = StringEncryptor::Base64Decode(StringEncryptor::Encrypt(std::string(17, 'p')));
    ASSERT_EQ(raw.size(), 32u);
    raw[15] = static_cast<char>(raw[15] ^ 0x80);
    const std::string badPadding = StringEncryptor::Base64Encode(raw);

    const std::string valid = StringEncryptor::Encrypt("valid");
    enum class Fails { AsArgument, AsCipher };
    const struct {
        std::string cipher;
        Fails kind;
    } cases[] = {
        {"abc*", Fails::AsArgument},
        {"QUJD-w==", Fails::AsArgument},    // URL-safe alphabet
        {"ＱＵＪＤ", Fails::AsArgument},    // full-width letters
        {valid + "\v", Fails::AsArgument},  // only space, tab, CR and LF are skipped
        {valid.substr(0, valid.size() - 1), Fails::AsArgument},
        {"QUJ", Fails::AsArgument},
        {"QU=D", Fails::AsArgument},
        {"Q===", Fails::AsArgument},
        {"====", Fails::AsArgument},
        {"QQ==QQ==", Fails::AsArgument},
        {"QUJDRA=", Fails::AsArgument},
        {"QUJD", Fails::AsCipher},  // 3 bytes: not a whole block
        {StringEncryptor::Base64Encode(StringEncryptor::Base64Decode(valid) + "xyz"), Fails::AsCipher},
        {badPadding, Fails::AsCipher},
    };
    for (const auto& c : cases) {
        if (c.kind == Fails::AsArgument) {
            EXPECT_THROW(StringEncryptor::Decrypt(c.cipher), std::invalid_argument) << Printable(c.cipher);
        } else {
            EXPECT_THROW(StringEncryptor::Decrypt(c.cipher), std::runtime_error) << Printable(c.cipher);
        }
        std::string decrypted = "stale";
        EXPECT_FALSE(StringEncryptor::TryDecrypt(c.cipher, decrypted)) << Printable(c.cipher);
        EXPECT_EQ(decrypted, "");
    }
}

TEST(StringEncryptor, WhiteSpaceInsideTheBase64IsSkipped) {
    const std::string text = "spread over lines";
    const std::string cipher = StringEncryptor::Encrypt(text);
    std::string spaced;
    for (std::size_t i = 0; i < cipher.size(); ++i) {
        spaced += cipher[i];
        if (i % 5 == 0) spaced += " \r\n\t"[i % 4];
    }
    EXPECT_EQ(StringEncryptor::Decrypt("\n" + spaced + "\r\n"), text);
    // Also between the data and the padding.
    EXPECT_EQ(StringEncryptor::Decrypt(cipher.substr(0, cipher.size() - 1) + " =\n"), text);
}

TEST(Base64, EncodesAndDecodesTheStandardForm) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringEncryptor::Base64Encode(c.bytes), c.text);
        EXPECT_EQ(StringEncryptor::Base64Decode(c.text), c.bytes);
    }
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(StringEncryptor::Base64Decode(StringEncryptor::Base64Encode(all)), all);
    // Bits below the last whole byte are not checked.
    EXPECT_EQ(StringEncryptor::Base64Decode("Zh=="), "f");
}

TEST(StringEncryptor, DecodeTextFollowsTheByteOrderMark) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"\xEF\xBB\xBFhi", "hi"},
        {"hi", "hi"},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\uFEFFx"},  // only the first mark is dropped
        {"\xFF\xFEh\0i\0"s, "hi"},                 // UTF-16 LE
        {"\xFE\xFF\0h\0i"s, "hi"},                 // UTF-16 BE
        {"\xFF\xFE\x3D\xD8\x00\xDE"s, "😀"},
        {"\xFF\xFE\x3D\xD8x\0"s, "\uFFFDx"},         // high surrogate without its partner
        {"\xFF\xFE\x00\xDC"s, "\uFFFD"},             // lone low surrogate
        {"\xFF\xFEx\0y"s, "x\uFFFD"},                // half a unit at the end
        {"\xFF\xFE\0"s, "\uFFFD"},                   // three bytes: UTF-16, not UTF-32
        {"\xFF\xFE\0\0h\0\0\0"s, "h"},               // UTF-32 LE
        {"\0\0\xFE\xFF\0\0\0h\0\x01\xF6\0"s, "h😀"},  // UTF-32 BE
        {"\xFF\xFE\0\0\0\0\x11\0"s, "\uFFFD"},       // above U+10FFFF
        {"\xFF\xFE\0\0\0\xD8\0\0"s, "\uFFFD"},       // a surrogate value
        {"\xFF\xFE\0\0h\0\0\0i\0"s, "h\uFFFD"},      // a partial unit at the end
        {"\0\0\xFF\xFEx"s, "\0\0\uFFFD\uFFFDx"s},    // no mark: UTF-8
        // Ill-formed UTF-8: one U+FFFD per maximal subpart.
        {"a\xE2\x82z", "a\uFFFDz"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate is not UTF-8
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"ok\xF0\x9F\x98", "ok\uFFFD"},                    // cut short at the end
        {"\xFE\xFE\x80", "\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringEncryptor::DecodeText(c.bytes), c.text) << Printable(c.bytes);
    }
}

TEST(StringEncryptor, DigestsAreHexOfTheUtf8Bytes) {
    const struct {
        std::string text;
        std::string md5;
        std::string sha1;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"谱面 TOVAMI", "3A4A617189F0E46F0FBE578DAE8D9AD0", "ecd18a2220bba9391eb96ef0e7d348e08b898377"},
        // A lone surrogate is hashed as U+FFFD.
        {"\xED\xB0\x80", "9B759040321A408A5C7768B4511287A6", "9bdb77276c1852e1fb067820472812fcf6084024"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringEncryptor::EncryptMD5(c.text), c.md5) << c.text;
        EXPECT_EQ(StringEncryptor::EncryptSHA1(c.text), c.sha1) << c.text;
    }
}

TEST(StringEncryptor, InverseComplementsReversedCodeUnits) {
    EXPECT_EQ(StringEncryptor::Inverse("AB"), "\uFFBD\uFFBE");
    EXPECT_EQ(StringEncryptor::Inverse("😀"), "\u21FF\u27C2");  // D83D DE00 reversed and complemented
    EXPECT_EQ(StringEncryptor::Inverse(""), "");
    // Complements that meet as high + low surrogate form one supplementary character.
    EXPECT_EQ(StringEncryptor::Inverse("\u2300\u2400"), "\U0010FCFF");

    // Every single code unit, surrogates included.
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        std::string single;
        AppendUtf8(single, unit);
        std::string complement;
        AppendUtf8(complement, ~unit & 0xFFFF);
        const std::string inverted = StringEncryptor::Inverse(single);
        ASSERT_EQ(inverted, complement) << std::hex << static_cast<unsigned>(unit);
        ASSERT_EQ(StringEncryptor::Inverse(inverted), single) << std::hex << static_cast<unsigned>(unit);
    }
}

TEST(StringEncryptor, InverseTwiceGivesBackAnyTextOfUnits) {
    // Units at the edges of the UTF-8 lengths and of both surrogate ranges, and the BMP blocks
    // whose complements are surrogates; every sequence of up to three of them.
    const std::u16string pool = {0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0x2300, 0x23FF, 0x2400,
                                 0x27FF, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
    std::vector<std::u16string> texts = {u""};
    for (int length = 1; length <= 3; ++length) {
        std::vector<std::u16string> longer;
        for (const auto& text : texts) {
            if (static_cast<int>(text.size()) != length - 1) continue;
            for (const char16_t unit : pool) longer.push_back(text + unit);
        }
        texts.insert(texts.end(), longer.begin(), longer.end());
    }
    for (const auto& units : texts) {
        std::u16string expected(units.rbegin(), units.rend());
        for (auto& unit : expected) unit = static_cast<char16_t>(~unit);
        const std::string text = Wtf8(units);
        const std::string inverted = StringEncryptor::Inverse(text);
        ASSERT_EQ(inverted, Wtf8(expected)) << Printable(text);
        ASSERT_EQ(StringEncryptor::Inverse(inverted), text) << Printable(text);
    }
}

// ---- Against the openssl command line --------------------------------------------------------

namespace {

class OpenSslCli {
public:
    OpenSslCli() {
        char pattern[] = "/tmp/tovami-cipher-XXXXXX";
        if (mkdtemp(pattern) != nullptr) folder_ = pattern;
    }
    ~OpenSslCli() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    static bool Available() { return std::system("openssl version >/dev/null 2>&1") == 0; }

    // Runs `openssl enc -aes-128-cbc` with the configured key and IV over `input`; nullopt and
    // a test failure when it does not succeed.
    std::optional<std::string> Run(const std::string& input, bool encrypt, bool oneLine = true) const {
        const auto in = folder_ / "in";
        const auto out = folder_ / "out";
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = "openssl enc -aes-128-cbc " + std::string(encrypt ? "-e" : "-d") +
                                    " -K " + Hex(StringEncryptor::Key()) + " -iv " +
                                    Hex(StringEncryptor::Iv()) + " -base64" + (oneLine ? " -A" : "") +
                                    " -in '" + in.string() + "' -out '" + out.string() + "' 2>'" +
                                    (folder_ / "err").string() + "'";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << command << "\n" << Read(folder_ / "err");
            return std::nullopt;
        }
        return Read(out);
    }

private:
    static std::string Hex(const std::string& bytes) {
        std::string out;
        char pair[3];
        for (const char c : bytes) {
            std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
            out += pair;
        }
        return out;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path folder_;
};

}  // namespace

TEST(StringEncryptorOpenSsl, EncryptMatchesTheCommandLineByteForByte) {
    if (!OpenSslCli::Available()) GTEST_SKIP() << "openssl command line not installed";
    const OpenSslCli openssl;
    const std::string texts[] = {"A", std::string(13, 'x'), "谱面读取失败\n😀", std::string(300, 'q') + "é"};
    for (const auto& text : texts) {
        const std::string cipher = StringEncryptor::Encrypt(text);
        EXPECT_EQ(openssl.Run(kBom + text, true), cipher) << text;
        EXPECT_EQ(openssl.Run(cipher, false), kBom + text) << text;
    }
}

TEST(StringEncryptorOpenSsl, DecryptReadsWhatTheCommandLineWrote) {
    if (!OpenSslCli::Available()) GTEST_SKIP() << "openssl command line not installed";
    const OpenSslCli openssl;
    const struct {
        std::string plainBytes;
        std::string text;
    } cases[] = {
        {kBom + "谱面", "谱面"},
        {"no mark", "no mark"},
        {"\xFF\xFEO\0K\0=\xD8\0\xDE"s, "OK😀"},  // UTF-16 LE
        {"\xFE\xFF\0O\0K"s, "OK"},              // UTF-16 BE
        {"\xFF\xFE\0\0O\0\0\0"s, "O"},          // UTF-32 LE
        {kBom + "cut \xE2\x82", "cut \uFFFD"},
    };
    for (const auto& c : cases) {
        const auto cipher = openssl.Run(c.plainBytes, true);
        ASSERT_TRUE(cipher.has_value());
        EXPECT_EQ(StringEncryptor::Decrypt(*cipher), c.text) << Printable(c.plainBytes);
    }
    // Without -A the tool breaks its Base64 into lines of 64; the line breaks are skipped.
    const std::string longText(200, 'L');
    const auto broken = openssl.Run(kBom + longText, true, false);
    ASSERT_TRUE(broken.has_value());
    EXPECT_NE(broken->find('\n'), std::string::npos);
    EXPECT_EQ(StringEncryptor::Decrypt(*broken), longText);
}
