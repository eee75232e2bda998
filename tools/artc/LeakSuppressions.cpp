// librsvg lays out text through pango and fontconfig, which keep font caches for the life of the
// process and never free them. Leak checking (sanitizer builds) ignores those libraries only, so
// a leak of our own still fails the run. Linked into artc and into the tests that render SVG.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:librsvg-2.so\n"
           "leak:libcairo.so\n";
}
