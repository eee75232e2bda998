// Drives the native bridge inside a real JVM and checks what the host classes were sent: names
// and signatures of every operation, string round trips, missing methods, the two callbacks.
package jnitest;

import static jnitest.Checks.check;
import static jnitest.Checks.checkEquals;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import jp.co.brivano.util.OSServiceHelpers;

public final class BridgeTest {
    private static final String OS = "jp/co/brivano/util/OSServiceHelpers";
    private static final String JA = "にゃんこ 箱 🐱 ✓";

    private BridgeTest() {}

    static native String call(String op, String[] args);

    static String run(String op, String... args) {
        return call(op, args);
    }

    /** One operation: its result, and exactly the host calls it made. */
    static void expect(String name, String result, List<String> calls, String op, String... args) {
        Recorder.take();
        String got = run(op, args);
        List<String> seen = Recorder.take();
        check(name, result.equals(got) && calls.equals(seen),
              "result <" + got + "> (want <" + result + ">), calls " + seen + " (want " + calls
                  + ")");
    }

    static List<String> calls(String... lines) {
        return Arrays.asList(lines);
    }

    public static void main(String[] argv) {
        System.loadLibrary("droppiece_bridge_jni");

        checkEquals("load hook created the application once", "1", run("applicationsCreated"));
        run("nativeInit");
        checkEquals("a second init creates nothing", "1", run("applicationsCreated"));

        operationTable();
        strings();
        missingMethods();
        reviewCallback();
        webViewCallback();
        oldDevice();

        Checks.finish();
        System.exit(0);
    }

    private static void operationTable() {
        run("resetBridge");
        // 1080x1920 device, 320x480 design: scale 3.375, letterbox band 150 px.
        run("setView", "320", "480", "1080", "1920");
        Recorder.answer("openURL", true);
        Recorder.answer("createWebView", 11);
        Recorder.answer("createAd", 5);
        Recorder.answer("startWall", 9);
        Recorder.answer("createRectangleAd", 4);

        Object[][] table = {
            {"openURL", "true", calls("openURL (Ljava/lang/String;)Z https://example.com/a?b=1"),
             new String[] {"https://example.com/a?b=1"}},
            {"createWebView", "11",
             calls("createWebView (Ljava/lang/String;IIIIZZ)I "
                   + "http://h/help|0|1601|1080|168|true|true"),
             new String[] {"http://h/help", "0", "0", "320", "50", "true", "handled"}},
            {"createWebView without callback", "11",
             calls("createWebView (Ljava/lang/String;IIIIZZ)I "
                   + "http://h/info|0|1601|1080|168|false|false"),
             new String[] {"http://h/info", "0", "0", "320", "50", "false", "none"}},
            {"removeFromSuperview", "", calls("removeFromSuperview (I)V 11"), new String[] {"11"}},
            {"showWorldRanking", "", calls("startLeaderBoardActivity (Ljava/lang/String;)V 12"),
             new String[] {"12"}},
            {"showWorldRanking from settings", "",
             calls("startLeaderBoardActivity (Ljava/lang/String;)V -1"), new String[] {"-1"}},
            {"postScoreToOSRanking", "",
             calls("postToGoogleLeaderBoard (Ljava/lang/String;I)V CgkIboard|123456"),
             new String[] {"CgkIboard", "123456"}},
            {"showOSLeaderBoard", "", calls("showGoogleLeaderBoard (Ljava/lang/String;)V "),
             new String[] {""}},
            {"showOSAchivementList", "", calls("showGoogleAchivement ()V"), new String[] {}},
            {"reportOSAchievementItem at 100", "",
             calls("unlockAchievementItem (Ljava/lang/String;)V ach1"),
             new String[] {"ach1", "100"}},
            {"reportOSAchievementItem above 100", "",
             calls("unlockAchievementItem (Ljava/lang/String;)V ach2"),
             new String[] {"ach2", "150"}},
            {"reportOSAchievementItem at 99.9 sends nothing", "", calls(),
             new String[] {"ach1", "99.9"}},
            {"reportOSAchievementItem at 0 sends nothing", "", calls(), new String[] {"ach1", "0"}},
            {"postSNS", "", calls("postSNS (ILjava/lang/String;)V 3|share"),
             new String[] {"3", "share"}},
            {"setUserDefaultsString", "",
             calls("savePreference (Ljava/lang/String;Ljava/lang/String;)V name|value"),
             new String[] {"name", "value", "true"}},
            {"setUserDefaultsBool", "", calls("savePreference (Ljava/lang/String;Z)V flag|true"),
             new String[] {"flag", "true", "false"}},
            {"onStartedApp", "", calls("onStartedApp ()V"), new String[] {}},
            {"log", "", calls("log (Ljava/lang/String;)V hello"), new String[] {"hello"}},
            {"helpersLog formats through MyHelpers::log", "",
             calls("log (Ljava/lang/String;)V lives:5"),
             new String[] {"lives", "5"}},
            {"openSupportMail", "", calls("openSupportMail ()V"), new String[] {}},
            {"showSupportReviewAlert", "",
             calls("showSupportReviewAlert (Ljava/lang/String;)V market://details?id=x"),
             new String[] {"market://details?id=x"}},
            {"sendLocalNotification", "",
             calls("sendLocalNotification (FILjava/lang/String;)V 1800.5|10|full"),
             new String[] {"1800.5", "10", "full"}},
            {"cancelAllLocalNotification", "", calls("cancelAllLocalNotification (II)V 1|10"),
             new String[] {"1", "10"}},
            {"createAd", "5", calls("createAd (Ljava/lang/String;IIII)I |0|1601|1080|168"),
             new String[] {"", "0", "0", "320", "50"}},
            {"moveAd", "", calls("moveAd (IIIII)V 5|0|1601|1080|168"),
             new String[] {"5", "0", "0", "320", "50"}},
            {"moveAd with no handle sends nothing", "", calls(),
             new String[] {"0", "0", "0", "320", "50"}},
            {"removeAd", "", calls("removeAd (I)V 5"), new String[] {"5"}},
            {"removeAd with no handle sends nothing", "", calls(), new String[] {"0"}},
            {"hideAd", "0", calls("removeAd (I)V 5"), new String[] {"5"}},
            {"hideAd of the null handle sends nothing", "0", calls(), new String[] {"0"}},
            {"startWall", "9", calls("startWall ()I"), new String[] {}},
            {"showWall", "", calls("showWall (I)V 9"), new String[] {"9"}},
            {"showWall with no handle sends nothing", "", calls(), new String[] {"0"}},
            {"showInterstitialAd", "", calls("showInterstitial (Z)V true"),
             new String[] {"true"}},
            {"startRectangleAd", "4", calls("createRectangleAd ()I"), new String[] {}},
            {"showRectangleAd", "", calls("showRectangleAd (IIIII)V 4|0|1601|1080|168"),
             new String[] {"4", "0", "0", "320", "50"}},
            {"addEventPlayGame", "", calls("addEventPlayGame (III)V 8|3|0"),
             new String[] {"8", "3", "0"}},
            {"analyzeSave", "", calls("save ()V"), new String[] {}},
            {"sendScreenName", "", calls("sendScreenName (Ljava/lang/String;)V Play"),
             new String[] {"Play"}},
        };
        for (Object[] row : table) {
            String name = (String) row[0];
            String op = name.contains(" ") ? name.substring(0, name.indexOf(' ')) : name;
            @SuppressWarnings("unchecked")
            List<String> want = (List<String>) row[2];
            expect(name, (String) row[1], want, op, (String[]) row[3]);
        }

        // Cross-promotion ad centred at x 160, 200 wide, on a 320-wide design at scale 2: the
        // left edge is 320 - 200 = 120 px.
        run("setView", "320", "480", "640", "960");
        Recorder.answer("createMyCorpAd", 3);
        expect("createMyCorpAd sends the left edge", "3",
               calls("createMyCorpAd (Ljava/lang/String;IIII)I "
                     + "abcdefghij0123456789|120|860|400|100"),
               "createMyCorpAd", "abcdefghij0123456789", "160", "0", "200", "50");
        Recorder.clearAnswers();
    }

    private static void strings() {
        // Strings go both ways intact, characters outside the BMP included.
        expect("Japanese to the host", "", calls("postSNS (ILjava/lang/String;)V 1|" + JA),
               "postSNS",
               "1", JA);
        expect("Japanese in a notification", "",
               calls("sendLocalNotification (FILjava/lang/String;)V 60.0|1|" + JA),
               "sendLocalNotification", "60", "1", JA);
        Recorder.answer("getAppVersion", "1.2.3 ベータ 🐱");
        expect("Japanese from the host", "1.2.3 ベータ 🐱",
               calls("getAppVersion ()Ljava/lang/String;"),
               "getAppVersion");
        Recorder.clearAnswers();
        expect("a null string from the host is empty", "",
               calls("getAppVersion ()Ljava/lang/String;"),
               "getAppVersion");

        // The host log gets at most 10 239 characters of a longer line.
        StringBuilder longText = new StringBuilder();
        for (int i = 0; i < 12000; i++) longText.append((char) ('a' + i % 26));
        Recorder.take();
        run("helpersLog", longText.toString(), "1");
        List<String> seen = Recorder.take();
        String prefix = "log (Ljava/lang/String;)V ";
        boolean ok = seen.size() == 1 && seen.get(0).startsWith(prefix)
                     && seen.get(0).substring(prefix.length())
                            .equals(longText.substring(0, 10239));
        check("a long log line is cut at 10239 characters", ok,
              seen.size() + " calls, length "
                  + (seen.isEmpty() ? 0 : seen.get(0).length() - prefix.length()));
    }

    private static void missingMethods() {
        String[][] table = {
            {"rawVoid", "false", OS, "noSuchMethod", "()V"},
            {"rawBool", "false", OS, "noSuchMethod", "()Z"},
            {"rawInt", "0", OS, "noSuchMethod", "()I"},
            {"rawString", "", OS, "noSuchMethod", "()Ljava/lang/String;"},
            // Right name, wrong signature: a different method as far as the JVM is concerned.
            {"rawInt", "0", OS, "openURL", "()I"},
            {"rawVoid", "false", "jp/co/brivano/util/NoSuchClass", "log", "()V"},
        };
        for (String[] row : table) {
            expect("missing " + row[2] + "." + row[3] + row[4] + " via " + row[0], row[1], calls(),
                   row[0], row[2], row[3], row[4]);
        }
        // The lookups above must leave no Java exception pending.
        expect("calls still work after failed lookups", "", calls("onStartedApp ()V"),
               "onStartedApp");
    }

    private static void reviewCallback() {
        run("resetBridge");
        String logLine =
            "log (Ljava/lang/String;)V Java_jp_co_brivano_util_OSServiceHelpers_showReviewCallback ";
        expect("showReviewAlert", "", calls("showReviewAlert (Ljava/lang/String;)V please"),
               "showReviewAlert", "please", "first");
        run("showReviewAlert", "please", "second");
        Recorder.take();
        OSServiceHelpers.showReviewCallback(true);
        checkEquals("the answer waits for the next frame step", "", run("reviewAnswers"));
        run("step");
        checkEquals("the answer reaches only the last pending callback, once", "second:true",
                    run("reviewAnswers"));
        checkEquals("the answer is logged", calls(logLine + "1"), Recorder.take());
        OSServiceHelpers.showReviewCallback(false);
        run("step");
        checkEquals("a second answer reaches no callback", "", run("reviewAnswers"));
        checkEquals("a second answer is logged", calls(logLine + "0"), Recorder.take());

        run("showReviewAlert", "please", "threaded");
        Thread host = new Thread(() -> OSServiceHelpers.showReviewCallback(true));
        host.start();
        joinQuietly(host);
        checkEquals("an answer from another thread waits for the frame step", "",
                    run("reviewAnswers"));
        run("step");
        checkEquals("an answer from another thread reaches the callback", "threaded:true",
                    run("reviewAnswers"));
        checkEquals("the callback ran on the main thread", "0", run("callbacksOffMainThread"));
        Recorder.take();
    }

    private static void joinQuietly(Thread thread) {
        try {
            thread.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private static void webViewCallback() {
        run("resetBridge");
        check("no link hook: the host loads the link",
              !OSServiceHelpers.shouldOverrideUrlLoadingNative(3, "game:play"), "true");
        run("createWebView", "http://h/help", "0", "0", "320", "50", "true", "handled");
        check("the hook handles its own scheme",
              OSServiceHelpers.shouldOverrideUrlLoadingNative(11, "game:play"), "false");
        check("the hook lets other links load",
              !OSServiceHelpers.shouldOverrideUrlLoadingNative(11, "https://h/ページ"), "true");
        checkEquals("the hook saw view id and url", "11:game:play,11:https://h/ページ",
                    run("links"));

        // From the web view's own thread the question waits for the main thread's answer.
        final boolean[] answer = new boolean[1];
        Thread host = new Thread(
            () -> answer[0] = OSServiceHelpers.shouldOverrideUrlLoadingNative(11, "game:help"));
        host.start();
        while (host.isAlive()) {
            run("step");
            Thread.yield();
        }
        joinQuietly(host);
        check("a question from another thread gets the hook's answer", answer[0], "false");
        checkEquals("the hook ran for it", "11:game:help", run("links"));
        checkEquals("the hook ran on the main thread", "0", run("callbacksOffMainThread"));

        run("createWebView", "http://h/info", "0", "0", "320", "50", "false", "none");
        check("an empty callback clears the hook",
              !OSServiceHelpers.shouldOverrideUrlLoadingNative(11, "game:play"), "true");
        checkEquals("the cleared hook is not called", "", run("links"));
    }

    private static void oldDevice() {
        // {frame width, frame height, API level, expected}
        Object[][] table = {
            {"1080", "1920", 30, "false"},
            {"540", "960", 30, "true"},
            {"541", "960", 17, "false"},
            {"1080", "1920", 16, "true"},
        };
        for (Object[] row : table) {
            run("resetBridge");
            run("setView", "320", "480", (String) row[0], (String) row[1]);
            Recorder.answer("getAndroidOSVersion", row[2]);
            String name = "isOldDevice " + row[0] + "x" + row[1] + " API " + row[2];
            expect(name, (String) row[3],
                   calls("getAndroidOSVersion ()I", "log (Ljava/lang/String;)V screen size = "
                                                        + row[0] + ".000000," + row[1] + ".000000"),
                   "isOldDevice");
        }
        Recorder.answer("getAndroidOSVersion", 30);
        expect("isOldDevice is asked once", "true", calls(), "isOldDevice");
        Recorder.clearAnswers();
    }
}
