#include "stage/platform/linux/GLDriverPin.h"

#if defined(STAGE_ASAN)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

namespace stage {

#if defined(STAGE_ASAN)
namespace {

// The driver modules: Mesa's DRI drivers and the EGL vendor library that loads them.
bool isDriverModule(const char* path) {
    return path != nullptr && (std::strstr(path, "/dri/") != nullptr || std::strstr(path, "libEGL_mesa") != nullptr);
}

int pinModule(dl_phdr_info* info, size_t, void*) {
    if (isDriverModule(info->dlpi_name)) {
        // RTLD_NOLOAD takes a reference to a module already loaded; RTLD_NODELETE keeps it.
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}

}  // namespace

void pinGLDriverUnderLeakChecker() { dl_iterate_phdr(pinModule, nullptr); }
#else
void pinGLDriverUnderLeakChecker() {}
#endif

}  // namespace stage
