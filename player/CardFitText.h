// How the card holds a song's samples where they did not fit as loaded, in the user's words:
// the note after a preparation, and --info's account of the card memory.
#pragma once

#include "song/Song.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace gf1 {

// "3 samples stored as 8-bit and 2 at half rate to fit the card's 1024 KB", from the samples
// on the card as a preparation left them; false, and an empty text, when every one is there as
// loaded. For any front end: it needs no more than snprintf.
bool describeHeldForms(const Song& song, uint32_t cardKb, char* text, size_t size);

// --info's line for a song whose samples do not fit a card of cardKb as they are: what they
// take, and what the driver's plan makes of them. Nothing for a song that fits.
void writeCardFit(const Song& song, uint32_t cardKb, std::FILE* out);

} // namespace gf1
