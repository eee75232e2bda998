// Drives the game's Android entry points inside a real JVM the way an activity does: load the
// library, create the surface, a few hundred frames, touches that play a shot, pause, resume and
// the back key; checks the screens, the play, the music, the saved game and the host calls.
package jnitest;

import static jnitest.Checks.check;
import static jnitest.Checks.checkEquals;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import jp.co.brivano.util.NativeGame;

public final class AppTest {
    private AppTest() {}

    static native void useVirtualTime();

    static native void chooseStage(int gameIndex, int stageIndex);

    static native String screen();

    static native void openMode(int gameIndex);

    static native void chooseRow(int row);

    static native void pressPlay(int lives);

    static native boolean isPlaying();

    static native boolean isRunning();

    static native String music();

    static native boolean savedGameExists();

    static native String board();

    static native float[] columnPixel(int col);

    static void frames(int n) {
        for (int i = 0; i < n; i++) {
            NativeGame.nativeRender();
        }
    }

    static boolean framesUntil(int limit, java.util.function.BooleanSupplier done) {
        for (int i = 0; i < limit; i++) {
            if (done.getAsBoolean()) {
                return true;
            }
            NativeGame.nativeRender();
        }
        return done.getAsBoolean();
    }

    static boolean hasCall(List<String> calls, String prefix) {
        for (String c : calls) {
            if (c.startsWith(prefix)) {
                return true;
            }
        }
        return false;
    }

    static void noErrors(String name, List<String> calls) {
        for (String c : calls) {
            if (c.startsWith("log (Ljava/lang/String;)V error: ")) {
                check(name + ": no error logged", false, c);
            }
        }
    }

    public static void main(String[] argv) throws IOException {
        final String resources = argv.length > 0 ? argv[0] : "resources";
        final Path writable = Files.createTempDirectory("droppiece-app");
        Recorder.answer("getAndroidOSVersion", 30);

        // Loading the library runs the native-initialisation hook: the application exists.
        System.loadLibrary("droppiece_app_jni");
        useVirtualTime();
        chooseStage(0, 0);  // the stage the menus would have chosen: time attack 1
        NativeGame.nativeSetPaths(resources, writable.toString());

        NativeGame.nativeRender();
        NativeGame.nativeTouchesBegin(0, 10, 10);
        checkEquals("nothing runs before the surface", "none", screen());

        Recorder.take();
        check("surface created: the game launches", NativeGame.nativeInit(1080, 1920), "false");
        List<String> launch = Recorder.take();
        check("the engine log goes to the host log from the launch",
              hasCall(launch, "log (Ljava/lang/String;)V GameApplication: frame 1080x1920, "
                                  + "design 320x568, resources-iphonehd, content scale 2"),
              launch.toString());
        noErrors("launch", launch);
        check("the launch asks the host about the device",
              hasCall(launch, "getAndroidOSVersion ()I"), launch.toString());
        // The activity's onResume after its first start is no return from the background.
        NativeGame.nativeOnResume();
        NativeGame.nativeRender();
        checkEquals("the first screen is the splash", "SplashScene", screen());

        frames(25);
        checkEquals("still the splash before half a second", "SplashScene", screen());
        frames(10);
        checkEquals("then the title screen", "AppliTopScene", screen());
        // A new player's title screen waits under the nickname popup; the first mode is opened
        // as its button opens it.
        frames(2);
        openMode(0);
        check("then the stage list", framesUntil(30, () -> screen().equals("SelectStageScene")),
              screen());
        frames(40);
        chooseRow(0);
        check("then the pre-play screen", framesUntil(60, () -> screen().equals("PrePlayScene")),
              screen());
        frames(40);
        pressPlay(5);
        check("then the play screen", framesUntil(120, () -> screen().equals("PlayScene")),
              screen());
        check("the game starts playing", framesUntil(400, AppTest::isPlaying), "not playing");
        check("its music plays", music().contains("bgm_02"), "music <" + music() + ">");

        // A shot: the finger goes down on a column, moves a little, comes up.
        final String before = board();
        final float[] at = columnPixel(3);
        NativeGame.nativeTouchesBegin(0, at[0], at[1]);
        NativeGame.nativeTouchesMove(new int[] {0}, new float[] {at[0] + 2}, new float[] {at[1]});
        NativeGame.nativeTouchesEnd(0, at[0] + 2, at[1]);
        frames(120);
        check("the touches played a shot", !board().equals(before), "board unchanged:\n" + before);

        // A touch the system cancels (the shot leaves on touch-down in this game); the next
        // touch still plays.
        final float[] other = columnPixel(5);
        NativeGame.nativeTouchesBegin(1, other[0], other[1]);
        NativeGame.nativeTouchesCancel(new int[] {1});
        frames(150);
        final String afterCancel = board();
        final float[] third = columnPixel(1);
        NativeGame.nativeTouchesBegin(1, third[0], third[1]);
        NativeGame.nativeTouchesEnd(1, third[0], third[1]);
        frames(150);
        check("after a cancelled touch the next one plays", !board().equals(afterCancel),
              "board unchanged:\n" + afterCancel);
        noErrors("play", Recorder.take());

        // Pause: the game stops and keeps its state, the music stops, the host is told.
        NativeGame.nativeOnPause();
        List<String> paused = Recorder.take();
        check("pause: the analytics are saved", hasCall(paused, "save ()V"), paused.toString());
        check("pause: the local notifications are planned again",
              hasCall(paused, "cancelAllLocalNotification (II)V"), paused.toString());
        check("pause: the game stops", !isRunning(), "still running");
        checkEquals("pause: the music stops", "", music());
        // The play screen's save step ran; these rules keep no entries, so no file is written.
        check("pause: no saved game file for this puzzle", !savedGameExists(), "a file exists");
        final String whilePaused = board();
        frames(120);
        checkEquals("nothing moves in the background", whilePaused, board());
        NativeGame.nativeOnPause();
        check("a second pause only stops the loop", !hasCall(Recorder.take(), "save ()V"),
              "saved again");

        NativeGame.nativeOnResume();
        frames(2);
        check("resume: the game runs again", isRunning(), "not running");
        check("resume: its music again", music().contains("bgm_02"), "music <" + music() + ">");
        checkEquals("resume: still the play screen", "PlayScene", screen());

        // The back key opens the pause layer, and a second press closes it.
        check("the game takes the back key", NativeGame.nativeKeyEvent(4, true), "not taken");
        NativeGame.nativeKeyEvent(4, false);
        frames(2);
        checkEquals("back: the game pauses", "PlayScene+pause", screen());
        NativeGame.nativeKeyEvent(4, true);
        NativeGame.nativeKeyEvent(4, false);
        frames(2);
        checkEquals("back again: play goes on", "PlayScene", screen());
        check("other keys are the activity's", !NativeGame.nativeKeyEvent(24, false), "taken");

        // Mismatched arrays are logged and ignored; nothing else was logged as an error since
        // the back key.
        NativeGame.nativeTouchesMove(new int[] {0, 1}, new float[] {1}, new float[] {1, 2});
        int errors = 0;
        for (String c : Recorder.take()) {
            if (c.startsWith("log (Ljava/lang/String;)V error: ")) {
                errors++;
                check("only the expected errors are logged", c.contains("touch ids with"), c);
            }
        }
        checkEquals("the mismatched touch arrays were logged", 1, errors);
        NativeGame.nativeInit(720, 1280);
        checkEquals("a new surface keeps the game", "PlayScene", screen());

        Checks.finish();
    }
}
