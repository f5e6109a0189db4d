// The song-kind table, tried in order.
#include "player/SongKind.h"

#include "song/DsmSong.h"
#include "song/ItSong.h"
#include "song/ModSong.h"
#include "song/S3mSong.h"
#include "song/StkSong.h"
#include "song/XmSong.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace gf1 {

namespace {

struct KindRow {
    const char* ending;
    SongKind kind;
};

constexpr KindRow songKinds[] = {{"mod", SongKind::Mod}, {"dsm", SongKind::Dsm},
                                 {"s3m", SongKind::S3m}, {"stk", SongKind::Stk},
                                 {".xm", SongKind::Xm},  {".it", SongKind::It}};

// Enough of a file for every content check: a 15-sample MOD's 64 patterns.
constexpr size_t SNIFF_BYTES = StkSong::PATTERNS_OFFSET + 64 * 1024;

std::vector<uint8_t> fileStart(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(fileName.c_str(), "rb")) {
        bytes.resize(SNIFF_BYTES);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    return bytes;
}

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

SongKind songKindFor(const std::string& fileName) {
    if (fileName.size() < 3) return SongKind::None;
    const char* last = fileName.c_str() + fileName.size() - 3;
    for (const KindRow& row : songKinds) {
        bool same = true;
        for (int i = 0; i < 3; ++i)
            same = same && foldAscii(last[i]) == row.ending[i];
        if (same) return row.kind;
    }
    return SongKind::None;
}

SongKind songKindByContent(const std::string& fileName) {
    const std::vector<uint8_t> bytes = fileStart(fileName);
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "DSm", 3) == 0) return SongKind::Dsm;
    if (bytes.size() >= 1084 && ModSong::channelsForTag(&bytes[1080]) != 0) return SongKind::Mod;
    if (S3mSong::looksLike(bytes.data(), bytes.size())) return SongKind::S3m;
    if (XmSong::looksLike(bytes.data(), bytes.size())) return SongKind::Xm;
    if (ItSong::looksLike(bytes.data(), bytes.size())) return SongKind::It;
    if (StkSong::looksLike(bytes.data(), bytes.size())) return SongKind::Stk;
    return SongKind::None;
}

SongKind songKindOf(const std::string& fileName) {
    const SongKind byName = songKindFor(fileName);
    if (byName != SongKind::None && byName != SongKind::Mod) return byName;
    const SongKind byContent = songKindByContent(fileName);
    // A name ending in mod keeps its kind unless the content is plainly another format.
    if (byName == SongKind::Mod && (byContent == SongKind::None || byContent == SongKind::Dsm))
        return SongKind::Mod;
    return byContent;
}

std::unique_ptr<Song> createSong(const std::string& fileName) {
    return createSong(fileName, songKindOf(fileName));
}

std::unique_ptr<Song> createSong(const std::string& fileName, SongKind kind) {
    switch (kind) {
    case SongKind::Mod: return std::unique_ptr<Song>(new (std::nothrow) ModSong(fileName.c_str()));
    case SongKind::Dsm: return std::unique_ptr<Song>(new (std::nothrow) DsmSong(fileName.c_str()));
    case SongKind::S3m: return std::unique_ptr<Song>(new (std::nothrow) S3mSong(fileName.c_str()));
    case SongKind::Stk: return std::unique_ptr<Song>(new (std::nothrow) StkSong(fileName.c_str()));
    case SongKind::Xm: return std::unique_ptr<Song>(new (std::nothrow) XmSong(fileName.c_str()));
    case SongKind::It: return std::unique_ptr<Song>(new (std::nothrow) ItSong(fileName.c_str()));
    case SongKind::None: return nullptr;
    }
    return nullptr;
}

} // namespace gf1
