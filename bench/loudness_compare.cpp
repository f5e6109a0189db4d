// Whether gf1play's render follows the loudness of the common players where they agree with each
// other, file by file. Each player renders the first seconds of the song (up to its end) to a WAV
// file as a whole program: gf1play itself, twice, to show that its two renders are the same
// bytes, and each peer through peer_render. The loudness envelope is the RMS of every 50 ms
// window in dB; two envelopes are compared by the correlation of their dB values, which no
// difference of overall level changes. The peers that agree (correlation of at least AGREE with
// another peer) are the reference; gf1play follows them when its correlation with each of them
// is no lower than theirs with each other, less MARGIN. Built with GF1PLAY_COMPARE like
// bench/compare.
#include "sequencer/RowTrace.h"
#include "song/SongFormat.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double WINDOW_SECONDS = 0.05;
constexpr double FLOOR_DB = -70;      // silence: every quieter window counts as this
constexpr double AGREE = 0.9;         // peers at least this close agree with each other
constexpr double MARGIN = 0.05;       // how much further from them than they are from each other
constexpr double NEAR_DB = 3;         // a window follows when within this of the agreeing peers
constexpr double MAX_STRETCH = 0.006; // of song time, either way, looked for to explain a miss
constexpr int STRETCH_STEPS = 60;

struct Wav {
    double rateHz = 0;
    std::vector<int16_t> stereo;
    std::vector<char> bytes; // the whole file, for the comparison of two renders
};

uint32_t le32(const char* p) {
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}

// 16-bit stereo PCM from a RIFF file, chunk by chunk.
std::optional<Wav> readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Wav wav;
    wav.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::vector<char>& b = wav.bytes;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    bool format = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(b.data() + at + 4);
        const size_t body = at + 8, end = std::min(b.size(), body + size_t(size));
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && end - body >= 16) {
            const auto channels = uint16_t(uint8_t(b[body + 2]) | uint8_t(b[body + 3]) << 8);
            const auto bits = uint16_t(uint8_t(b[body + 14]) | uint8_t(b[body + 15]) << 8);
            if (channels != 2 || bits != 16) return std::nullopt;
            wav.rateHz = le32(b.data() + body + 4);
            format = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && format) {
            wav.stereo.resize((end - body) / 2);
            std::memcpy(wav.stereo.data(), b.data() + body, wav.stereo.size() * 2);
            return wav;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

// The dB of each window's RMS over both channels, each less its mean in the window: a constant
// level is no loudness, and a voice left at a constant level after its sample ended would
// otherwise hide every other difference.
std::vector<double> envelope(const Wav& wav, size_t windows) {
    std::vector<double> db;
    const size_t frames = wav.stereo.size() / 2;
    for (size_t w = 0; w < windows; ++w) {
        const auto from = size_t(std::llround(double(w) * WINDOW_SECONDS * wav.rateHz));
        const auto to =
            std::min(frames, size_t(std::llround(double(w + 1) * WINDOW_SECONDS * wav.rateHz)));
        if (to <= from) break;
        double variance = 0;
        for (size_t c = 0; c < 2; ++c) {
            double sum = 0, squares = 0;
            for (size_t i = from; i < to; ++i) {
                const double v = wav.stereo[i * 2 + c];
                sum += v, squares += v * v;
            }
            const double n = double(to - from);
            variance += (squares - sum * sum / n) / n;
        }
        const double meanSquare = variance / 2 / (32768.0 * 32768.0);
        db.push_back(std::max(FLOOR_DB, 10 * std::log10(meanSquare + 1e-12)));
    }
    return db;
}

// Pearson correlation of a and b over the windows both have.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    size_t n = 0;
    for (size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
        const double x = a[k], y = b[k];
        sa += x, sb += y, saa += x * x, sbb += y * y, sab += x * y;
        ++n;
    }
    if (n < 2) return 0;
    const double va = saa - sa * sa / double(n), vb = sbb - sb * sb / double(n);
    if (va <= 1e-9 || vb <= 1e-9) return va <= 1e-9 && vb <= 1e-9 ? 1 : 0; // both flat: alike
    return (sab - sa * sb / double(n)) / std::sqrt(va * vb);
}

// The correlation of a, its time stretched by up to MAX_STRETCH either way, with b, at the
// stretch that fits best: what is left once one player's song time runs at another rate than
// the other's, as a tempo the card's timer cannot hit exactly does. stretch: the best one, as a
// fraction (+: a runs slow).
double stretchedCorrelation(const std::vector<double>& a, const std::vector<double>& b,
                            double& stretch) {
    double best = -2;
    stretch = 0;
    std::vector<double> stretched;
    for (int step = -STRETCH_STEPS; step <= STRETCH_STEPS; ++step) {
        const double s = MAX_STRETCH * step / STRETCH_STEPS;
        stretched.clear();
        // What b has at window w, a running s slow has at w x (1 + s).
        for (size_t w = 0; w < b.size(); ++w) {
            const double at = double(w) * (1 + s);
            const auto k = size_t(at);
            if (k + 1 >= a.size()) break;
            stretched.push_back(a[k] + (a[k + 1] - a[k]) * (at - double(k)));
        }
        if (const double c = correlation(stretched, b); c > best + 1e-9) {
            best = c;
            stretch = s;
        }
    }
    return best;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Forks and execs the program with its output to /dev/null; true when it exits 0.
bool runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Contender {
    const char* name;
    std::vector<std::string> args; // FILE, SECONDS and OUT stand for the file, time and output
};

// The gf1play program to compare: this build's, or another given with --program.
std::string program = GF1PLAY_PROGRAM;

std::vector<Contender> contenders() {
    const std::string peers = GF1PLAY_PEER_DIR;
    std::vector<Contender> list;
    // At the card's own level: the level pass changes the gain only, which no envelope shows.
    list.push_back(
        {"gf1play",
         {program, "FILE", "--render", "OUT", "--seconds", "SECONDS", "--volume", "255"}});
    for (const char* peer : {"xmp", "openmpt", "mikmod"})
        list.push_back({peer, {peers + "/peer_render_" + peer, "FILE", "SECONDS", "OUT"}});
    return list;
}

std::optional<Wav> render(const Contender& contender, const std::string& file, double seconds,
                          const std::string& out) {
    std::vector<std::string> args = contender.args;
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, "%.3f", seconds);
    for (std::string& arg : args) {
        if (arg == "FILE") arg = file;
        if (arg == "OUT") arg = out;
        if (arg == "SECONDS") arg = secondsText;
    }
    std::filesystem::remove(out);
    if (!runProgram(args)) return std::nullopt;
    std::optional<Wav> wav = readWav(out);
    std::filesystem::remove(out);
    return wav;
}

struct Verdict {
    int agreeing = 0; // peers in the reference
    bool follows = false;
    bool followsStretched = false; // with gf1play's song time stretched to fit
};

// One file: renders, envelopes, correlations, one line of figures and a verdict.
std::optional<Verdict> compareFile(const std::string& path, double maxSeconds,
                                   const std::string& out) {
    const std::string name = std::filesystem::path(path).filename().string();
    std::printf("%-40s", name.c_str());
    double seconds = maxSeconds;
    if (std::unique_ptr<gf1::Song> song = gf1::createSong(path);
        song && song->load() == gf1::SND_OK) {
        // The song's own length: past its end each player goes on in its own way.
        seconds = std::min(seconds, gf1::findSongEnd(*song).seconds);
    }
    const std::vector<Contender> list = contenders();
    std::vector<std::optional<Wav>> wavs;
    for (const Contender& contender : list)
        wavs.push_back(render(contender, path, seconds, out));
    if (!wavs[0]) {
        std::printf(" gf1play failed\n");
        return std::nullopt;
    }
    const std::optional<Wav> again = render(list[0], path, seconds, out);
    const bool same = again && again->bytes == wavs[0]->bytes;

    const auto windows = size_t(seconds / WINDOW_SECONDS);
    std::vector<std::vector<double>> env;
    for (const std::optional<Wav>& wav : wavs)
        env.push_back(wav ? envelope(*wav, windows) : std::vector<double>{});

    // r[i][j] for every pair; the peers are 1..3. Against gf1play also with its song time
    // stretched to fit each peer's best.
    const size_t n = list.size();
    std::vector<std::vector<double>> r(n, std::vector<double>(n, 0));
    std::vector<double> stretched(n, 0), stretch(n, 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (!env[i].empty() && !env[j].empty()) r[i][j] = r[j][i] = correlation(env[i], env[j]);
    for (size_t i = 1; i < n; ++i)
        if (!env[i].empty()) stretched[i] = stretchedCorrelation(env[0], env[i], stretch[i]);
    std::vector<size_t> agreeing;
    for (size_t i = 1; i < n; ++i)
        for (size_t j = 1; j < n; ++j)
            if (i != j && r[i][j] >= AGREE) {
                agreeing.push_back(i);
                break;
            }
    // How far gf1play is from the agreeing peers, and they from each other.
    double lowestAmongPeers = 1, lowestToUs = 1, lowestStretched = 1, worstStretch = 0;
    for (size_t i : agreeing) {
        lowestToUs = std::min(lowestToUs, r[0][i]);
        if (stretched[i] < lowestStretched) {
            lowestStretched = stretched[i];
            worstStretch = stretch[i];
        }
        for (size_t j : agreeing)
            if (i < j) lowestAmongPeers = std::min(lowestAmongPeers, r[i][j]);
    }
    const bool enough = agreeing.size() >= 2;

    // Window by window, each envelope less its median: where the agreeing peers lie within
    // NEAR_DB of their mean, whether gf1play does too.
    size_t agreed = 0, followed = 0;
    if (agreeing.size() >= 2) {
        std::vector<double> offsets(n, 0);
        for (size_t i = 0; i < n; ++i)
            offsets[i] = median(env[i]);
        for (size_t w = 0; w < env[0].size(); ++w) {
            double sum = 0, low = 1e9, high = -1e9;
            bool all = true;
            for (size_t i : agreeing) {
                if (w >= env[i].size()) {
                    all = false;
                    break;
                }
                const double v = env[i][w] - offsets[i];
                sum += v, low = std::min(low, v), high = std::max(high, v);
            }
            if (!all) break;
            if (high - low > NEAR_DB) continue;
            ++agreed;
            if (std::abs(env[0][w] - offsets[0] - sum / double(agreeing.size())) <= NEAR_DB)
                ++followed;
        }
    }

    Verdict verdict{int(agreeing.size()), enough && lowestToUs >= lowestAmongPeers - MARGIN,
                    enough && lowestStretched >= lowestAmongPeers - MARGIN};
    std::printf(" %5.0f %4s", seconds, same ? "same" : "DIFF");
    auto figure = [&](size_t i, size_t j) {
        if (env[i].empty() || env[j].empty())
            std::printf(" %7s", "-");
        else
            std::printf(" %7.3f", r[i][j]);
    };
    for (size_t i = 1; i < n; ++i)
        figure(0, i);
    for (size_t i = 1; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            figure(i, j);
    if (agreeing.size() < 2) {
        std::printf("  peers disagree\n");
        return verdict;
    }
    std::printf(" %5.0f%% %7.3f %+6.2f%%  %s\n",
                agreed ? 100.0 * double(followed) / double(agreed) : 0.0, lowestStretched,
                worstStretch * 100,
                verdict.follows            ? "follows"
                : verdict.followsStretched ? "follows once stretched"
                                           : "DOES NOT FOLLOW");
    return verdict;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc && std::atof(argv[i + 1]) > 0) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--program" && i + 1 < argc) {
            program = argv[++i];
        } else if (arg.rfind("-", 0) == 0) {
            std::fprintf(stderr,
                         "usage: loudness_compare [--seconds S] [--program GF1PLAY] "
                         "[MODULE | DIRECTORY]...\n"
                         "  Renders up to S seconds (default 60, at most to the song's end) of "
                         "each module with\n  gf1play (this build's, or the program given) and "
                         "the peers and compares their\n  loudness envelopes. Default: the S3M "
                         "and XM test files.\n");
            return arg == "--help" || arg == "-h" ? 0 : 2;
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.empty()) inputs = {GF1PLAY_CORPUS "/../s3m", GF1PLAY_CORPUS "/../xm"};
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    for (const std::string& input : inputs) {
        std::error_code error;
        if (fs::is_directory(input, error)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(input, error))
                if (const fs::path ext = entry.path().extension();
                    ext == ".mod" || ext == ".s3m" || ext == ".xm")
                    paths.push_back(entry.path().string());
        } else {
            paths.push_back(input);
        }
    }
    std::sort(paths.begin(), paths.end());
    char dir[] = "/tmp/gf1play-loudness-XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    const std::string out = std::string(dir) + "/out.wav";

    std::printf("Loudness envelopes: RMS per %.0f ms in dB, correlated with gf1play's (us) and "
                "between the peers;\npeers agree at r >= %.2f; gf1play follows when no further "
                "from each agreeing peer than they are\nfrom each other, less %.2f. near: windows "
                "within %.0f dB of the agreeing peers where they are\nwithin %.0f dB of each "
                "other; stretch: the lowest correlation with an agreeing peer once our\nsong time "
                "is stretched to fit that peer's best, by: that stretch (+: we run slow).\n",
                WINDOW_SECONDS * 1e3, AGREE, MARGIN, NEAR_DB, NEAR_DB);
    std::printf("%-40s %5s %4s %7s %7s %7s %7s %7s %7s %6s %7s %7s\n", "file", "s", "2nd", "us-xmp",
                "us-mpt", "us-mik", "xmp-mpt", "xmp-mik", "mpt-mik", "near", "stretch", "by");
    int files = 0, referenced = 0, following = 0, followingStretched = 0;
    for (const std::string& path : paths) {
        const std::optional<Verdict> verdict = compareFile(path, seconds, out);
        ++files;
        if (!verdict || verdict->agreeing < 2) continue;
        ++referenced;
        if (verdict->follows) ++following;
        if (verdict->follows || verdict->followsStretched) ++followingStretched;
    }
    rmdir(dir);
    std::printf("\n%d files; the peers agree on %d; gf1play follows them on %d of those, on %d "
                "once its song time is stretched to theirs\n",
                files, referenced, following, followingStretched);
    return 0;
}
