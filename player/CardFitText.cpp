// The forms of held samples counted and said: stored as 8-bit, at half rate or less, left out.
#include "player/CardFitText.h"

#include "device/gus/CardPlan.h"

namespace gf1 {

namespace {

// Samples per form; rates below an eighth count with the eighth.
struct HeldForms {
    int leftOut = 0; // for --info: the note after a preparation speaks of what plays
    int narrowed = 0;
    int atShift[4] = {}; // [k]: at 1/2^k of their rate, k = 1..3
};

void countForm(HeldForms& forms, bool narrowed, uint32_t rateShift) {
    forms.narrowed += narrowed ? 1 : 0;
    if (rateShift > 0) ++forms.atShift[rateShift < 3 ? rateShift : 3];
}

// "3 samples stored as 8-bit, 4 at half rate and 1 at a quarter of its rate", its length; 0
// and an empty text when there is no part.
size_t writeForms(const HeldForms& forms, char* text, size_t size) {
    struct Part {
        int count;
        const char* one;  // its form, of one sample
        const char* many; // of more
    } parts[] = {
        {forms.leftOut, "left out (never played)", "left out (never played)"},
        {forms.narrowed, "stored as 8-bit", "stored as 8-bit"},
        {forms.atShift[1], "at half rate", "at half rate"},
        {forms.atShift[2], "at a quarter of its rate", "at a quarter of their rate"},
        {forms.atShift[3], "at an eighth of its rate or less",
         "at an eighth of their rate or less"},
    };
    if (size > 0) text[0] = 0;
    int left = 0;
    for (const Part& part : parts)
        left += part.count > 0 ? 1 : 0;
    size_t used = 0;
    bool first = true;
    for (const Part& part : parts) {
        if (part.count == 0 || used >= size) continue;
        --left;
        const char* joint = first ? "" : left == 0 ? " and " : ", ";
        const char* noun = !first ? "" : part.count == 1 ? " sample" : " samples";
        const int wrote = std::snprintf(text + used, size - used, "%s%d%s %s", joint, part.count,
                                        noun, part.count == 1 ? part.one : part.many);
        if (wrote > 0) used += size_t(wrote);
        first = false;
    }
    if (used >= size && size > 0) used = size - 1;
    return used;
}

uint64_t kilobytes(uint64_t bytes) {
    return (bytes + 1023) / 1024;
}

} // namespace

bool describeHeldForms(const Song& song, uint32_t cardKb, char* text, size_t size) {
    if (size == 0) return false;
    text[0] = 0;
    HeldForms forms;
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
    const auto needKb = static_cast<unsigned long long>(kilobytes(plan.bytesAsTheyAre));
    if (!plan.fits) {
        std::fprintf(out, "card memory: %llu KB as loaded, more than a %u KB card holds\n", needKb,
                     unsigned(cardKb));
        return;
    }
    HeldForms forms;
    for (int k = 0; k < plan.sampleCount; ++k) {
        const SamplePlan& form = plan.samples[k];
        forms.leftOut += form.leftOut ? 1 : 0;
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
