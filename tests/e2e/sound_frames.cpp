// Prints what libsndfile reads in a sound file: "FRAMES RATE CHANNELS FORMAT", where FRAMES are
// the frames actually read, and exits 1 when that differs from the count the header gives.
#include <sndfile.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_frames FILE\n");
        return 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "sound_frames: %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    std::vector<short> block(4096 * size_t(info.channels));
    sf_count_t frames = 0;
    for (sf_count_t got; (got = sf_readf_short(file, block.data(), 4096)) > 0;)
        frames += got;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    std::printf("%lld %d %d %s\n", static_cast<long long>(frames), info.samplerate, info.channels,
                major == SF_FORMAT_WAV    ? "wav"
                : major == SF_FORMAT_RF64 ? "rf64"
                : major == SF_FORMAT_FLAC ? "flac"
                                          : "other");
    sf_close(file);
    return frames == info.frames ? 0 : 1;
}
