// Synthesises the terminal's alert sounds as 16-bit mono WAV files: five distinct chimes and a
// low, falling sound for a rejection. make_alert_sounds.sh builds this, runs it and encodes the
// results to MP3. Standard C++ only, so the sounds can be made again on any machine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

Samples silence(double seconds)
{
    return Samples(static_cast<size_t>(seconds * kRate), 0.0);
}

// A struck bell: a few inharmonic partials, a quick attack and an exponential decay.
void addBell(Samples &out, double start, double frequency, double seconds, double gain,
             double decay = 5.0)
{
    static const double partials[][2] = {{1.0, 1.0}, {2.01, 0.45}, {3.0, 0.2}, {4.2, 0.08}};
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(seconds * kRate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = std::min(1.0, t / 0.004);
        const double envelope = attack * std::exp(-decay * t);
        double value = 0.0;
        for (const auto &p : partials)
            value += p[1] * std::sin(2.0 * kPi * frequency * p[0] * t) * std::exp(-p[0] * t);
        out[first + i] += gain * envelope * value;
    }
}

// A plain tone whose pitch glides from one frequency to another, with soft ends.
void addGlide(Samples &out, double start, double from, double to, double seconds, double gain)
{
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(seconds * kRate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0);
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double progress = t / seconds;
        const double frequency = from * std::pow(to / from, progress);
        phase += 2.0 * kPi * frequency / kRate;
        const double fade = std::min({1.0, t / 0.01, (seconds - t) / 0.08});
        const double value = std::sin(phase) + 0.3 * std::sin(2.0 * phase)
            + 0.15 * std::sin(3.0 * phase);
        out[first + i] += gain * fade * value;
    }
}

void normalise(Samples &samples, double peak)
{
    double highest = 0.0;
    for (double s : samples)
        highest = std::max(highest, std::fabs(s));
    if (highest <= 0.0)
        return;
    for (double &s : samples)
        s *= peak / highest;
}

bool writeWav(const std::string &path, const Samples &samples)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    auto put32 = [file](uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16),
                                    static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, file);
    };
    auto put16 = [file](uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, file);
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, file);
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    std::fwrite("data", 1, 4, file);
    put32(dataBytes);
    for (double s : samples) {
        const double clamped = std::max(-1.0, std::min(1.0, s));
        put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(clamped * 32767.0))));
    }
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    struct Sound {
        const char *name;
        Samples samples;
    };
    std::vector<Sound> sounds;

    // 1: ding-dong, high then lower.
    Samples one = silence(1.1);
    addBell(one, 0.0, 1318.5, 0.6, 1.0);
    addBell(one, 0.35, 1046.5, 0.75, 1.0);
    sounds.push_back({"alert_1", one});

    // 2: a rising major arpeggio.
    Samples two = silence(1.0);
    const double arpeggio[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i)
        addBell(two, 0.12 * i, arpeggio[i], 0.55, 0.8, 6.0);
    sounds.push_back({"alert_2", two});

    // 3: three quick, even beeps of a marimba-like bar.
    Samples three = silence(0.8);
    for (int i = 0; i < 3; ++i)
        addBell(three, 0.18 * i, 987.77, 0.25, 1.0, 14.0);
    sounds.push_back({"alert_3", three});

    // 4: one soft chord that rings out.
    Samples four = silence(1.5);
    addBell(four, 0.0, 880.0, 1.5, 0.7, 2.8);
    addBell(four, 0.0, 1108.73, 1.5, 0.55, 2.8);
    addBell(four, 0.0, 1318.5, 1.5, 0.45, 2.8);
    sounds.push_back({"alert_4", four});

    // 5: a fast two-note trill.
    Samples five = silence(0.9);
    for (int i = 0; i < 6; ++i)
        addBell(five, 0.09 * i, (i % 2) ? 987.77 : 783.99, 0.3, 0.8, 10.0);
    sounds.push_back({"alert_5", five});

    // Reject: low and falling, clearly unlike the chimes.
    Samples reject = silence(0.9);
    addGlide(reject, 0.0, 330.0, 140.0, 0.42, 1.0);
    addGlide(reject, 0.45, 260.0, 110.0, 0.42, 1.0);
    sounds.push_back({"alert_reject", reject});

    for (Sound &sound : sounds) {
        normalise(sound.samples, 0.7);
        const std::string path = dir + "/" + sound.name + ".wav";
        if (!writeWav(path, sound.samples)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
