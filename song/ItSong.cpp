// Reads an IT module. Every block is found through the pointers of the header's tables, never
// by position; each must lie inside the file (else the file is cut short) and no two may
// overlap (else the file is broken: one block read twice could multiply what the file makes
// us allocate). Sample data are checked for size before anything is allocated for them.
#include "song/ItSong.h"

#include "song/FileReader.h"
#include "song/ItSampleCompression.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace gf1 {

namespace {

constexpr size_t HEADER_BYTES = 0xC0;
constexpr size_t INSTRUMENT_BYTES = 554;
constexpr size_t SAMPLE_HEADER_BYTES = 80;
constexpr size_t PATTERN_HEADER_BYTES = 8;
constexpr uint16_t NEW_INSTRUMENTS = 0x200; // compatible-with from which the new layout holds
constexpr char OVERLAP[] = "two blocks of the file overlap";

// Sample header Flg bits.
constexpr uint8_t SAMPLE_HAS_DATA = 0x01;
constexpr uint8_t SAMPLE_WIDE = 0x02;
constexpr uint8_t SAMPLE_STEREO = 0x04;
constexpr uint8_t SAMPLE_PACKED = 0x08;
constexpr uint8_t SAMPLE_LOOP = 0x10;
constexpr uint8_t SAMPLE_SUSTAIN = 0x20;
constexpr uint8_t SAMPLE_LOOP_PINGPONG = 0x40;
constexpr uint8_t SAMPLE_SUSTAIN_PINGPONG = 0x80;
// Cvt bits.
constexpr uint8_t CONVERT_SIGNED = 0x01;
constexpr uint8_t CONVERT_DELTA = 0x04; // on a compressed sample: IT2.15 double deltas

template <size_t N> void copyName(char (&into)[N], const uint8_t* from) {
    std::memcpy(into, from, N - 1);
    into[N - 1] = '\0';
    // names end at their first NUL; what follows it is padding, often not zeros
    if (char* end = static_cast<char*>(std::memchr(into, '\0', N)))
        std::memset(end, 0, size_t(into + N - end));
}

// The file's note byte as the model's note.
uint8_t cellNote(uint8_t raw) {
    if (raw < IT_NOTES) return uint8_t(raw + 1);
    if (raw == 0xFE) return IT_NOTE_CUT;
    if (raw == 0xFF) return IT_NOTE_OFF;
    return IT_NOTE_FADE;
}

void decodeVolume(uint8_t raw, ItCell& cell) {
    struct Range {
        uint8_t first, last;
        ItVolumeEffect effect;
    };
    static constexpr Range ranges[] = {
        {0, 64, IT_VOLUME_SET},           {65, 74, IT_VOLUME_FINE_UP},
        {75, 84, IT_VOLUME_FINE_DOWN},    {85, 94, IT_VOLUME_SLIDE_UP},
        {95, 104, IT_VOLUME_SLIDE_DOWN},  {105, 114, IT_VOLUME_PITCH_DOWN},
        {115, 124, IT_VOLUME_PITCH_UP},   {128, 192, IT_VOLUME_PAN},
        {193, 202, IT_VOLUME_PORTAMENTO}, {203, 212, IT_VOLUME_VIBRATO},
    };
    for (const Range& r : ranges) {
        if (raw < r.first || raw > r.last) continue;
        cell.volumeEffect = r.effect;
        cell.volumeParam = uint8_t(raw - r.first);
        return;
    }
}

bool isEmpty(const ItCell& cell) {
    return (cell.note | cell.instrument | cell.volumeEffect | cell.command) == 0;
}

// Calls onCell(row, channel, cell) for every cell of a pattern's packed rows that holds
// something. False when the data end inside a row or before the last row.
template <typename OnCell>
bool unpackRows(const uint8_t* data, size_t size, int rows, OnCell&& onCell) {
    // Per channel: the mask and the last value of each field, which later masks may repeat.
    struct Memory {
        uint8_t mask, note, instrument, volume, command, param;
    };
    Memory memory[IT_MAX_CHANNELS] = {};
    bool seen[IT_MAX_CHANNELS][4] = {}; // whether the note, instrument, volume, command were read
    size_t at = 0;
    for (int row = 0; row < rows;) {
        if (at == size) return false;
        const uint8_t what = data[at++];
        if (what == 0) {
            ++row;
            continue;
        }
        const int channel = (what - 1) & (IT_MAX_CHANNELS - 1);
        Memory& m = memory[channel];
        if ((what & 0x80) != 0) {
            if (at == size) return false;
            m.mask = data[at++];
        }
        const size_t need = ((m.mask & 1) ? 1u : 0u) + ((m.mask & 2) ? 1u : 0u) +
                            ((m.mask & 4) ? 1u : 0u) + ((m.mask & 8) ? 2u : 0u);
        if (size - at < need) return false;
        if (m.mask & 1) m.note = data[at++];
        if (m.mask & 2) m.instrument = data[at++];
        if (m.mask & 4) m.volume = data[at++];
        if (m.mask & 8) {
            m.command = data[at++];
            m.param = data[at++];
        }
        bool* known = seen[channel];
        for (int field = 0; field < 4; ++field)
            if (m.mask & (1 << field)) known[field] = true;
        ItCell cell = {};
        // A "last value" that the pattern has not given yet is none.
        if ((m.mask & 0x11) != 0 && known[0]) cell.note = cellNote(m.note);
        if ((m.mask & 0x22) != 0 && known[1]) cell.instrument = m.instrument;
        if ((m.mask & 0x44) != 0 && known[2]) decodeVolume(m.volume, cell);
        if ((m.mask & 0x88) != 0 && known[3] && m.command >= 1 && m.command <= IT_LAST_COMMAND) {
            cell.command = m.command;
            cell.param = m.param;
        }
        if (!isEmpty(cell)) onCell(row, channel, cell);
    }
    return true;
}

// Node ticks must rise for a player to interpolate between them; the envelope ends before the
// first that doesn't. Marks outside the nodes switch their loop off.
void checkEnvelope(ItEnvelope& e, uint8_t known, int lowest, int highest) {
    int count = std::min<int>(e.nodeCount, IT_ENVELOPE_NODES);
    for (int n = 1; n < count; ++n)
        if (e.nodes[n].tick <= e.nodes[n - 1].tick) count = n;
    for (int n = 0; n < IT_ENVELOPE_NODES; ++n)
        e.nodes[n].value = int8_t(std::clamp<int>(e.nodes[n].value, lowest, highest));
    e.nodeCount = uint8_t(count);
    e.flags &= known;
    if (e.loopStart > e.loopEnd || e.loopEnd >= count) e.flags &= uint8_t(~IT_ENVELOPE_LOOP);
    if (e.sustainStart > e.sustainEnd || e.sustainEnd >= count)
        e.flags &= uint8_t(~IT_ENVELOPE_SUSTAIN);
    if (count == 0) e.flags = 0;
}

// One 82-byte envelope of the new layout.
void readEnvelope(const uint8_t* at, ItEnvelope& e, uint8_t known, int lowest, int highest) {
    e = {};
    e.flags = at[0];
    e.nodeCount = at[1];
    e.loopStart = at[2];
    e.loopEnd = at[3];
    e.sustainStart = at[4];
    e.sustainEnd = at[5];
    for (int n = 0; n < IT_ENVELOPE_NODES; ++n) {
        e.nodes[n].value = int8_t(at[6 + 3 * n]);
        e.nodes[n].tick = littleEndian16(at + 7 + 3 * n);
    }
    checkEnvelope(e, known, lowest, highest);
}

void readKeyboard(const uint8_t* at, ItInstrument& ins, int sampleCount) {
    for (int key = 0; key < IT_NOTES; ++key) {
        const uint8_t note = at[2 * key], sample = at[2 * key + 1];
        // a note out of range plays the key itself
        ins.keyboard[key].note = uint8_t(note < IT_NOTES ? note + 1 : key + 1);
        ins.keyboard[key].sample = sample <= sampleCount ? sample : 0;
    }
}

constexpr uint8_t VOLUME_FLAGS =
    IT_ENVELOPE_ON | IT_ENVELOPE_LOOP | IT_ENVELOPE_SUSTAIN | IT_ENVELOPE_CARRY;
constexpr uint8_t PITCH_FLAGS = VOLUME_FLAGS | IT_ENVELOPE_FILTER;

void readNewInstrument(const uint8_t* r, ItInstrument& ins, int sampleCount) {
    ins.newNoteAction = r[0x11] <= IT_NNA_FADE ? r[0x11] : IT_NNA_CUT;
    ins.duplicateCheckType = r[0x12] <= IT_DUPLICATE_INSTRUMENT ? r[0x12] : IT_DUPLICATE_OFF;
    ins.duplicateCheckAction = r[0x13] <= IT_DUPLICATE_FADE ? r[0x13] : IT_DUPLICATE_CUT;
    ins.fadeout = std::min<uint16_t>(littleEndian16(r + 0x14), 1024);
    ins.pitchPanSeparation = int8_t(std::clamp<int>(int8_t(r[0x16]), -32, 32));
    ins.pitchPanCentre = uint8_t(std::min<int>(r[0x17], IT_NOTES - 1) + 1);
    ins.globalVolume = std::min<uint8_t>(r[0x18], 128);
    ins.defaultPan = std::min<uint8_t>(r[0x19] & 0x7F, 64);
    ins.panEnabled = (r[0x19] & 0x80) == 0;
    ins.randomVolume = std::min<uint8_t>(r[0x1A], 100);
    ins.randomPan = std::min<uint8_t>(r[0x1B], 64);
    copyName(ins.name, r + 0x20);
    ins.filterCutoff = r[0x3A];
    ins.filterResonance = r[0x3B];
    readKeyboard(r + 0x40, ins, sampleCount);
    readEnvelope(r + 0x130, ins.volumeEnvelope, VOLUME_FLAGS, 0, 64);
    readEnvelope(r + 0x182, ins.panEnvelope, VOLUME_FLAGS, -32, 32);
    readEnvelope(r + 0x1D4, ins.pitchEnvelope, PITCH_FLAGS, -32, 32);
}

// The old layout: a volume envelope of 25 (tick, value) byte pairs whose count the record
// doesn't give; it ends at a tick of 0xFF or one that doesn't rise.
void readOldInstrument(const uint8_t* r, ItInstrument& ins, int sampleCount) {
    ins.oldLayout = true;
    ItEnvelope& e = ins.volumeEnvelope;
    e.flags = r[0x11] & (IT_ENVELOPE_ON | IT_ENVELOPE_LOOP | IT_ENVELOPE_SUSTAIN);
    e.loopStart = r[0x12];
    e.loopEnd = r[0x13];
    e.sustainStart = r[0x14];
    e.sustainEnd = r[0x15];
    int count = 0;
    while (count < IT_ENVELOPE_NODES && r[0x1F8 + 2 * count] != 0xFF)
        ++count;
    for (int n = 0; n < IT_ENVELOPE_NODES; ++n) {
        e.nodes[n].tick = r[0x1F8 + 2 * n];
        e.nodes[n].value = int8_t(std::min<uint8_t>(r[0x1F9 + 2 * n], 64));
    }
    e.nodeCount = uint8_t(count);
    checkEnvelope(e, VOLUME_FLAGS, 0, 64);
    ins.fadeout = uint16_t(std::min(littleEndian16(r + 0x18) * 2, 1024)); // against 512
    ins.newNoteAction = r[0x1A] <= IT_NNA_FADE ? r[0x1A] : IT_NNA_CUT;
    ins.duplicateCheckType = r[0x1B] == 1 ? IT_DUPLICATE_NOTE : IT_DUPLICATE_OFF;
    ins.duplicateCheckAction = IT_DUPLICATE_CUT;
    ins.pitchPanCentre = 61; // C-5
    ins.globalVolume = 128;
    ins.defaultPan = 32;
    copyName(ins.name, r + 0x20);
    readKeyboard(r + 0x40, ins, sampleCount);
}

uint8_t loopKind(bool on, bool pingPong) {
    return !on ? IT_LOOP_NONE : pingPong ? IT_LOOP_PINGPONG : IT_LOOP_FORWARD;
}

// Mixes the second channel, `right`, into `left`, both `frames` long.
void mixToMono(uint8_t* left, const uint8_t* right, uint32_t frames, bool wide) {
    for (uint32_t i = 0; i < frames; ++i) {
        if (wide) {
            const int l = int16_t(littleEndian16(left + 2 * i));
            const int r = int16_t(littleEndian16(right + 2 * i));
            const int mixed = (l + r) >> 1;
            left[2 * i] = uint8_t(mixed);
            left[2 * i + 1] = uint8_t(mixed >> 8);
        } else {
            left[i] = uint8_t((int8_t(left[i]) + int8_t(right[i])) >> 1);
        }
    }
}

} // namespace

// Reads of the module file at offsets, knowing its size, so a pointer or a length can be checked
// before anything is allocated or read for it.
class ItSong::Reader {
public:
    explicit Reader(SongInput& input) : input_(input), size_(input.size()) {}

    uint64_t size() const { return size_; }
    // False when reading the file fails outright, as a directory's read does.
    bool readable() {
        uint8_t byte;
        input_.seek(0);
        return input_.read(&byte, 1) == 1 || input_.error() == 0;
    }
    bool holds(uint64_t at, uint64_t bytes) const { return at <= size_ && bytes <= size_ - at; }

    bool read(uint64_t at, void* into, size_t bytes) {
        if (!holds(at, bytes)) return false;
        if (bytes == 0) return true;
        return input_.seek(at) && readExactly(&input_, into, bytes);
    }

private:
    SongInput& input_;
    uint64_t size_ = 0;
};

// The byte ranges of the blocks read so far; a new one must not overlap any of them.
class ItSong::BlockMap {
public:
    bool reserve(size_t capacity) {
        blocks_.reset(new (std::nothrow) Block[capacity]);
        capacity_ = blocks_ ? capacity : 0;
        return blocks_ != nullptr;
    }

    // False when [start, end) overlaps a block already claimed. Empty ranges claim nothing.
    bool claim(uint64_t start, uint64_t end) {
        if (end <= start) return true;
        Block* first = blocks_.get();
        Block* last = first + count_;
        Block* place = std::lower_bound(first, last, start,
                                        [](const Block& b, uint64_t at) { return b.start < at; });
        if (place != last && place->start < end) return false;
        if (place != first && (place - 1)->end > start) return false;
        if (count_ == capacity_) return false; // more blocks than the tables name: never
        std::move_backward(place, last, last + 1);
        *place = {start, end};
        ++count_;
        return true;
    }

private:
    struct Block {
        uint64_t start, end;
    };
    std::unique_ptr<Block[]> blocks_;
    size_t capacity_ = 0;
    size_t count_ = 0;
};

ItSong::ItSong(const ItSong& other) : Song(other), ItFields(other) {
    copyIt(other);
}

ItSong& ItSong::operator=(const ItSong& other) {
    if (this == &other) return *this;
    Song::operator=(other);
    ItFields::operator=(other);
    releaseIt();
    copyIt(other);
    return *this;
}

ItSong::~ItSong() {
    releaseIt();
}

bool ItSong::looksLike(const uint8_t* bytes, size_t size) {
    return size >= 4 && std::memcmp(bytes, "IMPM", 4) == 0;
}

int ItSong::rowsOf(int pattern) const {
    if (pattern < 0 || pattern >= patternCount || itPatterns == nullptr)
        return IT_EMPTY_PATTERN_ROWS;
    return itPatterns[pattern].rows;
}

const ItCell& ItSong::cellAt(int pattern, int row, int channel) const {
    static constexpr ItCell empty = {};
    if (pattern < 0 || pattern >= patternCount || itPatterns == nullptr) return empty;
    const ItPattern& p = itPatterns[pattern];
    if (p.cells == nullptr || row < 0 || row >= p.rows || channel < 0 || channel >= p.channels)
        return empty;
    return p.cells[size_t(row) * size_t(p.channels) + size_t(channel)];
}

const ItInstrument* ItSong::instrument(int number) const {
    if (number < 1 || number > instrumentCount || instruments == nullptr) return nullptr;
    return &instruments[number - 1];
}

int ItSong::sampleIndex(int number) const {
    return number >= 1 && number <= sampleCount && samples != nullptr ? number - 1 : -1;
}

SoundError ItSong::load() {
    if (file == nullptr) return SND_ERR_FILE_NOT_FOUND;
    Reader reader(*file);
    SoundError result = parse(reader);
    closeFile();
    return result;
}

SoundError ItSong::cutShortIn(LoadPart part, int32_t index) {
    // The first byte missing is the file's end whatever was read last.
    file->seek(file->size());
    return cutShort(part, index);
}

SoundError ItSong::parse(Reader& reader) {
    uint8_t h[HEADER_BYTES];
    if (!reader.read(0, h, 4) || !looksLike(h, 4)) {
        // A file that can't be read at all (a directory) says why rather than being refused.
        if (!reader.readable()) return cutShortIn(LoadPart::Header);
        return refuse("no IT signature \"IMPM\" at byte 0");
    }
    if (!reader.read(0, h, sizeof h)) return cutShortIn(LoadPart::Header);

    setTitle(h + 4, 26);
    const int fileOrders = littleEndian16(h + 0x20);
    const int fileInstruments = littleEndian16(h + 0x22);
    const int fileSamples = littleEndian16(h + 0x24);
    const int filePatterns = littleEndian16(h + 0x26);
    header.rowHighlightMinor = h[0x1E];
    header.rowHighlightMajor = h[0x1F];
    header.trackerVersion = littleEndian16(h + 0x28);
    header.compatibleVersion = littleEndian16(h + 0x2A);
    header.flags = littleEndian16(h + 0x2C);
    header.special = littleEndian16(h + 0x2E);
    header.globalVolume = std::min<uint8_t>(h[0x30], 128);
    header.mixVolume = std::min<uint8_t>(h[0x31], 128);
    header.panSeparation = std::min<uint8_t>(h[0x34], 128);
    header.pitchWheelDepth = h[0x35];
    for (int c = 0; c < IT_MAX_CHANNELS; ++c) {
        const uint8_t pan = h[0x40 + c] & 0x7F;
        header.channelPan[c] = uint8_t((pan == IT_PAN_SURROUND ? pan : std::min<uint8_t>(pan, 64)) |
                                       (h[0x40 + c] & IT_CHANNEL_DISABLED));
        header.channelVolume[c] = std::min<uint8_t>(h[0x80 + c], 64);
    }
    // The card's 16 pan positions for readers of the shared model; surround plays in the middle.
    for (int c = 0; c < MAX_CHANNELS; ++c) {
        const int pan = header.channelPan[c] & 0x7F;
        pans[c] = uint8_t(((pan == IT_PAN_SURROUND ? 32 : pan) * 15 + 32) / 64);
    }
    initialSpeed = h[0x32] == 0 ? 6 : h[0x32];
    initialTempo = h[0x33] == 0 ? 125 : std::max<int>(h[0x33], 32);
    globalVolume = header.globalVolume / 2;
    masterVolume = 255;
    effectSet = EFFECT_SET_IT;
    samplesMayBeReduced = true; // as for S3M and XM, which the same GUS-era players played

    // The order list and the three pointer tables follow the header at once.
    const uint64_t instrumentTable = HEADER_BYTES + uint64_t(fileOrders);
    const uint64_t sampleTable = instrumentTable + 4 * uint64_t(fileInstruments);
    const uint64_t patternTable = sampleTable + 4 * uint64_t(fileSamples);
    const uint64_t tablesEnd = patternTable + 4 * uint64_t(filePatterns);
    orderCount = std::min(fileOrders, IT_MAX_ORDERS);
    std::memset(orderTable, IT_ORDER_END, sizeof orderTable);
    if (!reader.read(HEADER_BYTES, orderTable, size_t(orderCount)))
        return cutShortIn(LoadPart::Orders);
    if (!reader.holds(0, tablesEnd)) return cutShortIn(LoadPart::Header);
    songLength = 0;
    while (songLength < orderCount && orderTable[songLength] != IT_ORDER_END)
        ++songLength;
    songLength = std::max(songLength, 1);
    static_assert(sizeof orders == sizeof orderTable);
    std::memcpy(orders, orderTable, sizeof orders);

    instrumentCount = std::min(fileInstruments, IT_MAX_INSTRUMENTS);
    sampleCount = std::min(fileSamples, IT_MAX_SAMPLES);
    patternCount = std::min(filePatterns, IT_MAX_PATTERNS);
    auto pointers = std::unique_ptr<uint8_t[]>(
        new (std::nothrow) uint8_t[size_t(tablesEnd - instrumentTable) + 1]);
    if (!pointers) return SND_ERR_NO_MEMORY;
    if (!reader.read(instrumentTable, pointers.get(), size_t(tablesEnd - instrumentTable)))
        return cutShortIn(LoadPart::Header);
    const uint8_t* const instrumentPointers = pointers.get();
    const uint8_t* const samplePointers = instrumentPointers + 4 * size_t(fileInstruments);
    const uint8_t* const patternPointers = samplePointers + 4 * size_t(fileSamples);

    BlockMap blocks;
    if (!blocks.reserve(1 + size_t(instrumentCount) + 2 * size_t(sampleCount) +
                        size_t(patternCount)))
        return SND_ERR_NO_MEMORY;
    blocks.claim(0, tablesEnd);

    instruments = new (std::nothrow) ItInstrument[size_t(std::max(instrumentCount, 1))]();
    samples = new (std::nothrow) Sample[size_t(std::max(sampleCount, 1))];
    sampleInfo = new (std::nothrow) ItSampleInfo[size_t(std::max(sampleCount, 1))]();
    itPatterns = new (std::nothrow) ItPattern[size_t(std::max(patternCount, 1))];
    if (instruments == nullptr || samples == nullptr || sampleInfo == nullptr ||
        itPatterns == nullptr)
        return SND_ERR_NO_MEMORY;

    for (int i = 0; i < instrumentCount; ++i) {
        ItInstrument& ins = instruments[i];
        ins.pitchPanCentre = 61;
        ins.globalVolume = 128;
        ins.defaultPan = 32;
        for (int key = 0; key < IT_NOTES; ++key)
            ins.keyboard[key] = {uint8_t(key + 1), 0};
        const uint32_t at = littleEndian32(instrumentPointers + 4 * size_t(i));
        if (at == 0) continue; // no record: an instrument that plays nothing
        uint8_t r[INSTRUMENT_BYTES];
        if (!reader.read(at, r, sizeof r)) return cutShortIn(LoadPart::Instruments, i + 1);
        if (std::memcmp(r, "IMPI", 4) != 0) return refuse("an instrument record has no IMPI mark");
        if (!blocks.claim(at, at + sizeof r)) return refuse(OVERLAP);
        copyName(ins.fileName, r + 4);
        if (header.compatibleVersion < NEW_INSTRUMENTS)
            readOldInstrument(r, ins, sampleCount);
        else
            readNewInstrument(r, ins, sampleCount);
    }

    for (int k = 0; k < sampleCount; ++k)
        if (SoundError result =
                readSample(reader, blocks, littleEndian32(samplePointers + 4 * size_t(k)), k);
            result != SND_OK)
            return result;
    return readPatterns(reader, blocks, patternPointers);
}

} // namespace gf1

namespace gf1 {

SoundError ItSong::readSample(Reader& reader, BlockMap& blocks, uint32_t at, int index) {
    if (at == 0) return SND_OK; // no header: an empty sample
    Sample& sample = samples[index];
    ItSampleInfo& info = sampleInfo[index];
    uint8_t h[SAMPLE_HEADER_BYTES];
    if (!reader.read(at, h, sizeof h)) return cutShortIn(LoadPart::SampleHeaders, index + 1);
    if (std::memcmp(h, "IMPS", 4) != 0) return refuse("a sample header has no IMPS mark");
    if (!blocks.claim(at, at + sizeof h)) return refuse(OVERLAP);

    copyName(info.fileName, h + 4);
    copyName(info.name, h + 0x14);
    const uint8_t flags = h[0x12];
    info.rawFlags = flags;
    info.convert = h[0x2E];
    info.globalVolume = std::min<uint8_t>(h[0x11], 64);
    info.defaultPan = std::min<uint8_t>(h[0x2F] & 0x7F, 64);
    info.panEnabled = (h[0x2F] & 0x80) != 0;
    info.vibratoSpeed = std::min<uint8_t>(h[0x4C], 64);
    info.vibratoDepth = std::min<uint8_t>(h[0x4D], 64);
    info.vibratoRate = std::min<uint8_t>(h[0x4E], 64);
    info.vibratoWave = h[0x4F] <= IT_WAVE_RANDOM ? h[0x4F] : IT_WAVE_SINE;
    sample.volume = std::min<uint8_t>(h[0x13], 64);
    sample.c4Speed = std::min<uint32_t>(littleEndian32(h + 0x3C), 9999999);

    // A slot whose length is 0 holds no sample, whatever its data flag says.
    const uint32_t frames = littleEndian32(h + 0x30);
    if ((flags & SAMPLE_HAS_DATA) == 0 || frames == 0) return SND_OK;
    info.compressed = (flags & SAMPLE_PACKED) != 0;
    info.doubleDelta = info.compressed && (info.convert & CONVERT_DELTA) != 0;
    info.stereo = (flags & SAMPLE_STEREO) != 0;
    info.unsignedSource = (info.convert & CONVERT_SIGNED) == 0;
    if (SoundError result = decodeSampleData(reader, blocks, h, index); result != SND_OK)
        return result;

    // Loop ends name the frame after the loop; a loop past the data ends with it.
    const uint32_t frameBytes = (flags & SAMPLE_WIDE) != 0 ? 2 : 1;
    auto loop = [&](const uint8_t* fields, bool on, bool pingPong, uint32_t& start,
                    uint32_t& length) {
        const uint32_t begin = littleEndian32(fields);
        const uint32_t end = std::min(littleEndian32(fields + 4), frames);
        if (!on || begin >= end) return IT_LOOP_NONE;
        start = begin * frameBytes;
        length = (end - begin) * frameBytes;
        return loopKind(true, pingPong);
    };
    info.loopKind = loop(h + 0x34, (flags & SAMPLE_LOOP) != 0, (flags & SAMPLE_LOOP_PINGPONG) != 0,
                         sample.loopStart, sample.loopLength);
    if (info.loopKind != IT_LOOP_NONE) sample.flags |= SAMPLE_LOOPED;
    if (info.loopKind == IT_LOOP_PINGPONG) sample.flags |= SAMPLE_BIDIRECTIONAL;
    info.sustainKind =
        loop(h + 0x40, (flags & SAMPLE_SUSTAIN) != 0, (flags & SAMPLE_SUSTAIN_PINGPONG) != 0,
             info.sustainStart, info.sustainLength);
    return SND_OK;
}

// The data of one sample: one or two channels of plain or compressed frames, left first.
SoundError ItSong::decodeSampleData(Reader& reader, BlockMap& blocks, const uint8_t* h, int index) {
    Sample& sample = samples[index];
    const ItSampleInfo& info = sampleInfo[index];
    const bool wide = (h[0x12] & SAMPLE_WIDE) != 0;
    const uint32_t frames = littleEndian32(h + 0x30);
    const uint64_t at = littleEndian32(h + 0x48);
    const uint64_t frameBytes = wide ? 2 : 1;
    const int channels = info.stereo ? 2 : 1;
    const uint64_t bytes = frames * frameBytes;
    if (bytes > UINT32_MAX) return refuse("a sample holds more than 4 GB");

    uint64_t end = at + bytes * uint64_t(channels);
    if (info.compressed) {
        // Every block's length is checked, and checked to be able to hold its frames, before
        // the output is allocated.
        const uint32_t perBlock = itPackedBlockFrames(wide);
        uint64_t block = at;
        for (int c = 0; c < channels; ++c) {
            for (uint32_t left = frames; left > 0;) {
                uint8_t count[2];
                if (!reader.read(block, count, 2))
                    return cutShortIn(LoadPart::SampleData, index + 1);
                const uint32_t blockBytes = littleEndian16(count);
                if (!reader.holds(block + 2, blockBytes))
                    return cutShortIn(LoadPart::SampleData, index + 1);
                const uint32_t blockFrames = std::min(left, perBlock);
                if (!itPackedBlockCanHold(blockBytes, blockFrames))
                    return refuse("a compressed sample's block is too short for its frames");
                block += 2 + blockBytes;
                left -= blockFrames;
            }
        }
        end = block;
    } else if (!reader.holds(at, end - at)) {
        return cutShortIn(LoadPart::SampleData, index + 1);
    }
    if (!blocks.claim(at, end)) return refuse(OVERLAP);

    sample.data = allocateSampleData(uint32_t(bytes));
    if (sample.data == nullptr) return SND_ERR_NO_MEMORY;
    sample.length = uint32_t(bytes);
    if (wide) sample.flags |= SAMPLE_16BIT;
    std::unique_ptr<uint8_t[]> right;
    if (channels == 2) {
        right.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
        if (!right) return SND_ERR_NO_MEMORY;
    }
    if (info.compressed) {
        const size_t packedBytes = size_t(end - at);
        auto packed = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[packedBytes]);
        if (!packed) return SND_ERR_NO_MEMORY;
        if (!reader.read(at, packed.get(), packedBytes))
            return cutShortIn(LoadPart::SampleData, index + 1);
        const ItPackedFormat format{wide, info.doubleDelta};
        size_t used = 0;
        ItUnpackResult result =
            unpackItSample(packed.get(), packedBytes, frames, format, sample.data, used);
        if (result == ItUnpackResult::Ok && right) {
            size_t rightUsed = 0;
            result = unpackItSample(packed.get() + used, packedBytes - used, frames, format,
                                    right.get(), rightUsed);
        }
        if (result != ItUnpackResult::Ok) return refuse("a compressed sample's data are broken");
    } else {
        if (!reader.read(at, sample.data, size_t(bytes)) ||
            (right && !reader.read(at + bytes, right.get(), size_t(bytes))))
            return cutShortIn(LoadPart::SampleData, index + 1);
    }
    if (info.unsignedSource) {
        // The card plays signed data: the top bit of every frame flips.
        for (uint64_t i = wide ? 1 : 0; i < bytes; i += frameBytes) {
            sample.data[i] ^= 0x80;
            if (right) right[size_t(i)] ^= 0x80;
        }
    }
    if (right) mixToMono(sample.data, right.get(), frames, wide);
    return SND_OK;
}

SoundError ItSong::readPatterns(Reader& reader, BlockMap& blocks, const uint8_t* pointers) {
    auto packed = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[0x10000]);
    if (!packed) return SND_ERR_NO_MEMORY;
    channelCount = 1;
    for (int p = 0; p < patternCount; ++p) {
        ItPattern& pattern = itPatterns[p];
        const uint32_t at = littleEndian32(pointers + 4 * size_t(p));
        if (at == 0) continue; // 64 empty rows
        uint8_t h[PATTERN_HEADER_BYTES];
        if (!reader.read(at, h, sizeof h)) return cutShortIn(LoadPart::Patterns, p);
        const size_t length = littleEndian16(h);
        const int rows = littleEndian16(h + 2);
        if (!reader.read(at + sizeof h, packed.get(), length))
            return cutShortIn(LoadPart::Patterns, p);
        if (!blocks.claim(at, at + sizeof h + length)) return refuse(OVERLAP);
        if (rows < 1 || rows > IT_MAX_ROWS)
            return refuse("a pattern has no rows or more than 1024");

        int width = 0;
        if (!unpackRows(packed.get(), length, rows, [&](int, int channel, const ItCell&) {
                width = std::max(width, channel + 1);
            }))
            return refuse("a pattern's packed data end inside its rows");
        pattern.rows = rows;
        if (width == 0) continue;
        pattern.cells = new (std::nothrow) ItCell[size_t(rows) * size_t(width)]();
        if (pattern.cells == nullptr) return SND_ERR_NO_MEMORY;
        pattern.channels = width;
        unpackRows(packed.get(), length, rows, [&](int row, int channel, const ItCell& cell) {
            pattern.cells[size_t(row) * size_t(width) + size_t(channel)] = cell;
        });
        channelCount = std::max(channelCount, width);
    }
    return SND_OK;
}

void ItSong::releaseIt() {
    if (itPatterns != nullptr) {
        for (int p = 0; p < patternCount; ++p)
            delete[] itPatterns[p].cells;
        delete[] itPatterns;
        itPatterns = nullptr;
    }
    delete[] instruments;
    instruments = nullptr;
    delete[] sampleInfo;
    sampleInfo = nullptr;
}

// The fields and the samples are copied; this adds the IT records.
void ItSong::copyIt(const ItSong& other) {
    itPatterns = nullptr;
    if (other.itPatterns != nullptr) {
        itPatterns = new (std::nothrow) ItPattern[size_t(std::max(patternCount, 1))];
        if (itPatterns != nullptr) {
            for (int p = 0; p < patternCount; ++p) {
                const ItPattern& from = other.itPatterns[p];
                itPatterns[p].rows = from.rows;
                if (from.cells == nullptr) continue;
                const size_t cells = size_t(from.rows) * size_t(from.channels);
                itPatterns[p].cells = new (std::nothrow) ItCell[cells];
                if (itPatterns[p].cells == nullptr) continue;
                itPatterns[p].channels = from.channels;
                std::memcpy(itPatterns[p].cells, from.cells, cells * sizeof(ItCell));
            }
        }
    }
    instruments = nullptr;
    if (other.instruments != nullptr) {
        instruments = new (std::nothrow) ItInstrument[size_t(std::max(instrumentCount, 1))];
        if (instruments != nullptr)
            std::copy(other.instruments, other.instruments + instrumentCount, instruments);
    }
    sampleInfo = nullptr;
    if (other.sampleInfo != nullptr) {
        sampleInfo = new (std::nothrow) ItSampleInfo[size_t(std::max(sampleCount, 1))];
        if (sampleInfo != nullptr)
            std::copy(other.sampleInfo, other.sampleInfo + sampleCount, sampleInfo);
    }
}

} // namespace gf1
