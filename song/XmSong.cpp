// Reads an XM module front to back: header, patterns (unpacked into cells), then each instrument
// with its sample headers and its delta-coded sample data. Every size field is honoured as
// written, and nothing is allocated for more bytes than the file still holds.
#include "song/XmSong.h"

#include "song/FileReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace gf1 {

namespace {

constexpr char XM_ID[] = "Extended Module: ";
constexpr size_t ID_BYTES = XmSong::PROBE_BYTES;
static_assert(XM_MAX_ORDERS <= MAX_SONG_ORDERS);
constexpr size_t FIXED_HEADER_BYTES = 60;  // up to the header size field
constexpr size_t HEADER_FIELDS_BYTES = 20; // header size field to the order table
constexpr size_t PATTERN_HEADER_BYTES = 9;
constexpr size_t INSTRUMENT_HEADER_BYTES = 263;
constexpr size_t SAMPLE_HEADER_BYTES = 40;
constexpr uint16_t SUPPORTED_VERSION = 0x0104; // older versions order the file differently

template <size_t N> void copyName(char (&into)[N], const uint8_t* from) {
    std::memcpy(into, from, N - 1);
    into[N - 1] = '\0';
}

bool isEmpty(const XmCell& cell) {
    return (cell.note | cell.instrument | cell.volume | cell.effect | cell.param) == 0;
}

// The range checks of XmCell, applied to a cell as the file gives it.
XmCell checkedCell(XmCell cell) {
    if (cell.note > XM_KEY_OFF) cell.note = 0;
    if (cell.volume < 0x10 || (cell.volume > 0x50 && cell.volume < 0x60)) cell.volume = 0;
    if (cell.effect > XM_LAST_EFFECT) cell.effect = cell.param = 0;
    return cell;
}

// Unpacks `size` bytes of pattern data into `count` cells. A cell whose bytes would run past
// the packed size ends the data: that cell and all after it stay empty.
void unpackCells(const uint8_t* data, size_t size, XmCell* cells, size_t count) {
    size_t at = 0;
    for (size_t c = 0; c < count && at < size; ++c) {
        uint8_t fields[5] = {};
        uint8_t first = data[at++];
        if ((first & 0x80) == 0) {
            // a plain note byte: the other four fields follow
            if (size - at < 4) return;
            fields[0] = first;
            std::memcpy(fields + 1, data + at, 4);
            at += 4;
        } else {
            for (int field = 0; field < 5; ++field) {
                if ((first & (1 << field)) == 0) continue;
                if (at == size) return;
                fields[field] = data[at++];
            }
        }
        cells[c] = checkedCell({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
}

void readEnvelope(XmEnvelope& envelope, const uint8_t* points, uint8_t count, const uint8_t* marks,
                  uint8_t type) {
    envelope = {};
    for (int p = 0; p < XM_ENVELOPE_POINTS; ++p) {
        envelope.points[p].tick = littleEndian16(points + p * 4);
        envelope.points[p].value = std::min<uint16_t>(littleEndian16(points + p * 4 + 2), 64);
    }
    int used = std::min<int>(count, XM_ENVELOPE_POINTS);
    // Interpolation divides by the distance between points, so the envelope ends where a
    // point doesn't move on in time.
    for (int p = 1; p < used; ++p)
        if (envelope.points[p].tick <= envelope.points[p - 1].tick) used = p;
    envelope.pointCount = uint8_t(used);
    envelope.sustainPoint = marks[0];
    envelope.loopStart = marks[1];
    envelope.loopEnd = marks[2];
    uint8_t flags = type & (XM_ENVELOPE_ON | XM_ENVELOPE_SUSTAIN | XM_ENVELOPE_LOOP);
    if (envelope.sustainPoint >= used) flags &= uint8_t(~XM_ENVELOPE_SUSTAIN);
    if (envelope.loopStart > envelope.loopEnd || envelope.loopEnd >= used)
        flags &= uint8_t(~XM_ENVELOPE_LOOP);
    envelope.flags = used == 0 ? 0 : flags;
}

// Fills a sample from its 40-byte header; the data come later.
void readSampleHeader(const uint8_t* header, Sample& sample, XmSampleInfo& info) {
    info = {};
    copyName(info.name, header + 18);
    info.rawType = header[14];
    info.finetune = int8_t(header[13]);
    info.relativeNote = int8_t(std::clamp<int>(int8_t(header[16]), -96, 95));
    info.pan = header[15];

    const bool wide = (header[14] & 0x10) != 0;
    // 16-bit lengths and loops count bytes too; a stray odd byte can't be half a frame
    const uint32_t frameMask = wide ? ~uint32_t(1) : ~uint32_t(0);
    sample.length = littleEndian32(header) & frameMask;
    uint32_t loopStart = littleEndian32(header + 4) & frameMask;
    uint32_t loopLength = littleEndian32(header + 8) & frameMask;
    uint8_t kind = header[14] & 3;
    if (kind == 3) kind = XM_LOOP_NONE; // reserved
    if (loopLength == 0 || loopStart >= sample.length) kind = XM_LOOP_NONE;
    info.loopKind = kind;

    sample.volume = std::min<uint8_t>(header[12], 64);
    sample.flags = wide ? SAMPLE_16BIT : 0;
    if (kind == XM_LOOP_NONE) {
        sample.loopStart = sample.loopLength = 0;
    } else {
        sample.loopStart = loopStart;
        sample.loopLength = std::min(loopLength, sample.length - loopStart);
        sample.flags |= SAMPLE_LOOPED;
        if (kind == XM_LOOP_PINGPONG) sample.flags |= SAMPLE_BIDIRECTIONAL;
    }
}

// Each stored value is the difference from the one before, starting from 0.
void decodeDeltas(Sample& sample) {
    if ((sample.flags & SAMPLE_16BIT) != 0) {
        uint16_t value = 0;
        for (uint32_t at = 0; at + 1 < sample.length; at += 2) {
            value = uint16_t(value + littleEndian16(sample.data + at));
            sample.data[at] = uint8_t(value);
            sample.data[at + 1] = uint8_t(value >> 8);
        }
    } else {
        uint8_t value = 0;
        for (uint32_t at = 0; at < sample.length; ++at)
            sample.data[at] = value = uint8_t(value + sample.data[at]);
    }
}

} // namespace

// Reads of the module file that know how much of it is left, so a size field can be checked
// before anything is allocated or sought for it. A read that does not fit leaves the input at
// its end, where a file cut short ends.
class XmSong::Reader {
public:
    explicit Reader(SongInput& input) : input_(input), size_(input.size()) { input_.seek(0); }

    uint64_t position() const { return position_; }
    uint64_t remaining() const { return size_ - position_; }

    // Whether `bytes` more are there.
    bool holds(uint64_t bytes) {
        if (bytes <= remaining()) return true;
        position_ = size_;
        input_.seek(size_);
        return false;
    }

    bool read(void* into, size_t bytes) {
        if (!holds(bytes)) return false;
        if (!readExactly(&input_, into, bytes)) {
            position_ = size_;
            return false;
        }
        position_ += bytes;
        return true;
    }

    bool skip(uint64_t bytes) {
        if (!holds(bytes)) return false;
        position_ += bytes;
        return input_.seek(position_);
    }

private:
    SongInput& input_;
    uint64_t size_;
    uint64_t position_ = 0;
};

XmSong::XmSong(const XmSong& other) : Song(other), XmFields(other) {
    copyXm(other);
}

XmSong& XmSong::operator=(const XmSong& other) {
    if (this == &other) return *this;
    Song::operator=(other);
    XmFields::operator=(other);
    releaseXm();
    copyXm(other);
    return *this;
}

XmSong::~XmSong() {
    releaseXm();
}

int XmSong::rowsOf(int pattern) const {
    if (pattern < 0 || pattern >= patternCount || xmPatterns == nullptr)
        return XM_EMPTY_PATTERN_ROWS;
    return xmPatterns[pattern].rows;
}

const XmCell& XmSong::cellAt(int pattern, int row, int channel) const {
    static constexpr XmCell empty = {};
    if (pattern < 0 || pattern >= patternCount || xmPatterns == nullptr) return empty;
    const XmPattern& p = xmPatterns[pattern];
    if (p.cells == nullptr || row < 0 || row >= p.rows || channel < 0 || channel >= channelCount)
        return empty;
    return p.cells[row * channelCount + channel];
}

int XmSong::sampleFor(int instrument, int note) const {
    if (instrument < 1 || instrument > instrumentCount || note < 1 || note > XM_NOTES) return -1;
    const XmInstrument& ins = instruments[instrument - 1];
    uint8_t own = ins.noteSample[note - 1];
    return own == XM_NO_SAMPLE ? -1 : ins.firstSample + own;
}

// A channel plays, for each note, what the instrument it was given last maps that note to; so
// a sample may sound where some channel plays one of its notes with its instrument given there.
void XmSong::findPlayableSamples(bool* playable) const {
    for (int k = 0; k < sampleCount; ++k)
        playable[k] = false;
    const int channels = std::min(channelCount, MAX_CHANNELS);
    for (int channel = 0; channel < channels; ++channel) {
        bool instrumentGiven[XM_MAX_INSTRUMENTS + 1] = {};
        bool notePlayed[XM_NOTES + 1] = {};
        for (int i = 0; i < songLength; ++i)
            for (int row = 0; row < rowsOf(orders[i]); ++row) {
                const XmCell& cell = cellAt(orders[i], row, channel);
                if (cell.instrument >= 1 && cell.instrument <= instrumentCount)
                    instrumentGiven[cell.instrument] = true;
                if (cell.note >= 1 && cell.note <= XM_NOTES) notePlayed[cell.note] = true;
            }
        for (int instrument = 1; instrument <= instrumentCount; ++instrument)
            for (int note = 1; note <= XM_NOTES && instrumentGiven[instrument]; ++note)
                if (const int k = sampleFor(instrument, note);
                    notePlayed[note] && k >= 0 && k < sampleCount)
                    playable[k] = true;
    }
}

bool XmSong::looksLike(const uint8_t* bytes, size_t size) {
    return size >= ID_BYTES && std::memcmp(bytes, XM_ID, ID_BYTES) == 0;
}

SoundError XmSong::load() {
    if (file == nullptr) return SND_ERR_FILE_NOT_FOUND;
    Reader reader(*file);
    SoundError result = loadBody(reader);
    closeFile();
    return result;
}

SoundError XmSong::loadBody(Reader& reader) {
    SoundError result = readHeader(reader);
    if (result == SND_OK) result = readPatterns(reader);
    if (result == SND_OK) result = readInstruments(reader);
    if (result == SND_OK) dropUnusedChannels();
    return result;
}

SoundError XmSong::readHeader(Reader& reader) {
    uint8_t fixed[FIXED_HEADER_BYTES + HEADER_FIELDS_BYTES];
    // A file that holds only the start of the ID is an XM cut short.
    const size_t idBytes = size_t(std::min<uint64_t>(reader.remaining(), ID_BYTES));
    if (!reader.read(fixed, idBytes) || std::memcmp(fixed, XM_ID, idBytes) != 0)
        return refuse("no XM signature \"Extended Module: \" at byte 0");
    if (idBytes < ID_BYTES || !reader.read(fixed + ID_BYTES, sizeof fixed - ID_BYTES))
        return cutShort(LoadPart::Header);
    setTitle(fixed + 17, 20);
    copyName(trackerName, fixed + 38);
    version = littleEndian16(fixed + 58);
    // Earlier versions lay the file out differently; naming them tells the user why.
    if (version == 0x0102) return refuse("version 1.02; gf1play reads version 1.04");
    if (version == 0x0103) return refuse("version 1.03; gf1play reads version 1.04");
    if (version != SUPPORTED_VERSION)
        return refuse("a version other than 1.04, which gf1play reads");

    // The header size counts from its own field; the order table is the part past the fields.
    const uint32_t headerSize = littleEndian32(fixed + 60);
    if (headerSize < HEADER_FIELDS_BYTES) return refuse("a header size below its own fields");
    const int length = littleEndian16(fixed + 64);
    const int restart = littleEndian16(fixed + 66);
    declaredChannels = littleEndian16(fixed + 68);
    patternCount = littleEndian16(fixed + 70);
    instrumentCount = littleEndian16(fixed + 72);
    linearFrequencies = (littleEndian16(fixed + 74) & 1) != 0;
    const int speed = littleEndian16(fixed + 76);
    const int bpm = littleEndian16(fixed + 78);
    // Counts the song model or the format can't hold mean the file is no XM we can play.
    if (declaredChannels < 1 || declaredChannels > MAX_CHANNELS)
        return refuse("a channel count outside 1 to 32");
    if (patternCount > XM_MAX_PATTERNS) return refuse("more than 256 patterns");
    if (instrumentCount > XM_MAX_INSTRUMENTS) return refuse("more than 128 instruments");

    const size_t orderBytes = std::min<size_t>(headerSize - HEADER_FIELDS_BYTES, XM_MAX_ORDERS);
    if (!reader.read(orders, orderBytes)) return cutShort(LoadPart::Orders);
    if (!reader.skip(headerSize - HEADER_FIELDS_BYTES - orderBytes))
        return cutShort(LoadPart::Header);

    // Out-of-range timing and lengths are cut into range, as for MOD files, not refused.
    songLength = std::clamp(length, 1, XM_MAX_ORDERS);
    restartPosition = restart < songLength ? restart : 0;
    initialSpeed = speed == 0 ? 6 : std::min(speed, 31);
    initialTempo = bpm == 0 ? 125 : std::clamp(bpm, 32, 255);
    channelCount = declaredChannels;
    masterVolume = 255;
    effectSet = EFFECT_SET_XM;
    samplesMayBeReduced = true; // GUS-era players sent 16-bit samples that found no room as 8-bit
    for (int j = 0; j < MAX_CHANNELS; ++j)
        pans[j] = 8; // the middle of the card's 16 positions, as XM's pan 128
    return SND_OK;
}

SoundError XmSong::readPatterns(Reader& reader) {
    xmPatterns = new (std::nothrow) XmPattern[size_t(std::max(patternCount, 1))];
    if (xmPatterns == nullptr) return SND_ERR_NO_MEMORY;
    auto packed = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[0x10000]);
    if (!packed) return SND_ERR_NO_MEMORY;

    for (int i = 0; i < patternCount; ++i) {
        uint8_t header[PATTERN_HEADER_BYTES];
        if (!reader.read(header, sizeof header)) return cutShort(LoadPart::Patterns, i);
        const uint32_t headerLength = littleEndian32(header);
        if (headerLength < PATTERN_HEADER_BYTES) return refuse("a pattern header below 9 bytes");
        if (!reader.skip(headerLength - PATTERN_HEADER_BYTES))
            return cutShort(LoadPart::Patterns, i);
        const int rows = littleEndian16(header + 5);
        if (rows < 1 || rows > XM_MAX_ROWS) return refuse("a pattern of no row or of over 256");
        xmPatterns[i].rows = rows;

        const size_t packedSize = littleEndian16(header + 7);
        if (!reader.read(packed.get(), packedSize)) return cutShort(LoadPart::Patterns, i);
        if (packedSize == 0) continue; // stored as empty
        const size_t cellCount = size_t(rows) * size_t(declaredChannels);
        xmPatterns[i].cells = new (std::nothrow) XmCell[cellCount]();
        if (xmPatterns[i].cells == nullptr) return SND_ERR_NO_MEMORY;
        unpackCells(packed.get(), packedSize, xmPatterns[i].cells, cellCount);
    }
    return SND_OK;
}

SoundError XmSong::readInstruments(Reader& reader) {
    instruments = new (std::nothrow) XmInstrument[size_t(std::max(instrumentCount, 1))]();
    if (instruments == nullptr) return SND_ERR_NO_MEMORY;
    // Room for the most samples the instruments can have; sampleCount says how many are used.
    const size_t capacity = size_t(std::max(instrumentCount, 1)) * XM_MAX_SAMPLES_PER_INSTRUMENT;
    samples = new (std::nothrow) Sample[capacity];
    if (samples == nullptr) return SND_ERR_NO_MEMORY;
    sampleInfo = new (std::nothrow) XmSampleInfo[capacity]();
    if (sampleInfo == nullptr) return SND_ERR_NO_MEMORY;
    sampleCount = 0;
    for (int i = 0; i < instrumentCount; ++i)
        if (SoundError result = readInstrument(reader, i + 1); result != SND_OK) return result;
    return SND_OK;
}

SoundError XmSong::readInstrument(Reader& reader, int number) {
    XmInstrument& instrument = instruments[number - 1];
    // Fields past the header size the file gives read as zero.
    uint8_t header[INSTRUMENT_HEADER_BYTES] = {};
    if (!reader.read(header, 4)) return cutShort(LoadPart::Instruments, number);
    const uint32_t headerSize = littleEndian32(header);
    if (headerSize < 4) return refuse("an instrument header below 4 bytes");
    const size_t known = std::min<size_t>(headerSize, INSTRUMENT_HEADER_BYTES);
    if (!reader.read(header + 4, known - 4) || !reader.skip(headerSize - known))
        return cutShort(LoadPart::Instruments, number);

    copyName(instrument.name, header + 4);
    instrument.type = header[26];
    const int count = littleEndian16(header + 27);
    if (count > XM_MAX_SAMPLES_PER_INSTRUMENT) return refuse("an instrument of over 16 samples");
    instrument.firstSample = sampleCount;
    instrument.sampleCount = count;
    for (int n = 0; n < XM_NOTES; ++n)
        instrument.noteSample[n] = header[33 + n] < count ? header[33 + n] : XM_NO_SAMPLE;
    readEnvelope(instrument.volumeEnvelope, header + 129, header[225], header + 227, header[233]);
    readEnvelope(instrument.panningEnvelope, header + 177, header[226], header + 230, header[234]);
    instrument.vibratoType = header[235] > 3 ? 0 : header[235];
    instrument.vibratoSweep = header[236];
    instrument.vibratoDepth = std::min<uint8_t>(header[237], 15);
    instrument.vibratoRate = std::min<uint8_t>(header[238], 63);
    instrument.fadeout = std::min<uint16_t>(littleEndian16(header + 239), 0xFFF);
    if (count == 0) return SND_OK; // nothing else follows

    // The size of each sample header, honoured when it is larger than the fields we read; a
    // smaller one is taken as the usual 40 (trackers are known to write wrong values here).
    const uint32_t sampleHeaderSize =
        std::max<uint32_t>(littleEndian32(header + 29), SAMPLE_HEADER_BYTES);
    uint32_t rawLengths[XM_MAX_SAMPLES_PER_INSTRUMENT];
    for (int s = 0; s < count; ++s) {
        uint8_t sampleHeader[SAMPLE_HEADER_BYTES];
        if (!reader.read(sampleHeader, sizeof sampleHeader) ||
            !reader.skip(sampleHeaderSize - SAMPLE_HEADER_BYTES))
            return cutShort(LoadPart::SampleHeaders, s + 1, number);
        rawLengths[s] = littleEndian32(sampleHeader);
        readSampleHeader(sampleHeader, samples[sampleCount + s], sampleInfo[sampleCount + s]);
    }

    for (int s = 0; s < count; ++s) {
        Sample& sample = samples[sampleCount];
        ++sampleCount; // counted before its data, so a failed load frees what it holds
        if (!reader.holds(rawLengths[s])) return cutShort(LoadPart::SampleData, s + 1, number);
        if (sample.length > 0) {
            sample.data = new (std::nothrow) uint8_t[sample.length];
            if (sample.data == nullptr) return SND_ERR_NO_MEMORY;
            if (!reader.read(sample.data, sample.length))
                return cutShort(LoadPart::SampleData, s + 1, number);
            decodeDeltas(sample);
        }
        // the odd last byte of a 16-bit sample
        if (!reader.skip(rawLengths[s] - sample.length))
            return cutShort(LoadPart::SampleData, s + 1, number);
    }
    return SND_OK;
}

void XmSong::dropUnusedChannels() {
    int used = 1;
    for (int i = 0; i < patternCount; ++i) {
        const XmPattern& p = xmPatterns[i];
        if (p.cells == nullptr) continue;
        for (int row = 0; row < p.rows; ++row)
            for (int j = used; j < declaredChannels; ++j)
                if (!isEmpty(p.cells[row * declaredChannels + j])) used = j + 1;
    }
    channelCount = used;
    if (used == declaredChannels) return;
    for (int i = 0; i < patternCount; ++i) {
        XmPattern& p = xmPatterns[i];
        if (p.cells == nullptr) continue;
        for (int row = 1; row < p.rows; ++row)
            std::memmove(p.cells + row * used, p.cells + row * declaredChannels,
                         size_t(used) * sizeof(XmCell));
    }
}

void XmSong::releaseXm() {
    if (xmPatterns != nullptr) {
        for (int i = 0; i < patternCount; ++i)
            delete[] xmPatterns[i].cells;
        delete[] xmPatterns;
        xmPatterns = nullptr;
    }
    delete[] instruments;
    instruments = nullptr;
    delete[] sampleInfo;
    sampleInfo = nullptr;
}

// The copies of Song and XmFields have taken the values and the samples; this adds the XM records.
void XmSong::copyXm(const XmSong& other) {
    xmPatterns = nullptr;
    if (other.xmPatterns != nullptr) {
        xmPatterns = new (std::nothrow) XmPattern[size_t(std::max(patternCount, 1))];
        if (xmPatterns != nullptr) {
            for (int i = 0; i < patternCount; ++i) {
                const XmPattern& from = other.xmPatterns[i];
                xmPatterns[i].rows = from.rows;
                if (from.cells == nullptr) continue;
                const size_t cells = size_t(from.rows) * size_t(channelCount);
                xmPatterns[i].cells = new (std::nothrow) XmCell[cells];
                if (xmPatterns[i].cells != nullptr)
                    std::memcpy(xmPatterns[i].cells, from.cells, cells * sizeof(XmCell));
            }
        }
    }
    instruments = nullptr;
    if (other.instruments != nullptr) {
        instruments = new (std::nothrow) XmInstrument[size_t(std::max(instrumentCount, 1))];
        if (instruments != nullptr)
            std::copy(other.instruments, other.instruments + instrumentCount, instruments);
    }
    sampleInfo = nullptr;
    if (other.sampleInfo != nullptr) {
        sampleInfo = new (std::nothrow) XmSampleInfo[size_t(std::max(sampleCount, 1))];
        if (sampleInfo != nullptr)
            std::copy(other.sampleInfo, other.sampleInfo + sampleCount, sampleInfo);
    }
}

} // namespace gf1
