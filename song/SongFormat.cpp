// The format rows, and choosing one for a file by its name and its first bytes.
#include "song/SongFormat.h"

#include "song/DsmSong.h"
#include "song/ItSong.h"
#include "song/ModSong.h"
#include "song/S3mSong.h"
#include "song/StkSong.h"
#include "song/XmSong.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

namespace gf1 {

namespace {

template <typename Kind> Song* create(const char* fileName) {
    return new (std::nothrow) Kind(fileName);
}

// Signatures first; the 15-sample MOD, known by its layout alone, last.
constexpr SongFormat formats[] = {
    {.name = "MOD",
     .ending = "mod",
     .endingDecides = false,
     .contentOverrulesEnding = true,
     .probe = ModSong::looksLike,
     .probeBytes = ModSong::TAG_OFFSET + 4,
     .missing = "no MOD tag at byte 1080",
     .create = create<ModSong>,
     .effectSet = EFFECT_SET_MOD},
    {.name = "DSM",
     .ending = "dsm",
     .endingDecides = true,
     .contentOverrulesEnding = false,
     .probe = DsmSong::looksLike,
     .probeBytes = 3,
     .missing = "no DSM mark \"DSm\" at byte 0",
     .create = create<DsmSong>,
     .effectSet = EFFECT_SET_DSM},
    {.name = "S3M",
     .ending = "s3m",
     .endingDecides = true,
     .contentOverrulesEnding = true,
     .probe = S3mSong::looksLike,
     .probeBytes = S3mSong::PROBE_BYTES,
     .missing = "no S3M signature",
     .create = create<S3mSong>,
     .effectSet = EFFECT_SET_S3M},
    {.name = "XM",
     .ending = ".xm",
     .endingDecides = true,
     .contentOverrulesEnding = true,
     .probe = XmSong::looksLike,
     .probeBytes = XmSong::PROBE_BYTES,
     .missing = "no XM signature",
     .create = create<XmSong>,
     .effectSet = EFFECT_SET_XM},
    {.name = "IT",
     .ending = ".it",
     .endingDecides = true,
     .contentOverrulesEnding = true,
     .probe = ItSong::looksLike,
     .probeBytes = ItSong::PROBE_BYTES,
     .missing = "no IT signature",
     .create = create<ItSong>,
     .effectSet = EFFECT_SET_IT},
    {.name = "MOD (15 samples, Soundtracker)",
     .ending = "stk",
     .endingDecides = true,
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
        if (format.probe(bytes, std::min(size, format.probeBytes))) return &format;
    return nullptr;
}

const SongFormat* formatByContent(const std::string& fileName) {
    size_t wanted = 0;
    for (const SongFormat& format : formats)
        wanted = std::max(wanted, format.probeBytes);
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) return nullptr;
    bytes.resize(wanted);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return formatForContent(bytes.data(), bytes.size());
}

const SongFormat* formatOf(const std::string& fileName) {
    const SongFormat* byName = formatForName(fileName);
    if (byName != nullptr && byName->endingDecides) return byName;
    const SongFormat* byContent = formatByContent(fileName);
    if (byName != nullptr && (byContent == nullptr || !byContent->contentOverrulesEnding))
        return byName;
    return byContent;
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
    return std::unique_ptr<Song>(format.create(fileName.c_str()));
}

} // namespace gf1
