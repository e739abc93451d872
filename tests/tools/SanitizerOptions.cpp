// Sanitizer builds only: what this test program needs to run under the leak
// check.
//
// 1. The program loads and unloads the built module. gcc 12's sanitizer
//    runtime tracks each dynamic TLS block of such a module through
//    __tls_get_addr, and when a block's address happens to lie 16 bytes into a
//    page it takes it for one of glibc's large blocks and reads a header that
//    is not there; the leak check at exit then crashes on it ("Tracer caught
//    signal 11"). Without that tracking the blocks are ordinary heap blocks to
//    the leak check; every other check stays on. The runtime looks the option
//    function up by name, so it must be visible whatever the build's default
//    visibility.
//
// 2. JUCE loads Xlib at run time and unloads it at shutdown, when Xlib's own
//    lasting allocations (its display buffers, atom and resource tables) are
//    still referenced only from Xlib's globals. Once the library is gone they
//    look leaked from an unknown module. Holding one reference of our own
//    keeps Xlib loaded to the end, so they stay reachable and a real leak
//    still shows.

#include <dlfcn.h>

extern "C" __attribute__ ((visibility ("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

namespace
{
struct KeepXlibLoaded
{
    // Where there is no Xlib there are no windows, and nothing to keep.
    KeepXlibLoaded() { (void)dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE); }
};

const KeepXlibLoaded keepXlibLoaded;
} // namespace
