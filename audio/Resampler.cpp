// libsoxr behind a small stream interface.
#include "audio/Resampler.h"

#include <cmath>
#include <soxr.h>

namespace gf1 {

Resampler::Resampler(double inputRateHz, double outputRateHz) : ratio_(outputRateHz / inputRateHz) {
    soxr_error_t err = nullptr;
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_ = soxr_create(inputRateHz, outputRateHz, 2, &err, &io, &quality, nullptr);
    if (err != nullptr) {
        error_ = err;
        if (soxr_ != nullptr) soxr_delete(soxr_);
        soxr_ = nullptr;
    }
}

Resampler::~Resampler() {
    if (soxr_ != nullptr) soxr_delete(soxr_);
}

void Resampler::process(const int16_t* in, size_t frames, std::vector<int16_t>& out) {
    if (soxr_ == nullptr) return;
    size_t room = size_t(std::ceil(double(frames) * ratio_)) + 64;
    size_t at = out.size();
    out.resize(at + room * 2);
    size_t used = 0, made = 0;
    soxr_process(soxr_, in, frames, &used, out.data() + at, room, &made);
    out.resize(at + made * 2);
}

void Resampler::drain(std::vector<int16_t>& out) {
    if (soxr_ == nullptr) return;
    for (;;) {
        size_t at = out.size();
        out.resize(at + 4096 * 2);
        size_t made = 0;
        soxr_process(soxr_, nullptr, 0, nullptr, out.data() + at, 4096, &made);
        out.resize(at + made * 2);
        if (made == 0) return;
    }
}

} // namespace gf1
