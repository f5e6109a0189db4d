// MOD bytes from a description in code.
#include "support/ModWriter.h"

#include <algorithm>
#include <stdexcept>

namespace gf1::test {

namespace {

std::string defaultTag(int channels) {
    switch (channels) {
    case 4: return "M.K.";
    case 6: return "6CHN";
    case 8: return "8CHN";
    case 16: return "16CN";
    case 32: return "32CN";
    default: {
        std::string tag = std::to_string(channels) + "CH";
        return tag.size() == 3 ? " " + tag : tag;
    }
    }
}

void putBigEndian16(std::vector<uint8_t>& out, size_t at, int value) {
    out[at] = uint8_t(value >> 8);
    out[at + 1] = uint8_t(value);
}

} // namespace

ModWriter::ModWriter(int channels) : channels_(channels), tag_(defaultTag(channels)) {}

ModWriter& ModWriter::tag(const std::string& fourBytes) {
    tag_ = fourBytes;
    return *this;
}

ModWriter& ModWriter::orders(const std::vector<int>& patterns) {
    orders_.fill(0);
    for (size_t i = 0; i < patterns.size() && i < orders_.size(); ++i)
        orders_[i] = uint8_t(patterns[i]);
    songLength_ = int(patterns.size());
    return *this;
}

ModWriter& ModWriter::order(int position, int pattern) {
    orders_.at(size_t(position)) = uint8_t(pattern);
    return *this;
}

ModWriter& ModWriter::songLength(int length) {
    songLength_ = length;
    return *this;
}

ModWriter& ModWriter::sample(int number, const ModSampleData& sampleData) {
    samples_.at(size_t(number - 1)) = sampleData;
    return *this;
}

ModWriter& ModWriter::cell(int pattern, int row, int channel, int sample, int period, int effect,
                           int param) {
    if (patterns_.size() <= size_t(pattern)) patterns_.resize(size_t(pattern) + 1);
    auto& bytes = patterns_[size_t(pattern)];
    bytes.resize(size_t(channels_) * 256);
    uint8_t* c = &bytes.at((size_t(row) * size_t(channels_) + size_t(channel)) * 4);
    c[0] = uint8_t((sample & 0xF0) | ((period >> 8) & 0x0F));
    c[1] = uint8_t(period);
    c[2] = uint8_t(((sample & 0x0F) << 4) | (effect & 0x0F));
    c[3] = uint8_t(param);
    return *this;
}

ModWriter& ModWriter::patternsInFile(int count) {
    patternsInFile_ = count;
    return *this;
}

ModWriter& ModWriter::trailer(const std::vector<uint8_t>& bytes) {
    trailer_ = bytes;
    return *this;
}

std::vector<uint8_t> ModWriter::bytes() const {
    std::vector<uint8_t> out(patternsOffset, 0);
    const char title[] = "gf1play fixture";
    std::copy(title, title + sizeof title - 1, out.begin());
    for (size_t k = 0; k < samples_.size(); ++k) {
        const ModSampleData& s = samples_[k];
        size_t at = sampleHeadersOffset + k * 30;
        std::copy_n(s.name.begin(), std::min<size_t>(s.name.size(), 22), out.begin() + long(at));
        putBigEndian16(out, at + 22, int(s.data.size() / 2));
        out[at + 24] = uint8_t(s.finetune);
        out[at + 25] = uint8_t(s.volume);
        putBigEndian16(out, at + 26, s.loopStartBytes / 2);
        putBigEndian16(out, at + 28, s.loopLengthBytes / 2);
    }
    out[songLengthOffset] = uint8_t(songLength_);
    out[songLengthOffset + 1] = 0x7F;
    std::copy(orders_.begin(), orders_.end(), out.begin() + ordersOffset);
    for (size_t i = 0; i < 4; ++i)
        out[tagOffset + i] = i < tag_.size() ? uint8_t(tag_[i]) : 0;

    int highest = *std::max_element(orders_.begin(), orders_.end());
    int count = patternsInFile_ >= 0 ? patternsInFile_ : highest + 1;
    size_t patternBytes = size_t(std::max(channels_, 0)) * 256;
    for (int p = 0; p < count; ++p) {
        if (size_t(p) < patterns_.size() && !patterns_[size_t(p)].empty())
            out.insert(out.end(), patterns_[size_t(p)].begin(), patterns_[size_t(p)].end());
        else
            out.insert(out.end(), patternBytes, 0);
    }
    for (const ModSampleData& s : samples_)
        out.insert(out.end(), s.data.begin(), s.data.end());
    out.insert(out.end(), trailer_.begin(), trailer_.end());
    return out;
}

} // namespace gf1::test
