// Reads a 15-sample MOD: the MOD layout with 15 sample headers, no tag and four channels.
#include "song/StkSong.h"

#include "song/FileReader.h"
#include "song/ModSong.h"

#include <cstring>
#include <new>

namespace gf1 {

namespace {

constexpr int CHANNELS = 4;
constexpr size_t TITLE_BYTES = 20;
constexpr size_t SAMPLE_HEADER_BYTES = 30;
constexpr int PATTERN_BYTES = CHANNELS * 256;
constexpr int MOST_PATTERNS = 64; // what the Soundtrackers could hold
// The Soundtrackers' three octaves, with room for periods of tuned samples.
constexpr int LOWEST_NOTE_PERIOD = 1016, HIGHEST_NOTE_PERIOD = 100;

bool isText(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0 && (bytes[i] < 0x20 || bytes[i] > 0x7E)) return false;
    return true;
}

int highestOrder(const uint8_t* orders) {
    int highest = 0;
    for (int i = 0; i < MAX_ORDERS; ++i)
        highest = orders[i] > highest ? orders[i] : highest;
    return highest;
}

} // namespace

bool StkSong::looksLike(const uint8_t* bytes, size_t size) {
    if (size < PATTERNS_OFFSET + PATTERN_BYTES) return false;
    if (!isText(bytes, TITLE_BYTES)) return false;
    for (int k = 0; k < SAMPLES; ++k) {
        const uint8_t* header = bytes + TITLE_BYTES + size_t(k) * SAMPLE_HEADER_BYTES;
        if (!isText(header, 22)) return false;
        if (header[25] > 64) return false;                   // volume
        if (bigEndian16(header + 22) > 0x8000) return false; // 64 KB
    }
    const int length = bytes[SONG_LENGTH_OFFSET];
    if (length == 0 || length > MAX_ORDERS) return false;
    const int highest = highestOrder(bytes + ORDERS_OFFSET);
    if (highest >= MOST_PATTERNS) return false;
    const size_t patternsEnd = PATTERNS_OFFSET + size_t(highest + 1) * PATTERN_BYTES;
    if (patternsEnd > size) return false;
    // A 31-sample MOD's tag would sit here; its sample headers were read as patterns above.
    if (size >= 1084 && ModSong::channelsForTag(bytes + 1080) != 0) return false;
    for (size_t at = PATTERNS_OFFSET; at < patternsEnd; at += 4) {
        if ((bytes[at] & 0xF0) != 0) return false; // sample numbers stop at 15
        const int period = (bytes[at] & 0x0F) << 8 | bytes[at + 1];
        if (period != 0 && (period < HIGHEST_NOTE_PERIOD || period > LOWEST_NOTE_PERIOD))
            return false;
    }
    return true;
}

SoundError StkSong::load() {
    if (file == nullptr) return SND_ERR_FILE_NOT_FOUND;
    SoundError result = SND_OK;
    uint8_t head[PATTERNS_OFFSET];
    if (const size_t got = file->read(head, sizeof head); got < sizeof head) {
        if (got < TITLE_BYTES)
            result = cutShort(LoadPart::Header);
        else if (got < SONG_LENGTH_OFFSET)
            result = cutShort(LoadPart::SampleHeaders,
                              int32_t((got - TITLE_BYTES) / SAMPLE_HEADER_BYTES) + 1);
        else
            result = cutShort(got < ORDERS_OFFSET ? LoadPart::Header : LoadPart::Orders);
    }
    if (result == SND_OK) {
        samples = new (std::nothrow) Sample[SAMPLES];
        if (samples == nullptr) result = SND_ERR_NO_MEMORY;
    }
    if (result == SND_OK) {
        sampleCount = SAMPLES;
        setTitle(head, TITLE_BYTES);
        for (int k = 0; k < SAMPLES; ++k) {
            const uint8_t* header = head + TITLE_BYTES + size_t(k) * SAMPLE_HEADER_BYTES;
            Sample& sample = samples[k];
            std::memcpy(sample.name, header, 22); // the last byte of the 23 stays NUL
            sample.length = uint32_t(bigEndian16(header + 22)) * 2;
            sample.finetuneBase = 0; // the Soundtrackers had no finetune
            sample.volume = header[25] > 64 ? 64 : header[25];
            sample.loopStart = uint32_t(bigEndian16(header + 26)) * 2;
            sample.loopLength = uint32_t(bigEndian16(header + 28)) * 2;
            sample.flags = sample.loopLength > 2 ? SAMPLE_LOOPED : 0;
        }
        const int length = head[SONG_LENGTH_OFFSET];
        if (length == 0 || length > MAX_ORDERS) result = refuse("a song length outside 1 to 128");
        songLength = length;
        std::memcpy(orders, head + ORDERS_OFFSET, MAX_ORDERS);
    }
    if (result == SND_OK) {
        countPatterns();
        if (patternCount > MOST_PATTERNS) result = refuse("an order past pattern 63");
    }
    if (result == SND_OK) {
        channelCount = CHANNELS;
        effectSet = EFFECT_SET_SOUNDTRACKER;
        masterVolume = 255;
        patternBytes = PATTERN_BYTES;
        patternCells = uint32_t(CHANNELS) * ROWS_PER_PATTERN;
        for (int j = 0; j < CHANNELS; ++j)
            pans[j] = (j % 4 == 0 || j % 4 == 3) ? 3 : 12;
        result = allocatePatterns();
    }
    for (int i = 0; result == SND_OK && i < patternCount; ++i) {
        uint8_t* pattern = patterns[i];
        if (!readExactly(file, pattern, size_t(patternBytes))) {
            result = cutShort(LoadPart::Patterns, i);
            break;
        }
        for (uint32_t c = 0; c < patternCells; ++c) {
            uint8_t* cell = pattern + c * 4;
            const uint8_t b0 = cell[0], b1 = cell[1], b2 = cell[2];
            cell[0] = uint8_t((b0 & 0xF0) | (b2 >> 4));
            cell[1] = ModSong::periodToNote((b0 & 0x0F) << 8 | b1);
            cell[2] = b2 & 0x0F;
        }
    }
    if (result == SND_OK) result = readSampleData();
    closeFile();
    return result;
}

} // namespace gf1
