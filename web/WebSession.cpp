// The page's session: the front end's loader, --info text, level pass and refusal causes, so
// that the page says and plays what the terminal does.
#include "web/WebSession.h"

#include "player/CardFitText.h"
#include "player/LevelPass.h"
#include "player/LoadReport.h"
#include "player/PrepareFailure.h"
#include "player/SongInfo.h"
#include "sequencer/Player.h"
#include "sequencer/RowTrace.h"
#include "song/PrintableText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace gf1 {

namespace {

constexpr size_t BLOCK_FRAMES = 4096;

std::string infoText(Song& song, const std::string& fileName) {
    char* text = nullptr;
    size_t bytes = 0;
    std::FILE* out = ::open_memstream(&text, &bytes);
    if (out == nullptr) return {};
    printSongInfo(song, fileName, CardConfig{}.memoryKb, out); // the page's card
    std::fclose(out);
    std::string info(text, bytes);
    std::free(text);
    return info;
}

} // namespace

WebSession::WebSession(const std::string& fileName, const uint8_t* bytes, size_t size)
    : machine_(CardConfig{}, MachineThreads::One), hosted_(machine_), device_(hosted_.platform()),
      block_(BLOCK_FRAMES * 2) {
    LoadedSong loaded = readSong(fileName, bytes, size);
    if (!loaded.song) {
        failed_ = true;
        if (loaded.shownError != SND_OK) errorMessage_ = gf1::errorMessage(loaded.shownError);
        errorCause_ = loaded.cause;
        return;
    }
    song_ = std::move(loaded.song);
    songSeconds_ = findSongEnd(*song_).seconds;
    title_ = printableText(song_->title());
    if (title_.empty()) title_ = fileName;
    info_ = infoText(*song_, fileName);
}

WebSession::~WebSession() {
    stop();
}

RunLength WebSession::lengthOf(double seconds) const {
    return runLength(songSeconds_, seconds, false, LONGEST_RUN_SECONDS);
}

void WebSession::fail(SoundError code, const std::string& cause) {
    failed_ = true;
    errorMessage_ = gf1::errorMessage(code);
    errorCause_ = cause;
}

int WebSession::level(double seconds) {
    if (!song_ || started_) return -1;
    auto found =
        findLevel(*song_, LevelRun{machine_.config(), 0, lengthOf(seconds).passSeconds, {}});
    return found ? found->masterVolume : -1;
}

SoundError WebSession::start(double seconds, int volume) {
    if (!song_) return SND_ERR_READ;
    if (started_) return SND_OK;
    run_.emplace(device_, machine_, *song_, 0, volume >= 0 ? volume : song_->getMasterVolume());
    if (SoundError result = run_->result(); result != SND_OK) {
        fail(result, prepareCause(result, *song_, 0, int(machine_.config().memoryKb)));
        return result;
    }
    char held[256];
    note_ = describeHeldForms(*song_, machine_.config().memoryKb, held, sizeof held) ? held : "";
    run_->start(lengthOf(seconds).seconds);
    started_ = true;
    return SND_OK;
}

size_t WebSession::render(int16_t* interleavedStereo, size_t frames) {
    return started_ ? run_->render(interleavedStereo, frames) : 0;
}

size_t WebSession::renderPlanar(float* left, float* right, size_t frames) {
    size_t done = 0;
    while (done < frames) {
        const size_t got = render(block_.data(), std::min(BLOCK_FRAMES, frames - done));
        if (got == 0) break;
        for (size_t i = 0; i < got; ++i) {
            left[done + i] = float(block_[2 * i]) / 32768.0f;
            right[done + i] = float(block_[2 * i + 1]) / 32768.0f;
        }
        done += got;
    }
    return done;
}

void WebSession::stop() {
    if (!started_) return;
    run_->end();
    started_ = false;
}

void WebSession::setMasterVolume(int volume) {
    if (song_) song_->setMasterVolume(std::clamp(volume, 0, 255));
}

void WebSession::stepPosition(int step) {
    if (!started_) return;
    // One read: the song may move on between two (as the terminal's arrow keys do it).
    const int32_t at = player.position;
    if (step < 0 && at <= 0) return;
    player.row = 0;
    player.position = at + (step < 0 ? -1 : 1);
}

} // namespace gf1
