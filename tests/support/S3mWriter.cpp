// S3M fixture bytes.
#include "support/S3mWriter.h"

#include "support/FixtureBytes.h"

#include <algorithm>

namespace gf1::test {

namespace {

void padToParagraph(std::vector<uint8_t>& out) {
    while (out.size() % 16 != 0)
        out.push_back(0);
}

} // namespace

S3mWriter::S3mWriter(int channels) {
    settings_.fill(255);
    for (int c = 0; c < channels && c < 32; ++c)
        settings_[size_t(c)] = uint8_t((c % 2 == 0 ? 0 : 8) + (c / 2) % 8);
}

S3mWriter& S3mWriter::channelSetting(int channel, uint8_t setting) {
    settings_[size_t(channel)] = setting;
    return *this;
}
S3mWriter& S3mWriter::orders(const std::vector<int>& entries) {
    orders_ = entries;
    return *this;
}
S3mWriter& S3mWriter::sample(int number, const S3mSampleData& sampleData) {
    samples_[number] = sampleData;
    return *this;
}
S3mWriter& S3mWriter::cell(int pattern, int row, int channel, const S3mCell& c) {
    cells_[pattern][row][channel] = c;
    return *this;
}
S3mWriter& S3mWriter::speed(int ticks) {
    speed_ = ticks;
    return *this;
}
S3mWriter& S3mWriter::tempo(int bpm) {
    tempo_ = bpm;
    return *this;
}
S3mWriter& S3mWriter::globalVolume(int volume) {
    globalVolume_ = volume;
    return *this;
}
S3mWriter& S3mWriter::stereo(bool on) {
    stereo_ = on;
    return *this;
}
S3mWriter& S3mWriter::flags(uint16_t value) {
    flags_ = value;
    return *this;
}
S3mWriter& S3mWriter::version(uint16_t cwtv) {
    version_ = cwtv;
    return *this;
}
S3mWriter& S3mWriter::signedSamples(bool on) {
    signed_ = on;
    return *this;
}
S3mWriter& S3mWriter::panTable(const std::array<uint8_t, 32>& pans) {
    panTable_ = true;
    pans_ = pans;
    return *this;
}
S3mWriter& S3mWriter::firstBlockGap(size_t bytes) {
    gap_ = bytes;
    gapSet_ = true;
    return *this;
}
S3mWriter& S3mWriter::patterns(int count) {
    patterns_ = count;
    return *this;
}

std::vector<uint8_t> S3mWriter::bytes() const {
    const int instruments = samples_.empty() ? 0 : samples_.rbegin()->first;
    int patternCount = patterns_;
    if (patternCount < 0) patternCount = cells_.empty() ? 1 : cells_.rbegin()->first + 1;

    std::vector<uint8_t> out(0x60, 0);
    out[0] = 'T';
    out[0x1C] = 0x1A;
    out[0x1D] = 16;
    set16(out, 0x20, uint32_t(orders_.size()));
    set16(out, 0x22, uint32_t(instruments));
    set16(out, 0x24, uint32_t(patternCount));
    set16(out, 0x26, flags_);
    set16(out, 0x28, version_);
    set16(out, 0x2A, signed_ ? 1 : 2);
    out[0x2C] = 'S', out[0x2D] = 'C', out[0x2E] = 'R', out[0x2F] = 'M';
    out[0x30] = uint8_t(globalVolume_);
    out[0x31] = uint8_t(speed_);
    out[0x32] = uint8_t(tempo_);
    out[0x33] = uint8_t(48 | (stereo_ ? 0x80 : 0));
    out[0x35] = panTable_ ? 0xFC : 0;
    std::copy(settings_.begin(), settings_.end(), out.begin() + 0x40);
    for (int entry : orders_)
        out.push_back(uint8_t(entry));
    const size_t instrumentPointers = out.size();
    out.resize(out.size() + 2 * size_t(instruments + patternCount), 0);
    const size_t patternPointers = instrumentPointers + 2 * size_t(instruments);
    if (panTable_) {
        const size_t at = out.size();
        out.resize(at + 32);
        std::copy(pans_.begin(), pans_.end(), out.begin() + long(at));
        if (gapSet_) out.resize(at + gap_); // the first block may start inside the table
    }
    padToParagraph(out);

    std::vector<size_t> headerAt(size_t(instruments) + 1, 0);
    for (int k = 1; k <= instruments; ++k) {
        padToParagraph(out);
        headerAt[size_t(k)] = out.size();
        set16(out, instrumentPointers + 2 * size_t(k - 1), uint32_t(out.size() / 16));
        out.resize(out.size() + 0x50, 0);
    }
    for (int p = 0; p < patternCount; ++p) {
        padToParagraph(out);
        const size_t start = out.size();
        set16(out, patternPointers + 2 * size_t(p), uint32_t(start / 16));
        out.resize(start + 2, 0);
        auto rows = cells_.find(p);
        for (int row = 0; row < 64; ++row) {
            if (rows != cells_.end()) {
                auto channels = rows->second.find(row);
                if (channels != rows->second.end()) {
                    for (const auto& [channel, c] : channels->second) {
                        uint8_t what = uint8_t(channel);
                        if (c.note != S3M_NO_NOTE || c.instrument != 0) what |= 0x20;
                        if (c.volume != S3M_NO_VOLUME) what |= 0x40;
                        if (c.command != 0) what |= 0x80;
                        out.push_back(what);
                        if (what & 0x20) out.push_back(c.note), out.push_back(c.instrument);
                        if (what & 0x40) out.push_back(c.volume);
                        if (what & 0x80) out.push_back(c.command), out.push_back(c.info);
                    }
                }
            }
            out.push_back(0);
        }
        set16(out, start, uint32_t(out.size() - start));
    }
    for (int k = 1; k <= instruments; ++k) {
        auto found = samples_.find(k);
        if (found == samples_.end()) continue;
        const S3mSampleData& s = found->second;
        const size_t h = headerAt[size_t(k)];
        out[h] = uint8_t(s.type);
        padToParagraph(out);
        const size_t data = out.size();
        out.insert(out.end(), s.data.begin(), s.data.end());
        out[h + 0x0D] = uint8_t(data / 16 >> 16);
        set16(out, h + 0x0E, uint32_t(data / 16) & 0xFFFF);
        const uint32_t frames = uint32_t(s.data.size() / (s.sixteenBit ? 2 : 1));
        set32(out, h + 0x10, frames);
        set32(out, h + 0x14, s.loopBegin);
        set32(out, h + 0x18, s.loopEnd);
        out[h + 0x1C] = uint8_t(s.volume);
        out[h + 0x1F] = uint8_t((s.looped ? 1 : 0) | (s.sixteenBit ? 4 : 0));
        set32(out, h + 0x20, s.c4Speed);
        for (size_t i = 0; i < s.name.size() && i < 27; ++i)
            out[h + 0x30 + i] = uint8_t(s.name[i]);
        out[h + 0x4C] = 'S', out[h + 0x4D] = 'C', out[h + 0x4E] = 'R', out[h + 0x4F] = 'S';
    }
    return out;
}

} // namespace gf1::test
