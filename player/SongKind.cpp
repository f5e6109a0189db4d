// The song-kind table, tried in order.
#include "player/SongKind.h"

#include "song/DsmSong.h"
#include "song/ModSong.h"
#include "song/XmSong.h"

#include <new>

namespace gf1 {

namespace {

struct KindRow {
    const char* ending;
    SongKind kind;
};

constexpr KindRow songKinds[] = {
    {"mod", SongKind::Mod}, {"dsm", SongKind::Dsm}, {".xm", SongKind::Xm}};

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

std::unique_ptr<Song> createSong(const std::string& fileName) {
    switch (songKindFor(fileName)) {
    case SongKind::Mod: return std::unique_ptr<Song>(new (std::nothrow) ModSong(fileName.c_str()));
    case SongKind::Dsm: return std::unique_ptr<Song>(new (std::nothrow) DsmSong(fileName.c_str()));
    case SongKind::Xm: return std::unique_ptr<Song>(new (std::nothrow) XmSong(fileName.c_str()));
    case SongKind::None: return nullptr;
    }
    return nullptr;
}

} // namespace gf1
