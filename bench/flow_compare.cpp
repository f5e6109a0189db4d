// The song flow of gf1play's sequencer against a common player's, file by file: the rows each
// visits (pattern and row, in order) up to the song's end and the song's length in seconds.
// Prints one line per file and where the two first part ways. The peer runs through its public
// API only; built with GF1PLAY_COMPARE like bench/compare.
#include "sequencer/RowTrace.h"
#include "song/SongFormat.h"

#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Row = std::pair<int, int>; // pattern, row

struct Flow {
    std::vector<Row> rows;
    double seconds = 0;
    bool ok = false;
};

Flow ours(const std::string& path) {
    Flow flow;
    std::unique_ptr<gf1::Song> song = gf1::createSong(path);
    if (!song || song->load() != gf1::SND_OK) return flow;
    gf1::SongEnd end = gf1::traceRows(*song, 0, [&](const gf1::RowReport& report) {
        flow.rows.emplace_back(report.pattern, report.row);
    });
    flow.seconds = end.seconds;
    flow.ok = true;
    return flow;
}

// Rendered in steps of one millisecond, noting each new row as the peer reports it.
Flow peer(const std::string& path) {
    Flow flow;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    openmpt_module* module =
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr) return flow;
    flow.seconds = openmpt_module_get_duration_seconds(module);
    constexpr int rate = 44100;
    constexpr size_t step = 44;
    std::vector<float> buffer(step);
    // A short read is the song's end; the peer then already reports the row it would loop to,
    // which the song does not visit again. Without this it would fade out there instead.
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    Row last{-1, -1};
    int lastOrder = -1;
    for (int guard = 0; guard < 3600 * 1000; ++guard) {
        const int order = openmpt_module_get_current_order(module);
        const Row now{openmpt_module_get_current_pattern(module),
                      openmpt_module_get_current_row(module)};
        if (now != last || order != lastOrder) flow.rows.push_back(now);
        last = now;
        lastOrder = order;
        if (openmpt_module_read_float_mono(module, rate, step, buffer.data()) < step) break;
    }
    openmpt_module_destroy(module);
    flow.ok = true;
    return flow;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: flow_compare MODULE...\n");
        return 2;
    }
    std::printf("%-40s %7s %7s %9s %9s  %s\n", "file", "rows", "peer", "seconds", "peer",
                "first difference");
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const Flow a = ours(path), b = peer(path);
        std::string name = path.substr(path.find_last_of('/') + 1);
        if (!a.ok || !b.ok) {
            std::printf("%-40s %s\n", name.c_str(), !a.ok ? "gf1play failed" : "peer failed");
            continue;
        }
        std::string difference = "none";
        const size_t common = std::min(a.rows.size(), b.rows.size());
        for (size_t k = 0; k < common; ++k) {
            if (a.rows[k] != b.rows[k]) {
                char text[96];
                std::snprintf(text, sizeof text, "row %zu: %d/%d against %d/%d", k, a.rows[k].first,
                              a.rows[k].second, b.rows[k].first, b.rows[k].second);
                difference = text;
                break;
            }
        }
        if (difference == "none" && a.rows.size() != b.rows.size()) {
            const std::vector<Row>& longer = a.rows.size() > b.rows.size() ? a.rows : b.rows;
            char text[96];
            std::snprintf(text, sizeof text, "%s has %zu more, from %d/%d",
                          a.rows.size() > b.rows.size() ? "gf1play" : "peer",
                          longer.size() - common, longer[common].first, longer[common].second);
            difference = text;
        }
        std::printf("%-40s %7zu %7zu %9.2f %9.2f  %s\n", name.c_str(), a.rows.size(), b.rows.size(),
                    a.seconds, b.seconds, difference.c_str());
    }
    return 0;
}
