// A system library opened when a run first needs it, so that a run that never does pays
// nothing for it: SDL2 alone brings X11, Wayland and PulseAudio into the process.
#pragma once

#include <string>

namespace gf1 {

class SharedLibrary {
public:
    // `soname`: the file the runtime package installs (libSDL2-2.0.so.0); `package`: that
    // package's name, for the message when it is missing. Check ok().
    SharedLibrary(const char* soname, const char* package);
    // The library stays loaded for the rest of the process: its threads and exit handlers
    // (SDL's, PulseAudio's) may outlive any one user.
    ~SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Sets `function` to the library's `name`; false, with error(), when it has none.
    template <class Function> bool bind(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(symbol(name));
        return function != nullptr;
    }

private:
    void* symbol(const char* name);

    void* handle_ = nullptr;
    std::string soname_;
    std::string error_;
};

// A library's calls, bound once: `Calls` is a struct of function pointers, and
// `bindAll(library, calls)` fills it and says whether every one was there. Made a function's
// static, it loads on the first call and safely so from any thread.
template <class Calls> class LibraryCalls {
public:
    template <class BindAll>
    LibraryCalls(const char* soname, const char* package, BindAll bindAll)
        : library_(soname, package) {
        ok_ = library_.ok() && bindAll(library_, calls_);
    }

    // nullptr, with `error`, when the library or one of its calls is missing.
    const Calls* get(std::string& error) const {
        if (ok_) return &calls_;
        error = library_.error();
        return nullptr;
    }

private:
    SharedLibrary library_;
    Calls calls_;
    bool ok_ = false;
};

} // namespace gf1
