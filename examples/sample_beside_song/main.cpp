// A client of the gf1play library: plays a module on the software UltraSound and, beside the
// song, one of its samples on a voice of its own, then writes what the card played to a file.
//
//   sample_beside_song MODULE.mod OUT.wav
#include <device/gus/GusDevice.h>
#include <emu/Machine.h>
#include <platform/hosted/HostedPlatform.h>
#include <song/ModSong.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// A 16-bit stereo WAV file, its sizes filled in at the end: the library plays, where the frames
// go is the client's business.
class WavFile {
public:
    WavFile(const char* path, uint32_t rateHz) : file_(std::fopen(path, "wb")), rateHz_(rateHz) {
        if (file_) writeHeader();
    }
    ~WavFile() { finish(); }
    bool ok() const { return file_ != nullptr; }
    void write(const int16_t* stereo, size_t frames) {
        for (size_t i = 0; i < 2 * frames && file_; ++i)
            put16(uint16_t(stereo[i]));
        dataBytes_ += uint32_t(4 * frames);
    }
    bool finish() {
        if (!file_) return false;
        std::fseek(file_, 0, SEEK_SET);
        writeHeader();
        bool written = std::ferror(file_) == 0;
        written = std::fclose(file_) == 0 && written;
        file_ = nullptr;
        return written;
    }

private:
    void put16(uint16_t v) {
        std::fputc(v & 0xFF, file_);
        std::fputc(v >> 8, file_);
    }
    void put32(uint32_t v) {
        put16(uint16_t(v & 0xFFFF));
        put16(uint16_t(v >> 16));
    }
    void writeHeader() {
        std::fputs("RIFF", file_);
        put32(36 + dataBytes_);
        std::fputs("WAVEfmt ", file_);
        put32(16);
        put16(1); // PCM
        put16(2); // channels
        put32(rateHz_);
        put32(rateHz_ * 4); // bytes per second
        put16(4);           // bytes per frame
        put16(16);          // bits per sample
        std::fputs("data", file_);
        put32(dataBytes_);
    }

    std::FILE* file_;
    uint32_t rateHz_;
    uint32_t dataBytes_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sample_beside_song MODULE.mod OUT.wav\n");
        return 2;
    }
    gf1::Machine machine; // the card as its setup program leaves it: 220, IRQ 11, DMA 1, 1 MB
    gf1::HostedPlatform hosted(machine); // ULTRASND: the process's, else the card's own line
    gf1::GusDevice device(hosted.platform());

    gf1::ModSong song(argv[1]);
    if (gf1::SoundError result = song.load(); result != gf1::SND_OK) {
        std::fprintf(stderr, "%s\n", gf1::errorMessage(result));
        return 1;
    }
    // One voice beyond the song's channels for the sample.
    if (gf1::SoundError result = device.prepareSong(song, 1); result != gf1::SND_OK) {
        std::fprintf(stderr, "%s\n", gf1::errorMessage(result));
        return 1;
    }
    gf1::Sample* sample = nullptr;
    for (int k = 0; k < song.sampleCount && !sample; ++k)
        if (song.samples[k].length != 0) sample = &song.samples[k];

    WavFile out(argv[2], machine.wholeFrameRateHz());
    if (!out.ok()) {
        std::perror(argv[2]);
        return 1;
    }
    device.startSong(song);
    std::vector<int16_t> frames(4096 * 2);
    auto render = [&](double seconds) {
        for (double done = 0; done < seconds; done += 4096 / machine.frameRateHz()) {
            machine.render(frames.data(), 4096);
            out.write(frames.data(), 4096);
        }
    };
    render(1.0);
    int32_t voice = device.allocVoice();
    if (voice >= 0 && sample != nullptr) {
        sample->period = 428; // C-2
        device.playSample(voice, 15, *sample);
        render(1.0);
        device.stopVoice(voice);
        device.releaseVoice(1u << voice);
    }
    render(0.5);
    device.stopSong(song);
    device.freeSong(song);
    if (!out.finish()) {
        std::perror(argv[2]);
        return 1;
    }
    std::printf("voice %d played sample beside the song; wrote %s\n", voice, argv[2]);
    return voice >= 0 ? 0 : 1;
}
