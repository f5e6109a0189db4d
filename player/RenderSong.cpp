// The offline run: the machine renders block by block, its timer interrupts driving the song.
#include "player/RenderSong.h"

#include "audio/AudioFileType.h"
#include "audio/FileSink.h"
#include "audio/Resampler.h"
#include "audio/WavFile.h"
#include "audio/WavStream.h"
#include "platform/StopSignals.h"
#include "player/ErrorReport.h"
#include "player/LevelPass.h"
#include "player/PrepareFailure.h"
#include "sequencer/RowTrace.h"

#include <algorithm>
#include <cmath>
#include <csignal>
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

std::unique_ptr<AudioSink> openSink(const std::string& path, uint32_t rateHz, uint64_t frames) {
    if (path == RENDER_TO_STDOUT) return std::make_unique<WavStream>(1, rateHz, frames);
    // libsndfile is loaded for FLAC, and for the RF64 of a render past what a WAV counts.
    if (audioFileType(path) == AudioFileType::Wav && !FileSink::needsRf64(frames))
        return std::make_unique<WavFile>(path, rateHz, frames);
    return std::make_unique<FileSink>(path, rateHz, frames);
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

} // namespace

int renderSong(SoundDevice& device, Machine& machine, Song& song, const RenderOptions& options) {
    installStopSignals();
    double seconds = options.seconds;
    if (seconds <= 0) seconds = std::min(findSongEnd(song).seconds, options.maxSeconds);
    if (options.volume >= 0) {
        song.setMasterVolume(options.volume);
    } else if (auto level = findLevel(song, machine.config(), options.extraVoices, seconds)) {
        song.setMasterVolume(level->masterVolume);
    }

    machine.prefaultCardMemory();
    if (SoundError result = device.prepareSong(song, options.extraVoices); result != SND_OK) {
        explainPrepareFailure(result, song, options.extraVoices);
        return 1;
    }
    noteCardFit(song);
    machine.releaseZeroCardPages();
    // The card's rate follows the voice count that prepareSong just set.
    double cardRateHz = machine.frameRateHz();
    uint32_t fileRateHz =
        options.rateHz > 0 ? uint32_t(options.rateHz) : FileSink::wholeHertz(cardRateHz);
    const uint64_t total = uint64_t(std::llround(seconds * cardRateHz));
    std::unique_ptr<Resampler> resampler;
    if (options.rateHz > 0) resampler = std::make_unique<Resampler>(cardRateHz, options.rateHz);
    // What the file will hold: the card's frames, or as many converted ones (the drain included).
    const uint64_t fileFrames =
        resampler ? uint64_t(std::llround(double(total) * options.rateHz / cardRateHz)) : total;
    std::unique_ptr<AudioSink> sink = openSink(options.outPath, fileRateHz, fileFrames);
    if (!sink->ok() || (resampler && !resampler->ok())) {
        std::fprintf(stderr, "gf1play: %s: %s\n", options.outPath.c_str(),
                     sink->ok() ? resampler->error().c_str() : sink->error().c_str());
        device.freeSong(song);
        return 1;
    }

    std::vector<int16_t> block(BLOCK_FRAMES * 2), converted;
    device.startSong(song);
    int shownPercent = -1;
    OutputLevel level;
    bool written = true;
    uint64_t done = 0;
    while (done < total && written && !stopRequested()) {
        size_t frames = size_t(std::min<uint64_t>(BLOCK_FRAMES, total - done));
        machine.render(block.data(), frames);
        level.add(block.data(), frames * 2);
        if (resampler) {
            converted.clear();
            resampler->process(block.data(), frames, converted);
            written = sink->write(converted.data(), converted.size() / 2);
        } else {
            written = sink->write(block.data(), frames);
        }
        done += frames;
        if (options.progress && int(done * 100 / total) != shownPercent) {
            shownPercent = int(done * 100 / total);
            showProgress(done, total, cardRateHz);
        }
    }
    device.stopSong(song);
    device.freeSong(song);
    const int signal = stopSignal();
    if (written && resampler && signal == 0) {
        converted.clear();
        resampler->drain(converted);
        written = sink->write(converted.data(), converted.size() / 2);
    }
    sink->finish();
    if (options.progress) std::fputc('\n', stderr);
    if (!written || !sink->ok()) {
        std::fprintf(stderr, "gf1play: %s: %s\n", options.outPath.c_str(), sink->error().c_str());
        return 1;
    }
    level.print(stderr);
    if (options.level != nullptr) *options.level = level;
    if (signal != 0) {
        std::fprintf(stderr,
                     "gf1play: %s: stopped by %s after %.1f s; the file holds what was "
                     "rendered\n",
                     options.outPath.c_str(), signalName(signal), double(done) / cardRateHz);
        return 128 + signal;
    }
    return 0;
}

} // namespace gf1
