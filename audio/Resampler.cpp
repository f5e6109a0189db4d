// libsoxr behind a small stream interface, loaded by the first conversion.
#include "audio/Resampler.h"

#include "audio/SharedLibrary.h"

#include <cmath>
#include <soxr.h>

namespace gf1 {

struct SoxrCalls {
    decltype(&soxr_io_spec) ioSpec = nullptr;
    decltype(&soxr_quality_spec) qualitySpec = nullptr;
    decltype(&soxr_create) create = nullptr;
    decltype(&soxr_process) process = nullptr;
    decltype(&soxr_delete) destroy = nullptr;
};

namespace {

// nullptr, with `error`, when libsoxr is missing.
const SoxrCalls* soxrCalls(std::string& error) {
    static const LibraryCalls<SoxrCalls> loaded(
        "libsoxr.so.0", "libsoxr0", [](SharedLibrary& library, SoxrCalls& calls) {
            return library.bind(calls.ioSpec, "soxr_io_spec") &&
                   library.bind(calls.qualitySpec, "soxr_quality_spec") &&
                   library.bind(calls.create, "soxr_create") &&
                   library.bind(calls.process, "soxr_process") &&
                   library.bind(calls.destroy, "soxr_delete");
        });
    return loaded.get(error);
}

} // namespace

Resampler::Resampler(double inputRateHz, double outputRateHz) : ratio_(outputRateHz / inputRateHz) {
    calls_ = soxrCalls(error_);
    if (calls_ == nullptr) return;
    soxr_error_t err = nullptr;
    soxr_io_spec_t io = calls_->ioSpec(SOXR_INT16_I, SOXR_INT16_I);
    // Rounded rather than dithered: libsoxr seeds its dither noise afresh for each stream, so a
    // render with --rate would differ in its last bits from run to run.
    io.flags |= SOXR_NO_DITHER;
    soxr_quality_spec_t quality = calls_->qualitySpec(SOXR_HQ, 0);
    soxr_ = calls_->create(inputRateHz, outputRateHz, 2, &err, &io, &quality, nullptr);
    if (err != nullptr) {
        error_ = err;
        if (soxr_ != nullptr) calls_->destroy(soxr_);
        soxr_ = nullptr;
    }
}

Resampler::~Resampler() {
    if (soxr_ != nullptr) calls_->destroy(soxr_);
}

void Resampler::process(const int16_t* in, size_t frames, std::vector<int16_t>& out) {
    if (soxr_ == nullptr) return;
    // Room for the converted frames plus 64 for some the filter held from earlier calls: 222
    // frames from 19 293.75 to 48 000 Hz give 553 + 64 = 617.
    size_t room = size_t(std::ceil(double(frames) * ratio_)) + 64;
    size_t at = out.size();
    out.resize(at + room * 2);
    size_t used = 0, made = 0;
    calls_->process(soxr_, in, frames, &used, out.data() + at, room, &made);
    // Cuts off the unused room; when nothing came out, `out` is back at its old length.
    out.resize(at + made * 2);
}

void Resampler::drain(std::vector<int16_t>& out) {
    if (soxr_ == nullptr) return;
    for (;;) {
        size_t at = out.size();
        out.resize(at + 4096 * 2);
        size_t made = 0;
        // The null input tells libsoxr that no more will come, so this belongs at the very end of
        // the stream. Each round takes at most 4096 frames, until one yields none.
        calls_->process(soxr_, nullptr, 0, nullptr, out.data() + at, 4096, &made);
        out.resize(at + made * 2);
        if (made == 0) return;
    }
}

} // namespace gf1
