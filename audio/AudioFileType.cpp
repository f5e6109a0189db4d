/*
 * Maps a path to WAV, FLAC or unknown by comparing its last characters, ignoring case, without
 * opening the file.
 */
#include "audio/AudioFileType.h"

#include <algorithm>
#include <cctype>

namespace gf1 {

namespace {

bool endsWith(const std::string& text, const std::string& ending) {
    // Keeps the backward comparison below from running past the start of a shorter text.
    if (text.size() < ending.size()) return false;
    return std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

AudioFileType audioFileType(const std::string& path) {
    if (endsWith(path, ".wav")) return AudioFileType::Wav;
    if (endsWith(path, ".flac")) return AudioFileType::Flac;
    return AudioFileType::Unknown;
}

} // namespace gf1
