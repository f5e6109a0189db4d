// The C API: the page's bytes load as the terminal loads a file of their name, with the same
// causes; nothing is written anywhere.
#include "web/WebPlayer.h"

#include "emu/gf1/VoiceKernels.h"
#include "player/FormatText.h"
#include "sequencer/Player.h"
#include "song/PrintableText.h"
#include "web/VoiceRecord.h"
#include "web/WebSession.h"

#include <memory>
#include <new>
#include <string>

struct Gf1Web {
    std::unique_ptr<gf1::WebSession> session;
    std::string sampleName; // the last gf1_sample_name
};

namespace {

// The one session that plays: the sequencer is one for the whole program.
Gf1Web* playing = nullptr;

void stopPlaying() {
    if (playing != nullptr && playing->session) playing->session->stop();
    playing = nullptr;
}

gf1::WebSession* sessionOf(const Gf1Web* web) {
    return web != nullptr ? web->session.get() : nullptr;
}

bool isPlaying(const Gf1Web* web) {
    return web == playing && sessionOf(web) != nullptr && web->session->playing();
}

} // namespace

extern "C" {

Gf1Web* gf1_open(const char* fileName, const uint8_t* bytes, size_t size) {
    stopPlaying();
    auto* web = new (std::nothrow) Gf1Web;
    if (web == nullptr) return nullptr;
    web->session.reset(new (std::nothrow)
                           gf1::WebSession(fileName != nullptr ? fileName : "", bytes, size));
    if (!web->session) {
        delete web;
        return nullptr;
    }
    return web;
}

void gf1_close(Gf1Web* web) {
    if (web == playing) stopPlaying();
    delete web;
}

int gf1_failed(const Gf1Web* web) {
    return sessionOf(web) == nullptr || web->session->failed();
}

const char* gf1_error_message(const Gf1Web* web) {
    return sessionOf(web) != nullptr ? web->session->errorMessage().c_str() : "";
}

const char* gf1_error_cause(const Gf1Web* web) {
    return sessionOf(web) != nullptr ? web->session->errorCause().c_str()
                                     : "not enough memory for the song";
}

const char* gf1_note(const Gf1Web* web) {
    return sessionOf(web) != nullptr ? web->session->note().c_str() : "";
}

const char* gf1_title(const Gf1Web* web) {
    return sessionOf(web) != nullptr ? web->session->title().c_str() : "";
}

const char* gf1_info(const Gf1Web* web) {
    return sessionOf(web) != nullptr ? web->session->info().c_str() : "";
}

int gf1_channels(const Gf1Web* web) {
    return sessionOf(web) != nullptr ? web->session->channels() : 0;
}

double gf1_song_seconds(const Gf1Web* web) {
    return sessionOf(web) != nullptr ? web->session->songSeconds() : 0;
}

int gf1_level(Gf1Web* web, double seconds) {
    if (sessionOf(web) == nullptr || web->session->failed()) return -1;
    stopPlaying();
    return web->session->level(seconds);
}

int gf1_start(Gf1Web* web, double seconds, int volume) {
    if (sessionOf(web) == nullptr || web->session->failed()) return gf1::SND_ERR_READ;
    if (web != playing) stopPlaying();
    const gf1::SoundError result = web->session->start(seconds, volume);
    if (result == gf1::SND_OK) playing = web;
    return result;
}

size_t gf1_render(Gf1Web* web, int16_t* interleavedStereo, size_t frames) {
    return isPlaying(web) ? web->session->render(interleavedStereo, frames) : 0;
}

size_t gf1_render_planar(Gf1Web* web, float* left, float* right, size_t frames) {
    return isPlaying(web) ? web->session->renderPlanar(left, right, frames) : 0;
}

double gf1_frame(const Gf1Web* web) {
    return sessionOf(web) != nullptr ? double(web->session->frame()) : 0;
}

double gf1_total_frames(const Gf1Web* web) {
    return sessionOf(web) != nullptr ? double(web->session->totalFrames()) : 0;
}

double gf1_rate_hz(const Gf1Web* web) {
    return sessionOf(web) != nullptr ? web->session->rateHz() : 0;
}

int gf1_position(const Gf1Web* web) {
    return isPlaying(web) ? int(gf1::player.position) : 0;
}

int gf1_song_length(const Gf1Web* web) {
    return isPlaying(web) ? int(gf1::player.songLength) : 0;
}

int gf1_row(const Gf1Web* web) {
    return isPlaying(web) ? int(gf1::player.row) : 0;
}

int gf1_master_volume(const Gf1Web* web) {
    return sessionOf(web) != nullptr ? web->session->masterVolume() : 0;
}

void gf1_set_master_volume(Gf1Web* web, int volume) {
    if (sessionOf(web) != nullptr) web->session->setMasterVolume(volume);
}

void gf1_step_position(Gf1Web* web, int step) {
    if (isPlaying(web)) web->session->stepPosition(step);
}

int gf1_voices(const Gf1Web* web, int32_t* out) {
    if (sessionOf(web) == nullptr || web->session->song() == nullptr) return 0;
    return gf1::voiceRecord(web->session->chip(), *web->session->song(), web->session->frame(),
                            out);
}

const char* gf1_sample_name(Gf1Web* web, int sample) {
    const gf1::Song* song = sessionOf(web) != nullptr ? web->session->song() : nullptr;
    if (song == nullptr) return "";
    web->sampleName = gf1::printableText(song->sampleName(sample - 1));
    return web->sampleName.c_str();
}

const char* gf1_kernels(void) {
    return gf1::kernelSetName(gf1::kernelSet());
}

const char* gf1_format_names(void) {
    static const std::string names = gf1::formatNames();
    return names.c_str();
}

} // extern "C"
