// Reads a DSM module: its patterns are stored in cell form already and are read as they are.
#include "song/DsmSong.h"

#include "song/FileReader.h"

#include <cstring>
#include <memory>
#include <new>

namespace gf1 {

namespace {

constexpr int SAMPLE_HEADER_BYTES = 32;

} // namespace

SoundError DsmSong::load() {
    if (file == nullptr) return SND_ERR_FILE_NOT_FOUND;
    SoundError result = loadBody();
    closeFile();
    return result;
}

SoundError DsmSong::loadBody() {
    char magic[3] = {};
    readExactly(file, magic, sizeof magic);
    if (std::memcmp(magic, "DSm", 3) != 0) return SND_ERR_UNKNOWN_FORMAT;
    skip(file, 42);

    uint8_t counts[5];
    if (!readExactly(file, counts, sizeof counts)) return SND_ERR_READ;
    channelCount = counts[0];
    sampleCount = counts[1];
    songLength = counts[2];
    headerExtra = counts[3];
    // The song model holds 1..32 channels and 1..128 orders; anything else is no DSM we can play.
    if (channelCount == 0 || channelCount > MAX_CHANNELS) return SND_ERR_UNKNOWN_FORMAT;
    if (songLength == 0 || songLength > MAX_ORDERS) return SND_ERR_UNKNOWN_FORMAT;
    int volume = counts[4] > 100 ? 100 : counts[4];
    masterVolume = volume * 255 / 100;
    effectSet = 1;
    skip(file, 14);

    readExactly(file, pans, size_t(channelCount));
    for (int j = 0; j < channelCount; ++j)
        pans[j] &= 0x0F;
    readExactly(file, orders, size_t(songLength));
    countPatterns();
    skip(file, long(patternCount) * channelCount * 8);

    if (SoundError result = readSampleHeaders(); result != SND_OK) return result;
    patternBytes = channelCount * 256;
    if (SoundError result = allocatePatterns(); result != SND_OK) return result;
    for (int i = 0; i < patternCount; ++i)
        if (!readExactly(file, patterns[i], size_t(patternBytes))) return SND_ERR_READ;
    return readSampleData();
}

SoundError DsmSong::readSampleHeaders() {
    size_t bytes = size_t(sampleCount) * SAMPLE_HEADER_BYTES;
    auto headers = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
    if (!headers) return SND_ERR_NO_MEMORY;
    samples = new (std::nothrow) Sample[size_t(sampleCount)];
    if (samples == nullptr) return SND_ERR_NO_MEMORY;
    if (!readExactly(file, headers.get(), bytes)) return SND_ERR_READ;

    for (int k = 0; k < sampleCount; ++k) {
        const uint8_t* header = &headers[size_t(k) * SAMPLE_HEADER_BYTES];
        Sample& sample = samples[k];
        if (header[22] == 16) sample.flags |= SAMPLE_16BIT;
        sample.length = littleEndian16(header + 23);
        sample.finetuneBase = (header[25] & 0x0F) * 60;
        sample.volume = header[26] > 64 ? 64 : header[26];
        sample.loopStart = littleEndian16(header + 27);
        sample.loopLength = littleEndian16(header + 29);
        if (sample.loopLength > 2) sample.flags |= SAMPLE_LOOPED;
    }
    return SND_OK;
}

} // namespace gf1
