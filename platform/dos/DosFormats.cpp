// The format rules of the DOS program: it plays MOD and DSM songs, which need none (the later
// formats' row readers and effects would not fit the 64 KB image beside them). It prints no
// song summaries either, so their writers stay out of the image too.
#include "sequencer/FormatRules.h"
#include "song/ModSong.h"

namespace gf1 {

const FormatRules* rulesFor(int32_t) {
    return nullptr;
}

void Song::writeFacts(std::FILE*) const {}
void Song::writeParts(std::FILE*) const {}
void ModSong::writeFacts(std::FILE*) const {}

} // namespace gf1
