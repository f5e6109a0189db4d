// A MOD starts with its title, zero-padded; a DSM's header holds none this program reads.
#include "player/SongTitle.h"

#include "player/SongKind.h"

#include <cstdio>
#include <memory>

namespace gf1 {

std::string songTitle(const std::string& path) {
    // Goes by the name alone, so the content is not checked for a MOD tag.
    if (songKindFor(path) != SongKind::Mod) return {};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) return {};
    char bytes[20] = {};
    const size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    std::string title;
    // Bounded by got as well as by NUL, since a title filling all 20 bytes has no terminator.
    for (size_t i = 0; i < got && bytes[i] != 0; ++i)
        title += bytes[i] >= 0x20 && bytes[i] < 0x7F ? bytes[i] : ' ';
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    return title;
}

std::string clockText(double seconds) {
    // Zero or less shows as 00:00 and fractions are cut: 3725.9 becomes 3725, shown as 62:05.
    const long whole = seconds > 0 ? long(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
    return text;
}

} // namespace gf1
