// SDL2 and ALSA by their runtime packages' file names: the program links neither.
#include "audio/SdlCalls.h"

#include "audio/SharedLibrary.h"

#include <alsa/asoundlib.h>

namespace gf1 {

namespace {

// The ALSA library prints its own complaints on standard error while SDL probes for a device;
// what went wrong reaches the user through SDL's error instead.
extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

bool bindSdl(SharedLibrary& library, SdlCalls& calls) {
    if (!(library.bind(calls.initSubSystem, "SDL_InitSubSystem") &&
          library.bind(calls.quitSubSystem, "SDL_QuitSubSystem") &&
          library.bind(calls.getError, "SDL_GetError") &&
          library.bind(calls.openAudioDevice, "SDL_OpenAudioDevice") &&
          library.bind(calls.closeAudioDevice, "SDL_CloseAudioDevice") &&
          library.bind(calls.pauseAudioDevice, "SDL_PauseAudioDevice") &&
          library.bind(calls.getAudioDeviceStatus, "SDL_GetAudioDeviceStatus") &&
          library.bind(calls.pollEvent, "SDL_PollEvent") &&
          library.bind(calls.getCurrentAudioDriver, "SDL_GetCurrentAudioDriver")))
        return false;
    // The ALSA library SDL's ALSA driver opens; it stays loaded once opened.
    SharedLibrary alsa("libasound.so.2", "libasound2");
    decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
    if (alsa.bind(setErrorHandler, "snd_lib_error_set_handler")) setErrorHandler(&quietAlsa);
    return true;
}

} // namespace

const SdlCalls* sdlCalls(std::string& error) {
    static const LibraryCalls<SdlCalls> loaded("libSDL2-2.0.so.0", "libsdl2-2.0-0", bindSdl);
    const SdlCalls* calls = loaded.get(error);
    if (calls == nullptr) error = "SDL2: " + error;
    return calls;
}

} // namespace gf1
