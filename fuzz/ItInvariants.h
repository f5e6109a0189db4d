// What an IT song that loaded must hold before a player and the device may read it.
#pragma once

#include "song/ItSong.h"

#include <string>

namespace gf1 {

// The first broken promise of an IT song whose load returned SND_OK, or "".
std::string findItModelFault(const ItSong& song);

// The first difference between an IT song and its copy, or "".
std::string findItCopyFault(const ItSong& original, const ItSong& copy);

} // namespace gf1
