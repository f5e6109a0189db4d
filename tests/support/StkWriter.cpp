// 15-sample MOD bytes cut from a 31-sample fixture.
#include "support/StkWriter.h"

#include <algorithm>
#include <iterator>

namespace gf1::test {

std::vector<uint8_t> soundtrackerBytes(const ModWriter& writer) {
    const std::vector<uint8_t> mod = writer.bytes();
    // Appended byte by byte: g++ 12 with LTO takes a range insert here for a read of nothing.
    std::vector<uint8_t> stk(mod.begin(), mod.begin() + 20 + 15 * 30);
    std::copy(mod.begin() + long(ModWriter::songLengthOffset),
              mod.begin() + long(ModWriter::tagOffset), std::back_inserter(stk));
    std::copy(mod.begin() + long(ModWriter::patternsOffset), mod.end(), std::back_inserter(stk));
    return stk;
}

} // namespace gf1::test
