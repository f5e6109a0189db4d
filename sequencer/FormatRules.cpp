// The sequencer's half of the format rows (song/SongFormat.cpp): which rules each effect set
// plays with, for the formats that bring their own row reader and tick.
#include "sequencer/FormatRules.h"

#include "song/EffectSet.h"

namespace gf1 {

namespace {

struct RulesRow {
    int32_t effectSet;
    const FormatRules* rules;
};

constexpr RulesRow rulesRows[] = {
    {EFFECT_SET_S3M, &s3mRules},
    {EFFECT_SET_XM, &xmRules},
};

} // namespace

const FormatRules* rulesFor(int32_t effectSet) {
    for (const RulesRow& row : rulesRows)
        if (row.effectSet == effectSet) return row.rules;
    return nullptr;
}

} // namespace gf1
