// One of the other module players as a whole program, for bench/compare's whole-process
// figures: "peer_render_NAME FILE SECONDS OUT.wav" loads FILE, renders SECONDS of it at 44.1 kHz,
// 16-bit stereo with linear interpolation through the library's public API, and writes a WAV
// file, as "gf1play FILE --render OUT.wav --seconds SECONDS" does. Each peer is built on its own
// (GF1_PEER_XMP, GF1_PEER_OPENMPT or GF1_PEER_MIKMOD) and links only its own library, so its
// start-up costs what that player's would.
#if defined(GF1_PEER_XMP)
#include <xmp.h>
#elif defined(GF1_PEER_OPENMPT)
#include <libopenmpt/libopenmpt.h>
#elif defined(GF1_PEER_MIKMOD)
#include <mikmod.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int RATE_HZ = 44100;
constexpr size_t BLOCK_FRAMES = 4096;

void put32(std::FILE* out, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    std::fwrite(bytes, 1, 4, out);
}
void put16(std::FILE* out, uint16_t value) {
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    std::fwrite(bytes, 1, 2, out);
}

// A canonical 44-byte header for 16-bit stereo PCM.
void wavHeader(std::FILE* out, uint32_t frames) {
    const uint32_t dataBytes = frames * 4;
    std::fwrite("RIFF", 1, 4, out);
    put32(out, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, out);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 2);
    put32(out, RATE_HZ);
    put32(out, RATE_HZ * 4);
    put16(out, 4);
    put16(out, 16);
    std::fwrite("data", 1, 4, out);
    put32(out, dataBytes);
}

// Pulls the frames through renderBlock(stereo, frames) -> frames rendered and writes them.
template <class RenderBlock> bool renderTo(std::FILE* out, uint32_t total, RenderBlock&& render) {
    std::vector<int16_t> block(BLOCK_FRAMES * 2);
    wavHeader(out, total);
    for (uint32_t done = 0; done < total;) {
        const size_t frames = std::min<size_t>(BLOCK_FRAMES, total - done);
        const size_t got = render(block.data(), frames);
        if (got == 0) return false;
        std::fwrite(block.data(), 4, got, out); // little-endian host
        done += uint32_t(got);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE SECONDS OUT.wav\n", argv[0]);
        return 2;
    }
    const char* path = argv[1];
    const uint32_t total = uint32_t(std::lround(std::atof(argv[2]) * RATE_HZ));
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) return 1;
    bool ok = false;
#if defined(GF1_PEER_XMP)
    xmp_context context = xmp_create_context();
    if (xmp_load_module(context, const_cast<char*>(path)) == 0) {
        if (xmp_start_player(context, RATE_HZ, 0) == 0 &&
            xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR) == 0)
            ok = renderTo(out, total, [&](int16_t* stereo, size_t frames) {
                return xmp_play_buffer(context, stereo, int(frames * 4), 0) == 0 ? frames : 0;
            });
        xmp_end_player(context);
        xmp_release_module(context);
    }
    xmp_free_context(context);
#elif defined(GF1_PEER_OPENMPT)
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    int error = 0;
    openmpt_module* module =
        openmpt_module_create_from_memory2(file.data(), file.size(), openmpt_log_func_silent,
                                           nullptr, nullptr, nullptr, &error, nullptr, nullptr);
    if (module != nullptr) {
        if (openmpt_module_set_render_param(
                module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2) == 1 &&
            openmpt_module_set_repeat_count(module, -1) == 1)
            ok = renderTo(out, total, [&](int16_t* stereo, size_t frames) {
                return openmpt_module_read_interleaved_stereo(module, RATE_HZ, frames, stereo);
            });
        openmpt_module_destroy(module);
    }
#elif defined(GF1_PEER_MIKMOD)
    MikMod_RegisterDriver(&drv_nos); // no device: the software mixer is pulled directly
    MikMod_RegisterLoader(&load_mod);
    MikMod_RegisterLoader(&load_s3m);
    MikMod_RegisterLoader(&load_xm);
    md_mixfreq = RATE_HZ;
    md_mode = DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC | DMODE_INTERP;
    if (MikMod_Init(const_cast<char*>("")) == 0) {
        if (MODULE* module = Player_Load(const_cast<char*>(path), 64, 0)) {
            module->wrap = 1; // repeat at the song's end instead of stopping
            Player_Start(module);
            ok = renderTo(out, total, [&](int16_t* stereo, size_t frames) {
                return size_t(VC_WriteBytes(reinterpret_cast<SBYTE*>(stereo), ULONG(frames * 4))) /
                       4;
            });
            Player_Stop();
            Player_Free(module);
        }
        MikMod_Exit();
    }
#endif
    if (std::fclose(out) != 0) ok = false;
    return ok ? 0 : 1;
}
