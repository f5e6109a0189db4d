// The IT song flow: the tick as IT counts it, the order list with its skips, rows of their own
// count per pattern, and the jumps, breaks, loops and delays of a row.
#include "sequencer/FormatRules.h"
#include "sequencer/PlayState.h"
#include "sequencer/Player.h"
#include "sequencer/it/ItPlayback.h"
#include "song/ItSong.h"

#include <algorithm>
#include <cstring>

namespace gf1 {

namespace it {

State state;

namespace {

constexpr uint32_t RANDOM_SEED = 0x1D5EED;
// At most the first 65536 ticks (from 4 to 34 minutes) of a song are sized: one that never
// ends must not hold its preparation for an hour of song time.
constexpr int64_t SIZING_TICKS = 1 << 16;

void startSong(Player& p, const Song& song) {
    buildTables();
    state = {};
    // Only ItSong's loader gives a song these rules' effect set (song/EffectSet.h).
    state.song = static_cast<const ItSong*>(&song);
    const ItSong& it = *state.song;
    const ItHeader& header = it.header;
    state.instrumentMode = header.instrumentMode();
    state.linear = header.linearSlides();
    state.oldEffects = header.oldEffects();
    state.compatibleGxx = header.compatibleGxx();
    state.hostCount = std::clamp(it.channelCount, 0, IT_MAX_CHANNELS);
    state.globalVolume = header.globalVolume;
    state.voices = std::clamp(p.poolVoices, 1, MAX_VOICES);
    state.random = RANDOM_SEED;
    state.ticksLeft = 1; // IT reads the first row on the first tick
    for (int h = 0; h < IT_MAX_CHANNELS; ++h) {
        Host& host = state.hosts[h];
        host.note = NONE;
        host.sample = NONE;
        const uint8_t pan = header.channelPan[h];
        host.pan = (pan & 0x7F) == IT_PAN_SURROUND ? PAN_MIDDLE : (pan & 0x7F);
        host.surround = (pan & 0x7F) == IT_PAN_SURROUND;
        host.disabled = (pan & IT_CHANNEL_DISABLED) != 0;
        host.channelVolume = header.channelVolume[h];
    }
    for (Note& note : state.notes)
        note.voice = NONE;
    for (int v = 0; v < MAX_VOICES; ++v) {
        state.voiceNote[v] = NONE;
        state.voiceSample[v] = NONE;
    }
    std::memcpy(p.orders, it.orderTable, sizeof p.orders);
    p.songLength = std::clamp(it.songLength, 0, IT_MAX_ORDERS);
    p.loopRow = 0;
}

int rowsAt(const Player& p, int32_t position) {
    return state.song->rowsOf(p.orders[position]);
}

// The first position from `position` on that names a pattern; the list starts again at its
// end. A list of skips alone plays its first position's empty pattern.
int32_t playable(const Player& p, int32_t position) {
    if (position < 0 || position >= p.songLength) position = 0;
    for (int32_t looked = 0; looked < p.songLength; ++looked) {
        if (p.orders[position] != IT_ORDER_SKIP) return position;
        position = position + 1 >= p.songLength ? 0 : position + 1;
    }
    return position;
}

void readCell(int h) {
    Host& host = state.hosts[h];
    const ItCell& cell = host.cell;
    host.rowNote = false;
    host.cutIn = 0;
    host.delayIn = 0;
    const uint8_t x = cell.param >> 4, y = cell.param & 0x0F;
    if (cell.command == command('S') && x == 0xD && y != 0) {
        // SDx: the whole cell waits for its tick.
        host.delayIn = y;
        host.delayed = cell;
        return;
    }
    playCell(h, cell);
    rowEffects(h);
}

void readRow(Player& p) {
    int32_t nextRow = p.row;
    int32_t nextPosition = playable(p, p.position);
    if (nextRow < 0 || nextRow >= rowsAt(p, nextPosition)) {
        nextRow = 0;
        nextPosition = playable(p, nextPosition + 1);
    }
    p.row = nextRow;
    p.position = nextPosition;
    p.lastRead = {p.lastRead.count + 1, nextPosition, nextRow, p.loopCount};

    state.jumpTo = state.breakTo = state.loopTo = -1;
    state.delayRows = 0;
    state.extraTicks = 0;
    const int pattern = p.orders[nextPosition];
    for (int h = 0; h < state.hostCount; ++h) {
        state.hosts[h].cell = state.song->cellAt(pattern, nextRow, h);
        readCell(h);
    }
    int32_t looping = 0;
    for (int h = 0; h < state.hostCount; ++h)
        looping = std::max(looping, state.hosts[h].loopLeft);
    p.loopCount = looping;

    if (state.loopTo >= 0) {
        p.row = state.loopTo; // the loop wins over a jump or break on the same row
    } else if (state.jumpTo >= 0 || state.breakTo >= 0) {
        // B goes to its order (past the list's end: the start), C to a row of the next.
        const int32_t position = state.jumpTo >= 0 ? state.jumpTo : p.position + 1;
        p.position = playable(p, position >= p.songLength ? 0 : position);
        const int32_t row = state.breakTo >= 0 ? state.breakTo : 0;
        p.row = row < rowsAt(p, p.position) ? row : 0;
    } else {
        p.row = p.row + 1;
    }
    p.jumpFlag = 0;
}

// One tick, as IT's flow chart counts: the row's ticks count down, and at their end either a
// repeat of the row (SEx) begins or the next row is read; every tick but a row's first runs
// the commands' tick parts; then every note moves on.
void tick(Player& p) {
    if (state.song == nullptr || p.songLength <= 0) return;
    for (int i = 0; i < state.noteSlots; ++i)
        state.notes[i].start = false;
    for (int h = 0; h < state.hostCount; ++h) {
        Host& host = state.hosts[h];
        host.vibratoDelta = 0;
        host.arpeggio = 0;
        host.tremoloDelta = 0;
        host.panbrelloDelta = 0;
    }
    bool rowTick = false;
    if (--state.ticksLeft <= 0) {
        state.tick = 0;
        if (state.repeatsLeft > 0) {
            --state.repeatsLeft;
            state.ticksLeft = std::max(p.speed, 1);
        } else {
            readRow(p);
            state.ticksLeft = std::max(p.speed, 1) + state.extraTicks;
            state.repeatsLeft = state.delayRows;
            rowTick = true;
        }
    } else {
        ++state.tick;
    }
    if (!rowTick)
        for (int h = 0; h < state.hostCount; ++h)
            tickEffects(h);
    p.currentTick = state.tick;
    if (p.flowOnly != 0) return; // the notes' envelopes and voices move no row
    giveWaitingNotesVoices();
    advanceNotes();
}

// Sample mode has one note per channel; so has an instrument mode song whose instruments all
// cut their notes and whose patterns never ask otherwise. Any other song may keep notes
// sounding past their channel's next one: each channel gets a voice of its own for them.
bool keepsBackgroundNotes(const ItSong& song) {
    if (!song.header.instrumentMode()) return false;
    for (int i = 1; i <= song.instrumentCount; ++i)
        if (const ItInstrument* ins = song.instrument(i); ins && ins->newNoteAction != IT_NNA_CUT)
            return true;
    for (int pattern = 0; pattern < song.patternCount; ++pattern)
        for (int row = 0; row < song.rowsOf(pattern); ++row)
            for (int c = 0; c < song.channelCount; ++c) {
                const ItCell& cell = song.cellAt(pattern, row, c);
                if (cell.command == command('S') && cell.param >= 0x74 && cell.param <= 0x76)
                    return true;
            }
    return false;
}

// Where the song's rows jump: the first row, each new order, each jump and break.
struct Entry {
    int32_t position, row;
};
constexpr int MOST_ENTRIES = 512;
Entry entries[MOST_ENTRIES]; // static: a DOS stack has no room for it

// The song on the Player alone, from its start until its flow enters a row it entered before
// with no pattern loop running (its end, where a row trace ends too), or for SIZING_TICKS. The
// places where the rows jump are enough to tell: a row read again is reached through one.
void playThrough(Song& song) {
    PlayState keep(song);
    Player::play(song);
    int entered = 0;
    RowRead last{};
    for (int64_t t = 0; t < SIZING_TICKS; ++t) {
        const uint32_t before = player.lastRead.count;
        Player::tick();
        player.tempoChanged = 0; // no timer to reprogram
        const RowRead read = player.lastRead;
        if (read.count == before) continue;
        const bool follows =
            before != 0 && read.position == last.position && read.row == last.row + 1;
        last = read;
        if (follows || read.loopCount != 0) continue;
        bool again = false;
        for (int i = 0; i < entered && !again; ++i)
            again = entries[i].position == read.position && entries[i].row == read.row;
        if (again || entered == MOST_ENTRIES) break;
        entries[entered++] = {read.position, read.row};
    }
    song.stop();
}

// Every channel's own note, and a voice for each background note that is loud enough to miss:
// the song played through once with every voice of the card, its busiest moment counted.
// Fewer voices give the card a higher rate; the notes that then find no voice are the quiet
// tails, which give theirs up with a fade.
int32_t poolVoicesFor(Song& song) {
    const ItSong* it = static_cast<const ItSong*>(&song); // as startSong takes it
    const int32_t channels = std::clamp(it->channelCount, 1, int32_t(MAX_VOICES));
    if (!keepsBackgroundNotes(*it)) return channels;
    // Another song bound to the Player would have to stop for the count: guess instead.
    if (player.song != nullptr && player.song != &song)
        return std::min(2 * channels, int32_t(MAX_VOICES));
    playThrough(song);
    return std::clamp(int32_t(state.peakAudible), channels, int32_t(MAX_VOICES));
}

void tickChannel(Channel&) {}

} // namespace

} // namespace it

// IT too sounds its first row as the song starts.
const FormatRules itRules = {nullptr,        it::tickChannel, nullptr,
                             true,           it::startSong,   true,
                             it::fillVoices, it::tick,        it::poolVoicesFor};

} // namespace gf1
