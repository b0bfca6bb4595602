// What the leak checker of sanitizer builds passes over. The font configuration library is
// set up once per process (by the system font and by the account kit's text layout, the
// latter from a loader thread of its own) and is not shut down at exit: its shutdown asserts
// when any font pattern is still held, which another thread may do while the process ends.
// Its blocks are process-lifetime caches, not leaks.
#if defined(STAGE_ASAN)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
