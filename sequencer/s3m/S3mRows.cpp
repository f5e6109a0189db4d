// The S3M row reader: the next row into the channels, then the flow its commands asked for.
#include "sequencer/FormatRules.h"
#include "sequencer/Player.h"
#include "sequencer/s3m/S3mPlayback.h"
#include "song/Song.h"

namespace gf1 {

namespace s3m {

RowFlow rowFlow;

namespace {

void readRow(Player& p) {
    int32_t nextRow = p.row;
    int32_t nextPosition = p.position;
    if (nextRow > ROWS_PER_PATTERN - 1 || nextRow < 0) {
        nextRow = 0;
        ++nextPosition;
    }
    // Also wraps a position the arrow keys moved past the end.
    if (nextPosition < 0 || nextPosition >= p.songLength) nextPosition = 0;
    // A pattern loop belongs to its pattern: ST3 starts every pattern it enters with the loop
    // at row 0. Row 0 of the same position is entered anew unless the last row looped back.
    const bool entered = p.lastRead.count == 0 || nextPosition != p.lastRead.position ||
                         (nextRow == 0 && rowFlow.loopTo < 0);
    if (entered) {
        p.loopRow = 0;
        p.loopCount = 0;
    }
    p.row = nextRow;
    p.position = nextPosition;
    p.lastRead = {p.lastRead.count + 1, nextPosition, nextRow, p.loopCount};

    rowFlow = {-1, -1, -1};
    const uint8_t* cells =
        p.patterns[p.orders[nextPosition]] + size_t(nextRow) * size_t(p.channelCount) * CELL_BYTES;
    for (int i = 0; i < p.channelCount; ++i) {
        decodeCell(p.channels[i], cells + i * CELL_BYTES);
        rowEffect(p.channels[i]);
    }

    if (rowFlow.loopTo >= 0) {
        p.row = rowFlow.loopTo; // the loop wins over a jump or break on the same row
    } else if (rowFlow.jumpTo >= 0 || rowFlow.breakTo >= 0) {
        int32_t position = rowFlow.jumpTo >= 0 ? rowFlow.jumpTo : p.position + 1;
        p.position = position >= p.songLength ? 0 : position;
        p.row = rowFlow.breakTo >= 0 ? rowFlow.breakTo : 0;
        p.loopCount = 0;
    } else {
        p.row = p.row + 1;
    }
    p.jumpFlag = 0;
}

} // namespace

} // namespace s3m

const FormatRules s3mRules = {s3m::readRow, s3m::tickChannel, nullptr, true, nullptr, true};

} // namespace gf1
