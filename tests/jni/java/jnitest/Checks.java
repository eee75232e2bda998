// The JVM checks' verdicts: one line per check, the counts at the end, and a failing exit status
// when any check failed.
package jnitest;

final class Checks {
    private static int passed;
    private static int failed;

    private Checks() {}

    static void check(String name, boolean ok, String detail) {
        if (ok) {
            passed++;
            System.out.println("PASS " + name);
        } else {
            failed++;
            System.out.println("FAIL " + name + ": " + detail);
        }
    }

    static void checkEquals(String name, Object expected, Object actual) {
        check(name, expected.equals(actual), "expected <" + expected + "> got <" + actual + ">");
    }

    /** Prints the counts; ends the JVM with status 1 when a check failed. */
    static void finish() {
        System.out.println(passed + " passed, " + failed + " failed");
        if (failed > 0) {
            System.exit(1);
        }
    }
}
