// gf1play's loudness over time against the common players', file by file: each renders the same
// seconds of the song (at most its length, so that no player's way of ending counts) to a WAV file
// (gf1play at --volume 255, each peer through bench/peer_render), the level of every quarter second
// is taken in dB, and each render's levels are measured from its own median, so only the shape
// counts, not how loud a player plays. Where the peers agree with each other (within 3 dB) gf1play
// is compared with their mean: the share of those windows within 3 dB and the mean distance. Built
// with GF1PLAY_COMPARE like bench/compare.
//   loudness_compare [--seconds S] [--windows] FILE...   --windows: every window's levels too
#include "sequencer/RowTrace.h"
#include "song/SongFormat.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double WINDOW_SECONDS = 0.25;
constexpr double AGREE_DB = 3.0;
constexpr double QUIET_DB = -50.0; // windows quieter than this in every render are left out

struct Wav {
    uint32_t rateHz = 0;
    std::vector<int16_t> stereo;
};

uint32_t read32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// 16-bit stereo PCM in RIFF chunks.
std::optional<Wav> readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return std::nullopt;
    Wav wav;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = read32(&bytes[at + 4]);
        const uint8_t* body = &bytes[at + 8];
        const size_t available = std::min<size_t>(size, bytes.size() - at - 8);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && available >= 16)
            wav.rateHz = read32(body + 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            wav.stereo.resize(available / 2);
            std::memcpy(wav.stereo.data(), body, wav.stereo.size() * 2);
        }
        at += 8 + size + (size & 1);
    }
    if (wav.rateHz == 0) return std::nullopt;
    return wav;
}

bool run(const std::vector<std::string>& args) {
    std::fflush(stdout); // the child must not write our buffer out again
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The level of each window, dB from full scale.
std::vector<double> levels(const Wav& wav) {
    const size_t frames = size_t(WINDOW_SECONDS * wav.rateHz);
    std::vector<double> out;
    for (size_t at = 0; (at + frames) * 2 <= wav.stereo.size(); at += frames) {
        // The power of both sides, not of their sum: a surround channel plays its sides in
        // opposite phase in a software mixer, and would cancel out.
        double sum = 0;
        for (size_t i = 0; i < 2 * frames; ++i) {
            const double side = wav.stereo[2 * at + i] / 32768.0;
            sum += side * side;
        }
        out.push_back(10 * std::log10(std::max(sum / double(2 * frames), 1e-12)));
    }
    return out;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    bool everyWindow = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--windows") == 0)
            everyWindow = true;
        else
            files.emplace_back(argv[i]);
    }
    if (files.empty() || !(seconds > 0)) {
        std::fprintf(stderr, "usage: loudness_compare [--seconds S] FILE...\n");
        return 2;
    }
    const std::string program = GF1PLAY_PROGRAM, peers = GF1PLAY_PEER_DIR;
    const char* peerNames[] = {"xmp", "openmpt", "mikmod"};
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / ("loudness." + std::to_string(getpid()));
    fs::create_directories(work);

    std::printf("%-40s %7s %9s %9s %9s %8s\n", "file", "windows", "peers 3dB", "ours 3dB",
                "ours dB", "peers dB");
    for (const std::string& file : files) {
        const std::string name = fs::path(file).filename().string();
        std::unique_ptr<gf1::Song> song = gf1::createSong(file);
        if (!song || song->load() != gf1::SND_OK) {
            std::printf("%-40s does not load\n", name.c_str());
            continue;
        }
        const std::string secondsText =
            std::to_string(std::min(seconds, gf1::findSongEnd(*song).seconds));
        std::vector<std::vector<double>> renders; // ours first, then every peer that played it
        std::vector<std::string> players;
        const std::string ours = (work / "ours.wav").string();
        if (!run({program, file, "--render", ours, "--seconds", secondsText, "--volume", "255"}))
            continue;
        if (auto wav = readWav(ours)) {
            renders.push_back(levels(*wav));
            players.push_back("gf1play");
        }
        for (const char* peer : peerNames) {
            const std::string out = (work / (std::string(peer) + ".wav")).string();
            if (!run({peers + "/peer_render_" + peer, file, secondsText, out})) continue;
            if (auto wav = readWav(out)) {
                renders.push_back(levels(*wav));
                players.push_back(peer);
            }
        }
        if (renders.size() < 3 || players[0] != "gf1play") {
            std::printf("%-40s too few players rendered it\n", name.c_str());
            continue;
        }
        size_t windows = renders[0].size();
        for (const auto& r : renders)
            windows = std::min(windows, r.size());
        // Each render's levels from its own median over the windows that sound.
        for (auto& r : renders) {
            r.resize(windows);

            std::vector<double> sounding;
            for (double db : r)
                if (db > QUIET_DB) sounding.push_back(db);
            const double middle = median(sounding);
            for (double& db : r)
                db -= middle;
        }
        if (everyWindow)
            for (size_t w = 0; w < windows; ++w) {
                std::printf("  %6.2f s", double(w) * WINDOW_SECONDS);
                for (size_t p = 0; p < renders.size(); ++p)
                    std::printf("  %s %6.1f", players[p].c_str(), renders[p][w]);
                std::printf("\n");
            }
        size_t counted = 0, agree = 0, ourAgree = 0;
        double ourDistance = 0, peerDistance = 0;
        for (size_t w = 0; w < windows; ++w) {
            bool sounds = false;
            for (const auto& r : renders)
                sounds = sounds || r[w] > QUIET_DB + 10;
            if (!sounds) continue;
            ++counted;
            double lowest = renders[1][w], highest = renders[1][w], sum = 0;
            for (size_t p = 1; p < renders.size(); ++p) {
                lowest = std::min(lowest, renders[p][w]);
                highest = std::max(highest, renders[p][w]);
                sum += renders[p][w];
            }
            if (highest - lowest > AGREE_DB) continue;
            ++agree;
            peerDistance += highest - lowest;
            const double distance = std::fabs(renders[0][w] - sum / double(renders.size() - 1));
            ourDistance += distance;
            if (distance <= AGREE_DB) ++ourAgree;
        }
        std::printf("%-40s %7zu %8.0f%% %8.0f%% %9.2f %8.2f\n", name.c_str(), counted,
                    counted != 0 ? 100.0 * double(agree) / double(counted) : 0.0,
                    agree != 0 ? 100.0 * double(ourAgree) / double(agree) : 0.0,
                    agree != 0 ? ourDistance / double(agree) : 0.0,
                    agree != 0 ? peerDistance / double(agree) : 0.0);
    }
    fs::remove_all(work);
    return 0;
}
