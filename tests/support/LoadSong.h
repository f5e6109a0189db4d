// Loading a fixture or a corpus file into a song in one call.
#pragma once

#include "song/DsmSong.h"
#include "song/ItSong.h"
#include "song/ModSong.h"
#include "song/S3mSong.h"
#include "song/StkSong.h"
#include "song/XmSong.h"
#include "support/DsmWriter.h"
#include "support/ItWriter.h"
#include "support/ModWriter.h"
#include "support/S3mWriter.h"
#include "support/StkWriter.h"
#include "support/XmWriter.h"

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
Loaded loadS3mBytes(const std::vector<uint8_t>& bytes);
Loaded loadStkBytes(const std::vector<uint8_t>& bytes);
inline Loaded loadS3m(const S3mWriter& writer) {
    return loadS3mBytes(writer.bytes());
}
inline Loaded loadMod(const ModWriter& writer) {
    return loadModBytes(writer.bytes());
}
inline Loaded loadDsm(const DsmWriter& writer) {
    return loadDsmBytes(writer.bytes());
}
Loaded loadXmBytes(const std::vector<uint8_t>& bytes);
inline Loaded loadXm(const XmWriter& writer) {
    return loadXmBytes(writer.bytes());
}
inline const XmSong& asXm(const Loaded& loaded) {
    return static_cast<const XmSong&>(*loaded.song);
}
Loaded loadItBytes(const std::vector<uint8_t>& bytes);
inline Loaded loadIt(const ItWriter& writer) {
    return loadItBytes(writer.bytes());
}
inline const ItSong& asIt(const Loaded& loaded) {
    return static_cast<const ItSong&>(*loaded.song);
}

// The project's copies of real modules.
std::string corpusDir();
std::vector<std::string> corpusFiles();    // full paths, sorted
std::vector<std::string> s3mCorpusFiles(); // full paths, sorted
Loaded loadFile(const std::string& path);  // of the format the file's name and content choose
std::string xmCorpusDir();
std::vector<std::string> xmCorpusFiles(); // full paths, sorted
std::vector<std::string> itCorpusFiles(); // full paths, sorted

} // namespace gf1::test
