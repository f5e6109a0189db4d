#include "fuzz/SampleChecks.h"

#include <cstring>

namespace gf1 {

std::string faultAt(const char* what, int index) {
    return std::string(what) + " " + std::to_string(index);
}

std::string findLoopKindSampleFault(const Sample& s, uint8_t loopKind) {
    if ((s.length == 0) != (s.data == nullptr)) return "data present exactly when length > 0";
    if (s.volume > 64) return "volume above 64";
    if ((s.flags & ~(SAMPLE_16BIT | SAMPLE_LOOPED | SAMPLE_BIDIRECTIONAL)) != 0)
        return "flags other than 16-bit, looped, bidirectional";
    const bool looped = (s.flags & SAMPLE_LOOPED) != 0;
    if ((s.flags & SAMPLE_BIDIRECTIONAL) && !looped) return "bidirectional without a loop";
    if (looped &&
        (s.loopLength == 0 || s.loopStart >= s.length || s.loopLength > s.length - s.loopStart))
        return "loop outside the data";
    if (!looped && (s.loopStart != 0 || s.loopLength != 0)) return "loop fields without a loop";
    const uint8_t kind = !looped ? 0 : (s.flags & SAMPLE_BIDIRECTIONAL) ? 2 : 1;
    if (loopKind != kind) return "loop kind differs from the flags";
    if (s.cardAddress != 0 || s.period != 0 || s.finetuneBase != 0)
        return "MOD fields or a card address set";
    return "";
}

std::string findSampleCopyFault(const Sample& s, const Sample& t, int number) {
    if (s.length != t.length || s.loopStart != t.loopStart || s.loopLength != t.loopLength ||
        s.finetuneBase != t.finetuneBase || s.volume != t.volume || s.flags != t.flags ||
        s.period != t.period || s.tag != t.tag || s.cardAddress != t.cardAddress ||
        s.c4Speed != t.c4Speed)
        return faultAt("sample fields differ:", number);
    if (s.length == 0) return "";
    if (t.data == nullptr || t.data == s.data) return faultAt("sample data not copied:", number);
    if (std::memcmp(s.data, t.data, s.length) != 0) return faultAt("sample data differ:", number);
    return "";
}

} // namespace gf1
