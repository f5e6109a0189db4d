// dlopen and dlsym, with the messages a user can act on.
#include "audio/SharedLibrary.h"

#include <dlfcn.h>

namespace gf1 {

SharedLibrary::SharedLibrary(const char* soname, const char* package) : soname_(soname) {
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = ::dlerror();
        error_ =
            std::string(why != nullptr ? why : soname) + " (install the package " + package + ")";
    }
}

void* SharedLibrary::symbol(const char* name) {
    if (handle_ == nullptr) return nullptr;
    void* found = ::dlsym(handle_, name);
    if (found == nullptr && ok()) error_ = soname_ + " has no " + name + ": another version?";
    return found;
}

} // namespace gf1
