// Loading a fixture or a corpus file into a song in one call.
#pragma once

#include "song/DsmSong.h"
#include "song/ModSong.h"
#include "support/DsmWriter.h"
#include "support/ModWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace gf1::test {

struct Loaded {
    std::unique_ptr<Song> song;
    SoundError result = SND_OK;
};

Loaded loadModBytes(const std::vector<uint8_t>& bytes);
Loaded loadDsmBytes(const std::vector<uint8_t>& bytes);
inline Loaded loadMod(const ModWriter& writer) {
    return loadModBytes(writer.bytes());
}
inline Loaded loadDsm(const DsmWriter& writer) {
    return loadDsmBytes(writer.bytes());
}

// The project's copies of real modules.
std::string corpusDir();
std::vector<std::string> corpusFiles();   // full paths, sorted
Loaded loadFile(const std::string& path); // MOD or DSM by the name's ending

} // namespace gf1::test
