// The desktop build of the host calls: signature checks, handler lookup, results, strings.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/host/JniHelper.h"
#include "engine/host/JniSignature.h"
#include "engine/host/Utf16.h"
#include "tests/unit/bridge/HostCallRecorder.h"

using engine::JniHelper;
using engine::JniSignature;

namespace {
// Runs the desktop path of a host call from end to end: a signature is parsed, the arguments are
// checked against it, a handler is looked up by class, method and signature, and its result is
// converted to the type the caller asked for. A call with no handler quietly gives false, 0 or "",
// while a call that breaks its signature gives the same values and logs a line. HostCallRecorder
// supplies the handlers and starts each helper test with an empty registry. The last tests cover
// the UTF-8 and UTF-16 conversions on their own.
constexpr const char* CLS = "jp/co/brivano/util/OSServiceHelpers";
}  // namespace

TEST(JniSignatureTest, ParsesTheKindsHostCallsUse) {
    struct Case {
        const char* text;
        // One letter for each parameter, with 'S' standing for the whole "Ljava/lang/String;". So
        // "(FILjava/lang/String;)V" gives F, I, S and returns 'V'.
        std::vector<char> params;
        char returns;
    } cases[] = {
        {"()V", {}, 'V'},
        {"(Ljava/lang/String;IIIIZZ)I", {'S', 'I', 'I', 'I', 'I', 'Z', 'Z'}, 'I'},
        {"(FILjava/lang/String;)V", {'F', 'I', 'S'}, 'V'},
        {"()Ljava/lang/String;", {}, 'S'},
        {"(Ljava/lang/String;Ljava/lang/String;)V", {'S', 'S'}, 'V'},
    };
    for (const Case& c : cases) {
        auto sig = JniSignature::parse(c.text);
        // Stops here on failure, since the next lines read through the optional.
        ASSERT_TRUE(sig.has_value()) << c.text;
        EXPECT_EQ(sig->params, c.params) << c.text;
        EXPECT_EQ(sig->returns, c.returns) << c.text;
    }
}

TEST(JniSignatureTest, RejectsMalformedAndUnsupported) {
    // Among the faults are a missing bracket or return kind, V as a parameter, the unsupported J,
    // an array, a class other than String, a String without its semicolon, and text left over
    // after the return kind.
    for (const char* text : {"", "V", "(I", "(I)", "(V)V", "(J)V", "([I)V", "(Ljava/lang/Object;)V",
                             "(Ljava/lang/String)V", "()VV", "(I)X"}) {
        EXPECT_FALSE(JniSignature::parse(text).has_value()) << text;
    }
}

TEST(JniHelperDesktopTest, MissingMethodIsSilentNoOp) {
    // Installs nothing; it is here to clear the registry, so that no handler can match.
    HostCallRecorder host;
    LogCapture log;
    EXPECT_FALSE(JniHelper::callStaticVoidMethod(CLS, "nothing", "()V"));
    EXPECT_FALSE(JniHelper::callStaticBooleanMethod(CLS, "nothing", "()Z"));
    EXPECT_EQ(JniHelper::callStaticIntMethod(CLS, "nothing", "()I"), 0);
    EXPECT_EQ(JniHelper::callStaticStringMethod(CLS, "nothing", "()Ljava/lang/String;"), "");
    // LogCapture leaves out debug lines, so this rules out only messages above that level.
    EXPECT_TRUE(log.lines.empty());
}

TEST(JniHelperDesktopTest, HandlerIsKeyedBySignatureAndGetsArgumentsInOrder) {
    HostCallRecorder host;
    host.handle("jp/co/brivano/util/MyHelpers", "savePreference", "(Ljava/lang/String;Z)V");
    // Same name, other signature: a different method.
    EXPECT_FALSE(JniHelper::callStaticVoidMethod("jp/co/brivano/util/MyHelpers", "savePreference",
                                                 "(Ljava/lang/String;Ljava/lang/String;)V", "k",
                                                 "v"));
    EXPECT_TRUE(JniHelper::callStaticVoidMethod("jp/co/brivano/util/MyHelpers", "savePreference",
                                                "(Ljava/lang/String;Z)V", "k", true));
    host.handle(CLS, "sendLocalNotification", "(FILjava/lang/String;)V");
    JniHelper::callStaticVoidMethod(CLS, "sendLocalNotification", "(FILjava/lang/String;)V", 1.5f,
                                    10, std::string("full"));
    // Two lines for three calls: the one with the unregistered signature never reached a handler.
    EXPECT_EQ(host.take(), (std::vector<std::string>{
                               "MyHelpers.savePreference(Ljava/lang/String;Z)V k|true",
                               "OSServiceHelpers.sendLocalNotification(FILjava/lang/String;)V "
                               "1.500000|10|full"}));
}

TEST(JniHelperDesktopTest, ArgumentsThatDoNotFitTheSignatureAreRejectedAndLogged) {
    HostCallRecorder host;
    // A handler is installed so that the calls below fail on their arguments or signature, and not
    // because the method is missing.
    host.handle(CLS, "postToGoogleLeaderBoard", "(Ljava/lang/String;I)V");
    LogCapture log;
    // Wrong kind, wrong count, wrong return kind, bad signature.
    EXPECT_FALSE(JniHelper::callStaticVoidMethod(CLS, "postToGoogleLeaderBoard",
                                                 "(Ljava/lang/String;I)V", "id", true));
    EXPECT_FALSE(JniHelper::callStaticVoidMethod(CLS, "postToGoogleLeaderBoard",
                                                 "(Ljava/lang/String;I)V", "id"));
    // The arguments fit this time, but an int is asked of a signature that returns V, so the
    // result is 0.
    EXPECT_EQ(JniHelper::callStaticIntMethod(CLS, "postToGoogleLeaderBoard",
                                             "(Ljava/lang/String;I)V", "id", 3),
              0);
    EXPECT_FALSE(JniHelper::callStaticVoidMethod(CLS, "postToGoogleLeaderBoard", "(J)V", 3));
    EXPECT_TRUE(host.take().empty());
    // One line for each of the four rejected calls. The assert also guards the index below.
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_NE(log.lines[0].find("postToGoogleLeaderBoard"), std::string::npos) << log.lines[0];
}

TEST(JniHelperDesktopTest, ResultsOfTheWrongKindCountAsNothing) {
    HostCallRecorder host;
    // The 1 is not converted to true: a result must hold the very type the caller asks for, so
    // openURL answers false below.
    host.handle(CLS, "openURL", "(Ljava/lang/String;)Z", 1);  // an int, not a bool
    host.handle(CLS, "getAndroidOSVersion", "()I", 30);
    host.handle("jp/co/brivano/util/MyHelpers", "getAppVersion", "()Ljava/lang/String;",
                std::string("1.0 ベータ"));
    EXPECT_FALSE(JniHelper::callStaticBooleanMethod(CLS, "openURL", "(Ljava/lang/String;)Z", "u"));
    EXPECT_EQ(JniHelper::callStaticIntMethod(CLS, "getAndroidOSVersion", "()I"), 30);
    EXPECT_EQ(JniHelper::callStaticStringMethod("jp/co/brivano/util/MyHelpers", "getAppVersion",
                                                "()Ljava/lang/String;"),
              "1.0 ベータ");
}

TEST(Utf16Test, RoundTripsEveryPlane) {
    // The last text has characters beyond U+FFFF, which take two UTF-16 units each.
    for (const char* text : {"", "plain", "にゃんこ", "é ß ₀", "🐱 cat 𠮷"}) {
        std::string s(text);
        EXPECT_EQ(engine::utf16ToUtf8(engine::utf8ToUtf16(s)), s) << text;
    }
    // The cat is U+1F431. Less 0x10000 that is 0xF431; its top ten bits are 0x3D and its low ten
    // 0x31, giving D83D and DC31.
    EXPECT_EQ(engine::utf8ToUtf16("🐱"), std::u16string(u"\xD83D\xDC31"));
}

TEST(Utf16Test, MalformedInputBecomesReplacementCharacters) {
    // Some literals are split because a hex escape takes every hex digit after it: "\xFFb" would
    // be read as one escape, not as a byte and a 'b'.
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xE3\x81", u"\uFFFD"},  // truncated at the end
        {"\xE3\x81"
         "a",
         u"\uFFFDa"},                     // truncated before a plain character
        {"\xC0\xAF", u"\uFFFD"},          // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD"},      // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
    };
    // A whole bad sequence gives one U+FFFD, not one per byte: the four bytes F4 90 80 80 become a
    // single unit.
    for (const Case& c : cases) EXPECT_EQ(engine::utf8ToUtf16(c.in), c.out);
    // The other direction: a high surrogate with no partner becomes U+FFFD, which is EF BF BD in
    // UTF-8.
    EXPECT_EQ(engine::utf16ToUtf8(std::u16string(u"x\xD800y")), "x\xEF\xBF\xBDy");
}
