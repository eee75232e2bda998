// The string helpers of the server client: form bodies, percent-encoding, digests, the lenient
// integer lookup and gzip files.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Classes/account/MyHttpHelpers.h"
#include "engine/base/Log.h"
#include "tests/TestFiles.h"

using testfiles::readFile;

namespace {
// Checks the request and reply helpers against fixed tables and real gzip files. The encoding,
// digest and integer lookup tests are plain input and output comparisons without shared state. The
// gzip tests write their own files under names from tempPath(), which carry the process id so that
// parallel test processes do not overwrite each other, and remove them at the end. Tests that
// provoke errors hold a QuietLog, which swaps the process-wide log sink for a silent one during
// its lifetime.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("dp-net-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// Keeps expected error lines out of the test output.
struct QuietLog {
    // The initialiser installs the silent sink and keeps the one it replaced. The object therefore
    // has to be a named local: a temporary would restore the old sink at once.
    engine::LogSink previous = engine::setLogSink([](engine::LogLevel, const std::string&) {});
    ~QuietLog() { engine::setLogSink(previous); }
};
}  // namespace

TEST(FormBody, EncodesValuesOnlyAndKeepsTheOrder) {
    struct Case {
        MyHttpHelpers::Params params;
        std::string body;
    };
    // Pairs keep the order given, z before a, and a space becomes %20, not a plus sign. Text is
    // escaped byte by byte, so one kana of three UTF-8 bytes gives three escapes. An empty value
    // still writes its name and the equals sign.
    const Case cases[] = {
        {{}, ""},
        {{{"appli_id", "43"}, {"nickname", "a b&c"}}, "appli_id=43&nickname=a%20b%26c"},
        {{{"z", "1"}, {"a", "2"}}, "z=1&a=2"},
        {{{"key with space", "x"}}, "key with space=x"},  // keys go unchanged
        {{{"nickname", "ねこ"}}, "nickname=%e3%81%ad%e3%81%93"},
        {{{"e", ""}, {"f", "+/=?"}}, "e=&f=%2b%2f%3d%3f"},
    };
    for (const Case& c : cases) EXPECT_EQ(MyHttpHelpers::createPostBody(c.params), c.body);
}

TEST(UrlEncode, CopiesUnreservedAndEscapesEveryOtherByteInLowerCaseHex) {
    EXPECT_EQ(MyHelpers::urlEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(MyHelpers::urlEncode(" "), "%20");
    // A lone lead byte is not valid UTF-8, yet it is escaped like other bytes: the encoder does
    // not decode characters.
    EXPECT_EQ(MyHelpers::urlEncode("\xE3"), "%e3");
    // The explicit length keeps the zero byte in the string; built from the literal alone it would
    // end after the a.
    EXPECT_EQ(MyHelpers::urlEncode(std::string("a\0b", 3)), "a%00b");
    EXPECT_EQ(MyHelpers::urlEncode("\xff!*'()"), "%ff%21%2a%27%28%29");
    EXPECT_EQ(MyHelpers::urlEncode("スタミニャ"), "%e3%82%b9%e3%82%bf%e3%83%9f%e3%83%8b%e3%83%a3");
}

TEST(Digest, Md5MatchesTheReferenceVectorsAsLowerCaseHex) {
    EXPECT_EQ(MyHelpers::createMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MyHelpers::createMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MyHelpers::createMD5("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    // A zero byte inside the input must not disturb the digest's form: 16 bytes as two hex digits
    // each make 32 characters.
    EXPECT_EQ(MyHelpers::createMD5(std::string("a\0b", 3)).size(), 32u);
    // 0x00 and 0x0f show that each byte keeps its leading zero, so the text is exactly twice as
    // long as the data.
    const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(MyHelpers::bin2String(bytes, 4), "000fa5ff");
    EXPECT_EQ(MyHelpers::bin2String(bytes, 0), "");
}

TEST(JsonGetInt, ReadsNumbersAndNumericStringsAndSkipsTheRest) {
    QuietLog quiet;
    auto root = engine::Json::parse(
        R"({"num":12,"str":"12","letters":"abc","lead":" -5x","float":3.9,"obj":{},)"
        R"("dup":"no","dup":"7","big":"99999999999","neg":"-99999999999","b":true})");
    ASSERT_TRUE(root);
    struct Case {
        const char* name;
        int expected;
    };
    // Strings are read leniently: in " -5x" the blank is skipped and reading stops at the x,
    // giving -5. Fractions are cut, 3.9 to 3, and values beyond 32 bits stop at the int limits.
    // For the repeated key the first entry holds no number, so the second one supplies 7. Objects,
    // booleans, plain words and names in another case give the default.
    const Case cases[] = {
        {"num", 12},
        {"str", 12},
        {"letters", -1},
        {"lead", -5},
        {"float", 3},
        {"obj", -1},
        {"dup", 7},
        {"missing", -1},
        {"NUM", -1},
        {"big", 2147483647},
        {"neg", -2147483647 - 1},
        {"b", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MyHelpers::Json_getInt(root.get(), c.name, -1), c.expected) << c.name;
    }
    EXPECT_EQ(MyHelpers::Json_getInt(nullptr, "num", 4), 4);
}

TEST(Ungzip, RestoresTheBytesAcrossSeveralBuffers) {
    std::string source = tempPath("data.gz");
    std::string target = tempPath("data.out");
    std::string payload;
    // The pattern repeats after 251 bytes, a prime, so a lost, doubled or swapped buffer of a
    // power-of-two size shows up in the comparison. The largest product, 299999 * 7919, still fits
    // in 32 unsigned bits.
    for (unsigned i = 0; i < 300000; ++i) payload += static_cast<char>((i * 7919u) % 251);
    gzFile out = gzopen(source.c_str(), "wb");
    ASSERT_TRUE(out);
    ASSERT_EQ(gzwrite(out, payload.data(), static_cast<unsigned>(payload.size())),
              static_cast<int>(payload.size()));
    // gzclose writes the remaining compressed data and the trailer, so it has to come before the
    // file is read back.
    ASSERT_EQ(gzclose(out), Z_OK);

    EXPECT_TRUE(MyHelpers::ungzipFile(source, target));
    EXPECT_EQ(readFile(target), payload);
    std::remove(source.c_str());
    std::remove(target.c_str());
}

TEST(Ungzip, FailsOnMissingTruncatedOrUnwritableFiles) {
    QuietLog quiet;
    std::string source = tempPath("cut.gz");
    std::string target = tempPath("cut.out");
    EXPECT_FALSE(MyHelpers::ungzipFile(tempPath("missing.gz"), target));

    std::string payload(100000, 'x');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 31 % 97);
    gzFile out = gzopen(source.c_str(), "wb");
    ASSERT_TRUE(out);
    gzwrite(out, payload.data(), static_cast<unsigned>(payload.size()));
    gzclose(out);
    // The complete file is held in memory before the same path is opened again with trunc, which
    // empties it.
    std::string whole = readFile(source);
    {
        std::ofstream cut(source, std::ios::binary | std::ios::trunc);
        // Half the file lacks the end of the compressed stream and the trailer with its checksum.
        // The block around the stream closes it, so the shortened file is on disk before the next
        // call.
        cut << whole.substr(0, whole.size() / 2);
    }
    EXPECT_FALSE(MyHelpers::ungzipFile(source, target));
    EXPECT_FALSE(MyHelpers::ungzipFile(source, "/nonexistent-dir/out"));
    std::remove(source.c_str());
    std::remove(target.c_str());
}
