// One fuzz input as a module played on the software card, with the key loop's keys pressed
// between stretches of rendering.
#include "fuzz/DevicePlayEntry.h"

#include "fuzz/CardHeapCheck.h"
#include "fuzz/FuzzCard.h"
#include "fuzz/InputFile.h"
#include "sequencer/Player.h"
#include "song/DsmSong.h"
#include "song/ItSong.h"
#include "song/ModSong.h"
#include "song/S3mSong.h"
#include "song/StkSong.h"
#include "song/XmSong.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace gf1 {

namespace {

// Card time per input: about 0.37 s at the card's 44.1 kHz (more with more voices), 18 ticks at
// tempo 125 and 37 at 255, time for a few rows at the song's speed and for the controls below to
// jump, loop and change tempo. Rendering is most of an input's cost; longer runs would mostly
// repeat rows.
constexpr uint64_t FRAME_BUDGET = 1 << 14;
constexpr uint32_t STRETCH_UNIT_FRAMES = 256;
constexpr int MOST_STEPS = 48;
// Every sample byte costs five port accesses to upload and none of them a decision, so samples
// are cut to this many bytes, each loop moved in with its sample (see capSamples).
constexpr uint32_t SAMPLE_CAP_BYTES = 512;

[[noreturn]] void fail(const std::string& fault) {
    std::fprintf(stderr, "device play: %s\n", fault.c_str());
    std::abort();
}

// The input's last bytes, read from the end backwards, steer the run. The loaders see the
// whole input, and take these bytes as sample data or ignore them as trailing junk.
class Controls {
public:
    Controls(const uint8_t* data, size_t size) : data_(data), left_(size) {}
    bool empty() const { return left_ == 0; }
    uint8_t next() { return left_ == 0 ? 0 : data_[--left_]; }

private:
    const uint8_t* data_;
    size_t left_;
};

template <typename SongKind> std::unique_ptr<Song> load(const uint8_t* data, size_t size) {
    auto song = std::make_unique<SongKind>(InputFile::shared().hold(data, size));
    if (song->file == nullptr) fail("could not open the input file");
    if (song->load() != SND_OK) return nullptr;
    return song;
}

// A MOD's tag lies at byte 1080, a DSM's magic at byte 0: one input rarely passes both.
std::unique_ptr<Song> loadEither(const uint8_t* data, size_t size) {
    if (std::unique_ptr<Song> mod = load<ModSong>(data, size)) return mod;
    if (S3mSong::looksLike(data, size)) return load<S3mSong>(data, size);
    if (XmSong::looksLike(data, size)) return load<XmSong>(data, size);
    if (ItSong::looksLike(data, size)) return load<ItSong>(data, size);
    if (StkSong::looksLike(data, size)) return load<StkSong>(data, size);
    return load<DsmSong>(data, size);
}

// Cuts a longer sample to SAMPLE_CAP_BYTES; a loop that would then reach past the cut keeps its
// length where it can and ends at the cut, so looped playback is still exercised. Samples within
// the cap reach the upload as the loaders left them, odd loop fields and all.
void capSamples(Song& song) {
    for (int k = 0; k < song.sampleCount; ++k) {
        Sample& sample = song.samples[k];
        if (sample.length <= SAMPLE_CAP_BYTES) continue;
        sample.length = SAMPLE_CAP_BYTES;
        if (!(sample.flags & SAMPLE_LOOPED)) continue;
        if (sample.loopStart > SAMPLE_CAP_BYTES || sample.loopLength > SAMPLE_CAP_BYTES ||
            sample.loopStart + sample.loopLength > SAMPLE_CAP_BYTES) {
            sample.loopLength = std::min(sample.loopLength, SAMPLE_CAP_BYTES);
            sample.loopStart = SAMPLE_CAP_BYTES - sample.loopLength;
        }
    }
}

void checkHeapRestored(FuzzCard& card, const Song& song, uint32_t memoryKb, const char* when) {
    for (int k = 0; k < song.sampleCount; ++k)
        if (song.samples[k].cardAddress != 0)
            fail(std::string(when) + ": sample " + std::to_string(k + 1) + " still on the card");
    std::vector<HeapBlock> blocks;
    if (std::string fault = readFreeList(card.device, memoryKb * 1024, blocks); !fault.empty())
        fail(std::string(when) + ": " + fault);
    const std::vector<HeapBlock>& fresh = freshFreeList(memoryKb);
    if (blocks != fresh)
        fail(std::string(when) + ": free list " + describe(blocks) + ", after open " +
             describe(fresh));
}

void checkPlayer(const Song& song) {
    if (player.masterVolume < 0 || player.masterVolume > 255)
        fail("master volume " + std::to_string(player.masterVolume));
    if (player.tempo < 32 || player.tempo > 255) fail("tempo " + std::to_string(player.tempo));
    if (player.lastRead.count > 0 &&
        (player.lastRead.position < 0 || player.lastRead.position >= song.songLength))
        fail("row read at position " + std::to_string(player.lastRead.position));
}

// The key loop's keys, with the same effect on the song as there.
class Keys {
public:
    explicit Keys(Song& song) : song_(song), volume_(song.getMasterVolume()) {}

    void volumeBy(int steps) {
        volume_ = std::clamp(volume_ + steps, 0, 255);
        held_ = true;
        song_.setMasterVolume(volume_);
    }
    void left() {
        held_ = false;
        if (player.position > 0) {
            player.row = 0;
            player.position = player.position - 1;
        }
    }
    void right() {
        held_ = false;
        player.row = 0;
        player.position = player.position + 1;
    }
    void other() { held_ = false; }
    // While + or - was the last key, the loop sets the volume again on every pass.
    void pass() {
        if (held_) song_.setMasterVolume(volume_);
    }

private:
    Song& song_;
    int volume_;
    bool held_ = false;
};

// Stretches of rendering with one action before each, until the budget is spent.
void play(FuzzCard& card, Song& song, Controls& controls) {
    std::vector<int16_t> out(2 * 32 * STRETCH_UNIT_FRAMES);
    Keys keys(song);
    uint64_t rendered = 0;
    for (int step = 0; rendered < FRAME_BUDGET; ++step) {
        uint64_t frames = FRAME_BUDGET - rendered;
        if (step < MOST_STEPS && !controls.empty()) {
            const uint8_t op = controls.next(), amount = controls.next();
            switch (op & 7) {
            case 2: keys.volumeBy(amount % 16 + 1); break;
            case 3: keys.volumeBy(-(amount % 16 + 1)); break;
            case 4:
                for (int i = 0; i <= amount % 4; ++i)
                    keys.left();
                break;
            case 5:
                for (int i = 0; i <= amount % 4; ++i)
                    keys.right();
                break;
            case 6: // what the tempo effect does, at any moment rather than on a row
                keys.other();
                player.tempo = 32 + amount % 224;
                player.tempoChanged = 1;
                break;
            case 7: // Esc, and the same song played again from its start
                keys.other();
                card.device.stopSong(song);
                card.device.startSong(song);
                break;
            default: break; // no key this time
            }
            frames = std::min<uint64_t>(frames, uint64_t((op >> 3) + 1) * STRETCH_UNIT_FRAMES);
        }
        keys.pass();
        while (frames > 0) {
            const size_t now = size_t(std::min<uint64_t>(frames, out.size() / 2));
            card.machine.render(out.data(), now);
            frames -= now;
            rendered += now;
        }
        checkPlayer(song);
    }
    // The first tick falls 20 ms after the start; the slowest tempo ticks every 78 ms.
    if (card.machine.interruptsDelivered() == 0) fail("no interrupt in the whole run");
}

} // namespace

int fuzzDevicePlay(const uint8_t* data, size_t size) {
    Controls controls(data, size);
    std::unique_ptr<Song> song = loadEither(data, size);
    if (!song) return 0;

    capSamples(*song);

    // One bank mostly, two now and then for the heap's bank split; larger cards only cost a
    // longer memory probe.
    const uint32_t memoryKb = (controls.next() & 3) == 3 ? 512 : 256;
    FuzzCard card(memoryKb);
    const SoundError prepared = card.device.prepareSong(*song, 0);
    if (prepared == SND_ERR_TOO_MANY_VOICES) {
        if (song->channelCount < 32)
            fail("too many voices for " + std::to_string(song->channelCount) + " channels");
        if (card.device.initialized != 0) fail("opened for a song it refused");
        for (int k = 0; k < song->sampleCount; ++k)
            if (song->samples[k].cardAddress != 0) fail("a refused song's sample on the card");
        return 0;
    }
    if (prepared == SND_ERR_NO_DRAM) {
        // What was uploaded before the sample that didn't fit goes back whole.
        if (SoundError freed = card.device.freeSong(*song); freed != SND_OK)
            fail("freeSong after a failed preparation: " + std::to_string(freed));
        checkHeapRestored(card, *song, memoryKb, "after a failed preparation");
        return 0;
    }
    if (prepared != SND_OK) fail("prepareSong: " + std::to_string(prepared));

    std::vector<HeapBlock> freeList;
    if (std::string fault = readFreeList(card.device, memoryKb * 1024, freeList); !fault.empty())
        fail("after prepareSong: " + fault);
    if (std::string fault = findPlacementFault(*song, freeList, memoryKb * 1024); !fault.empty())
        fail("after prepareSong: " + fault);

    // A fresh program's Player: a loop start is otherwise remembered from the previous input.
    player.loopRow = 0;
    card.device.startSong(*song);
    play(card, *song, controls);
    card.device.stopSong(*song);

    // Stopped means no more ticks, though the voices may still sound.
    const uint32_t rowsRead = player.lastRead.count;
    const int32_t tick = player.currentTick, delay = player.patternDelay;
    std::vector<int16_t> out(2 * 4096);
    card.machine.render(out.data(), 4096);
    if (player.currentTick != tick || player.lastRead.count != rowsRead ||
        player.patternDelay != delay)
        fail("a tick after stopSong");

    if (SoundError freed = card.device.freeSong(*song); freed != SND_OK)
        fail("freeSong: " + std::to_string(freed));
    checkHeapRestored(card, *song, memoryKb, "after freeSong");
    return 0;
}

} // namespace gf1
