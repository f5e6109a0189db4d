// The format rules of the DOS program: it plays MOD and DSM songs, which need none (the later
// formats' row readers and effects would not fit the 64 KB image beside them).
#include "sequencer/FormatRules.h"

namespace gf1 {

const FormatRules* rulesFor(int32_t) {
    return nullptr;
}

} // namespace gf1
