// Shared log of every call the native bridge makes into the test's host classes, and the
// answers those classes give.
package jnitest;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

public final class Recorder {
    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, Object> answers = new HashMap<>();

    private Recorder() {}

    /** Records "method signature arg|arg|..." (no arguments: "method signature"). */
    public static synchronized void record(String method, String signature, Object... args) {
        StringBuilder line = new StringBuilder(method).append(' ').append(signature);
        for (int i = 0; i < args.length; i++) {
            line.append(i == 0 ? ' ' : '|').append(String.valueOf(args[i]));
        }
        calls.add(line.toString());
    }

    /** The calls since the last take, oldest first; the log is emptied. */
    public static synchronized List<String> take() {
        List<String> out = new ArrayList<>(calls);
        calls.clear();
        return out;
    }

    public static synchronized void answer(String method, Object value) {
        answers.put(method, value);
    }

    public static synchronized void clearAnswers() {
        answers.clear();
    }

    public static synchronized int intAnswer(String method, int fallback) {
        Object v = answers.get(method);
        return v instanceof Integer ? (Integer) v : fallback;
    }

    public static synchronized boolean boolAnswer(String method, boolean fallback) {
        Object v = answers.get(method);
        return v instanceof Boolean ? (Boolean) v : fallback;
    }

    /** A missing answer gives null, which the bridge must take as "". */
    public static synchronized String stringAnswer(String method) {
        Object v = answers.get(method);
        return v instanceof String ? (String) v : null;
    }
}
