// Reads a MOD module front to back in one pass, converting each pattern cell in place.
#include "song/ModSong.h"

#include "song/FileReader.h"
#include "song/ModRecords.h"
#include "song/PeriodTable.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace gf1 {

namespace {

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

bool ModSong::looksLike(const uint8_t* bytes, size_t size) {
    return size >= TAG_OFFSET + 4 && channelsForTag(bytes + TAG_OFFSET) != 0;
}

SoundError ModSong::load() {
    if (file == nullptr) return SND_ERR_FILE_NOT_FOUND;
    ModHeader header{};
    size_t got = 0;
    SoundError result = readSampleHeaders(header, got);
    if (result == SND_OK) result = readOrderList(header, got);
    if (result == SND_OK) result = readPatterns();
    if (result == SND_OK) result = readSampleData();
    closeFile();
    return result;
}

SoundError ModSong::readSampleHeaders(ModHeader& header, size_t& got) {
    samples = new (std::nothrow) Sample[MOD_SAMPLE_COUNT];
    if (samples == nullptr) return SND_ERR_NO_MEMORY;
    sampleCount = MOD_SAMPLE_COUNT;
    // One read of everything before the patterns; what arrived decides which part was short.
    got = file->read(&header, sizeof header);
    if (got < offsetof(ModHeader, songLength)) {
        if (got < offsetof(ModHeader, samples)) return cutShort(LoadPart::Header);
        size_t inSamples = got - offsetof(ModHeader, samples);
        return cutShort(LoadPart::SampleHeaders, int32_t(inSamples / sizeof(ModSampleHeader)) + 1);
    }

    setTitle(header.title, sizeof header.title);
    for (int k = 0; k < MOD_SAMPLE_COUNT; ++k) {
        const ModSampleHeader& disk = header.samples[k];
        Sample& sample = samples[k];
        std::memcpy(sample.name, disk.name, sizeof disk.name);
        sample.length = disk.lengthBytes();
        // Only the low nibble is a finetune; some trackers leave junk in the high bits.
        sample.finetuneBase = (disk.finetune & 0x0F) * 60;
        sample.volume = disk.volume > 64 ? 64 : disk.volume;
        sample.loopStart = disk.loopStartBytes();
        sample.loopLength = disk.loopLengthBytes();
        sample.flags = sample.loopLength > 2 ? SAMPLE_LOOPED : 0;
    }
    return SND_OK;
}

SoundError ModSong::readOrderList(const ModHeader& header, size_t got) {
    if (got == offsetof(ModHeader, songLength)) return cutShort(LoadPart::Header);
    int length = header.songLength;
    // Other players accept these lengths, so cut them into range rather than refuse the file.
    songLength = length == 0 ? 1 : length > MAX_ORDERS ? MAX_ORDERS : length;

    // An order list or tag cut short matches no tag: the format is unknown, as for a wrong tag.
    if (got < sizeof(ModHeader)) {
        cutShort(got < offsetof(ModHeader, tag) ? LoadPart::Orders : LoadPart::Header);
        return SND_ERR_UNKNOWN_FORMAT;
    }
    std::memcpy(orders, header.orders, sizeof header.orders);
    channelCount = channelsForTag(header.tag);
    if (channelCount == 0) return refuse("no MOD tag at byte 1080");
    std::memcpy(tag, header.tag, sizeof header.tag);

    countPatterns();
    effectSet = EFFECT_SET_MOD;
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
        if (!readExactly(file, pattern, size_t(patternBytes)))
            return cutShort(LoadPart::Patterns, i);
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
