// What an XM song that loaded must hold before a player and the device may read it.
#pragma once

#include "song/XmSong.h"

#include <string>

namespace gf1 {

// The first broken promise of an XM song whose load returned SND_OK, or "".
std::string findXmModelFault(const XmSong& song);

// The first difference between an XM song and its copy, or "".
std::string findXmCopyFault(const XmSong& original, const XmSong& copy);

} // namespace gf1
