// The page's C API run natively, for the browser test: the card's voices at a frame of a song
// played as the page plays it, and how fast the same code renders here.
//   web_probe voices FILE FRAME   one line of JSON: the gf1_voices record after FRAME frames
//   web_probe speed [--sse2] FILE...  per file: frames, best seconds of three whole renders
//                                 (--sse2: with the SSE2 kernels where the CPU has AVX2 too)
#include "web/WebPlayer.h"

#include "emu/gf1/VoiceKernels.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Gf1Web* openFile(const std::string& path) {
    const std::vector<uint8_t> bytes = bytesOf(path);
    const std::string name = fs::path(path).filename().string();
    Gf1Web* web = gf1_open(name.c_str(), bytes.data(), bytes.size());
    if (web == nullptr || gf1_failed(web)) {
        std::fprintf(stderr, "web_probe: %s: %s\n", name.c_str(), gf1_error_cause(web));
        gf1_close(web);
        return nullptr;
    }
    return web;
}

// As the page plays a song: the level pass over the whole song, then the song to its end.
int voices(const std::string& path, uint64_t frame) {
    Gf1Web* web = openFile(path);
    if (web == nullptr || gf1_start(web, 0, gf1_level(web, 0)) != 0) return 1;
    std::vector<int16_t> block(2 * 4096);
    for (uint64_t done = 0; done < frame;) {
        const size_t got =
            gf1_render(web, block.data(), size_t(std::min<uint64_t>(4096, frame - done)));
        if (got == 0) return 1;
        done += got;
    }
    std::vector<int32_t> record(GF1_VOICES_HEADER + GF1_VOICES_MAX * GF1_VOICE_FIELDS);
    const int count = gf1_voices(web, record.data());
    std::printf("{\"frame\": %.0f, \"count\": %d, \"rateHz\": %.17g, \"voices\": [", gf1_frame(web),
                count, gf1_rate_hz(web));
    for (int n = 0; n < count; ++n) {
        std::printf("%s[", n > 0 ? ", " : "");
        for (int f = 0; f < GF1_VOICE_FIELDS; ++f)
            std::printf("%s%d", f > 0 ? ", " : "",
                        record[size_t(GF1_VOICES_HEADER + n * GF1_VOICE_FIELDS + f)]);
        std::printf("]");
    }
    std::printf("], \"names\": {");
    bool first = true;
    for (int n = 0; n < count; ++n) {
        const int sample =
            record[size_t(GF1_VOICES_HEADER + n * GF1_VOICE_FIELDS + GF1_VOICE_SAMPLE)];
        if (sample <= 0) continue;
        std::string name = gf1_sample_name(web, sample);
        std::string quoted;
        for (char c : name)
            quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        std::printf("%s\"%d\": \"%s\"", first ? "" : ", ", sample, quoted.c_str());
        first = false;
    }
    std::printf("}}\n");
    gf1_close(web);
    return 0;
}

int speed(const std::vector<std::string>& paths) {
    std::vector<int16_t> block(2 * 4096);
    for (const std::string& path : paths) {
        double best = 1e9;
        double frames = 0;
        for (int run = 0; run < 3; ++run) {
            Gf1Web* web = openFile(path);
            if (web == nullptr || gf1_start(web, 0, 128) != 0) return 1;
            const auto start = std::chrono::steady_clock::now();
            while (gf1_render(web, block.data(), 4096) > 0) {
            }
            best = std::min(
                best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            frames = gf1_frame(web);
            gf1_close(web);
        }
        std::printf("%s %.0f %.6f\n", fs::path(path).filename().c_str(), frames, best);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        if (command == "speed" && std::string(argv[i]) == "--sse2")
            gf1::useKernelSet(gf1::KernelSet::Sse2);
        else
            files.push_back(argv[i]);
    }
    if (command == "voices" && argc == 4)
        return voices(files[0], std::strtoull(argv[3], nullptr, 10));
    if (command == "speed" && !files.empty()) return speed(files);
    std::fprintf(stderr, "usage: web_probe voices FILE FRAME | web_probe speed [--sse2] FILE...\n");
    return 2;
}
