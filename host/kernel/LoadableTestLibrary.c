/* A tiny shared library for the tests of loading libraries by name. */
int ProbeAnswer(void) { return 42; }
