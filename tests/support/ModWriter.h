// Builds the bytes of a MOD file in code, so a test states its fixture in a few lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gf1::test {

struct ModSampleData {
    std::vector<uint8_t> data; // even length: MOD lengths count words
    int finetune = 0;          // the raw finetune byte
    int volume = 64;
    int loopStartBytes = 0;
    int loopLengthBytes = 0; // 0 or 2: no loop
    std::string name = {};   // up to 22 bytes
};

class ModWriter {
public:
    explicit ModWriter(int channels = 4);

    ModWriter& tag(const std::string& fourBytes);
    // Sets the order list and the song length together.
    ModWriter& orders(const std::vector<int>& patterns);
    ModWriter& order(int position, int pattern); // any of the 128 entries, length untouched
    ModWriter& songLength(int length);           // the raw byte
    ModWriter& sample(int number, const ModSampleData& sampleData); // number 1..31
    // One cell as a tracker writes it: sample number, Amiga period, effect 0..F, parameter.
    ModWriter& cell(int pattern, int row, int channel, int sample, int period, int effect = 0,
                    int param = 0);
    // Patterns written to the file; by default 1 + the highest order entry.
    ModWriter& patternsInFile(int count);
    // Raw bytes to append after the last sample (trailing junk some files carry).
    ModWriter& trailer(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> bytes() const;

    // Byte offsets of the structure, for truncation tests.
    static constexpr size_t sampleHeadersOffset = 20;
    static constexpr size_t songLengthOffset = 950;
    static constexpr size_t ordersOffset = 952;
    static constexpr size_t tagOffset = 1080;
    static constexpr size_t patternsOffset = 1084;

private:
    int channels_;
    std::string tag_;
    int songLength_ = 1;
    std::array<uint8_t, 128> orders_{};
    std::array<ModSampleData, 31> samples_{};
    int patternsInFile_ = -1;
    std::vector<std::vector<uint8_t>> patterns_; // disk form
    std::vector<uint8_t> trailer_;
};

} // namespace gf1::test
