// What the sanitizer build's test programs tell AddressSanitizer and LeakSanitizer before they
// read ASAN_OPTIONS and LSAN_OPTIONS (which still add to these and override them).

// The runtime of GCC 12 takes a dynamic TLS block that happens to start 16 bytes into a page for
// one with the header glibc dropped in 2.25, and reads the two words before it as its bounds:
// LeakSanitizer's check at exit then dies now and then after every test passed ("Tracer caught
// signal 11 … LeakSanitizer has encountered a fatal error"). Qt's plug-ins use dynamic TLS.
// Without the interception the check still reaches those blocks, which glibc allocates with
// malloc, through each thread's own TLS.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

// Leaks inside Qt itself, not ours, that LeakSanitizer would otherwise report at exit: Qt PDF
// keeps a little of every document it loads and of the view's page renderer, and the view
// grabs a scroll gesture whose recogniser is never freed.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Pdf.so\n"
           "leak:QScroller::grabGesture\n";
}
