// The format rows, and choosing one for a file by its name and its first bytes.
#include "song/SongFormat.h"

#include "song/DsmSong.h"
#include "song/ItSong.h"
#include "song/ModSong.h"
#include "song/S3mSong.h"
#include "song/StkSong.h"
#include "song/UnplayedFormats.h"
#include "song/XmSong.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace gf1 {

namespace {

template <typename Kind> Song* create(std::unique_ptr<SongInput> input) {
    return new (std::nothrow) Kind(std::move(input));
}

// Signatures first; the 15-sample MOD, known by its layout alone, last.
constexpr SongFormat formats[] = {
    {.name = "MOD",
     .ending = "mod",
     .contentOverrulesEnding = true,
     .probe = ModSong::looksLike,
     .probeBytes = ModSong::TAG_OFFSET + 4,
     .missing = "no MOD tag at byte 1080",
     .create = create<ModSong>,
     .effectSet = EFFECT_SET_MOD},
    {.name = "DSM",
     .ending = "dsm",
     .contentOverrulesEnding = false,
     .probe = DsmSong::looksLike,
     .probeBytes = 3,
     .missing = "no DSM mark \"DSm\" at byte 0",
     .create = create<DsmSong>,
     .effectSet = EFFECT_SET_DSM},
    {.name = "S3M",
     .ending = "s3m",
     .contentOverrulesEnding = true,
     .probe = S3mSong::looksLike,
     .probeBytes = S3mSong::PROBE_BYTES,
     .missing = "no S3M signature",
     .create = create<S3mSong>,
     .effectSet = EFFECT_SET_S3M},
    {.name = "XM",
     .ending = ".xm",
     .contentOverrulesEnding = true,
     .probe = XmSong::looksLike,
     .probeBytes = XmSong::PROBE_BYTES,
     .missing = "no XM signature",
     .create = create<XmSong>,
     .effectSet = EFFECT_SET_XM},
    {.name = "IT",
     .ending = ".it",
     .contentOverrulesEnding = true,
     .probe = ItSong::looksLike,
     .probeBytes = ItSong::PROBE_BYTES,
     .missing = "no IT signature",
     .create = create<ItSong>,
     .effectSet = EFFECT_SET_IT},
    {.name = "MOD (15 samples, Soundtracker)",
     .ending = "stk",
     .contentOverrulesEnding = true,
     .probe = StkSong::looksLike,
     .probeBytes = StkSong::PROBE_BYTES,
     .missing = "not a 15-sample MOD",
     .create = create<StkSong>,
     .effectSet = EFFECT_SET_SOUNDTRACKER},
};

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether the row's probe takes the first bytes it looks at.
bool takes(const SongFormat& format, const uint8_t* bytes, size_t size) {
    return format.probe(bytes, std::min(size, format.probeBytes));
}

// As many of the file's first bytes as any probe looks at; false when it can't be read.
bool readProbeBytes(const std::string& fileName, std::vector<uint8_t>& bytes) {
    size_t wanted = 0;
    for (const SongFormat& format : formats)
        wanted = std::max(wanted, format.probeBytes);
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) return false;
    bytes.resize(wanted);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

bool endsWith(std::string_view name, const char* ending) {
    const std::string_view want(ending);
    if (name.size() < want.size()) return false;
    const std::string_view last = name.substr(name.size() - want.size());
    return std::equal(last.begin(), last.end(), want.begin(),
                      [](char a, char b) { return foldAscii(a) == b; });
}

} // namespace

std::span<const SongFormat> songFormats() {
    return formats;
}

const SongFormat* formatForName(std::string_view fileName) {
    for (const SongFormat& format : formats)
        if (endsWith(fileName, format.ending)) return &format;
    return nullptr;
}

const SongFormat* formatForContent(const uint8_t* bytes, size_t size) {
    for (const SongFormat& format : formats)
        if (takes(format, bytes, size)) return &format;
    return nullptr;
}

const SongFormat* formatByContent(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    if (!readProbeBytes(fileName, bytes)) return nullptr;
    return formatForContent(bytes.data(), bytes.size());
}

const SongFormat* formatOf(std::string_view fileName, const uint8_t* bytes, size_t size) {
    const SongFormat* byName = formatForName(fileName);
    if (byName != nullptr && takes(*byName, bytes, size)) return byName;
    for (const SongFormat& format : formats)
        if ((byName == nullptr || format.contentOverrulesEnding) && takes(format, bytes, size))
            return &format;
    return byName;
}

const SongFormat* formatOf(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    if (!readProbeBytes(fileName, bytes)) return formatForName(fileName);
    return formatOf(fileName, bytes.data(), bytes.size());
}

const SongFormat* formatOf(const Song& song) {
    for (const SongFormat& format : formats)
        if (format.effectSet == song.effectSet) return &format;
    return nullptr;
}

std::string_view familyName(const SongFormat& format) {
    const std::string_view name(format.name);
    return name.substr(0, name.find(" ("));
}

std::unique_ptr<Song> createSong(const std::string& fileName) {
    const SongFormat* format = formatOf(fileName);
    return format != nullptr ? createSong(fileName, *format) : nullptr;
}

std::unique_ptr<Song> createSong(const std::string& fileName, const SongFormat& format) {
    return std::unique_ptr<Song>(
        format.create(std::unique_ptr<SongInput>(new (std::nothrow) FileInput(fileName.c_str()))));
}

SongLoad loadSongFromBytes(std::string_view fileName, const uint8_t* bytes, size_t size) {
    ModuleBytes copy;
    copy.data.reset(new (std::nothrow) uint8_t[std::max<size_t>(size, 1)]);
    if (copy.data == nullptr) return {nullptr, formatOf(fileName, bytes, size), SND_ERR_NO_MEMORY};
    if (size > 0) std::memcpy(copy.data.get(), bytes, size);
    copy.size = size;
    return loadSong(fileName, std::move(copy));
}

SongLoad loadSong(std::string_view fileName, ModuleBytes bytes) {
    SongLoad load;
    load.format = formatOf(fileName, bytes.data.get(), bytes.size);
    if (load.format == nullptr || !takes(*load.format, bytes.data.get(), bytes.size))
        load.unplayed = unplayedFormatOf(bytes.data.get(), bytes.size);
    if (load.format == nullptr || load.unplayed != nullptr) return load;
    auto input = std::unique_ptr<SongInput>(new (std::nothrow)
                                                MemoryInput(std::move(bytes.data), bytes.size));
    load.result = SND_ERR_NO_MEMORY;
    if (input == nullptr) return load;
    load.song.reset(load.format->create(std::move(input)));
    if (load.song != nullptr) load.result = load.song->load();
    return load;
}

} // namespace gf1
