// The forms of held samples counted and said: stored as 8-bit, at half rate or less, left out.
#include "player/CardFitText.h"

#include "device/gus/CardPlan.h"

#include <algorithm>

namespace gf1 {

namespace {

// Samples per form: left out (for --info: the note after a preparation speaks of what plays),
// stored as 8-bit, at half, quarter and an eighth of the rate or less.
constexpr int FORMS = 5;
using HeldForms = int[FORMS];

void countForm(HeldForms& forms, bool narrowed, uint32_t rateShift) {
    forms[1] += narrowed ? 1 : 0;
    if (rateShift > 0) ++forms[1 + std::min<uint32_t>(rateShift, 3)];
}

// "3 samples stored as 8-bit, 4 at half rate and 1 at quarter rate", its length; 0 and an
// empty text when there is no part.
size_t writeForms(const HeldForms& forms, char* text, size_t size) {
    static const char* const names[FORMS] = {"left out (never played)", "stored as 8-bit",
                                             "at half rate", "at quarter rate",
                                             "at an eighth of the rate or less"};
    int left = 0;
    for (int count : forms)
        left += count > 0 ? 1 : 0;
    text[0] = 0;
    size_t used = 0;
    for (int i = 0; i < FORMS && used + 1 < size; ++i) {
        if (forms[i] == 0) continue;
        --left;
        const char* joint = used == 0 ? "" : left == 0 ? " and " : ", ";
        const char* noun = used != 0 ? "" : forms[i] == 1 ? " sample" : " samples";
        const int wrote =
            std::snprintf(text + used, size - used, "%s%d%s %s", joint, forms[i], noun, names[i]);
        if (wrote > 0) used = std::min(size - 1, used + size_t(wrote));
    }
    return used;
}

uint64_t kilobytes(uint64_t bytes) {
    return (bytes + 1023) / 1024;
}

} // namespace

bool describeHeldForms(const Song& song, uint32_t cardKb, char* text, size_t size) {
    if (size == 0) return false;
    text[0] = 0;
    HeldForms forms = {};
    for (int k = 0; k < song.sampleCount && song.samples != nullptr; ++k) {
        const Sample& sample = song.samples[k];
        if (sample.length != 0 && sample.cardAddress != 0)
            countForm(forms, sample.narrowed, sample.rateShift);
    }
    const size_t used = writeForms(forms, text, size);
    if (used == 0) return false;
    std::snprintf(text + used, size - used, " to fit the card's %u KB", unsigned(cardKb));
    return true;
}

void writeCardFit(const Song& song, uint32_t cardKb, std::FILE* out) {
    CardPlan plan;
    if (plan.make(song, cardKb * 1024) != SND_OK || plan.asLoaded) return;
    const auto needKb = static_cast<unsigned long long>(kilobytes(cardBytesAsTheyAre(song)));
    if (!plan.fits) {
        std::fprintf(out, "card memory: %llu KB as loaded, more than a %u KB card holds\n", needKb,
                     unsigned(cardKb));
        return;
    }
    HeldForms forms = {};
    for (int k = 0; k < plan.sampleCount; ++k) {
        const SamplePlan& form = plan.samples[k];
        forms[0] += form.leftOut ? 1 : 0;
        if (form.leftOut || song.samples[k].length == 0) continue;
        countForm(forms, form.narrow || song.samples[k].narrowed,
                  song.samples[k].rateShift + form.halvings);
    }
    char text[256];
    writeForms(forms, text, sizeof text);
    std::fprintf(out, "card memory: %llu KB as loaded, %llu KB on a %u KB card%s%s\n", needKb,
                 static_cast<unsigned long long>(kilobytes(plan.bytesPlaced)), unsigned(cardKb),
                 text[0] != 0 ? ": " : "", text);
}

} // namespace gf1
