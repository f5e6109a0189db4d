// The per-process input file behind the fuzz entries and the sweep.
#include "fuzz/InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace gf1 {

namespace {

[[noreturn]] void harnessFailure(const char* what) {
    std::fprintf(stderr, "gf1play input file: %s failed (errno %d)\n", what, errno);
    std::abort();
}

} // namespace

InputFile& InputFile::shared() {
    static InputFile file;
    return file;
}

InputFile::InputFile() {
    fd_ = ::memfd_create("gf1play-input", MFD_CLOEXEC);
    if (fd_ >= 0) {
        path_ = "/proc/self/fd/" + std::to_string(fd_);
        return;
    }
    std::string name = "/tmp/gf1play-input-" + std::to_string(::getpid()) + "-XXXXXX";
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) harnessFailure("creating the input file");
    path_ = name;
    unlinkAtExit_ = true;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (unlinkAtExit_) ::unlink(path_.c_str());
}

const char* InputFile::hold(const uint8_t* data, size_t size) {
    // Writing first and cutting the tail after keeps the file's pages from one input to the next.
    size_t written = 0;
    while (written < size) {
        ssize_t n = ::pwrite(fd_, data + written, size - written, off_t(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) harnessFailure("writing the input file");
        written += size_t(n);
    }
    if (::ftruncate(fd_, off_t(size)) != 0) harnessFailure("sizing the input file");
    return path_.c_str();
}

} // namespace gf1
