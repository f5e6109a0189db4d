// The signatures of the module formats gf1play does not play, from their public format
// documents: each a fixed mark at a fixed place, some with a byte or two checked beside it.
#include "song/UnplayedFormats.h"

#include <cstring>
#include <string_view>

namespace gf1 {

namespace {

struct Signature {
    size_t at;
    std::string_view mark;
    const char* name;
    // Further bytes to check where the mark alone is short; none for most.
    bool (*holds)(const uint8_t* bytes, size_t size) = nullptr;
};

// A version byte after "MTM" or "MO3": binary, not the text a file might start with.
bool versionByte(const uint8_t* bytes, size_t size) {
    return size > 3 && bytes[3] < 0x20 && bytes[3] != '\t' && bytes[3] != '\n' && bytes[3] != '\r';
}

// DSMI's versions 1.0 to 1.4 (0x0A..0x0E) and the earlier 0x01, 0x08, 0x09.
bool dsmiVersion(const uint8_t* bytes, size_t size) {
    return size > 3 && bytes[3] >= 0x01 && bytes[3] <= 0x0E;
}

// Composer 669's two-byte mark is common text, so its header must hold too: up to 64 samples
// and 128 patterns, and for each pattern a tempo (at 0xF1) and a break row (at 0x171) that no
// printable text holds.
bool composer669Header(const uint8_t* bytes, size_t size) {
    if (size < 0x1F1 || bytes[0x6E] > 64 || bytes[0x6F] == 0 || bytes[0x6F] > 128) return false;
    for (int p = 0; p < bytes[0x6F]; ++p)
        if (bytes[0xF1 + p] > 15 || bytes[0x171 + p] > 63) return false;
    return true;
}

// The newer MASI layout: "PSM " and its first chunk, "FILE", after the file's size.
bool masiFile(const uint8_t* bytes, size_t size) {
    return size >= 12 && std::memcmp(bytes + 8, "FILE", 4) == 0;
}

using namespace std::string_view_literals;

constexpr Signature signatures[] = {
    {0, "MTM"sv, "a MultiTracker module (MTM)", versionByte},
    {0, "if"sv, "a Composer 669 module (669)", composer669Header},
    {0, "JN"sv, "an Extended 669 module (669)", composer669Header},
    {0, "MAS_UTrack_V00"sv, "an UltraTracker module (ULT)"},
    {0, "FAR\xFE"sv, "a Farandole Composer module (FAR)"},
    {0, "MMD0"sv, "a MED module (MMD0)"},
    {0, "MMD1"sv, "an OctaMED module (MMD1)"},
    {0, "MMD2"sv, "an OctaMED module (MMD2)"},
    {0, "MMD3"sv, "an OctaMED module (MMD3)"},
    {0x2C, "PTMF"sv, "a Poly Tracker module (PTM)"},
    {0, "OKTASONG"sv, "an Oktalyzer module (OKT)"},
    {0, "AMF"sv, "a DSMI module (AMF)", dsmiVersion},
    {0, "ASYLUM Music Format"sv, "an Asylum module (AMF)"},
    {0, "DDMF"sv, "an X-Tracker module (DMF)"},
    {0, "DMDL"sv, "a DigiTrakker module (MDL)"},
    {20, "!Scream!\x1A"sv, "a Scream Tracker 2 module (STM)"},
    {0, "GDM\xFE"sv, "a General DigiMusic module (GDM)"},
    {0x3C, "IM10"sv, "an Imago Orpheus module (IMF)"},
    {0, "DBM0"sv, "a DigiBooster Pro module (DBM)"},
    {0, "DIGI Booster module\0"sv, "a DigiBooster module (DIGI)"},
    {0, "MT20"sv, "a MadTracker 2 module (MT2)"},
    {0, "PSM\xFE"sv, "an Epic MegaGames MASI module (PSM)"},
    {0, "PSM "sv, "an Epic MegaGames MASI module (PSM)", masiFile},
    {0, "AMShdr\x1A"sv, "a Velvet Studio module (AMS)"},
    {0, "MO3"sv, "an MO3 module (compressed)", versionByte},
};

} // namespace

const char* unplayedFormatOf(const uint8_t* bytes, size_t size) {
    for (const Signature& s : signatures) {
        if (s.at + s.mark.size() > size) continue;
        if (std::memcmp(bytes + s.at, s.mark.data(), s.mark.size()) != 0) continue;
        if (s.holds == nullptr || s.holds(bytes, size)) return s.name;
    }
    return nullptr;
}

} // namespace gf1
