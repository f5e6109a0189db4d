// The --info summary of an XM song: header, instruments and their samples.
#pragma once

#include "song/XmSong.h"

#include <cstdio>

namespace gf1 {

void printXmInfo(const XmSong& song, std::FILE* out);

} // namespace gf1
