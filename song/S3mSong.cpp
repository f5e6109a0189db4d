// Reads an S3M module. Blocks are found through 16-byte paragraph pointers, so the whole file is
// read first; cells are unpacked to the 5-byte form of the S3M playback, one per channel.
#include "song/S3mSong.h"

#include "song/FileReader.h"
#include "song/PrintableText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace gf1 {

namespace {

constexpr size_t HEADER_BYTES = S3mSong::PROBE_BYTES;
constexpr size_t SIGNATURE_AT = 0x2C;
constexpr size_t INSTRUMENT_BYTES = 0x50;
constexpr int CELL_BYTES = 5;
constexpr uint64_t LARGEST_FILE = 64u << 20;
constexpr uint8_t NOTE_NONE = 0xFF, VOLUME_NONE = 0xFF;
constexpr uint8_t ORDER_SKIP = 254, ORDER_END = 255;
constexpr uint8_t COMMAND_B = 2;
constexpr uint8_t COMMAND_S = 19;

std::string textField(const uint8_t* bytes, size_t size) {
    return printableText(reinterpret_cast<const char*>(bytes), size);
}

// One pattern's packed rows: calls cell(row, fileChannel, fields) for every stored cell. False
// when the file ends before the pattern's last row.
template <typename OnCell>
bool unpackPattern(std::span<const uint8_t> bytes, size_t at, OnCell&& cell) {
    at += 2; // the length word, whose convention differs between trackers: the rows count
    int row = 0;
    while (row < ROWS_PER_PATTERN && at < bytes.size()) {
        const uint8_t what = bytes[at++];
        if (what == 0) {
            ++row;
            continue;
        }
        uint8_t fields[CELL_BYTES] = {NOTE_NONE, 0, VOLUME_NONE, 0, 0};
        const size_t need =
            ((what & 0x20) ? 2u : 0u) + ((what & 0x40) ? 1u : 0u) + ((what & 0x80) ? 2u : 0u);
        if (at + need > bytes.size()) return false;
        if (what & 0x20) {
            fields[0] = bytes[at++];
            fields[1] = bytes[at++];
        }
        if (what & 0x40) fields[2] = bytes[at++];
        if (what & 0x80) {
            fields[3] = bytes[at++];
            fields[4] = bytes[at++];
        }
        cell(row, what & 0x1F, fields);
    }
    return row == ROWS_PER_PATTERN;
}

// Where an instrument's sample data lie. AdLib instruments, and packed data that ST3 itself
// never wrote, have nothing to play.
struct SampleData {
    bool playable = false;
    bool wide = false;
    size_t at = 0;
    uint32_t frames = 0;
    size_t bytes() const { return size_t(frames) * (wide ? 2 : 1); }
};

SampleData sampleDataOf(const uint8_t* ins) {
    SampleData data;
    data.playable = ins[0] == 1 && ins[0x1E] == 0;
    data.wide = (ins[0x1F] & 0x04) != 0;
    data.at = (size_t(ins[0x0D]) << 16 | littleEndian16(ins + 0x0E)) * 16;
    data.frames = std::min<uint32_t>(littleEndian32(ins + 0x10), 16u << 20);
    return data;
}

} // namespace

bool S3mSong::looksLike(const uint8_t* bytes, size_t size) {
    return size >= HEADER_BYTES && std::memcmp(bytes + SIGNATURE_AT, "SCRM", 4) == 0;
}

SoundError S3mSong::load() {
    if (file == nullptr) return SND_ERR_FILE_NOT_FOUND;
    const SoundError result = readAndParse();
    closeFile();
    return result;
}

SoundError S3mSong::readAndParse() {
    const uint64_t size = file->size();
    if (size > LARGEST_FILE) return refuse("larger than 64 MB, more than an S3M file holds");
    auto bytes = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(size)]);
    if (bytes == nullptr) return SND_ERR_NO_MEMORY;
    // Read whole, the input stays at its end: a part found cut short below ends there.
    if (!readExactly(file, bytes.get(), size_t(size))) return cutShort(LoadPart::Header);
    return parse({bytes.get(), size_t(size)});
}

SoundError S3mSong::parse(std::span<const uint8_t> bytes) {
    // The signature decides as soon as the file holds its place; a file too short for it is
    // cut short like any other.
    if (bytes.size() >= SIGNATURE_AT + 4 &&
        std::memcmp(bytes.data() + SIGNATURE_AT, "SCRM", 4) != 0)
        return refuse("no S3M signature \"SCRM\" at byte 44");
    if (bytes.size() < HEADER_BYTES) return cutShort(LoadPart::Header);
    const uint8_t* h = bytes.data();
    const int orderCount = littleEndian16(h + 0x20);
    const int instrumentCount = littleEndian16(h + 0x22);
    const int filePatterns = littleEndian16(h + 0x24);
    const int flags = littleEndian16(h + 0x26);
    const uint16_t version = littleEndian16(h + 0x28);
    const bool unsignedData = littleEndian16(h + 0x2A) != 1;
    if (orderCount > 256) return refuse("more than 256 orders");
    if (instrumentCount > 255) return refuse("more than 255 instruments");
    if (filePatterns > 256) return refuse("more than 256 patterns");
    const size_t instrumentPointers = HEADER_BYTES + size_t(orderCount);
    const size_t patternPointers = instrumentPointers + 2 * size_t(instrumentCount);
    const size_t pointersEnd = patternPointers + 2 * size_t(filePatterns);
    if (instrumentPointers > bytes.size()) return cutShort(LoadPart::Orders);
    if (pointersEnd > bytes.size()) return cutShort(LoadPart::Header);

    auto pointer = [&](size_t at) { return size_t(littleEndian16(h + at)) * 16; };
    // Every block the header points at must be whole: a file cut short is refused, naming the
    // first block in the file that it lost.
    LoadPart lostPart = LoadPart::None;
    int32_t lostIndex = 0;
    size_t lostAt = SIZE_MAX;
    auto lose = [&](size_t at, LoadPart part, int32_t index) {
        if (at >= lostAt) return;
        lostPart = part;
        lostIndex = index;
        lostAt = at;
    };
    for (int k = 0; k < instrumentCount; ++k) {
        const size_t at = pointer(instrumentPointers + 2 * size_t(k));
        if (at == 0) continue;
        if (at + INSTRUMENT_BYTES > bytes.size()) {
            lose(at, LoadPart::SampleHeaders, k + 1);
            continue;
        }
        const SampleData data = sampleDataOf(bytes.data() + at);
        if (data.playable && data.at + data.bytes() > bytes.size())
            lose(data.at, LoadPart::SampleData, k + 1);
    }
    for (int p = 0; p < filePatterns; ++p) {
        const size_t at = pointer(patternPointers + 2 * size_t(p));
        if (at != 0 && !unpackPattern(bytes, at, [](int, int, const uint8_t*) {}))
            lose(at, LoadPart::Patterns, p);
    }
    if (lostPart != LoadPart::None) return cutShort(lostPart, lostIndex);

    setTitle(h, 28);
    details.trackerVersion = version;
    details.stereo = (h[0x33] & 0x80) != 0;
    details.mixVolume = h[0x33] & 0x7F;

    // Sample channels that are enabled take voices in order; AdLib channels have none on a GUS.
    std::array<int, 32> voiceOf{};
    voiceOf.fill(-1);
    std::array<uint8_t, 32> channelType{};
    int enabled = 0;
    for (int c = 0; c < 32; ++c) {
        const uint8_t setting = h[0x40 + c];
        if (setting < 16) {
            channelType[size_t(enabled)] = setting;
            voiceOf[size_t(c)] = enabled++;
        }
    }
    details.enabledChannels = enabled;

    // Orders: 254 is skipped and 255 ends the song; a jump names a file entry, so every entry
    // maps to the played one at or after it.
    std::array<int, 256> playedAt{};
    int played = 0;
    {
        int lastPlayable = orderCount;
        for (int i = 0; i < orderCount; ++i)
            if (h[HEADER_BYTES + size_t(i)] == ORDER_END) {
                lastPlayable = i;
                break;
            }
        for (int i = 0; i < orderCount; ++i) {
            const uint8_t entry = h[HEADER_BYTES + size_t(i)];
            playedAt[size_t(i)] = i < lastPlayable && played < MAX_ORDERS ? played : -1;
            if (i < lastPlayable && entry != ORDER_SKIP && played < MAX_ORDERS)
                orders[played++] = entry;
        }
        for (int i = orderCount - 1, next = 0; i >= 0; --i) {
            if (playedAt[size_t(i)] < 0 || playedAt[size_t(i)] >= played)
                playedAt[size_t(i)] = next;
            else
                next = playedAt[size_t(i)];
        }
    }
    songLength = std::max(played, 1); // no playable entry: one empty pattern
    // Orders naming patterns the file doesn't have all play the one empty pattern after its own.
    for (int i = 0; i < played; ++i)
        orders[i] = uint8_t(std::min<int>(orders[i], filePatterns));
    countPatterns();

    size_t firstBlock = bytes.size();
    for (int k = 0; k < instrumentCount; ++k)
        if (size_t p = pointer(instrumentPointers + 2 * size_t(k)); p != 0)
            firstBlock = std::min(firstBlock, p);
    for (int k = 0; k < filePatterns; ++k)
        if (size_t p = pointer(patternPointers + 2 * size_t(k)); p != 0)
            firstBlock = std::min(firstBlock, p);

    // The default-pan table only where the header says so and where it ends before the first
    // block: some files claim it with sample headers in its place.
    const bool panTable = h[0x35] == 0xFC && pointersEnd + 32 <= firstBlock;
    details.defaultPans = panTable;
    for (int v = 0; v < enabled; ++v) {
        const uint8_t type = channelType[size_t(v)];
        pans[v] = !details.stereo ? 7 : type < 8 ? 3 : 12;
    }
    if (panTable)
        for (int c = 0; c < 32; ++c)
            if (voiceOf[size_t(c)] >= 0 && (h[pointersEnd + size_t(c)] & 0x20) != 0)
                pans[voiceOf[size_t(c)]] = h[pointersEnd + size_t(c)] & 0x0F;

    // Channels that no played pattern uses at the end take no voices.
    const int usedPatterns = std::min(filePatterns, patternCount);
    int highest = -1;
    for (int p = 0; p < usedPatterns; ++p) {
        const size_t at = pointer(patternPointers + 2 * size_t(p));
        if (at == 0) continue;
        unpackPattern(bytes, at, [&](int, int fileChannel, const uint8_t*) {
            highest = std::max(highest, voiceOf[size_t(fileChannel)]);
        });
    }
    channelCount = std::max(highest + 1, 1);

    effectSet = EFFECT_SET_S3M;
    samplesMayBeReduced = true; // GUS-era players sent 16-bit samples that found no room as 8-bit
    cellBytes = CELL_BYTES;
    masterVolume = 255; // the header's master volume drives a Sound Blaster mixer only
    globalVolume = std::min<int>(h[0x30], 64);
    initialSpeed = h[0x31] == 0 || h[0x31] == 0xFF ? 6 : h[0x31];
    initialTempo = h[0x32] < 32 ? 125 : h[0x32];
    formatFlags = ((flags & 0x40) != 0 || version <= 0x1300 ? S3M_FAST_VOLUME_SLIDES : 0) |
                  ((flags & 0x10) != 0 ? S3M_AMIGA_LIMITS : 0);
    patternBytes = channelCount * ROWS_PER_PATTERN * CELL_BYTES;
    patternCells = uint32_t(channelCount) * ROWS_PER_PATTERN;
    if (SoundError result = allocatePatterns(); result != SND_OK) return result;
    for (int p = 0; p < patternCount; ++p) {
        uint8_t* pattern = patterns[p];
        for (uint32_t c = 0; c < patternCells; ++c) {
            uint8_t* cell = pattern + c * CELL_BYTES;
            cell[0] = NOTE_NONE;
            cell[1] = 0;
            cell[2] = VOLUME_NONE;
            cell[3] = 0;
            cell[4] = 0;
        }
        const size_t at = p < filePatterns ? pointer(patternPointers + 2 * size_t(p)) : 0;
        if (at == 0) continue; // absent or past the file's patterns: an empty pattern
        unpackPattern(bytes, at, [&](int row, int fileChannel, const uint8_t* fields) {
            const int voice = voiceOf[size_t(fileChannel)];
            if (voice < 0 || voice >= channelCount) return;
            uint8_t* cell =
                pattern + (size_t(row) * size_t(channelCount) + size_t(voice)) * CELL_BYTES;
            std::memcpy(cell, fields, CELL_BYTES);
            if (cell[3] == COMMAND_B)
                cell[4] = uint8_t(cell[4] < orderCount ? playedAt[cell[4]] : 0);
        });
    }

    samples = new (std::nothrow) Sample[size_t(std::max(instrumentCount, 1))];
    if (samples == nullptr) return SND_ERR_NO_MEMORY;
    sampleCount = instrumentCount;
    details.sampleNames.assign(size_t(instrumentCount), std::string());
    for (int k = 0; k < instrumentCount; ++k) {
        const size_t at = pointer(instrumentPointers + 2 * size_t(k));
        if (at == 0) continue;
        const uint8_t* ins = bytes.data() + at;
        details.sampleNames[size_t(k)] = textField(ins + 0x30, 28);
        Sample& sample = samples[k];
        sample.volume = std::min<uint8_t>(ins[0x1C], 64);
        sample.c4Speed = littleEndian32(ins + 0x20) & 0xFFFF; // ST3 reads the low 16 bits
        // A single sample played beside a song plays its C-4 at the Amiga period of that rate.
        sample.period =
            sample.c4Speed != 0 ? int32_t(std::min<uint32_t>(3546895 / sample.c4Speed, 1814)) : 0;
        const SampleData data = sampleDataOf(ins);
        if (!data.playable || data.frames == 0) continue;
        const bool wide = data.wide;
        const uint32_t frameBytes = wide ? 2 : 1;
        const uint32_t frames = data.frames;
        sample.length = uint32_t(data.bytes());
        sample.data = new (std::nothrow) uint8_t[sample.length];
        if (sample.data == nullptr) return SND_ERR_NO_MEMORY;
        std::memcpy(sample.data, bytes.data() + data.at, sample.length);
        if (unsignedData) {
            // The card plays signed data.
            for (uint32_t i = wide ? 1 : 0; i < sample.length; i += frameBytes)
                sample.data[i] ^= 0x80;
        }
        if (wide) sample.flags |= SAMPLE_16BIT;
        const uint32_t loopBegin = littleEndian32(ins + 0x14);
        const uint32_t loopEnd = std::min(littleEndian32(ins + 0x18), frames); // one past
        if ((ins[0x1F] & 0x01) != 0 && loopBegin < loopEnd && loopEnd - loopBegin >= 2) {
            sample.flags |= SAMPLE_LOOPED;
            sample.loopStart = loopBegin * frameBytes;
            sample.loopLength = (loopEnd - loopBegin) * frameBytes;
        }
    }
    return SND_OK;
}

// A channel plays the sample of the instrument it was given last. Only S2x (a finetune) gives a
// channel that never had an instrument a pitch, and then it plays the first sample.
void S3mSong::findPlayableSamples(bool* playable) const {
    for (int k = 0; k < sampleCount; ++k)
        playable[k] = false;
    for (int i = 0; i < songLength && patterns != nullptr; ++i) {
        if (orders[i] >= patternCount) continue;
        const uint8_t* pattern = patterns[orders[i]];
        for (uint32_t c = 0; c < patternCells; ++c) {
            const uint8_t* cell = pattern + c * CELL_BYTES;
            if (cell[1] >= 1 && cell[1] <= sampleCount) playable[cell[1] - 1] = true;
            if (cell[3] == COMMAND_S && cell[4] >> 4 == 2 && sampleCount > 0) playable[0] = true;
        }
    }
}

} // namespace gf1
