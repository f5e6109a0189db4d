// Reads a DSM module: its patterns are stored in cell form already and are read as they are.
#include "song/DsmSong.h"

#include "song/DsmRecords.h"
#include "song/FileReader.h"

#include <cstring>
#include <memory>
#include <new>

namespace gf1 {

bool DsmSong::looksLike(const uint8_t* bytes, size_t size) {
    return size >= 3 && std::memcmp(bytes, "DSm", 3) == 0;
}

SoundError DsmSong::load() {
    if (file == nullptr) return SND_ERR_FILE_NOT_FOUND;
    SoundError result = loadBody();
    closeFile();
    return result;
}

SoundError DsmSong::loadBody() {
    DsmHeader header{};
    size_t got = file->read(&header, sizeof header);
    // Bytes that couldn't be read don't match.
    if (std::memcmp(header.magic, "DSm", 3) != 0) {
        if (got < sizeof header.magic) cutShort(LoadPart::Header);
        return refuse("no DSM mark \"DSm\" at byte 0");
    }
    if (got < sizeof header) return cutShort(LoadPart::Header);
    channelCount = header.channelCount;
    sampleCount = header.sampleCount;
    songLength = header.songLength;
    headerExtra = header.headerExtra;
    // The song model holds 1..32 channels and 1..128 orders; anything else is no DSM we can play.
    if (channelCount == 0 || channelCount > MAX_CHANNELS)
        return refuse("the DSM header gives no channel count of 1 to 32");
    if (songLength == 0 || songLength > MAX_ORDERS)
        return refuse("the DSM header gives no song length of 1 to 128");
    int volume = header.masterVolume > 100 ? 100 : header.masterVolume;
    masterVolume = volume * 255 / 100;
    effectSet = EFFECT_SET_DSM;

    readExactly(file, pans, size_t(channelCount));
    for (int j = 0; j < channelCount; ++j)
        pans[j] &= 0x0F;
    readExactly(file, orders, size_t(songLength));
    countPatterns();
    skip(file, uint64_t(patternCount) * uint64_t(channelCount) * 8);

    if (SoundError result = readSampleHeaders(); result != SND_OK) return result;
    patternBytes = channelCount * 256;
    if (SoundError result = allocatePatterns(); result != SND_OK) return result;
    for (int i = 0; i < patternCount; ++i)
        if (!readExactly(file, patterns[i], size_t(patternBytes)))
            return cutShort(LoadPart::Patterns, i);
    return readSampleData();
}

SoundError DsmSong::readSampleHeaders() {
    auto headers =
        std::unique_ptr<DsmSampleHeader[]>(new (std::nothrow) DsmSampleHeader[size_t(sampleCount)]);
    if (!headers) return SND_ERR_NO_MEMORY;
    samples = new (std::nothrow) Sample[size_t(sampleCount)];
    if (samples == nullptr) return SND_ERR_NO_MEMORY;
    const size_t got = file->read(headers.get(), sizeof(DsmSampleHeader) * size_t(sampleCount)) /
                       sizeof(DsmSampleHeader);
    if (got < size_t(sampleCount)) return cutShort(LoadPart::SampleHeaders, int32_t(got) + 1);

    for (int k = 0; k < sampleCount; ++k) {
        const DsmSampleHeader& disk = headers[size_t(k)];
        Sample& sample = samples[k];
        std::memcpy(sample.name, disk.name, sizeof disk.name);
        if (disk.width == 16) sample.flags |= SAMPLE_16BIT;
        sample.length = disk.lengthBytes();
        sample.finetuneBase = (disk.finetune & 0x0F) * 60;
        sample.volume = disk.volume > 64 ? 64 : disk.volume;
        sample.loopStart = disk.loopStartBytes();
        sample.loopLength = disk.loopLengthBytes();
        if (sample.loopLength > 2) sample.flags |= SAMPLE_LOOPED;
    }
    return SND_OK;
}

} // namespace gf1
