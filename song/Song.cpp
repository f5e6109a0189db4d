// The song model's life: opening the file, pattern allocation, copying and release.
#include "song/Song.h"

#include "song/FileReader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace gf1 {

Song::Song(const char* fileName)
    : Song(std::unique_ptr<SongInput>(new (std::nothrow) FileInput(fileName))) {}

Song::Song(std::unique_ptr<SongInput> input) {
    if (input != nullptr && input->opened())
        file = input.release();
    else if (input != nullptr)
        loadFailure_.systemError = input->error(); // why the file would not open
}

Song::Song(const Song& other) {
    copyFrom(other);
}

Song& Song::operator=(const Song& other) {
    if (this == &other) return *this; // release() would free what we are about to copy
    stop();                           // the Player must not read patterns that are about to go
    release();
    copyFrom(other);
    return *this;
}

Song::~Song() {
    stop();
    release();
    closeFile(); // a song that was never loaded still holds its file
}

void Song::stop() {
    SongPlayback* by = playback;
    if (by != nullptr) by->releaseSong(*this); // clears playback and playing
    playback = nullptr;
    playing = 0;
}

void Song::findPlayableSamples(bool* playable) const {
    for (int k = 0; k < sampleCount; ++k)
        playable[k] = true;
}

void Song::setMasterVolume(int volume) {
    if (volume < 0 || volume > 255) return;
    masterVolume = volume;
    if (playback != nullptr) playback->masterVolumeChanged(*this);
}

void Song::closeFile() {
    delete file;
    file = nullptr;
}

SoundError Song::readSampleData() {
    for (int k = 0; k < sampleCount; ++k) {
        Sample& sample = samples[k];
        if (sample.length == 0) continue;
        sample.data = allocateSampleData(sample.length);
        // Going on would read the next sample's data from this one's place.
        if (sample.data == nullptr) return SND_ERR_NO_MEMORY;
        if (!readExactly(file, sample.data, sample.length))
            return cutShort(LoadPart::SampleData, k + 1);
    }
    return SND_OK;
}

SoundError Song::cutShort(LoadPart part, int32_t index, int32_t instrument) {
    loadFailure_.part = part;
    loadFailure_.index = index;
    loadFailure_.instrument = instrument;
    if (file != nullptr && file->error() != 0) {
        loadFailure_.systemError = file->error();
    } else if (file != nullptr) {
        // The first byte missing is the file's end, wherever the loader last read or sought.
        const uint64_t size = file->size();
        loadFailure_.endByte = int64_t(size > 0 ? size : file->position());
    }
    return SND_ERR_READ;
}

SoundError Song::refuse(const char* why) {
    loadFailure_.refusal = why;
    return SND_ERR_UNKNOWN_FORMAT;
}

void Song::setTitle(const void* field, size_t size) {
    const char* text = static_cast<const char*>(field);
    size_t length = 0;
    while (length < size && length < sizeof titleText - 1 && text[length] != '\0')
        ++length;
    while (length > 0 && text[length - 1] == ' ')
        --length;
    std::memcpy(titleText, text, length);
    titleText[length] = '\0';
}

uint8_t* Song::allocateSampleData(uint32_t bytes) {
    return new (std::nothrow) uint8_t[bytes];
}

void Song::countPatterns() {
    int highest = 0;
    for (int i = 0; i < MAX_ORDERS; ++i)
        highest = std::max(highest, int(orders[i]));
    patternCount = highest + 1;
}

SoundError Song::allocatePatterns() {
    patterns = new (std::nothrow) uint8_t*[size_t(patternCount)]();
    if (patterns == nullptr) return SND_ERR_NO_MEMORY;
    for (int i = 0; i < patternCount; ++i) {
        patterns[i] = new (std::nothrow) uint8_t[size_t(patternBytes)];
        if (patterns[i] == nullptr) return SND_ERR_NO_MEMORY;
    }
    return SND_OK;
}

void Song::release() {
    if (patterns != nullptr) {
        for (int i = 0; i < patternCount; ++i)
            delete[] patterns[i];
        delete[] patterns;
        patterns = nullptr;
    }
    delete[] samples;
    samples = nullptr;
}

void Song::copyFrom(const Song& other) {
    static_cast<SongFields&>(*this) = other;
    playing = 0; // a copy is not what the Player is bound to
    playback = nullptr;
    loadFailure_ = other.loadFailure_;

    samples = nullptr;
    if (other.samples != nullptr && sampleCount > 0) {
        samples = new (std::nothrow) Sample[size_t(sampleCount)];
        if (samples != nullptr)
            for (int i = 0; i < sampleCount; ++i)
                samples[i] = other.samples[i];
    }

    patterns = nullptr;
    if (other.patterns != nullptr && patternCount > 0) {
        patterns = new (std::nothrow) uint8_t*[size_t(patternCount)]();
        if (patterns != nullptr) {
            for (int i = 0; i < patternCount; ++i) {
                if (other.patterns[i] == nullptr) continue;
                patterns[i] = new (std::nothrow) uint8_t[size_t(patternBytes)];
                if (patterns[i] != nullptr)
                    std::memcpy(patterns[i], other.patterns[i], size_t(patternBytes));
            }
        }
    }
}

} // namespace gf1
