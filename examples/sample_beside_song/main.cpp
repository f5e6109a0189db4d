// A client of the gf1play library: plays a module on the software UltraSound and, beside the
// song, one of its samples on a voice of its own, then writes what the card played to a file.
//
//   sample_beside_song MODULE.mod OUT.wav
#include <audio/FileSink.h>
#include <device/gus/GusDevice.h>
#include <emu/Machine.h>
#include <platform/hosted/HostedPlatform.h>
#include <song/ModSong.h>

#include <cstdio>
#include <vector>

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

    gf1::FileSink out(argv[2], machine.wholeFrameRateHz());
    if (!out.ok()) {
        std::fprintf(stderr, "%s\n", out.error().c_str());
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
    out.finish();
    std::printf("voice %d played sample beside the song; wrote %s\n", voice, argv[2]);
    return voice >= 0 ? 0 : 1;
}
