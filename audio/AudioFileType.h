// Which kind of audio file a render writes, by the name's ending in any case.
#pragma once

#include <string>

namespace gf1 {

enum class AudioFileType { Wav, Flac, Unknown };

AudioFileType audioFileType(const std::string& path);

} // namespace gf1
