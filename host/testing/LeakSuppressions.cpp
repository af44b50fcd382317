// Leak checking in the sanitizer builds of the test programs and the two programs: fontconfig
// keeps its font patterns for the life of the process (the pinned font set is never destroyed,
// since threads may draw up to the very end) and links them by offsets the leak checker cannot
// follow, so it would report them as lost.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
