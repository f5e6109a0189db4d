// Fixture and corpus loading for tests.
#include "support/LoadSong.h"

#include "song/SongFormat.h"
#include "support/TempFile.h"

#include <algorithm>
#include <filesystem>

namespace gf1::test {

namespace {

template <typename SongKind> Loaded loadPath(const std::string& path) {
    Loaded loaded;
    loaded.song = std::make_unique<SongKind>(path.c_str());
    loaded.result = loaded.song->load();
    return loaded;
}

} // namespace

Loaded loadModBytes(const std::vector<uint8_t>& bytes) {
    TempFile file(bytes, ".mod");
    return loadPath<ModSong>(file.path());
}

Loaded loadDsmBytes(const std::vector<uint8_t>& bytes) {
    TempFile file(bytes, ".dsm");
    return loadPath<DsmSong>(file.path());
}

Loaded loadS3mBytes(const std::vector<uint8_t>& bytes) {
    TempFile file(bytes, ".s3m");
    return loadPath<S3mSong>(file.path());
}

Loaded loadStkBytes(const std::vector<uint8_t>& bytes) {
    TempFile file(bytes, ".stk");
    return loadPath<StkSong>(file.path());
}

std::vector<std::string> s3mCorpusFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(GF1PLAY_TEST_DATA "/s3m"))
        if (entry.path().extension() == ".s3m") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

Loaded loadXmBytes(const std::vector<uint8_t>& bytes) {
    TempFile file(bytes, ".xm");
    return loadPath<XmSong>(file.path());
}

Loaded loadItBytes(const std::vector<uint8_t>& bytes) {
    TempFile file(bytes, ".it");
    return loadPath<ItSong>(file.path());
}

std::string corpusDir() {
    return GF1PLAY_TEST_DATA "/corpus";
}

std::vector<std::string> corpusFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpusDir())) {
        auto ext = entry.path().extension().string();
        if (ext == ".mod" || ext == ".dsm") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string xmCorpusDir() {
    return GF1PLAY_TEST_DATA "/xm";
}

std::vector<std::string> xmCorpusFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(xmCorpusDir()))
        if (entry.path().extension() == ".xm") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> itCorpusFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(GF1PLAY_TEST_DATA "/it"))
        if (entry.path().extension() == ".it") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

Loaded loadFile(const std::string& path) {
    Loaded loaded;
    loaded.song = createSong(path);
    loaded.result = loaded.song ? loaded.song->load() : SND_ERR_UNKNOWN_FORMAT;
    return loaded;
}

} // namespace gf1::test
