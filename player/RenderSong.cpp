// The offline run: the machine renders block by block, its timer interrupts driving the song.
#include "player/RenderSong.h"

#include "audio/FileSink.h"
#include "audio/Resampler.h"
#include "player/PrepareFailure.h"
#include "sequencer/RowTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace gf1 {

namespace {

constexpr size_t BLOCK_FRAMES = 4096;

void showProgress(uint64_t done, uint64_t total, double rateHz) {
    int percent = total ? int(done * 100 / total) : 100;
    int filled = percent * 30 / 100;
    std::fprintf(stderr, "\rrendering [%-30.*s] %3d%% %7.1f/%.1f s", filled,
                 "##############################", percent, double(done) / rateHz,
                 double(total) / rateHz);
}

} // namespace

int renderSong(SoundDevice& device, Machine& machine, Song& song, const RenderOptions& options) {
    double seconds = options.seconds;
    if (seconds <= 0) seconds = std::min(findSongEnd(song).seconds, options.maxSeconds);

    if (SoundError result = device.prepareSong(song, options.extraVoices); result != SND_OK) {
        explainPrepareFailure(result, song, options.extraVoices);
        return 1;
    }
    // The card's rate follows the voice count that prepareSong just set.
    double cardRateHz = machine.frameRateHz();
    uint32_t fileRateHz =
        options.rateHz > 0 ? uint32_t(options.rateHz) : FileSink::wholeHertz(cardRateHz);
    FileSink sink(options.outPath, fileRateHz);
    std::unique_ptr<Resampler> resampler;
    if (options.rateHz > 0) resampler = std::make_unique<Resampler>(cardRateHz, options.rateHz);
    if (!sink.ok() || (resampler && !resampler->ok())) {
        std::fprintf(stderr, "gf1play: %s: %s\n", options.outPath.c_str(),
                     sink.ok() ? resampler->error().c_str() : sink.error().c_str());
        device.freeSong(song);
        return 1;
    }

    const uint64_t total = uint64_t(std::llround(seconds * cardRateHz));
    std::vector<int16_t> block(BLOCK_FRAMES * 2), converted;
    device.startSong(song);
    int shownPercent = -1;
    bool written = true;
    for (uint64_t done = 0; done < total && written;) {
        size_t frames = size_t(std::min<uint64_t>(BLOCK_FRAMES, total - done));
        machine.render(block.data(), frames);
        if (resampler) {
            converted.clear();
            resampler->process(block.data(), frames, converted);
            written = sink.write(converted.data(), converted.size() / 2);
        } else {
            written = sink.write(block.data(), frames);
        }
        done += frames;
        if (options.progress && int(done * 100 / total) != shownPercent) {
            shownPercent = int(done * 100 / total);
            showProgress(done, total, cardRateHz);
        }
    }
    device.stopSong(song);
    device.freeSong(song);
    if (written && resampler) {
        converted.clear();
        resampler->drain(converted);
        written = sink.write(converted.data(), converted.size() / 2);
    }
    sink.finish();
    if (options.progress) std::fputc('\n', stderr);
    if (!written || !sink.ok()) {
        std::fprintf(stderr, "gf1play: %s: %s\n", options.outPath.c_str(), sink.error().c_str());
        return 1;
    }
    return 0;
}

} // namespace gf1
