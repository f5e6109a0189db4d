// The song-kind table, tried in order.
#include "player/SongKind.h"

#include "song/DsmSong.h"
#include "song/ModSong.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace gf1 {

namespace {

struct KindRow {
    const char* ending;
    SongKind kind;
};

constexpr KindRow songKinds[] = {{"mod", SongKind::Mod}, {"dsm", SongKind::Dsm}};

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
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) return SongKind::None;
    uint8_t head[1084] = {};
    size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got >= 3 && std::memcmp(head, "DSm", 3) == 0) return SongKind::Dsm;
    if (got == sizeof head && ModSong::channelsForTag(head + 1080) != 0) return SongKind::Mod;
    return SongKind::None;
}

SongKind songKindForFile(const std::string& fileName) {
    SongKind byName = songKindFor(fileName);
    return byName != SongKind::None ? byName : songKindByContent(fileName);
}

std::unique_ptr<Song> createSong(const std::string& fileName) {
    return createSong(fileName, songKindFor(fileName));
}

std::unique_ptr<Song> createSong(const std::string& fileName, SongKind kind) {
    switch (kind) {
    case SongKind::Mod: return std::unique_ptr<Song>(new (std::nothrow) ModSong(fileName.c_str()));
    case SongKind::Dsm: return std::unique_ptr<Song>(new (std::nothrow) DsmSong(fileName.c_str()));
    case SongKind::None: return nullptr;
    }
    return nullptr;
}

} // namespace gf1
