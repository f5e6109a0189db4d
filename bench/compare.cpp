// gf1play's whole render path against the module players users would pick instead, file by file
// in one run: load time, render speed as a multiple of real time, peak memory, and the ratio of
// gf1play's speed to the fastest of the others. Each measurement runs in a child process of its
// own, so its peak memory is its own and no player inherits another's heap. Then the whole
// process: the real program and a small program per peer (peer_render.cpp), each started, made
// to render 60 s to a WAV file and timed from fork to exit, with its peak resident size.
#include "audio/Resampler.h"
#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/hosted/HostedPlatform.h"
#include "song/SongFormat.h"

#include <libopenmpt/libopenmpt.h>
#include <mikmod.h>
#include <xmp.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int RATE_HZ = 44100;
constexpr size_t BLOCK_FRAMES = 4096; // what the offline render uses

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What a child sends back through its pipe: plain data only.
struct Measurement {
    bool ok = false;
    int channels = 0;
    double loadMs = 0;     // from nothing to ready to render: context, file, preparation
    double renderWall = 0; // seconds spent inside the render calls alone
    double renderedSeconds = 0;
    double rmsDb = -200; // the output's level, to show that each player made sound
    long baselineKb = 0; // resident size when the child began
    char error[120] = {};
};

Measurement failed(Measurement m, const char* what) {
    m.ok = false;
    std::snprintf(m.error, sizeof m.error, "%s", what);
    return m;
}

long residentKb() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Pulls `seconds` of song through renderBlock(stereo, frames) -> frames rendered (0: the player
// gave up). Only the render calls are timed; the level is summed between them.
template <class RenderBlock>
bool renderInto(Measurement& m, double seconds, double rateHz, RenderBlock&& renderBlock) {
    const uint64_t total = uint64_t(std::llround(seconds * rateHz));
    std::vector<int16_t> block(BLOCK_FRAMES * 2);
    double wall = 0, squares = 0;
    uint64_t done = 0;
    while (done < total) {
        const size_t frames = size_t(std::min<uint64_t>(BLOCK_FRAMES, total - done));
        const auto start = Clock::now();
        const size_t got = renderBlock(block.data(), frames);
        wall += secondsSince(start);
        if (got == 0) break;
        int64_t blockSquares = 0; // at most 8192 * 2^30: no overflow
        for (size_t i = 0; i < got * 2; ++i)
            blockSquares += int32_t(block[i]) * block[i];
        squares += double(blockSquares);
        done += got;
    }
    m.renderWall = wall;
    m.renderedSeconds = double(done) / rateHz;
    if (done > 0)
        m.rmsDb = 10 * std::log10(std::max(squares / (2.0 * double(done)), 1e-20) / 1073741824.0);
    return done == total;
}

// ULTRASND of the machine's own card, whatever the process environment says.
class CardEnvironment : public gf1::Environment {
public:
    explicit CardEnvironment(std::string ultrasnd) : ultrasnd_(std::move(ultrasnd)) {}
    std::optional<std::string> get(const char* name) const override {
        if (std::strcmp(name, "ULTRASND") == 0) return ultrasnd_;
        return process_.get(name);
    }

private:
    std::string ultrasnd_;
    gf1::ProcessEnvironment process_;
};

// The whole path: loader, prepareSong with every sample uploaded through the ports, then the
// card's timer interrupt driving the sequencer and the driver while the card renders.
Measurement measureGf1play(const std::string& path, double seconds) {
    Measurement m;
    const auto start = Clock::now();
    gf1::Machine machine(gf1::CardConfig{}, gf1::MachineThreads::One); // as the player renders
    CardEnvironment environment(machine.ultrasnd());
    gf1::HostedPlatform hosted(machine, environment);
    gf1::GusDevice device(hosted.platform()); // outlives the song, as in the player
    std::unique_ptr<gf1::Song> loaded = gf1::createSong(path); // MOD, S3M, ... by name and content
    if (!loaded || loaded->load() != gf1::SND_OK) return failed(m, "load failed");
    gf1::Song& song = *loaded;
    m.channels = song.channelCount;
    if (device.prepareSong(song, 0) != gf1::SND_OK) return failed(m, "prepareSong failed");
    m.loadMs = secondsSince(start) * 1e3;

    const double rateHz = machine.frameRateHz(); // 44 100 Hz for up to 14 voices
    device.startSong(song);
    bool whole = false;
    if (std::lround(rateHz) == RATE_HZ) {
        whole = renderInto(m, seconds, rateHz, [&](int16_t* stereo, size_t frames) {
            machine.render(stereo, frames);
            return frames;
        });
    } else {
        // Above 14 voices the card runs slower than 44.1 kHz: its output goes through the rate
        // conversion of the player's --rate, timed with the render, so every player delivers
        // the same 44.1 kHz frames.
        gf1::Resampler resampler(rateHz, RATE_HZ);
        if (!resampler.ok()) return failed(m, "no rate conversion");
        std::vector<int16_t> card(BLOCK_FRAMES * 2), converted;
        size_t used = 0;
        whole = renderInto(m, seconds, RATE_HZ, [&](int16_t* stereo, size_t frames) {
            while ((converted.size() - used) / 2 < frames) {
                converted.erase(converted.begin(), converted.begin() + long(used));
                used = 0;
                machine.render(card.data(), BLOCK_FRAMES);
                resampler.process(card.data(), BLOCK_FRAMES, converted);
            }
            std::copy_n(converted.begin() + long(used), frames * 2, stereo);
            used += frames * 2;
            return frames;
        });
    }
    device.stopSong(song);
    device.freeSong(song);
    if (!whole) return failed(m, "render stopped early");
    m.ok = true;
    return m;
}

Measurement measureXmp(const std::string& path, double seconds) {
    Measurement m;
    const auto start = Clock::now();
    xmp_context context = xmp_create_context();
    if (context == nullptr) return failed(m, "xmp_create_context failed");
    if (xmp_load_module(context, const_cast<char*>(path.c_str())) != 0) {
        xmp_free_context(context);
        return failed(m, "xmp_load_module failed");
    }
    if (xmp_start_player(context, RATE_HZ, 0) != 0) { // 16-bit signed stereo
        xmp_release_module(context);
        xmp_free_context(context);
        return failed(m, "xmp_start_player failed");
    }
    if (xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR) != 0) {
        xmp_end_player(context);
        xmp_release_module(context);
        xmp_free_context(context);
        return failed(m, "linear interpolation refused");
    }
    m.loadMs = secondsSince(start) * 1e3;

    // Loop 0: no loop check, the song repeats for as long as it is asked for.
    const bool whole = renderInto(m, seconds, RATE_HZ, [&](int16_t* stereo, size_t frames) {
        return xmp_play_buffer(context, stereo, int(frames * 4), 0) == 0 ? frames : 0;
    });
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    if (!whole) return failed(m, "xmp_play_buffer stopped early");
    m.ok = true;
    return m;
}

Measurement measureOpenmpt(const std::string& path, double seconds) {
    Measurement m;
    const auto start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    if (!in) return failed(m, "cannot open the file");
    const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    int error = 0;
    openmpt_module* module =
        openmpt_module_create_from_memory2(file.data(), file.size(), openmpt_log_func_silent,
                                           nullptr, nullptr, nullptr, &error, nullptr, nullptr);
    if (module == nullptr) return failed(m, "openmpt_module_create_from_memory2 failed");
    // Filter length 2: linear interpolation.
    if (openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                        2) != 1 ||
        openmpt_module_set_repeat_count(module, -1) != 1) { // repeat for ever, as the others do
        openmpt_module_destroy(module);
        return failed(m, "render settings refused");
    }
    m.loadMs = secondsSince(start) * 1e3;

    const bool whole = renderInto(m, seconds, RATE_HZ, [&](int16_t* stereo, size_t frames) {
        return openmpt_module_read_interleaved_stereo(module, RATE_HZ, frames, stereo);
    });
    openmpt_module_destroy(module);
    if (!whole) return failed(m, "openmpt_module_read_interleaved_stereo stopped early");
    m.ok = true;
    return m;
}

Measurement measureMikmod(const std::string& path, double seconds) {
    Measurement m;
    const auto start = Clock::now();
    MikMod_RegisterDriver(&drv_nos); // no device: the software mixer is pulled directly
    MikMod_RegisterLoader(&load_mod);
    MikMod_RegisterLoader(&load_s3m);
    MikMod_RegisterLoader(&load_xm);
    md_mixfreq = RATE_HZ;
    md_mode = DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC | DMODE_INTERP;
    if (MikMod_Init(const_cast<char*>("")) != 0) return failed(m, "MikMod_Init failed");
    MODULE* module = Player_Load(const_cast<char*>(path.c_str()), 64, 0);
    if (module == nullptr) {
        MikMod_Exit();
        return failed(m, "Player_Load failed");
    }
    module->wrap = 1; // repeat at the song's end instead of stopping
    Player_Start(module);
    m.loadMs = secondsSince(start) * 1e3;

    const bool whole = renderInto(m, seconds, RATE_HZ, [&](int16_t* stereo, size_t frames) {
        return size_t(VC_WriteBytes(reinterpret_cast<SBYTE*>(stereo), ULONG(frames * 4))) / 4;
    });
    Player_Stop();
    Player_Free(module);
    MikMod_Exit();
    if (!whole) return failed(m, "VC_WriteBytes stopped early");
    m.ok = true;
    return m;
}

struct PlayerEntry {
    const char* name;
    Measurement (*measure)(const std::string& path, double seconds);
};

constexpr std::array<PlayerEntry, 4> players{{
    {"gf1play", measureGf1play}, // first: the one the ratios are about
    {"libxmp", measureXmp},
    {"libopenmpt", measureOpenmpt},
    {"libmikmod", measureMikmod},
}};

// One measurement in a child process; the parent reads the child's peak resident size.
Measurement runInChild(const PlayerEntry& player, const std::string& path, double seconds,
                       long& peakGrowthKb) {
    Measurement m;
    int fds[2];
    if (pipe(fds) != 0) return failed(m, "pipe failed");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return failed(m, "fork failed");
    if (pid == 0) {
        close(fds[0]);
        const long baselineKb = residentKb();
        Measurement result = player.measure(path, seconds);
        result.baselineKb = baselineKb;
        const ssize_t written = write(fds[1], &result, sizeof result);
        _exit(written == ssize_t(sizeof result) ? 0 : 1);
    }
    close(fds[1]);
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&m);
    while (got < sizeof m) {
        const ssize_t n = read(fds[0], bytes + got, sizeof m - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (got != sizeof m) {
        m = Measurement{};
        if (WIFSIGNALED(status))
            std::snprintf(m.error, sizeof m.error, "died of signal %d", WTERMSIG(status));
        else
            std::snprintf(m.error, sizeof m.error, "exited with %d", WEXITSTATUS(status));
        return m;
    }
    peakGrowthKb = std::max(0L, usage.ru_maxrss - m.baselineKb); // ru_maxrss is in KB on Linux
    return m;
}

// The best of the repeats: the figure of an unloaded core.
struct Best {
    bool ok = false;
    int channels = 0;
    double loadMs = 1e30;
    double xRealtime = 0;
    double rmsDb = -200;
    long peakKb = 0;
    std::string error;
};

struct FileResult {
    std::string name;
    std::array<Best, players.size()> best;
};

double fastestPeer(const FileResult& file, size_t& which) {
    double fastest = 0;
    which = 0;
    for (size_t p = 1; p < players.size(); ++p)
        if (file.best[p].ok && file.best[p].xRealtime > fastest) {
            fastest = file.best[p].xRealtime;
            which = p;
        }
    return fastest;
}

void printFile(const FileResult& file) {
    if (file.best[0].channels > 0)
        std::printf("\n%s (%d channels)\n", file.name.c_str(), file.best[0].channels);
    else
        std::printf("\n%s\n", file.name.c_str());
    std::printf("  %-11s %9s %12s %9s %9s\n", "player", "load ms", "x-realtime", "peak MB",
                "rms dBFS");
    for (size_t p = 0; p < players.size(); ++p) {
        const Best& b = file.best[p];
        if (!b.ok) {
            if (!b.error.empty()) // else not measured (--only)
                std::printf("  %-11s failed: %s\n", players[p].name, b.error.c_str());
            continue;
        }
        std::printf("  %-11s %9.2f %12.0f %9.2f %9.1f\n", players[p].name, b.loadMs, b.xRealtime,
                    double(b.peakKb) / 1024.0, b.rmsDb);
    }
    size_t which = 0;
    const double fastest = fastestPeer(file, which);
    if (!file.best[0].ok || fastest <= 0) return;
    std::printf("  gf1play / fastest peer (%s): %.2f   pair by pair:", players[which].name,
                file.best[0].xRealtime / fastest);
    for (size_t p = 1; p < players.size(); ++p)
        if (file.best[p].ok)
            std::printf("  %s %.2f", players[p].name,
                        file.best[0].xRealtime / file.best[p].xRealtime);
    std::printf("\n");
}

void printSummary(const std::vector<FileResult>& files) {
    std::printf("\nx-realtime (best of the repeats) and gf1play / fastest peer\n");
    std::printf("%-44s %2s", "file", "ch");
    for (const PlayerEntry& p : players)
        std::printf(" %10s", p.name);
    std::printf(" %7s\n", "ratio");
    std::vector<double> ratios;
    std::string slowest;
    double minRatio = 1e30;
    for (const FileResult& file : files) {
        std::printf("%-44s %2d", file.name.c_str(), file.best[0].channels);
        for (const Best& b : file.best) {
            if (b.ok)
                std::printf(" %10.0f", b.xRealtime);
            else
                std::printf(" %10s", "-");
        }
        size_t which = 0;
        const double fastest = fastestPeer(file, which);
        if (file.best[0].ok && fastest > 0) {
            const double ratio = file.best[0].xRealtime / fastest;
            ratios.push_back(ratio);
            if (ratio < minRatio) {
                minRatio = ratio;
                slowest = file.name;
            }
            std::printf(" %7.2f\n", ratio);
        } else {
            std::printf(" %7s\n", "-");
        }
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    const long atLeastOne =
        std::count_if(ratios.begin(), ratios.end(), [](double r) { return r >= 1.0; });
    std::printf("\nsummary: gf1play / fastest peer over %zu files: min %.2f (%s), median %.2f; "
                "%ld of %zu at or above 1.00\n",
                n, minRatio, slowest.c_str(), median, atLeastOne, n);
}

// --- Whole process ----------------------------------------------------------------------

struct ProcessRun {
    bool ok = false;
    double ms = 0;
    long peakKb = 0;
};

// Forks and execs the program with its output to /dev/null (or to `capture`), waits for it.
ProcessRun runProgram(const std::vector<std::string>& args, int capture = -1) {
    ProcessRun run;
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(capture >= 0 ? capture : quiet, 1);
        dup2(quiet, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.ms = secondsSince(start) * 1e3;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakKb = usage.ru_maxrss;
    return run;
}

// Whether the program's --help names the option: --volume may not exist in every build.
bool programAccepts(const std::string& program, const std::string& option) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(fds[1], 1);
        dup2(quiet, 2);
        execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string help;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        help.append(buffer, size_t(n));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return help.find(option) != std::string::npos;
}

struct Contender {
    std::string name;
    std::vector<std::string> args; // FILE, SECONDS and OUT stand for the file, time and output
    bool peer = false;
};

std::vector<Contender> contenders(bool volumeOption) {
    const std::string program = GF1PLAY_PROGRAM, peers = GF1PLAY_PEER_DIR;
    std::vector<Contender> list;
    if (volumeOption)
        list.push_back(
            {"gf1play --volume 255",
             {program, "FILE", "--render", "OUT", "--seconds", "SECONDS", "--volume", "255"}});
    list.push_back({"gf1play", {program, "FILE", "--render", "OUT", "--seconds", "SECONDS"}});
    for (const char* peer : {"xmp", "openmpt", "mikmod"})
        list.push_back({std::string("lib") + peer,
                        {peers + "/peer_render_" + peer, "FILE", "SECONDS", "OUT"},
                        true});
    return list;
}

struct ProcessBest {
    bool ok = false;
    double ms = 1e30;
    long peakKb = 0;
};

void wholeProcess(const std::vector<std::filesystem::path>& paths, double seconds, int repeats) {
    namespace fs = std::filesystem;
    const bool volumeOption = programAccepts(GF1PLAY_PROGRAM, "--volume");
    const std::vector<Contender> list = contenders(volumeOption);
    char outDir[] = "/tmp/gf1play-compare-XXXXXX";
    if (mkdtemp(outDir) == nullptr) return;
    const std::string out = std::string(outDir) + "/out.wav";
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, "%g", seconds);

    std::vector<std::vector<ProcessBest>> best(paths.size(), std::vector<ProcessBest>(list.size()));
    // As above: every round visits every file, the programs taking turns on each.
    for (int round = 0; round < repeats; ++round) {
        std::fprintf(stderr, "\rwhole process: round %d of %d", round + 1, repeats);
        for (size_t f = 0; f < paths.size(); ++f)
            for (size_t c = 0; c < list.size(); ++c) {
                std::vector<std::string> args = list[c].args;
                for (std::string& arg : args) {
                    if (arg == "FILE") arg = paths[f].string();
                    if (arg == "OUT") arg = out;
                    if (arg == "SECONDS") arg = secondsText;
                }
                const ProcessRun run = runProgram(args);
                std::error_code error;
                fs::remove(out, error);
                if (!run.ok) continue;
                ProcessBest& b = best[f][c];
                b.ok = true;
                b.ms = std::min(b.ms, run.ms);
                b.peakKb = std::max(b.peakKb, run.peakKb);
            }
    }
    std::fprintf(stderr, "\n");
    rmdir(outDir);

    std::printf("\nWhole process: fork, exec, load, upload, render %s s to WAV, exit; best of %d "
                "in ms, peak resident MB; ratio = fastest peer's time / gf1play's%s\n",
                secondsText, repeats, volumeOption ? " (--volume 255)" : " (default render)");
    if (!volumeOption)
        std::printf("(this gf1play has no --volume option: its default render, level pass and "
                    "all, is the one compared)\n");
    std::printf("%-40s", "file");
    for (const Contender& c : list)
        std::printf(" %21s", c.name.c_str());
    std::printf(" %6s %6s\n", "ratio", "+MB");
    double worst = 1e30;
    std::string worstFile;
    long worstMemory = -1L << 40;
    std::string worstMemoryFile;
    for (size_t f = 0; f < paths.size(); ++f) {
        std::printf("%-40s", paths[f].filename().c_str());
        double fastestPeer = 1e30;
        long fastestPeerKb = 0;
        for (size_t c = 0; c < list.size(); ++c) {
            const ProcessBest& b = best[f][c];
            if (!b.ok) {
                std::printf(" %21s", "failed");
                continue;
            }
            std::printf(" %12.1f %5.1f MB", b.ms, double(b.peakKb) / 1024.0);
            if (list[c].peer && b.ms < fastestPeer) {
                fastestPeer = b.ms;
                fastestPeerKb = b.peakKb;
            }
        }
        const ProcessBest& ours = best[f][0];
        if (ours.ok && fastestPeer < 1e30) {
            const double ratio = fastestPeer / ours.ms;
            const long overKb = ours.peakKb - fastestPeerKb;
            std::printf(" %6.2f %+6.2f\n", ratio, double(overKb) / 1024.0);
            if (ratio < worst) {
                worst = ratio;
                worstFile = paths[f].filename().string();
            }
            if (overKb > worstMemory) {
                worstMemory = overKb;
                worstMemoryFile = paths[f].filename().string();
            }
        } else {
            std::printf(" %6s\n", "-");
        }
    }
    if (!worstFile.empty())
        std::printf("\nwhole process: worst ratio %.2f (%s), goal 2.00; most memory over the "
                    "fastest peer: %+.2f MB (%s), goal at most +1 MB\n",
                    worst, worstFile.c_str(), double(worstMemory) / 1024.0,
                    worstMemoryFile.c_str());
}

void usage() {
    std::fprintf(stderr,
                 "usage: compare [--repeat N] [--seconds S] [--only PLAYER] "
                 "[--in-process | --whole-process] [MODULE | DIRECTORY]...\n"
                 "  Renders each module S seconds (default 60) with every player (or only one, "
                 "for a\n  profiler), N times (default 7), and prints the best figures, in "
                 "process and as whole\n  programs (or only one of the two). Default: the test "
                 "corpus.\n");
}

} // namespace

int main(int argc, char** argv) {
    int repeats = 7;
    double seconds = 60;
    std::string only;
    bool inProcess = true, whole = true;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--in-process") {
            whole = false;
        } else if (arg == "--whole-process") {
            inProcess = false;
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if ((arg == "--repeat" || arg == "--seconds") && i + 1 < argc) {
            const double value = std::atof(argv[++i]);
            if (value <= 0) {
                usage();
                return 2;
            }
            if (arg == "--repeat")
                repeats = int(value);
            else
                seconds = value;
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg.rfind("-", 0) == 0) {
            usage();
            return 2;
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.empty()) // the S3M and XM files lie beside the MOD corpus
        inputs = {GF1PLAY_CORPUS, GF1PLAY_CORPUS "/../s3m", GF1PLAY_CORPUS "/../xm"};

    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (const std::string& input : inputs) {
        std::error_code error;
        if (fs::is_directory(input, error)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(input, error))
                if (const fs::path ext = entry.path().extension();
                    ext == ".mod" || ext == ".s3m" || ext == ".xm")
                    paths.push_back(entry.path());
        } else {
            paths.emplace_back(input);
        }
    }
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) {
        std::fprintf(stderr, "compare: no .mod, .s3m or .xm files in the given paths\n");
        return 1;
    }

    if (!inProcess) {
        wholeProcess(paths, seconds, repeats);
        return 0;
    }
    std::printf("%zu modules, %.0f s of song each at %d Hz, 16-bit stereo, linear interpolation; "
                "best of %d.\nload: context, file and preparation (gf1play: load and "
                "prepareSong with the uploads); x-realtime: song seconds / wall seconds of the "
                "render calls; peak MB: resident growth of the measuring process\n",
                paths.size(), seconds, RATE_HZ, repeats);

    std::vector<FileResult> files(paths.size());
    for (size_t f = 0; f < paths.size(); ++f)
        files[f].name = paths[f].filename().string();
    // Each round visits every file, the players taking turns on each: a noisy stretch of the
    // machine then spoils one repeat of a few files, not every repeat of one.
    for (int round = 0; round < repeats; ++round) {
        std::fprintf(stderr, "\rround %d of %d", round + 1, repeats);
        for (size_t f = 0; f < paths.size(); ++f)
            for (size_t p = 0; p < players.size(); ++p) {
                if (!only.empty() && only != players[p].name) continue;
                long peakKb = 0;
                const Measurement m = runInChild(players[p], paths[f].string(), seconds, peakKb);
                Best& b = files[f].best[p];
                if (!m.ok) {
                    if (!b.ok) b.error = m.error;
                    continue;
                }
                b.ok = true;
                if (m.channels) b.channels = m.channels;
                b.loadMs = std::min(b.loadMs, m.loadMs);
                b.xRealtime = std::max(b.xRealtime, m.renderedSeconds / m.renderWall);
                b.rmsDb = m.rmsDb;
                b.peakKb = std::max(b.peakKb, peakKb);
            }
    }
    std::fprintf(stderr, "\n");
    for (const FileResult& file : files)
        printFile(file);
    std::stable_sort(files.begin(), files.end(), [](const FileResult& a, const FileResult& b) {
        return a.best[0].channels < b.best[0].channels;
    });
    printSummary(files);
    if (whole) wholeProcess(paths, seconds, repeats);
    return 0;
}
