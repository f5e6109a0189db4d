// The SDL2 calls live output makes, from the library loaded on the first live play.
#pragma once

#include <SDL2/SDL.h>

#include <string>

namespace gf1 {

struct SdlCalls {
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_GetError) getError = nullptr;
    decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
    decltype(&SDL_GetAudioDeviceStatus) getAudioDeviceStatus = nullptr;
    decltype(&SDL_PollEvent) pollEvent = nullptr;
    decltype(&SDL_GetCurrentAudioDriver) getCurrentAudioDriver = nullptr;
};

// Loads SDL2 on the first call (and quiets ALSA, when that is there too); nullptr, with
// `error`, when SDL2 is missing. The calls stay valid for the rest of the process.
const SdlCalls* sdlCalls(std::string& error);

} // namespace gf1
