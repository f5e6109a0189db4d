// Compares what DOSBox's UltraSound played with the hosted render of the same module, as
// structure rather than samples: DOSBox's card has its own pan law and register read-backs, so
// the two never match sample for sample, but the same song must start notes at the same times,
// follow the same loudness curve and have the same spectrum.
//   compare_recording REFERENCE.wav RECORDING.raw SECONDS MIN_ONSETS MIN_ENVELOPE MIN_SPECTRUM
//                     [MAX_LONGER]
// RECORDING is a WAV or raw s16le stereo at the reference's rate, silence before and after the
// song.
// Prints the figures; exits 1 when one is below its minimum or the length is off.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double SILENCE = 64.0 / 32768; // about -54 dBFS: the card's idle output is 0
constexpr int FRAME_MS = 10;
constexpr double ONSET_RISE_DB = 6.0; // within 30 ms
constexpr double ONSET_FLOOR_DB = -50.0;
constexpr int ONSET_GAP_MS = 50;
constexpr int ONSET_TOLERANCE_MS = 20;
constexpr int FFT_SIZE = 2048;
constexpr int SLIP_MS = 50; // how far DOSBox's timeline wanders within a run

std::vector<double> monoOf(const std::vector<int16_t>& stereo) {
    std::vector<double> mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0;
    return mono;
}

bool readWav(const char* path, std::vector<double>& mono, int& rateHz) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr || info.channels != 2) return false;
    std::vector<int16_t> stereo(size_t(info.frames) * 2);
    sf_readf_short(file, stereo.data(), info.frames);
    sf_close(file);
    mono = monoOf(stereo);
    rateHz = info.samplerate;
    return true;
}

bool readRaw(const char* path, std::vector<double>& mono) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> stereo(bytes.size() / 4 * 2);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = int16_t(uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8));
    mono = monoOf(stereo);
    return true;
}

// First and one past the last frame louder than silence; {0, 0} for none.
std::pair<size_t, size_t> soundSpan(const std::vector<double>& x) {
    size_t first = 0, last = 0;
    bool any = false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i]) > SILENCE) {
            if (!any) first = i;
            any = true;
            last = i + 1;
        }
    return {first, last};
}

std::vector<double> logEnvelope(const std::vector<double>& x, size_t begin, size_t frames,
                                size_t hop) {
    std::vector<double> db;
    for (size_t f = 0; f + 1 <= frames / hop; ++f) {
        double sum = 0;
        for (size_t i = 0; i < hop; ++i) {
            const size_t at = begin + f * hop + i;
            const double v = at < x.size() ? x[at] : 0;
            sum += v * v;
        }
        db.push_back(std::max(10 * std::log10(sum / double(hop) + 1e-12), -80.0));
    }
    return db;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(n);
    mb /= double(n);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The log spectrogram: per window of 2048 frames (half overlapping), the energy in dB of 24
// bands spaced evenly in log frequency from 50 Hz to 16 kHz, all windows in one vector.
std::vector<double> logSpectrum(const std::vector<double>& x, size_t begin, size_t frames,
                                int rateHz) {
    constexpr int BANDS = 24;
    std::vector<double> db;
    for (size_t at = begin; at + FFT_SIZE <= begin + frames && at + FFT_SIZE <= x.size();
         at += FFT_SIZE / 2) {
        std::vector<std::complex<double>> a(FFT_SIZE);
        for (int i = 0; i < FFT_SIZE; ++i)
            a[size_t(i)] =
                x[at + size_t(i)] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / FFT_SIZE));
        fft(a);
        double band[BANDS] = {};
        for (size_t k = 1; k < FFT_SIZE / 2; ++k) {
            const double hz = double(k) * rateHz / FFT_SIZE;
            if (hz < 50 || hz >= 16000) continue;
            band[int(BANDS * std::log(hz / 50) / std::log(16000.0 / 50))] += std::norm(a[k]);
        }
        for (double e : band)
            db.push_back(std::max(10 * std::log10(e + 1e-12), -60.0));
    }
    return db;
}

// The shift of `recording` (in envelope frames, minLag to maxLag) that best matches `reference`
// over the frames [from, to).
int bestLag(const std::vector<double>& reference, const std::vector<double>& recording, size_t from,
            size_t to, int minLag, int maxLag) {
    int best = 0;
    double bestScore = -2;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        std::vector<double> a, b;
        for (size_t f = from; f < to && f < reference.size(); ++f) {
            const long at = long(f) + lag;
            if (at < 0 || size_t(at) >= recording.size()) continue;
            a.push_back(reference[f]);
            b.push_back(recording[size_t(at)]);
        }
        const double score = a.size() > 10 ? correlation(a, b) : -2;
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// The recording's loudness curve with each second of it taken from where, within SLIP_MS, it
// best matches the reference's (no shift on a tie). DOSBox falls behind real time in bursts and
// catches up, so its timeline wanders by tens of ms within a run; under one alignment that wander
// alone mismatches every stroke of a song whose loudness is steady, while a step in loudness
// still shows under this one. The song starts at frame `begin` of the recording.
std::vector<double> alignedBySecond(const std::vector<double>& reference,
                                    const std::vector<double>& recording, size_t begin, size_t hop,
                                    size_t fineHop) {
    std::vector<double> aligned;
    const size_t second = 1000 / FRAME_MS;
    for (size_t from = 0; from < reference.size(); from += second) {
        const size_t to = std::min(reference.size(), from + second);
        const std::vector<double> wanted(reference.begin() + long(from),
                                         reference.begin() + long(to));
        std::vector<double> best;
        double bestScore = -2;
        for (int k = 0; k <= 2 * SLIP_MS; ++k) {
            const long slip = (k + 1) / 2 * (k % 2 == 1 ? -1 : 1); // 0, -1, 1, -2, 2, ... ms
            const long at = long(begin + from * hop) + slip * long(fineHop);
            if (at < 0) continue;
            auto got = logEnvelope(recording, size_t(at), (to - from) * hop, hop);
            const double score = correlation(wanted, got);
            if (score > bestScore) {
                bestScore = score;
                best = std::move(got);
            }
        }
        aligned.insert(aligned.end(), best.begin(), best.end());
    }
    return aligned;
}

std::vector<size_t> onsets(const std::vector<double>& envelopeDb) {
    std::vector<size_t> at;
    for (size_t f = 3; f < envelopeDb.size(); ++f)
        if (envelopeDb[f] > ONSET_FLOOR_DB &&
            envelopeDb[f] - std::min({envelopeDb[f - 1], envelopeDb[f - 2], envelopeDb[f - 3]}) >=
                ONSET_RISE_DB &&
            (at.empty() || (f - at.back()) * FRAME_MS >= ONSET_GAP_MS))
            at.push_back(f);
    return at;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: compare_recording REFERENCE.wav RECORDING.raw SECONDS "
                             "MIN_ONSETS MIN_ENVELOPE MIN_SPECTRUM [MAX_LONGER]\n");
        return 2;
    }
    std::vector<double> reference, recording;
    int rateHz = 0;
    const std::string recordingPath = argv[2];
    int recordingRateHz = 0;
    const bool isWav = recordingPath.size() > 4 && recordingPath.ends_with(".wav");
    if (!readWav(argv[1], reference, rateHz) ||
        !(isWav ? readWav(argv[2], recording, recordingRateHz) : readRaw(argv[2], recording)) ||
        (isWav && recordingRateHz != rateHz)) {
        std::fprintf(stderr, "compare_recording: cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    const double seconds = std::atof(argv[3]);
    const double minOnsets = std::atof(argv[4]), minEnvelope = std::atof(argv[5]),
                 minSpectrum = std::atof(argv[6]);
    // How much longer than SECONDS the recording may play, as a share of it.
    const double maxLonger = argc == 8 ? std::atof(argv[7]) : 0.02;

    const size_t refLast = soundSpan(reference).second;
    const size_t recLast = soundSpan(recording).second;
    if (recLast == 0 || refLast == 0) {
        std::printf("no sound in the %s\n", recLast == 0 ? "recording" : "reference");
        return 1;
    }
    // The song starts once its samples are on the card, seconds into the recording, which may
    // also hold the click of the card's reset before: the loudness curve of the reference's
    // first three seconds finds the start (to 10 ms), then the first second again to 1 ms.
    const size_t frames = reference.size();
    const size_t hop = size_t(rateHz * FRAME_MS / 1000);
    const size_t fineHop = size_t(rateHz / 1000);
    size_t songStart = 0;
    {
        const auto refCoarse = logEnvelope(reference, 0, frames, hop);
        const auto recCoarse = logEnvelope(recording, 0, recording.size(), hop);
        const int maxLag = int(recCoarse.size()) - int(refCoarse.size());
        const int lag = bestLag(refCoarse, recCoarse, 0, 300, 0, std::max(maxLag, 0));
        const size_t around = size_t(lag) * hop;
        const size_t from = around > 15 * fineHop ? around - 15 * fineHop : 0;
        const auto refFine = logEnvelope(reference, 0, frames, fineHop);
        const auto recFine = logEnvelope(recording, from, frames + 30 * fineHop, fineHop);
        songStart = from + size_t(bestLag(refFine, recFine, 0, 1000, 0, 30)) * fineHop;
    }
    const double recordedSeconds = double(recLast - songStart) / rateHz;
    const double referenceSeconds = double(refLast) / rateHz;

    const auto refEnvelope = logEnvelope(reference, 0, frames, hop);
    const auto recEnvelope = logEnvelope(recording, songStart, frames, hop);
    // How far the recording's timeline has drifted from the song's by the last quarter: DOSBox
    // falls behind real time on a busy host and its mixer fills the gap, which stretches the
    // recording without the program playing longer. The length is judged with it taken out.
    const size_t lastQuarter = refEnvelope.size() * 3 / 4;
    const int drift = bestLag(refEnvelope, recEnvelope, lastQuarter, refEnvelope.size(), -20, 20);
    const double playedSeconds = recordedSeconds - drift * FRAME_MS / 1000.0;
    const double lengthError = (playedSeconds - referenceSeconds) / seconds;
    const double envelope =
        correlation(refEnvelope, alignedBySecond(refEnvelope, recording, songStart, hop, fineHop));
    const double spectrum = correlation(logSpectrum(reference, 0, frames, rateHz),
                                        logSpectrum(recording, songStart, frames, rateHz));
    const auto refOnsets = onsets(refEnvelope), recOnsets = onsets(recEnvelope);
    size_t matched = 0;
    // DOSBox catches up with real time in bursts, so the drift is not a straight line: each onset
    // is looked for where the loudness curve of the half second around it has moved.
    for (size_t r : refOnsets) {
        bool near = false;
        const size_t from = r > 25 ? r - 25 : 0;
        const double expected =
            double(r) + bestLag(refEnvelope, recEnvelope, from, r + 25, -20, 20);
        for (size_t c : recOnsets)
            near = near || std::abs(double(c) - expected) * FRAME_MS <= ONSET_TOLERANCE_MS;
        matched += near ? 1 : 0;
    }
    const double onsetShare = refOnsets.empty() ? 1.0 : double(matched) / double(refOnsets.size());

    std::printf("start %.2f s, length %.3f s, drift %d ms, played %.3f s (reference %.3f s, "
                "%+.2f %%), onsets %zu/%zu (%.2f), envelope %.3f, spectrum %.3f\n",
                double(songStart) / rateHz, recordedSeconds, drift * FRAME_MS, playedSeconds,
                referenceSeconds, 100 * lengthError, matched, refOnsets.size(), onsetShare,
                envelope, spectrum);
    bool ok = true;
    auto check = [&ok](bool good, const char* what) {
        if (!good) std::printf("FAIL: %s\n", what);
        ok = ok && good;
    };
    // Never short by more than 1 %. Longer by up to 2 % unless told: after the song stops, its
    // voices sound on while the program returns the card memory and resets the card (50-120 ms
    // in DOSBox, whose port accesses are slow; more for a song of many samples), and the 18.2 Hz
    // BIOS clock that times --seconds rounds.
    check(lengthError >= -0.01, "played length short by more than 1 %");
    check(lengthError <= maxLonger, "played length long by more than its maximum");
    check(std::abs(drift) < 20, "DOSBox's timeline drifted by 200 ms or more: no real time");
    check(onsetShare >= minOnsets, "too few note onsets in step with the reference");
    check(envelope >= minEnvelope, "log-envelope correlation below its minimum");
    check(spectrum >= minSpectrum, "log-spectrum correlation below its minimum");
    return ok ? 0 : 1;
}
