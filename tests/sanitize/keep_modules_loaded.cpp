// Linked into the program in sanitizer builds only. Shared objects loaded at run time (the GL
// driver, SDL's optional libraries) stay mapped until exit, so the leak checker still reads their
// globals: unloaded, everything they hold looks leaked, with no stack left to say whose it is.
#include <dlfcn.h>

extern "C" int dlclose(void* handle) noexcept {
    (void)handle;
    return 0;
}
