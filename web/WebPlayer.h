// The page's C API over the library: one session per module, driving the card as a render does,
// so that what the page plays is what `gf1play --render` writes. Native code may call it too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#define GF1_WEB_API EMSCRIPTEN_KEEPALIVE
#else
#define GF1_WEB_API
#endif

extern "C" {

struct Gf1Web;

// The voice view's record (gf1_voices): a header, then GF1_VOICE_FIELDS numbers per active voice.
inline constexpr int GF1_VOICES_FRAME_LOW = 0;  // the frame the state belongs to, its low and
inline constexpr int GF1_VOICES_FRAME_HIGH = 1; // high 32 bits
inline constexpr int GF1_VOICES_COUNT = 2;      // the card's active voices (they set its rate)
inline constexpr int GF1_VOICES_HEADER = 3;
inline constexpr int GF1_VOICES_MAX = 32;

inline constexpr int GF1_VOICE_SAMPLE = 0;       // the song's sample (1..) the voice plays; 0: none
inline constexpr int GF1_VOICE_CONTROL = 1;      // register 0x00 (halt, 16-bit, loop, ping-pong)
inline constexpr int GF1_VOICE_FREQUENCY = 2;    // register 0x01: FC / 1024 samples a frame
inline constexpr int GF1_VOICE_VOLUME = 3;       // the 12-bit current volume (register 0x09 >> 4)
inline constexpr int GF1_VOICE_RAMP_CONTROL = 4; // register 0x0D (halt, direction)
inline constexpr int GF1_VOICE_RAMP_RATE = 5;    // register 0x06
inline constexpr int GF1_VOICE_RAMP_START = 6;   // registers 0x07 and 0x08 as 12-bit volumes
inline constexpr int GF1_VOICE_RAMP_END = 7;     //
inline constexpr int GF1_VOICE_PAN = 8;          // 0 (left) .. 15 (right)
inline constexpr int GF1_VOICE_POSITION = 9;     // frames from the sample's start (-1: no sample)
inline constexpr int GF1_VOICE_LOOP_START = 10;  // the voice's start and end addresses, in the
inline constexpr int GF1_VOICE_LOOP_END = 11;    // same frames
inline constexpr int GF1_VOICE_FIELDS = 12;

// Loads the module from its bytes under its own file name: the name's ending chooses the format,
// and the content where it says nothing, as in the terminal. The bytes are copied; nothing is
// written to any file. Null only when memory is short; gf1_failed tells whether it loaded. A
// session that had started is stopped: one plays at a time.
GF1_WEB_API Gf1Web* gf1_open(const char* fileName, const uint8_t* bytes, size_t size);
GF1_WEB_API void gf1_close(Gf1Web* web);

// After a failed open or start: the error table's message ("" where the terminal prints none)
// and the cause that the terminal prints after "gf1play: FILE: ".
GF1_WEB_API int gf1_failed(const Gf1Web* web);
GF1_WEB_API const char* gf1_error_message(const Gf1Web* web);
GF1_WEB_API const char* gf1_error_cause(const Gf1Web* web);
// After a start: how the card holds the samples of a song that did not fit as loaded ("1 sample
// stored as 8-bit and 6 at half rate to fit the card's 1024 KB"), the note the terminal prints
// after "gf1play: FILE: "; "" when the card holds them as they are.
GF1_WEB_API const char* gf1_note(const Gf1Web* web);

// What the song is: its title (the file name where it carries none), the --info block, its
// channels, and its length in card time (0 before a successful open).
GF1_WEB_API const char* gf1_title(const Gf1Web* web);
GF1_WEB_API const char* gf1_info(const Gf1Web* web);
GF1_WEB_API int gf1_channels(const Gf1Web* web);
GF1_WEB_API double gf1_song_seconds(const Gf1Web* web);

// The level pass over `seconds` (0: the song to its end, at most 30 minutes): the master volume
// at which the loudest moment fits the card's output; -1 when the card does not take the song.
GF1_WEB_API int gf1_level(Gf1Web* web, double seconds);
// The card takes the song and it starts at `volume` (0..255; -1: the song's own), to play
// `seconds` (as for gf1_level). 0, or the error code (gf1_error_* say why).
GF1_WEB_API int gf1_start(Gf1Web* web, double seconds, int volume);

// Up to `frames` frames of interleaved 16-bit stereo, none past the song's end; returns how many.
GF1_WEB_API size_t gf1_render(Gf1Web* web, int16_t* interleavedStereo, size_t frames);
// The same frames as floats, one array per side: each sample / 32768.
GF1_WEB_API size_t gf1_render_planar(Gf1Web* web, float* left, float* right, size_t frames);

// Where the song is: frames rendered since its start and in all, the card's rate, its position
// in the order list (of how many) and its row.
GF1_WEB_API double gf1_frame(const Gf1Web* web);
GF1_WEB_API double gf1_total_frames(const Gf1Web* web);
GF1_WEB_API double gf1_rate_hz(const Gf1Web* web);
GF1_WEB_API int gf1_position(const Gf1Web* web);
GF1_WEB_API int gf1_song_length(const Gf1Web* web);
GF1_WEB_API int gf1_row(const Gf1Web* web);

// The keys: the master volume (0..255) and a step of the song position, as in the terminal.
GF1_WEB_API int gf1_master_volume(const Gf1Web* web);
GF1_WEB_API void gf1_set_master_volume(Gf1Web* web, int volume);
GF1_WEB_API void gf1_step_position(Gf1Web* web, int step);

// The card's voices now: the record above into `out` (GF1_VOICES_HEADER + GF1_VOICES_MAX *
// GF1_VOICE_FIELDS numbers at most); returns the active voices.
GF1_WEB_API int gf1_voices(const Gf1Web* web, int32_t* out);
// Sample k's name (1..), printable; "" where the file holds none.
GF1_WEB_API const char* gf1_sample_name(Gf1Web* web, int sample);

// The card's mixing kernels in this build: "SSE2" (WebAssembly SIMD) or "plain".
GF1_WEB_API const char* gf1_kernels(void);
// The formats the library reads, as the program's help names them: "MOD, DSM, S3M, XM and IT".
GF1_WEB_API const char* gf1_format_names(void);

} // extern "C"
