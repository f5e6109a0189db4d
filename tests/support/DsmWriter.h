// Builds the bytes of a DSM file in code; cells are given in their in-memory form.
#pragma once

#include "song/PatternCell.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gf1::test {

struct DsmSampleData {
    std::vector<uint8_t> data;
    int width = 8; // 16 marks 16-bit data
    int finetune = 0;
    int volume = 64;
    int loopStart = 0;     // bytes
    int loopLength = 0;    // bytes; above 2 loops
    std::string name = {}; // up to 22 bytes
};

class DsmWriter {
public:
    DsmWriter(int channels = 4, int samples = 1);

    DsmWriter& orders(const std::vector<int>& patterns); // also the song length
    DsmWriter& songLength(int length);                   // the raw byte
    DsmWriter& channels(int count);                      // the raw byte (patterns keep their width)
    DsmWriter& sampleCount(int count);                   // the raw byte
    DsmWriter& masterVolume(int raw);                    // 0..100 on disk
    DsmWriter& headerExtra(int value);
    DsmWriter& pan(int channel, int pan);
    DsmWriter& sample(int number, const DsmSampleData& sampleData); // number 1..samples
    DsmWriter& cell(int pattern, int row, int channel, PatternCell cell);
    DsmWriter& magic(const char three[3]);

    std::vector<uint8_t> bytes() const;

    static constexpr size_t countsOffset = 45;
    static constexpr size_t pansOffset = 64;
    // Where the sample headers begin for this writer's layout.
    size_t sampleHeadersOffset() const;

private:
    int patternCount() const;

    int channels_;
    int samplesDeclared_;
    int songLength_ = 1;
    int masterVolume_ = 100;
    int headerExtra_ = 0;
    char magic_[3] = {'D', 'S', 'm'};
    std::array<uint8_t, 128> orders_{};
    std::array<uint8_t, 32> pans_{};
    std::vector<DsmSampleData> samples_;
    std::vector<std::vector<uint8_t>> patterns_;
};

} // namespace gf1::test
