// Reads a MOD module front to back in one pass, converting each pattern cell in place.
#include "song/ModSong.h"

#include "song/FileReader.h"
#include "song/PeriodTable.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>

namespace gf1 {

namespace {

constexpr int SAMPLE_COUNT = 31;
constexpr int SAMPLE_HEADER_BYTES = 30;
constexpr int TITLE_BYTES = 20;

struct TagChannels {
    char tag[4];
    int channels;
};

constexpr TagChannels tagTable[] = {
    {{'M', '.', 'K', '.'}, 4},  {{'M', '!', 'K', '!'}, 4}, {{'F', 'L', 'T', '4'}, 4},
    {{'4', 'C', 'H', 'N'}, 4},  {{'6', 'C', 'H', 'N'}, 6}, {{'8', 'C', 'H', 'N'}, 8},
    {{'C', 'D', '8', '1'}, 8},  {{'O', 'K', 'T', 'A'}, 8}, {{'1', '6', 'C', 'N'}, 16},
    {{'3', '2', 'C', 'N'}, 32},
};

// The "xxCH" form: the first two bytes as a decimal number, the way a C scanner reads them.
int channelsFromChTag(const uint8_t tag[4]) {
    int i = 0;
    while (i < 2 && std::isspace(tag[i]))
        ++i;
    bool negative = false;
    if (i < 2 && (tag[i] == '+' || tag[i] == '-')) negative = tag[i++] == '-';
    int value = 0;
    while (i < 2 && tag[i] >= '0' && tag[i] <= '9')
        value = value * 10 + (tag[i++] - '0');
    return negative ? -value : value;
}

} // namespace

uint8_t ModSong::periodToNote(int period) {
    if (period == 0) return 0;
    // Row 0 (finetune 0) of the sequencer's own table: a note plays at the period it was read at.
    const int n = findNoteAtOrAbove(0, period);
    return n < 0 ? 0 : uint8_t(2 * (n + 1));
}

int ModSong::channelsForTag(const uint8_t tag[4]) {
    for (const TagChannels& row : tagTable)
        if (std::memcmp(row.tag, tag, 4) == 0) return row.channels;
    if (tag[2] == 'C' && tag[3] == 'H') {
        int channels = channelsFromChTag(tag);
        // Counts outside the song model's 32 channels are refused rather than cut.
        return channels >= 1 && channels <= MAX_CHANNELS ? channels : 0;
    }
    return 0;
}

SoundError ModSong::load() {
    if (file == nullptr) return SND_ERR_FILE_NOT_FOUND;
    SoundError result = readSampleHeaders();
    if (result == SND_OK) result = readOrderList();
    if (result == SND_OK) result = readPatterns();
    if (result == SND_OK) result = readSampleData();
    closeFile();
    return result;
}

SoundError ModSong::readSampleHeaders() {
    skip(file, TITLE_BYTES);
    auto headers =
        std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[SAMPLE_COUNT * SAMPLE_HEADER_BYTES]);
    if (!headers) return SND_ERR_NO_MEMORY;
    samples = new (std::nothrow) Sample[SAMPLE_COUNT];
    if (samples == nullptr) return SND_ERR_NO_MEMORY;
    sampleCount = SAMPLE_COUNT;
    if (!readExactly(file, headers.get(), SAMPLE_COUNT * SAMPLE_HEADER_BYTES)) return SND_ERR_READ;

    for (int k = 0; k < SAMPLE_COUNT; ++k) {
        const uint8_t* header = &headers[size_t(k) * SAMPLE_HEADER_BYTES];
        Sample& sample = samples[k];
        sample.length = uint32_t(bigEndian16(header + 22)) * 2;
        // Only the low nibble is a finetune; some trackers leave junk in the high bits.
        sample.finetuneBase = (header[24] & 0x0F) * 60;
        sample.volume = header[25] > 64 ? 64 : header[25];
        sample.loopStart = uint32_t(bigEndian16(header + 26)) * 2;
        sample.loopLength = uint32_t(bigEndian16(header + 28)) * 2;
        sample.flags = sample.loopLength > 2 ? SAMPLE_LOOPED : 0;
    }
    return SND_OK;
}

SoundError ModSong::readOrderList() {
    int length = std::fgetc(file);
    if (length == EOF) return SND_ERR_READ;
    // Other players accept these lengths, so cut them into range rather than refuse the file.
    songLength = length == 0 ? 1 : length > MAX_ORDERS ? MAX_ORDERS : length;
    skip(file, 1);

    uint8_t tag[4] = {};
    bool whole = readExactly(file, orders, sizeof orders) && readExactly(file, tag, sizeof tag);
    channelCount = whole ? channelsForTag(tag) : 0;
    if (channelCount == 0) return SND_ERR_UNKNOWN_FORMAT;

    countPatterns();
    effectSet = 0;
    masterVolume = 255;
    patternBytes = channelCount * 256;
    patternCells = uint32_t(channelCount) * ROWS_PER_PATTERN;
    for (int j = 0; j < channelCount; ++j)
        pans[j] = (j % 4 == 0 || j % 4 == 3) ? 3 : 12;
    return allocatePatterns();
}

SoundError ModSong::readPatterns() {
    for (int i = 0; i < patternCount; ++i) {
        uint8_t* pattern = patterns[i];
        if (!readExactly(file, pattern, size_t(patternBytes))) return SND_ERR_READ;
        for (uint32_t c = 0; c < patternCells; ++c) {
            uint8_t* cell = pattern + c * 4;
            uint8_t b0 = cell[0], b1 = cell[1], b2 = cell[2];
            cell[0] = uint8_t((b0 & 0xF0) | (b2 >> 4));
            cell[1] = periodToNote((b0 & 0x0F) << 8 | b1);
            cell[2] = b2 & 0x0F;
            // cell[3], the parameter, stays as it is on disk
        }
    }
    return SND_OK;
}

} // namespace gf1
