// WAV and FLAC output through libsndfile, loaded by the first such file.
#include "audio/FileSink.h"

#include "audio/AudioFileType.h"
#include "audio/SharedLibrary.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace gf1 {

// The types come from sndfile.h through decltype, which names the functions without making the
// program link to them.
struct SndfileCalls {
    decltype(&sf_open) open = nullptr;
    decltype(&sf_strerror) strerror = nullptr;
    decltype(&sf_writef_short) writefShort = nullptr;
    decltype(&sf_close) close = nullptr;
};

namespace {

// nullptr, with `error`, when libsndfile is missing.
const SndfileCalls* sndfileCalls(std::string& error) {
    // A failed load is kept as well: later calls get the same error and do not try again.
    static const LibraryCalls<SndfileCalls> loaded(
        "libsndfile.so.1", "libsndfile1", [](SharedLibrary& library, SndfileCalls& calls) {
            return library.bind(calls.open, "sf_open") &&
                   library.bind(calls.strerror, "sf_strerror") &&
                   library.bind(calls.writefShort, "sf_writef_short") &&
                   library.bind(calls.close, "sf_close");
        });
    return loaded.get(error);
}

} // namespace

// The name and the rate are checked before libsndfile is loaded, so a bad request costs no load.
// Each early return leaves file_ null, which write and finish take as nothing to do.
FileSink::FileSink(const std::string& path, uint32_t rateHz, uint64_t expectedFrames) {
    SF_INFO info{};
    info.samplerate = int(rateHz);
    info.channels = 2;
    if (audioFileType(path) == AudioFileType::Wav) {
        info.format =
            (needsRf64(expectedFrames) ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    } else if (audioFileType(path) == AudioFileType::Flac) {
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    } else {
        error_ = "unknown audio file type (use .wav or .flac): " + path;
        return;
    }
    if (rateHz == 0) {
        error_ = "sample rate 0 for " + path;
        return;
    }
    calls_ = sndfileCalls(error_);
    if (calls_ == nullptr) return;
    file_ = calls_->open(path.c_str(), SFM_WRITE, &info);
    // No handle exists after a failed open, so the null argument asks libsndfile for the error of
    // that open.
    if (file_ == nullptr) error_ = "cannot write " + path + ": " + calls_->strerror(nullptr);
}

FileSink::~FileSink() {
    finish();
}

bool FileSink::needsRf64(uint64_t frames) {
    // The RIFF size counts the header too; keep a margin for the chunks libsndfile adds.
    constexpr uint64_t riffLimit = 0xFFFFFFFFull - 4096;
    // At four bytes a frame, 1 073 740 799 frames still get a plain WAV and one more gets RF64.
    return frames > riffLimit / 4;
}

uint32_t FileSink::wholeHertz(double frameRateHz) {
    // A rate below 1 Hz also becomes 0, which the constructor refuses.
    return frameRateHz <= 0.0 ? 0 : uint32_t(std::floor(frameRateHz));
}

bool FileSink::write(const int16_t* interleavedStereo, size_t frames) {
    if (file_ == nullptr || !ok()) return false;
    sf_count_t written = calls_->writefShort(file_, interleavedStereo, sf_count_t(frames));
    // A short write still counts the frames that got through; a negative result adds none.
    frames_ += uint64_t(std::max<sf_count_t>(written, 0));
    if (written != sf_count_t(frames)) {
        error_ = std::string("write failed: ") + calls_->strerror(file_);
        return false;
    }
    return true;
}

void FileSink::finish() {
    if (file_ == nullptr) return;
    // The close runs whatever ok() says; only its message gives way to an earlier error.
    if (calls_->close(file_) != 0 && ok()) error_ = "closing the file failed";
    file_ = nullptr;
}

} // namespace gf1
