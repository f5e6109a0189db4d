// One fuzz input through a loader, then through everything a loaded song offers without a card.
#include "fuzz/LoaderEntry.h"

#include "fuzz/InputFile.h"
#include "fuzz/ItInvariants.h"
#include "fuzz/SongInvariants.h"
#include "fuzz/XmInvariants.h"
#include "song/DsmSong.h"
#include "song/ItSong.h"
#include "song/ModSong.h"
#include "song/S3mSong.h"
#include "song/StkSong.h"
#include "song/XmSong.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gf1 {

namespace {

[[noreturn]] void fail(const char* loader, const std::string& fault) {
    std::fprintf(stderr, "%s: %s\n", loader, fault.c_str());
    std::abort();
}

// A loader reports only these; any other code is a path that shouldn't exist.
bool isLoaderResult(SoundError result) {
    return result == SND_OK || result == SND_ERR_NO_MEMORY || result == SND_ERR_READ ||
           result == SND_ERR_UNKNOWN_FORMAT;
}

// The load, and what every loader promises of how it went. A song that did not load is left to
// its destructor, which frees what the load had made.
SoundError loadChecked(const char* loader, Song& song, size_t size) {
    if (song.file == nullptr) fail(loader, "could not open the input file");
    SoundError result = song.load();
    if (!isLoaderResult(result)) fail(loader, "result code " + std::to_string(result));
    if (song.file != nullptr) fail(loader, "file left open");
    if (std::string fault = findFailureFault(song, result, size); !fault.empty())
        fail(loader, fault);
    return result;
}

// A loaded song by its format's checks, then a copy of it. Comparing every byte of the copy with
// the song is also what lets ASan see a short buffer.
template <typename SongKind, typename ModelFault, typename CopyFault>
void checkModelAndCopy(const char* loader, const SongKind& song, ModelFault modelFault,
                       CopyFault copyFault) {
    if (std::string fault = modelFault(song); !fault.empty()) fail(loader, fault);
    SongKind copy(song);
    if (std::string fault = copyFault(song, copy); !fault.empty()) fail(loader, "copy: " + fault);
}

template <typename SongKind>
void exercise(const char* loader, int32_t effectSet, const uint8_t* data, size_t size) {
    SongKind song(InputFile::shared().hold(data, size));
    if (loadChecked(loader, song, size) != SND_OK) return;
    checkModelAndCopy(
        loader, song, [effectSet](const Song& s) { return findModelFault(s, effectSet); },
        [](const Song& a, const Song& b) { return findCopyFault(a, b); });
}

} // namespace

int fuzzModLoader(const uint8_t* data, size_t size) {
    exercise<ModSong>("MOD loader", EFFECT_SET_MOD, data, size);
    return 0;
}

int fuzzDsmLoader(const uint8_t* data, size_t size) {
    exercise<DsmSong>("DSM loader", EFFECT_SET_DSM, data, size);
    return 0;
}

int fuzzS3mLoader(const uint8_t* data, size_t size) {
    exercise<S3mSong>("S3M loader", EFFECT_SET_S3M, data, size);
    return 0;
}

int fuzzStkLoader(const uint8_t* data, size_t size) {
    // The content check decides what the player hands this loader: what passes it is a
    // 15-sample MOD to the loader too, though its sample data may be cut short.
    if (StkSong::looksLike(data, size)) {
        StkSong song(InputFile::shared().hold(data, size));
        if (song.load() == SND_ERR_UNKNOWN_FORMAT)
            fail("15-sample MOD loader", "content check passed, loader refused the format");
    }
    exercise<StkSong>("15-sample MOD loader", EFFECT_SET_SOUNDTRACKER, data, size);
    return 0;
}

int fuzzXmLoader(const uint8_t* data, size_t size) {
    const char* loader = "XM loader";
    XmSong song(InputFile::shared().hold(data, size));
    if (loadChecked(loader, song, size) == SND_OK)
        checkModelAndCopy(loader, song, findXmModelFault, findXmCopyFault);
    return 0;
}

int fuzzItLoader(const uint8_t* data, size_t size) {
    const char* loader = "IT loader";
    ItSong song(InputFile::shared().hold(data, size));
    const SoundError result = loadChecked(loader, song, size);
    // No IT part is cut short into a refusal: every refusal says why.
    if (result == SND_ERR_UNKNOWN_FORMAT && song.loadFailure().refusal == nullptr)
        fail(loader, "refused without a reason");
    if (result == SND_OK) checkModelAndCopy(loader, song, findItModelFault, findItCopyFault);
    return 0;
}

} // namespace gf1
