// DSM bytes from a description in code.
#include "support/DsmWriter.h"

#include <algorithm>

namespace gf1::test {

DsmWriter::DsmWriter(int channels, int samples)
    : channels_(channels), samplesDeclared_(samples), samples_(size_t(std::max(samples, 0))) {
    for (int j = 0; j < 32; ++j)
        pans_[size_t(j)] = uint8_t(j % 2 ? 12 : 3);
}

DsmWriter& DsmWriter::orders(const std::vector<int>& patterns) {
    orders_.fill(0);
    for (size_t i = 0; i < patterns.size() && i < orders_.size(); ++i)
        orders_[i] = uint8_t(patterns[i]);
    songLength_ = int(patterns.size());
    return *this;
}

DsmWriter& DsmWriter::songLength(int length) {
    songLength_ = length;
    return *this;
}

DsmWriter& DsmWriter::channels(int count) {
    channels_ = count;
    return *this;
}

DsmWriter& DsmWriter::sampleCount(int count) {
    samplesDeclared_ = count;
    samples_.resize(size_t(std::max(count, 0)));
    return *this;
}

DsmWriter& DsmWriter::masterVolume(int raw) {
    masterVolume_ = raw;
    return *this;
}

DsmWriter& DsmWriter::headerExtra(int value) {
    headerExtra_ = value;
    return *this;
}

DsmWriter& DsmWriter::pan(int channel, int pan) {
    pans_.at(size_t(channel)) = uint8_t(pan);
    return *this;
}

DsmWriter& DsmWriter::sample(int number, const DsmSampleData& sampleData) {
    samples_.at(size_t(number - 1)) = sampleData;
    return *this;
}

DsmWriter& DsmWriter::cell(int pattern, int row, int channel, PatternCell cell) {
    if (patterns_.size() <= size_t(pattern)) patterns_.resize(size_t(pattern) + 1);
    auto& bytes = patterns_[size_t(pattern)];
    bytes.resize(size_t(channels_) * 256);
    uint8_t* c = &bytes.at((size_t(row) * size_t(channels_) + size_t(channel)) * 4);
    c[0] = cell.sample;
    c[1] = cell.note;
    c[2] = cell.effect;
    c[3] = cell.param;
    return *this;
}

DsmWriter& DsmWriter::magic(const char three[3]) {
    std::copy(three, three + 3, magic_);
    return *this;
}

int DsmWriter::patternCount() const {
    int highest = 0;
    for (int i = 0; i < std::min(songLength_, 128); ++i)
        highest = std::max<int>(highest, orders_[size_t(i)]);
    return highest + 1;
}

size_t DsmWriter::sampleHeadersOffset() const {
    size_t n = size_t(channels_), l = size_t(songLength_);
    return pansOffset + n + l + size_t(patternCount()) * n * 8;
}

std::vector<uint8_t> DsmWriter::bytes() const {
    std::vector<uint8_t> out(pansOffset, 0);
    std::copy(magic_, magic_ + 3, out.begin());
    out[countsOffset] = uint8_t(channels_);
    out[countsOffset + 1] = uint8_t(samplesDeclared_);
    out[countsOffset + 2] = uint8_t(songLength_);
    out[countsOffset + 3] = uint8_t(headerExtra_);
    out[countsOffset + 4] = uint8_t(masterVolume_);
    for (int j = 0; j < channels_; ++j)
        out.push_back(pans_[size_t(j) % 32]);
    for (int i = 0; i < songLength_; ++i)
        out.push_back(orders_[size_t(i) % 128]);
    out.insert(out.end(), size_t(patternCount()) * size_t(channels_) * 8, 0xEE);
    for (const DsmSampleData& s : samples_) {
        std::vector<uint8_t> header(32, 0);
        std::copy_n(s.name.begin(), std::min<size_t>(s.name.size(), 22), header.begin());
        header[22] = uint8_t(s.width);
        header[23] = uint8_t(s.data.size());
        header[24] = uint8_t(s.data.size() >> 8);
        header[25] = uint8_t(s.finetune);
        header[26] = uint8_t(s.volume);
        header[27] = uint8_t(s.loopStart);
        header[28] = uint8_t(s.loopStart >> 8);
        header[29] = uint8_t(s.loopLength);
        header[30] = uint8_t(s.loopLength >> 8);
        out.insert(out.end(), header.begin(), header.end());
    }
    size_t patternBytes = size_t(channels_) * 256;
    for (int p = 0; p < patternCount(); ++p) {
        if (size_t(p) < patterns_.size() && !patterns_[size_t(p)].empty())
            out.insert(out.end(), patterns_[size_t(p)].begin(), patterns_[size_t(p)].end());
        else
            out.insert(out.end(), patternBytes, 0);
    }
    for (const DsmSampleData& s : samples_)
        out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
}

} // namespace gf1::test
