// The message table of the result codes.
#include "song/SoundError.h"

namespace gf1 {

const char* errorMessage(SoundError code) {
    switch (code) {
    case SND_ERR_NO_MEMORY: return "Not enough system memory";
    case SND_ERR_NO_CARD: return "No sound card found";
    case SND_ERR_NO_FREE_VOICE: return "No free voices for digital playback";
    case SND_ERR_NO_DRAM: return "Not enough on-board memory for DRAM base cards";
    case SND_ERR_DRAM_CORRUPT: return "On-board memory is corrupt";
    case SND_ERR_TOO_MANY_VOICES: return "Too many voices for audio device";
    case SND_ERR_NO_ENV: return "No sound card environment variable";
    case SND_ERR_FILE_NOT_FOUND: return "File not found";
    case SND_ERR_SEEK: return "Error during file seek";
    case SND_ERR_READ: return "Error reading file";
    case SND_ERR_UNKNOWN_FORMAT: return "Unknown module format";
    case SND_ERR_NOT_WAV: return "Not a WAV file";
    case SND_ERR_NOT_MONO_WAV: return "Not a mono WAV file";
    default: return "Unknown error";
    }
}

} // namespace gf1
