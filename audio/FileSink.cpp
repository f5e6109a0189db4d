// WAV and FLAC output through libsndfile.
#include "audio/FileSink.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace gf1 {

namespace {

bool endsWith(const std::string& text, const std::string& ending) {
    if (text.size() < ending.size()) return false;
    return std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

FileSink::FileSink(const std::string& path, uint32_t rateHz, uint64_t expectedFrames) {
    SF_INFO info{};
    info.samplerate = int(rateHz);
    info.channels = 2;
    if (endsWith(path, ".wav")) {
        info.format =
            (needsRf64(expectedFrames) ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    } else if (endsWith(path, ".flac")) {
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    } else {
        error_ = "unknown audio file type (use .wav or .flac): " + path;
        return;
    }
    if (rateHz == 0) {
        error_ = "sample rate 0 for " + path;
        return;
    }
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr) error_ = "cannot write " + path + ": " + sf_strerror(nullptr);
}

FileSink::~FileSink() {
    finish();
}

bool FileSink::needsRf64(uint64_t frames) {
    // The RIFF size counts the header too; keep a margin for the chunks libsndfile adds.
    constexpr uint64_t riffLimit = 0xFFFFFFFFull - 4096;
    return frames > riffLimit / 4;
}

uint32_t FileSink::wholeHertz(double frameRateHz) {
    return frameRateHz <= 0.0 ? 0 : uint32_t(std::floor(frameRateHz));
}

bool FileSink::write(const int16_t* interleavedStereo, size_t frames) {
    if (file_ == nullptr || !ok()) return false;
    sf_count_t written = sf_writef_short(file_, interleavedStereo, sf_count_t(frames));
    frames_ += uint64_t(std::max<sf_count_t>(written, 0));
    if (written != sf_count_t(frames)) {
        error_ = std::string("write failed: ") + sf_strerror(file_);
        return false;
    }
    return true;
}

void FileSink::finish() {
    if (file_ == nullptr) return;
    if (sf_close(file_) != 0 && ok()) error_ = "closing the file failed";
    file_ = nullptr;
}

} // namespace gf1
