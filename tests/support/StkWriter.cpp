// 15-sample MOD bytes cut from a 31-sample fixture.
#include "support/StkWriter.h"

namespace gf1::test {

std::vector<uint8_t> soundtrackerBytes(const ModWriter& writer) {
    const std::vector<uint8_t> mod = writer.bytes();
    std::vector<uint8_t> stk(mod.begin(), mod.begin() + 20 + 15 * 30);
    stk.insert(stk.end(), mod.begin() + long(ModWriter::songLengthOffset),
               mod.begin() + long(ModWriter::tagOffset));
    stk.insert(stk.end(), mod.begin() + long(ModWriter::patternsOffset), mod.end());
    return stk;
}

} // namespace gf1::test
