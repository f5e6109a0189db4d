// The offline run: the machine renders block by block, its timer interrupts driving the song.
#include "player/RenderSong.h"

#include "audio/AudioFileType.h"
#include "audio/FileSink.h"
#include "audio/Resampler.h"
#include "audio/WavFile.h"
#include "audio/WavStream.h"
#include "device/gus/GusDevice.h"
#include "platform/StopSignals.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/CardRun.h"
#include "player/ErrorReport.h"
#include "player/ExitStatus.h"
#include "player/LevelPass.h"
#include "player/PrepareFailure.h"
#include "player/ShownName.h"
#include "sequencer/RowTrace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace gf1 {

namespace {

constexpr size_t BLOCK_FRAMES = 4096;
constexpr uint32_t CD_RATE_HZ = 44100;

void showProgress(uint64_t done, uint64_t total, double rateHz) {
    int percent = total ? int(done * 100 / total) : 100;
    int filled = percent * 30 / 100;
    std::fprintf(stderr, "\rrendering [%-30.*s] %3d%% %7.1f/%.1f s", filled,
                 "##############################", percent, double(done) / rateHz,
                 double(total) / rateHz);
}

std::unique_ptr<AudioSink> openSink(const std::string& path, uint32_t rateHz, uint64_t frames) {
    if (path == RENDER_TO_STDOUT) return std::make_unique<WavStream>(1, rateHz, frames);
    // libsndfile is loaded for FLAC only.
    if (audioFileType(path) == AudioFileType::Wav)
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

// A render can be done again over its own file when the level it came out at was wrong: a
// file that is or will be a regular one, not standard output or a named pipe.
bool rewritable(const std::string& path) {
    if (path == RENDER_TO_STDOUT) return false;
    struct stat file {};
    return ::stat(path.c_str(), &file) != 0 || S_ISREG(file.st_mode);
}

std::string thousands(uint32_t value) {
    std::string digits = std::to_string(value);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

// The rate conversion of --rate, as the level pass sees it.
class ResamplerConversion : public OutputConversion {
public:
    ResamplerConversion(double cardRateHz, int rateHz) : resampler_(cardRateHz, rateHz) {}
    bool ok() const { return resampler_.ok(); }
    void process(const int16_t* in, size_t frames, std::vector<int16_t>& out) override {
        resampler_.process(in, frames, out);
    }
    void drain(std::vector<int16_t>& out) override { resampler_.drain(out); }

private:
    Resampler resampler_;
};

ConversionMaker conversionTo(int rateHz) {
    if (rateHz <= 0) return {};
    return [rateHz](double cardRateHz) -> std::unique_ptr<OutputConversion> {
        auto conversion = std::make_unique<ResamplerConversion>(cardRateHz, rateHz);
        if (!conversion->ok()) return nullptr;
        return conversion;
    };
}

struct Rendered {
    int status = 0;    // as renderSong returns it
    OutputLevel level; // of the samples the file got
    int32_t mixPeak = 0;
    uint32_t fileRateHz = 0;
    uint32_t voices = 0;
};

// One render at master volume `volume` into options.outPath, its file opened only once the
// card holds the song.
Rendered renderAt(SoundDevice& device, Machine& machine, Song& song, const RenderOptions& options,
                  double seconds, int volume, bool meter, bool& fitNoted) {
    Rendered result;
    result.status = EXIT_FAILED;
    CardRun card(device, machine, song, options.extraVoices, volume);
    if (SoundError failed = card.result(); failed != SND_OK) {
        explainPrepareFailure(failed, song, options.extraVoices);
        return result;
    }
    // Said once, however often the level has the song rendered.
    if (!fitNoted) noteCardFit(song);
    fitNoted = true;
    const double cardRateHz = card.rateHz();
    result.voices = machine.card().chip().activeVoices();
    result.fileRateHz =
        options.rateHz > 0 ? uint32_t(options.rateHz) : FileSink::wholeHertz(cardRateHz);
    std::unique_ptr<Resampler> resampler;
    if (options.rateHz > 0) resampler = std::make_unique<Resampler>(cardRateHz, options.rateHz);
    const uint64_t total = card.framesOf(seconds);
    // What the file will hold: the card's frames, or as many converted ones (the drain included).
    const uint64_t fileFrames =
        resampler ? uint64_t(std::llround(double(total) * options.rateHz / cardRateHz)) : total;
    const std::string shownOut = shownName(options.outPath);
    if (resampler && !resampler->ok()) {
        std::fprintf(stderr, "gf1play: %s: %s\n", shownOut.c_str(), resampler->error().c_str());
        return result;
    }
    std::unique_ptr<AudioSink> sink = openSink(options.outPath, result.fileRateHz, fileFrames);
    if (!sink->ok()) {
        if (options.outputFailed != nullptr) *options.outputFailed = true;
        std::fprintf(stderr, "gf1play: %s: %s\n", shownOut.c_str(), sink->error().c_str());
        return result;
    }

    machine.card().chip().meterMix(meter);
    std::vector<int16_t> block(BLOCK_FRAMES * 2), converted;
    card.start(seconds);
    int shownPercent = -1;
    bool written = true;
    uint64_t done = 0;
    // Master volume 0 is silence: the card still plays, the file gets none of it.
    const bool muted = volume == 0;
    auto put = [&](int16_t* samples, size_t frames) {
        if (muted) std::fill(samples, samples + 2 * frames, int16_t{0});
        result.level.add(samples, frames * 2);
        return sink->write(samples, frames);
    };
    while (done < total && written && !stopRequested()) {
        const size_t frames = card.render(block.data(), BLOCK_FRAMES);
        if (resampler) {
            converted.clear();
            resampler->process(block.data(), frames, converted);
            written = put(converted.data(), converted.size() / 2);
        } else {
            written = put(block.data(), frames);
        }
        done += frames;
        if (options.progress && int(done * 100 / total) != shownPercent) {
            shownPercent = int(done * 100 / total);
            showProgress(done, total, cardRateHz);
        }
    }
    card.end();
    const int signal = stopSignal();
    if (written && resampler && signal == 0) {
        converted.clear();
        resampler->drain(converted);
        written = put(converted.data(), converted.size() / 2);
    }
    sink->finish();
    if (meter) result.mixPeak = machine.card().chip().takeMixPeak();
    if (options.progress) std::fputc('\n', stderr);
    // A file with no frame in it is no file: a full disk or an early signal leaves none behind.
    const bool empty = sink->framesWritten() == 0 && options.outPath != RENDER_TO_STDOUT;
    if (empty && (signal != 0 || !written || !sink->ok())) ::unlink(options.outPath.c_str());
    if (!written || !sink->ok()) {
        if (options.outputFailed != nullptr) *options.outputFailed = true;
        std::fprintf(stderr, "gf1play: %s: %s%s\n", shownOut.c_str(), sink->error().c_str(),
                     empty ? "; no file written" : "");
        return result;
    }
    if (signal != 0) {
        if (empty)
            std::fprintf(stderr,
                         "gf1play: %s: stopped by %s before anything was rendered; no "
                         "file written\n",
                         shownOut.c_str(), signalName(signal));
        else
            std::fprintf(stderr,
                         "gf1play: %s: stopped by %s after %.1f s; the file holds what was "
                         "rendered\n",
                         shownOut.c_str(), signalName(signal), double(done) / cardRateHz);
        result.status = exitStatusFor(signal);
        return result;
    }
    result.status = 0;
    return result;
}

} // namespace

std::string cardRateNote(uint32_t fileRateHz, uint32_t voices) {
    if (fileRateHz >= CD_RATE_HZ) return {};
    return "; " + thousands(fileRateHz) + " Hz: the card's rate at " + std::to_string(voices) +
           " voices; --rate 44100 converts";
}

int renderSong(SoundDevice& device, Machine& machine, Song& song, const RenderOptions& options) {
    installStopSignals();
    const RunLength length =
        runLength(findSongEnd(song).seconds, options.seconds, options.loop, options.maxSeconds);
    const LevelRun pass{machine.config(), options.extraVoices, length.passSeconds,
                        conversionTo(options.rateHz), options.poolVoices};
    bool fitNoted = false;
    auto render = [&](SoundDevice& on, Machine& card, int volume, bool meter) {
        return renderAt(on, card, song, options, length.seconds, volume, meter, fitNoted);
    };
    // A render that can be done again, and plays what the pass plays, is itself the pass that
    // checks the first guess; the later ones are passes.
    std::optional<Rendered> rendered;
    int renderedVolume = -1;
    GuessCheck check;
    if (options.renderChecksLevel && rewritable(options.outPath) &&
        length.seconds == length.passSeconds) {
        check = [&](int volume) -> std::optional<int32_t> {
            if (rendered) return peakAt(song, pass, volume);
            rendered = render(device, machine, volume, true);
            renderedVolume = volume;
            if (rendered->status != 0) return std::nullopt;
            return std::max(rendered->level.peak, rendered->mixPeak);
        };
    }
    int volume = options.volume >= 0 ? options.volume : song.getMasterVolume();
    if (options.volume < 0) {
        // None also when the card does not take the song: the render then says why.
        if (std::optional<LevelFinding> found = findLevel(song, pass, check))
            volume = found->masterVolume;
        else if (rendered)
            volume = renderedVolume; // a stop in the passes after it keeps what it wrote
    }
    if (rendered && rendered->status != 0) return rendered->status;
    if (const int signal = stopSignal(); signal != 0 && !rendered) {
        std::fprintf(stderr,
                     "gf1play: %s: stopped by %s before anything was rendered; no file written\n",
                     shownName(options.outPath).c_str(), signalName(signal));
        return exitStatusFor(signal);
    }
    if (!rendered) {
        rendered = render(device, machine, volume, false);
    } else if (renderedVolume != volume && !stopRequested()) {
        // Made again on a card of its own, as fresh as the first render's: the card's timers
        // step on from its power-on, so a song started again on the same card meets their steps
        // at other moments and its ticks fall on other frames than those of a first start.
        Machine fresh(machine.config(), MachineThreads::One);
        HostedPlatform hosted(fresh);
        GusDevice freshDevice(hosted.platform());
        rendered = render(freshDevice, fresh, volume, false);
    }
    if (rendered->status != 0) return rendered->status;
    std::string line = "gf1play: ";
    if (!options.resultName.empty()) line += shownName(options.resultName) + ": ";
    line += rendered->level.describe();
    if (options.rateHz == 0) line += cardRateNote(rendered->fileRateHz, rendered->voices);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (options.level != nullptr) *options.level = rendered->level;
    return 0;
}

} // namespace gf1
