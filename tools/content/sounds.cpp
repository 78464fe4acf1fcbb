// Every clip the scenes play, synthesised on the Synthesis ToolKit: noise through resonant filters
// for impacts and friction, shakers for gravel, rattles and drops, saw-tooth voices through formant
// filters, reverb for rooms, slow oscillators for the drones. One-shots are normalised to a peak
// well below full scale; loops are rendered a little long and their tail cross-faded into their
// head, so the last sample runs straight into the first.
#include "common.h"

#include <stk/ADSR.h>
#include <stk/BiQuad.h>
#include <stk/BlitSaw.h>
#include <stk/FreeVerb.h>
#include <stk/OnePole.h>
#include <stk/Shakers.h>
#include <stk/SineWave.h>
#include <stk/Stk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace content {
namespace {

// Renders a fixed catalogue of single-channel clips to WAV files under an audio directory. A clip
// seeds the random sources from its own name, layers small generators into a float buffer with
// add, may pass through a room reverb, and ends in one_shot or loop, which set its peak; the
// Writer then saves it and keeps the tally. The noise stream and the C library's generator are
// shared globals, so clips have to be rendered one after another. The STK sample rate has to be
// set before any instrument is built.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
using Buf = std::vector<float>;

// Rounds to the nearest sample, so 0.002 s is 44.1 and becomes 44. Lengths and offsets go through
// here, which keeps positions worked out in different places on the same grid.
int frames(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// ---- small instruments on STK parts --------------------------------------------------------

// White noise. Not stk::Noise: its default seed is the clock. One stream, reseeded for every clip.
Rng g_noise(1);
// Holds no state of its own: two White objects in one clip draw alternately from the one g_noise
// stream, so adding a draw anywhere shifts the noise of everything rendered after it in that clip.
struct White {
    double operator()() { return g_noise.bipolar(); }
};

// RBJ cookbook low/high/band pass on an STK biquad.
enum class Pass { low, high, band };
// Works out the coefficients and divides them by a0, as the STK filter expects. The centre is
// clamped to 10..9922.5 Hz (0.45 of the rate), which keeps w clear of 0 and of half the rate when
// a caller sweeps or scatters fc. The low pass has unit gain at 0 Hz and the band pass has unit
// gain at fc, so changing q alters a band's width and not its peak. q must not be zero.
void tune(stk::BiQuad& f, Pass kind, double fc, double q, bool clear) {
    double w = 2.0 * kPi * std::clamp(fc, 10.0, kRate * 0.45) / kRate, c = std::cos(w), a = std::sin(w) / (2.0 * q);
    double b0, b1, b2;
    if (kind == Pass::low) b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
    else if (kind == Pass::high) b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
    else b0 = a, b1 = 0, b2 = -a;
    double a0 = 1 + a;
    // With clear set the filter's past samples are zeroed, which suits a new filter. In the middle
    // of a sound that would cut off its ringing and click, so retune passes false.
    f.setCoefficients(b0 / a0, b1 / a0, b2 / a0, -2 * c / a0, (1 - a) / a0, clear);
}
stk::BiQuad biquad(Pass kind, double fc, double q) {
    stk::BiQuad f;
    tune(f, kind, fc, q, true);
    return f;
}
void retune(stk::BiQuad& f, Pass kind, double fc, double q) { tune(f, kind, fc, q, false); }

// Attack then exponential decay.
double hit_env(double t, double attack, double tau) {
    if (t < 0) return 0.0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}
// Eases from 0 to 1 with a flat slope at both ends and holds outside that range. Callers scale
// time to set the ramp: smooth(t * 10) is fully open after 0.1 s, and smooth((len - t) * 5) starts
// to close 0.2 s before the end.
double smooth(double x) { return x <= 0 ? 0 : x >= 1 ? 1 : x * x * (3 - 2 * x); }

// Mixes src into dst from sample `at`, growing dst with silence when needed. Layering 100 samples
// at 50 into an empty buffer gives 150, the first 50 silent, which is why clips can start from an
// empty Buf. The negative test has to come first, because `at` turns unsigned in the size sum.
// Code that needs an exact length must resize again afterwards.
void add(Buf& dst, const Buf& src, int at, double gain = 1.0) {
    if (at < 0) return;
    if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i) dst[at + i] += static_cast<float>(src[i] * gain);
}

// A noise burst through a band (or low) pass, shaped by attack and decay.
Buf noise_hit(double len, double fc, double q, double attack, double tau, Pass kind = Pass::band) {
    White w;
    stk::BiQuad f = biquad(kind, fc, q);
    Buf b(frames(len));
    // The envelope is applied after the filter, so the filter's own ringing is shaped too and a
    // high q cannot outlast tau.
    for (int i = 0; i < static_cast<int>(b.size()); ++i) b[i] = static_cast<float>(f.tick(w()) * hit_env(i / double(kRate), attack, tau));
    return b;
}

// A decaying sine whose pitch falls from f0 to f1: body thumps, bubbles.
Buf thump(double len, double f0, double f1, double tau, double attack = 0.002) {
    stk::SineWave s;
    Buf b(frames(len));
    for (int i = 0; i < static_cast<int>(b.size()); ++i) {
        double t = i / double(kRate);
        // Setting the frequency per sample changes the step and leaves the phase alone, so the
        // glide has no jumps.
        s.setFrequency(f1 + (f0 - f1) * std::exp(-t / (tau * 0.6)));
        b[i] = static_cast<float>(s.tick() * hit_env(t, attack, tau));
    }
    return b;
}

// Struck metal or glass: inharmonic partials, each with its own decay.
Buf modal(double len, std::vector<double> freqs, double tau, Rng& r) {
    Buf b(frames(len));
    for (std::size_t k = 0; k < freqs.size(); ++k) {
        stk::SineWave s;
        s.setFrequency(freqs[k]);
        // A random starting phase keeps the partials from lining up in the same way for every
        // strike. The sines then start away from zero, which the 0.8 ms attack hides.
        s.addPhase(r.uniform());
        double amp = 1.0 / (1.0 + k * 0.6), d = tau / (1.0 + k * 0.35);
        for (int i = 0; i < static_cast<int>(b.size()); ++i) b[i] += static_cast<float>(s.tick() * amp * hit_env(i / double(kRate), 0.0008, d));
    }
    return b;
}

// One STK shaker strike, rendered for `len`.
Buf shaker(int type, double len, double amp, double energy_cc = -1, double objects_cc = -1) {
    stk::Shakers s(type);
    if (energy_cc >= 0) s.controlChange(2, energy_cc);
    if (objects_cc >= 0) s.controlChange(11, objects_cc);
    s.noteOn(type, amp);
    Buf b(frames(len));
    for (auto& x : b) x = static_cast<float>(s.tick());
    return b;
}

// Stick-slip friction: a pulse train at a wandering rate exciting the resonances of a door or
// hinge. This is the creak.
Buf creak(double len, double rate0, double rate1, std::vector<double> body, Rng& r, double wobble = 0.25) {
    std::vector<stk::BiQuad> res;
    for (double f : body) res.push_back(biquad(Pass::band, f, 18.0));
    Buf b(frames(len));
    double phase = 0, drift = 0;
    for (int i = 0; i < static_cast<int>(b.size()); ++i) {
        double t = i / double(kRate), u = t / len;
        // A leaky random walk: each step adds a little noise and pulls back a thousandth of the
        // distance to zero, so the rate wanders without running away.
        drift += (r.bipolar() * 0.02 - drift * 0.001);
        double rate = (rate0 + (rate1 - rate0) * u) * (1.0 + wobble * std::sin(t * 7.3 + std::sin(t * 2.1) * 2) + drift);
        // The floor of 5 a second keeps the phase moving forward even when wobble and drift
        // together push the rate to zero or below.
        phase += std::max(5.0, rate) / kRate;
        double x = 0;
        if (phase >= 1) {
            // Subtracting 1 instead of resetting to 0 keeps the fraction left over, so the average
            // rate stays exact.
            phase -= 1;
            x = 1.0 + 0.3 * r.bipolar();
        }
        double y = 0;
        for (auto& f : res) y += f.tick(x);
        // Opens over the first eighth of the clip and closes over the last fifth, whatever its
        // length.
        double env = smooth(u * 8) * smooth((1 - u) * 5);
        b[i] = static_cast<float>(y * env);
    }
    return b;
}

// A voice: a saw-tooth (STK band-limited) through vowel formants, with a pitch contour. With `to`
// the formants glide from `formants` to `to` along `shape` (0..1 over the clip), as a mouth moves
// from one vowel to the next; the filters are retuned every 32 samples.
Buf voice(double len, std::function<double(double)> pitch, std::vector<double> formants, double breath, Rng& r,
          double attack = 0.03, double release = 0.15, double grit = 0.0, std::vector<double> to = {},
          std::function<double(double)> shape = nullptr) {
    stk::BlitSaw saw(pitch(0));
    White w;
    std::vector<stk::BiQuad> fs;
    for (double f : formants) fs.push_back(biquad(Pass::band, f, 6.0));
    // The glide needs one target per formant. An empty or differently sized `to` silently turns it
    // off and the vowel stays put.
    const bool glides = to.size() == formants.size();
    Buf b(frames(len));
    for (int i = 0; i < static_cast<int>(b.size()); ++i) {
        double t = i / double(kRate);
        if (glides && i % 32 == 0) {
            double u = std::clamp(shape ? shape(t / len) : t / len, 0.0, 1.0);
            for (std::size_t k = 0; k < fs.size(); ++k) retune(fs[k], Pass::band, formants[k] + (to[k] - formants[k]) * u, 6.0);
        }
        // One percent of random jitter keeps the tone from sounding like a plain oscillator. The
        // 30 Hz floor matters for falling contours: in the doctor's voice clips a start of 70 Hz
        // can sag to about 26 Hz after 1.8 s.
        saw.setFrequency(std::max(30.0, pitch(t) * (1.0 + 0.01 * r.bipolar())));
        double src = saw.tick() * (1.0 - breath) + w() * breath;
        // Saturation raises the level as well as the harmonics, so the result is scaled back: with
        // grit 0.4 the drive is 3.4 and the output is multiplied by 0.8.
        if (grit > 0) src = std::tanh(src * (1 + grit * 6)) * (1 - grit * 0.5);
        double y = 0;
        for (std::size_t k = 0; k < fs.size(); ++k) y += fs[k].tick(src) / (1.0 + k * 0.5);
        double env = std::min(1.0, t / attack) * std::min(1.0, (len - t) / release);
        b[i] = static_cast<float>(y * env);
    }
    return b;
}

// Works in place and keeps the left output, feeding the same sample to both inputs. tail adds
// silence before the pass so the room has time to ring out; at 0 the length stays as it was and
// the decay is cut at the end. Loops leave it at 0, since their length is fixed and the cross-fade
// joins the ends.
void reverb(Buf& b, double room, double mix, double tail = 0.0) {
    stk::FreeVerb v;
    v.setRoomSize(room);
    v.setDamping(0.5);
    v.setEffectMix(mix);
    b.resize(b.size() + frames(tail), 0.0f);
    for (auto& x : b) x = static_cast<float>(v.tick(x, x, 0));
}

// In place, from a cleared filter. The default q of 0.707 gives the flattest pass band with no
// bump at the corner; the same goes for highpass.
void lowpass(Buf& b, double fc, double q = 0.707) {
    stk::BiQuad f = biquad(Pass::low, fc, q);
    for (auto& x : b) x = static_cast<float>(f.tick(x));
}
void highpass(Buf& b, double fc, double q = 0.707) {
    stk::BiQuad f = biquad(Pass::high, fc, q);
    for (auto& x : b) x = static_cast<float>(f.tick(x));
}

// ---- finishing -----------------------------------------------------------------------------

void normalise(Buf& b, double peak) {
    double m = 0;
    for (float x : b) m = std::max(m, double(std::fabs(x)));
    if (m <= 1e-9) return;
    for (auto& x : b) x = static_cast<float>(x * peak / m);
}

// One-shots: a DC-free start, short fades at both ends so nothing clicks, then the peak.
Buf one_shot(Buf b, double peak) {
    highpass(b, 25.0);
    // Capping each fade at a quarter of the clip keeps the two from overlapping. In doors/switch,
    // about 1433 samples long, the fade-out is 358 samples instead of 441.
    int n = static_cast<int>(b.size()), fade_in = std::min(n / 4, frames(0.002)), fade_out = std::min(n / 4, frames(0.02));
    for (int i = 0; i < fade_in; ++i) b[i] *= static_cast<float>(double(i) / fade_in);
    for (int i = 0; i < fade_out; ++i) b[n - 1 - i] *= static_cast<float>(double(i) / fade_out);
    // Trailing silence is cut.
    int end = n;
    while (end > frames(0.05) && std::fabs(b[end - 1]) < 1e-4f) --end;
    b.resize(end);
    normalise(b, peak);
    return b;
}

// Loops: `render(n)` makes n frames of a steady sound; the first `settle` seconds are dropped (the
// reverb filling up), then the `xfade` seconds after the loop's end are blended into its start
// with an equal-power curve, so sample n-1 is followed by the signal's own next sample.
Buf loop(double len, double xfade, double settle, const std::function<Buf(int)>& render, double peak) {
    int n = frames(len), x = frames(xfade), s = frames(settle);
    Buf raw = render(s + n + x);
    raw.resize(s + n + x, 0.0f);
    // Filtering the whole raw render before slicing puts the filter's start-up inside the settle
    // part when there is one, and keeps the seam continuous.
    highpass(raw, 25.0);
    Buf b(raw.begin() + s, raw.begin() + s + n);
    for (int i = 0; i < x; ++i) {
        double u = (i + 0.5) / x;
        // At i = 0 the cosine is close to 1, so b[0] is nearly raw[s + n], the sample that follows
        // b[n - 1]. By i = x - 1 the weights have swapped and the loop's own head has taken over.
        // Their squares add up to 1, which holds the loudness steady for two stretches of
        // unrelated noise.
        b[i] = static_cast<float>(raw[s + i] * std::sin(u * kPi / 2) + raw[s + n + i] * std::cos(u * kPi / 2));
    }
    normalise(b, peak);
    return b;
}

// ---- the catalogue -------------------------------------------------------------------------

struct Writer {
    std::filesystem::path dir;
    int count = 0;
    bool ok = true;
    void operator()(const std::string& name, const Buf& b) {
        // The write stands to the left of && so that it still runs after an earlier failure; the
        // other way round, the first failure would skip all later files. Once false, ok stays
        // false.
        ok = write_if_changed(dir / (name + ".wav"), wav_bytes(b, kRate)) && ok;
        ++count;
    }
};

// Reseeds both random sources for one clip: ours and the C library's that STK's noise and shakers use.
Rng seeded(const std::string& name) {
    std::uint64_t s = seed_of(name);
    std::srand(static_cast<unsigned>(s & 0x7fffffff));
    g_noise = Rng(s ^ 0x5bd1e995u);
    return Rng(s);
}

// A footstep on one kind of ground; `hard` is a running step.
Buf footstep(const std::string& kind, int variant, bool hard, Rng& r) {
    double p = r.range(0.9, 1.12), g = hard ? 1.0 : 0.7;
    Buf b;
    if (kind == "wood") {
        add(b, thump(0.25, 150 * p, 90 * p, 0.05), 0, 0.8 * g);
        add(b, noise_hit(0.2, 700 * p, 4.0, 0.001, 0.03), 0, 1.2 * g);
        add(b, noise_hit(0.15, 2300 * p, 3.0, 0.001, 0.012), 0, 0.4 * g);
        // Odd variants get a loose board, so two of the four steps creak, 30 ms after the foot
        // lands.
        if (variant % 2) add(b, creak(0.25, 90, 60, {520 * p, 1210 * p}, r, 0.1), frames(0.03), 0.25);
        reverb(b, 0.35, 0.12, 0.1);
    } else if (kind == "concrete") {
        add(b, noise_hit(0.15, 3200 * p, 1.5, 0.0005, 0.012), 0, 1.0 * g);
        add(b, noise_hit(0.15, 900 * p, 2.0, 0.0008, 0.02), 0, 0.6 * g);
        add(b, thump(0.15, 100 * p, 60, 0.03), 0, 0.5 * g);
        // Heel then toe.
        add(b, noise_hit(0.1, 4200 * p, 2.0, 0.0005, 0.008), frames(r.range(0.05, 0.08)), 0.45 * g);
        reverb(b, 0.55, 0.2, 0.2);
    } else if (kind == "grass") {
        // Seven short bursts scattered over the first 0.12 s, each with its own pitch and level,
        // blur into a swish instead of a single tap.
        for (int k = 0; k < 7; ++k)
            add(b, noise_hit(0.12, r.range(2500, 6000), 2.0, 0.004, 0.025), frames(r.range(0, 0.12)), r.range(0.3, 0.8) * g);
        add(b, thump(0.2, 90 * p, 60, 0.04, 0.006), 0, 0.5 * g);
    } else if (kind == "gravel") {
        add(b, shaker(9, 0.35, hard ? 1.0 : 0.7, 100, 90), 0, 1.0);
        add(b, shaker(11, 0.3, 0.5), frames(0.02), 0.6);
        add(b, thump(0.15, 110 * p, 70, 0.03), 0, 0.4 * g);
    } else if (kind == "carpet") {
        add(b, noise_hit(0.2, 350 * p, 0.8, 0.006, 0.04, Pass::low), 0, 1.0 * g);
        add(b, thump(0.2, 80 * p, 55, 0.05, 0.008), 0, 0.8 * g);
        add(b, noise_hit(0.15, 1800 * p, 2.0, 0.01, 0.03), frames(0.02), 0.08);
    } else {  // water
        add(b, noise_hit(0.35, 900 * p, 1.2, 0.01, 0.08), 0, 0.9 * g);
        add(b, shaker(21, 0.4, 0.9), 0, 0.7);
        for (int k = 0; k < 4; ++k)
            add(b, thump(0.12, r.range(700, 1400), r.range(300, 600), 0.02), frames(r.range(0.02, 0.25)), 0.3);
    }
    return one_shot(b, hard ? 0.7 : 0.55);
}

}  // namespace

// Renders and saves the clips in source order. A failed write does not stop the run: the rest are
// still made, and the failure shows in the return value, 0 for success and 1 otherwise.
int make_sounds(const std::filesystem::path& out) {
    // STK classes turn hertz and delay lengths into samples with this global rate as they are set
    // up, so it has to come before the first instrument.
    stk::Stk::setSampleRate(kRate);
    stk::Stk::showWarnings(false);
    Writer put{out / "audio"};

    // Footsteps: four variants a ground kind, walking and running.
    for (const char* kind : {"wood", "concrete", "grass", "gravel", "carpet", "water"})
        for (int run = 0; run < 2; ++run)
            for (int v = 1; v <= 4; ++v) {
                // Gives names such as foot/wood-1 and foot/wood-run-1: six grounds, two gaits and
                // four variants, 48 clips in all.
                std::string name = std::string("foot/") + kind + (run ? "-run-" : "-") + std::to_string(v);
                [[maybe_unused]] Rng r = seeded(name);
                put(name, footstep(kind, v, run, r));
            }

    // ---- the player ----
    {
        // r is not used in this block, but the call is still needed: it resets the noise stream
        // that noise_hit draws from. The same holds for the other clips marked maybe_unused.
        [[maybe_unused]] Rng r = seeded("player/land");
        Buf b;
        add(b, thump(0.4, 90, 45, 0.09), 0, 1.0);
        add(b, noise_hit(0.3, 400, 0.8, 0.002, 0.06, Pass::low), 0, 0.9);
        add(b, noise_hit(0.2, 2500, 1.5, 0.004, 0.04), frames(0.01), 0.2);
        put("player/land", one_shot(b, 0.75));
    }
    for (int k = 1; k <= 2; ++k) {
        // k = 2 is the small splash: the same layers with a shorter noise decay, half as many
        // droplets and a lower peak.
        std::string name = k == 1 ? "player/land-water" : "player/land-water-small";
        [[maybe_unused]] Rng r = seeded(name);
        Buf b;
        add(b, noise_hit(0.8, 700, 0.9, 0.005, k == 1 ? 0.18 : 0.08), 0, 1.0);
        add(b, shaker(21, 0.8, 1.0), 0, 0.8);
        for (int i = 0; i < (k == 1 ? 10 : 5); ++i)
            add(b, thump(0.1, r.range(600, 1500), r.range(250, 500), 0.02), frames(r.range(0.05, 0.6)), 0.25);
        put(name, one_shot(b, k == 1 ? 0.75 : 0.55));
    }
    {
        [[maybe_unused]] Rng r = seeded("player/jump");
        Buf b;
        add(b, noise_hit(0.25, 1200, 1.0, 0.03, 0.06), 0, 0.6);
        add(b, voice(0.25, [](double t) { return 170 - 60 * t; }, {600, 1100, 2500}, 0.85, r, 0.02, 0.12), 0, 0.8);
        put("player/jump", one_shot(b, 0.5));
    }
    for (int k = 1; k <= 2; ++k) {
        std::string name = "player/crouch-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        Buf b;
        for (int i = 0; i < 5; ++i) add(b, noise_hit(0.2, r.range(1200, 2500), 1.5, 0.03, 0.05), frames(r.range(0, 0.15)), r.range(0.4, 0.8));
        put(name, one_shot(b, 0.4));
    }
    // Tired breathing: in through the nose, out through the mouth, one breath a second and a bit.
    for (int k = 1; k <= 2; ++k) {
        std::string name = "player/breath-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        Buf b;
        add(b, voice(0.55, [](double) { return 120.0; }, {900, 1500}, 0.97, r, 0.2, 0.25), 0, 0.5);
        add(b, voice(0.6, [](double) { return 140.0; }, {700, 1200, 2600}, 0.93, r, 0.05, 0.4), frames(0.6), 0.9);
        put(name, one_shot(b, 0.45));
    }
    // Breaths start every 1.2 s, so the 2.4 s loop holds exactly two and the breath starting at
    // 2.4 s blends into the one at 0. Keep the length a multiple of the spacing. A breath takes
    // 0.5 s in and 0.55 s out from 0.55 s, which leaves 0.1 s of quiet before the next.
    put("player/breath-loop", loop(2.4, 0.3, 0.0, [](int n) {
        [[maybe_unused]] Rng r = seeded("player/breath-loop");
        Buf b(n, 0.0f);
        for (int at = 0; at < n; at += frames(1.2)) {
            add(b, voice(0.5, [](double) { return 120.0; }, {900, 1500}, 0.97, r, 0.18, 0.2), at, 0.5);
            add(b, voice(0.55, [](double) { return 140.0; }, {700, 1200, 2600}, 0.93, r, 0.05, 0.3), at + frames(0.55), 0.9);
        }
        // add has grown the buffer past n for the last breath; this brings it back to the
        // requested length.
        b.resize(n);
        return b;
    }, 0.45));
    for (int k = 1; k <= 3; ++k) {
        std::string name = "player/hurt-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        double f0 = r.range(190, 240), len = r.range(0.35, 0.55);
        std::vector<std::vector<double>> vowels = {{750, 1150, 2500}, {550, 900, 2400}, {650, 1700, 2600}};
        // The cry starts a quarter above f0, settles within about 0.2 s and then sinks: for f0 =
        // 200 it is 250 Hz at the start and about 188 Hz at 0.25 s. vowels has three entries, so
        // raising the loop count needs more of them.
        Buf b = voice(len, [=](double t) { return f0 * (1.0 + 0.25 * std::exp(-t * 12)) - 60 * t; }, vowels[k - 1], 0.25, r,
                      0.01, 0.2, 0.3);
        add(b, noise_hit(0.2, 1500, 0.8, 0.003, 0.05), 0, 0.15);
        reverb(b, 0.3, 0.1, 0.1);
        put(name, one_shot(b, 0.7));
    }
    // Heartbeat: lub-dub at 75 a minute, four beats.
    put("player/heartbeat", loop(3.2, 0.05, 0.0, [](int n) {
        [[maybe_unused]] Rng r = seeded("player/heartbeat");
        Buf b(n, 0.0f);
        // Cut between beats: the loop point falls in the quiet.
        for (int at = frames(0.4); at < n; at += frames(0.8)) {
            add(b, thump(0.25, 70, 38, 0.05, 0.01), at, 1.0);
            add(b, thump(0.2, 60, 35, 0.04, 0.01), at + frames(0.22), 0.6);
        }
        lowpass(b, 200);
        b.resize(n);
        return b;
    }, 0.8));
    for (int k = 1; k <= 2; ++k) {
        std::string name = "player/drink-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        Buf b;
        double at = 0;
        // Four swallows in the first clip and five in the second, with the gap drawn afresh each
        // time so they do not tick like a clock.
        for (int i = 0; i < 3 + k; ++i) {
            add(b, thump(0.18, r.range(380, 460), r.range(160, 220), 0.04, 0.01), frames(at), 0.8);
            add(b, noise_hit(0.25, 500, 1.0, 0.02, 0.05, Pass::low), frames(at), 0.3);
            add(b, shaker(21, 0.25, 0.5), frames(at + 0.05), 0.3);
            at += r.range(0.33, 0.45);
        }
        put(name, one_shot(b, 0.55));
    }
    for (int k = 1; k <= 2; ++k) {
        std::string name = "player/bandage-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        Buf b;
        // Tape pulled off the roll: fast crackle, then the wrap's rustle.
        Buf rip(frames(0.7));
        White w;
        stk::BiQuad f = biquad(Pass::band, 2200, 1.2);
        for (int i = 0; i < static_cast<int>(rip.size()); ++i) {
            // About one sample in fifty passes at full level and the rest at 0.15. The gate sits
            // after the filter, so its sharp edges survive as crackle instead of being smoothed
            // away.
            double t = i / double(kRate), crackle = r.uniform() < 0.02 ? 1.0 : 0.15;
            rip[i] = static_cast<float>(f.tick(w()) * crackle * smooth(t * 10) * smooth((0.7 - t) * 6));
        }
        add(b, rip, 0, 1.0);
        for (int i = 0; i < 6; ++i) add(b, noise_hit(0.25, r.range(900, 1800), 1.5, 0.04, 0.07), frames(0.75 + r.range(0, 0.8)), 0.5);
        put(name, one_shot(b, 0.5));
    }
    {
        [[maybe_unused]] Rng r = seeded("player/lighter");
        Buf b;
        add(b, noise_hit(0.05, 4000, 2.0, 0.0003, 0.004), 0, 0.8);                      // the cap
        add(b, modal(0.1, {3100, 5200, 7300}, 0.01, r), frames(0.02), 0.2);
        add(b, noise_hit(0.15, 6000, 1.0, 0.001, 0.03, Pass::high), frames(0.2), 0.9);   // the flint wheel
        add(b, noise_hit(0.5, 500, 0.7, 0.05, 0.15, Pass::low), frames(0.25), 0.6);      // the flame catching
        put("player/lighter", one_shot(b, 0.55));
    }
    {
        [[maybe_unused]] Rng r = seeded("player/candle-blow");
        Buf b = noise_hit(0.7, 900, 0.7, 0.12, 0.18);
        add(b, noise_hit(0.3, 250, 0.7, 0.02, 0.08, Pass::low), frames(0.45), 0.3);
        put("player/candle-blow", one_shot(b, 0.5));
    }
    {
        [[maybe_unused]] Rng r = seeded("player/scare");
        Buf b;
        // The cluster holds two pairs a semitone apart (233.1 with 246.9, 349.2 with 370.0) and
        // the octave of the lowest note, which makes it harsh. Each voice has its formants at
        // twice and four times its own pitch, and all rise by 2% a second, so the intervals stay
        // the same.
        for (double f : {233.1, 246.9, 349.2, 370.0, 466.2})
            add(b, voice(1.6, [=](double t) { return f * (1 + 0.02 * t); }, {f * 2, f * 4}, 0.1, r, 0.005, 1.0, 0.4), 0, 0.4);
        add(b, noise_hit(0.4, 300, 0.7, 0.001, 0.1, Pass::low), 0, 1.0);
        reverb(b, 0.8, 0.35, 1.0);
        put("player/scare", one_shot(b, 0.8));
    }
    for (int k = 1; k <= 4; ++k) {
        std::string name = "player/ladder-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        // One factor scales all four partials, so each rung has its own pitch while the ratios
        // that make it sound like the same metal stay fixed.
        double p = r.range(0.92, 1.08);
        Buf b = modal(0.5, {420 * p, 1150 * p, 2260 * p, 3720 * p}, 0.12, r);
        add(b, thump(0.15, 120, 70, 0.03), 0, 0.8);
        add(b, noise_hit(0.08, 2500, 1.5, 0.0005, 0.01), 0, 0.5);
        put(name, one_shot(b, 0.6));
    }
    {
        [[maybe_unused]] Rng r = seeded("player/pickup");
        Buf b;
        add(b, noise_hit(0.2, 1500, 1.2, 0.02, 0.04), 0, 0.6);
        add(b, thump(0.08, 700, 500, 0.015), frames(0.08), 0.4);
        put("player/pickup", one_shot(b, 0.5));
    }
    {
        // A mouse: three squeaks as it runs off across the boards.
        [[maybe_unused]] Rng r = seeded("ambience/mouse");
        Buf b;
        for (int k = 0; k < 3; ++k)
            add(b, thump(0.09, r.range(3300, 3900), r.range(2500, 2900), 0.025, 0.003), frames(0.11 * k + r.range(0, 0.03)),
                0.5);
        add(b, noise_hit(0.45, 5200, 2.0, 0.01, 0.15), frames(0.05), 0.25);
        put("ambience/mouse", one_shot(b, 0.55));
    }
    {
        // The doorbell: ding, then dong, a fifth below.
        [[maybe_unused]] Rng r = seeded("doors/bell");
        Buf b = modal(1.6, {880, 2210, 3300}, 0.45, r);
        add(b, modal(1.6, {587, 1475, 2200}, 0.55, r), frames(0.45), 1.0);
        reverb(b, 0.5, 0.2, 0.5);
        put("doors/bell", one_shot(b, 0.6));
    }

    // ---- doors and furniture ----
    for (int k = 1; k <= 3; ++k) {
        std::string name = "doors/creak-open-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        double len = r.range(1.1, 1.7);
        // The pulse rate climbs as the door swings, from 35-60 to 80-140 a second. The creak fades
        // in over its first eighth, which leaves room for the latch click at 0.
        Buf b = creak(len, r.range(35, 60), r.range(80, 140), {r.range(380, 460), r.range(900, 1100), r.range(1700, 2100)}, r);
        add(b, noise_hit(0.05, 2500, 2.0, 0.0005, 0.008), 0, 0.6);  // the latch
        reverb(b, 0.55, 0.18, 0.3);
        put(name, one_shot(b, 0.7));
    }
    for (int k = 1; k <= 2; ++k) {
        std::string name = "doors/close-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        Buf b = creak(0.5, 70, 40, {430, 1000}, r, 0.15);
        // The thud lands while the creak is in its closing fade, which runs from 0.4 to 0.5 s, so
        // the door seems to stop against the frame.
        int at = frames(0.45);
        add(b, thump(0.3, 110, 60, 0.05), at, 1.0);
        add(b, noise_hit(0.2, 600, 1.5, 0.001, 0.04), at, 0.9);
        add(b, modal(0.15, {2100, 3900}, 0.02, r), at + frames(0.02), 0.3);  // the latch
        reverb(b, 0.55, 0.18, 0.3);
        put(name, one_shot(b, 0.7));
    }
    for (int k = 1; k <= 2; ++k) {
        std::string name = "doors/slam-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        Buf b;
        add(b, thump(0.6, 95, 45, 0.12), 0, 1.0);
        add(b, noise_hit(0.4, 500, 1.0, 0.0005, 0.07), 0, 1.2);
        add(b, noise_hit(0.3, 2200, 1.2, 0.0005, 0.03), 0, 0.4);
        add(b, shaker(20, 0.3, 0.5), frames(0.03), 0.3);  // the frame rattling
        reverb(b, 0.75, 0.3, 0.8);
        put(name, one_shot(b, 0.85));
    }
    for (int k = 1; k <= 2; ++k) {
        std::string name = "doors/knock-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        Buf b;
        double at = 0;
        for (int i = 0; i < 3; ++i) {
            // One knock is built complete in h and then placed, so its thump and its tap share a
            // single offset and gain. The reverb runs once over all three, letting their tails
            // overlap.
            Buf h = thump(0.2, 210, 160, 0.04, 0.0008);
            add(h, noise_hit(0.1, 1100, 3.0, 0.0005, 0.015), 0, 0.8);
            add(b, h, frames(at), r.range(0.8, 1.0));
            at += r.range(0.2, 0.26);
        }
        reverb(b, 0.5, 0.15, 0.3);
        put(name, one_shot(b, 0.7));
    }
    for (int k = 1; k <= 2; ++k) {
        std::string name = "doors/locked-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        Buf b;
        double at = 0;
        for (int i = 0; i < 4; ++i) {
            add(b, modal(0.12, {r.range(1800, 2200), r.range(3300, 3900), 5600}, 0.02, r), frames(at), 0.7);
            add(b, thump(0.1, 160, 110, 0.02), frames(at), 0.6);
            at += r.range(0.08, 0.16);
        }
        add(b, shaker(20, 0.5, 0.6), 0, 0.5);
        put(name, one_shot(b, 0.7));
    }
    {
        [[maybe_unused]] Rng r = seeded("doors/kick");
        Buf b;
        add(b, thump(0.7, 80, 40, 0.14), 0, 1.0);
        add(b, noise_hit(0.5, 450, 0.9, 0.0003, 0.09), 0, 1.3);
        for (int i = 0; i < 8; ++i)  // splinters
            add(b, noise_hit(0.06, r.range(1500, 4000), 3.0, 0.0003, 0.008), frames(r.range(0.005, 0.12)), r.range(0.2, 0.5));
        reverb(b, 0.8, 0.3, 0.8);
        put("doors/kick", one_shot(b, 0.85));
    }
    for (int open = 1; open >= 0; --open)
        for (int k = 1; k <= 2; ++k) {
            std::string name = std::string("doors/drawer-") + (open ? "open-" : "close-") + std::to_string(k);
            [[maybe_unused]] Rng r = seeded(name);
            double len = r.range(0.35, 0.5);
            Buf slide(frames(len));
            White w;
            stk::BiQuad f = biquad(Pass::band, r.range(350, 500), 1.0);
            double grain = 0;
            for (int i = 0; i < static_cast<int>(slide.size()); ++i) {
                double t = i / double(kRate);
                // About one sample in a hundred starts a new scrape; the next line lets it fade by
                // half in roughly 690 samples, or 31 ms. Fresh scrapes overwrite old ones instead
                // of adding up, so the level stays bounded.
                if (r.uniform() < 0.01) grain = r.range(0.4, 1.0);
                grain *= 0.999;
                slide[i] = static_cast<float>(f.tick(w()) * (0.4 + grain) * smooth(t * 15) * smooth((len - t) * 15));
            }
            Buf b = slide;
            int end = frames(len);
            // The stop comes exactly where the slide has faded out. It is twice as loud when
            // closing, where the drawer hits the cabinet.
            add(b, thump(0.15, open ? 180 : 140, 100, 0.03), end, open ? 0.5 : 1.0);
            add(b, noise_hit(0.1, 1400, 2.0, 0.0005, 0.015), end, 0.5);
            reverb(b, 0.4, 0.12, 0.15);
            put(name, one_shot(b, 0.6));
        }
    for (int open = 1; open >= 0; --open) {
        std::string name = std::string("doors/cabinet-") + (open ? "open" : "close");
        [[maybe_unused]] Rng r = seeded(name);
        // Opening speeds the creak up and has its click at the start; closing slows it down and
        // has the click at 0.42 s, near the end.
        Buf b = creak(0.45, open ? 60 : 90, open ? 110 : 50, {700, 1600}, r, 0.2);
        add(b, modal(0.1, {2600, 4300}, 0.015, r), open ? 0 : frames(0.42), 0.5);
        add(b, thump(0.12, 220, 150, 0.02), open ? 0 : frames(0.42), 0.6);
        put(name, one_shot(b, 0.55));
    }
    {
        [[maybe_unused]] Rng r = seeded("doors/fridge-open");
        Buf b;
        Buf pop = noise_hit(0.25, 300, 0.7, 0.03, 0.05, Pass::low);  // the seal letting go
        add(b, pop, 0, 1.0);
        add(b, noise_hit(0.4, 1200, 0.8, 0.05, 0.12), frames(0.05), 0.25);
        Buf hum(frames(0.9));
        stk::SineWave s;
        s.setFrequency(100);
        // The hum eases in over 0.25 s but has no fade at its end. It is the last layer to finish,
        // so the fade in one_shot is what keeps it from stopping with a click.
        for (int i = 0; i < static_cast<int>(hum.size()); ++i) hum[i] = static_cast<float>(s.tick() * 0.08 * smooth(i / double(kRate) * 4));
        add(b, hum, frames(0.1), 1.0);
        put("doors/fridge-open", one_shot(b, 0.55));
    }
    {
        [[maybe_unused]] Rng r = seeded("doors/fridge-close");
        Buf b;
        add(b, thump(0.3, 90, 55, 0.06), 0, 1.0);
        add(b, noise_hit(0.2, 350, 0.8, 0.004, 0.05, Pass::low), 0, 0.9);
        add(b, modal(0.2, {900, 2300, 3700}, 0.04, r), 0, 0.2);
        put("doors/fridge-close", one_shot(b, 0.6));
    }
    {
        [[maybe_unused]] Rng r = seeded("doors/switch");
        Buf b;
        add(b, noise_hit(0.03, 3000, 3.0, 0.0002, 0.003), 0, 1.0);
        add(b, modal(0.05, {2800, 5100}, 0.006, r), 0, 0.4);
        add(b, noise_hit(0.03, 2000, 3.0, 0.0002, 0.003), frames(0.035), 0.6);
        put("doors/switch", one_shot(b, 0.5));
    }

    // ---- ambience ----
    put("ambience/rain", loop(8.0, 0.5, 0.5, [](int n) {
        [[maybe_unused]] Rng r = seeded("ambience/rain");
        White w;
        stk::BiQuad lo = biquad(Pass::low, 3500, 0.6), hi = biquad(Pass::high, 300, 0.6);
        Buf b(n);
        for (int i = 0; i < n; ++i) b[i] = static_cast<float>(hi.tick(lo.tick(w())) * 0.35);
        // For the 9 s render this makes 661 drops, one every 14 ms on average, at random places. A
        // drop near the end runs past n, which is why the buffer is resized below.
        for (int i = 0; i < n / 300; ++i) add(b, noise_hit(0.03, r.range(2000, 6000), 4.0, 0.0003, 0.004), r.below(n), r.range(0.1, 0.5));
        stk::Shakers drops(21);
        drops.noteOn(21, 1.0);
        for (int i = 0; i < n; ++i) {
            // A shaker's energy dies away after a strike, so it is struck again every half second
            // to last through the loop.
            if (i % frames(0.5) == 0) drops.noteOn(21, 0.8);
            b[i] += static_cast<float>(drops.tick() * 0.3);
        }
        b.resize(n);
        return b;
    }, 0.5));
    put("ambience/wind", loop(10.0, 1.0, 0.5, [](int n) {
        [[maybe_unused]] Rng r = seeded("ambience/wind");
        White w;
        stk::BiQuad f = biquad(Pass::band, 400, 4.0), g = biquad(Pass::band, 900, 6.0);
        Buf b(n);
        for (int i = 0; i < n; ++i) {
            // The weights add up so that gust stays within 0..1. That bounds the sweeps below to
            // 250-600 Hz and 600-1300 Hz, and the level to 0.3-1.3.
            double t = i / double(kRate), gust = 0.5 + 0.35 * std::sin(t * 0.63) + 0.15 * std::sin(t * 1.7 + 1);
            // Retuning every 64 samples, about 3 ms, is fine enough for so slow a sweep and saves
            // the trigonometry per sample. It also fires at sample 0, so the tunings given at
            // construction are replaced at once.
            if (i % 64 == 0) {
                retune(f, Pass::band, 250 + 350 * gust, 4.0);
                retune(g, Pass::band, 600 + 700 * gust, 8.0);
            }
            double x = w();
            b[i] = static_cast<float>((f.tick(x) + 0.5 * g.tick(x)) * (0.3 + gust));
        }
        return b;
    }, 0.5));
    for (int k = 1; k <= 2; ++k) {
        std::string name = "ambience/house-" + std::to_string(k);
        // The lambda captures name and k by reference, which works because loop calls it before
        // returning. The 50 Hz hum makes 600 whole cycles in 12 s, so it meets itself in phase at
        // the seam.
        put(name, loop(12.0, 1.0, 1.0, [&](int n) {
            [[maybe_unused]] Rng r = seeded(name);
            White w;
            stk::BiQuad lo = biquad(Pass::low, k == 1 ? 180 : 260, 0.7);
            stk::SineWave hum;
            hum.setFrequency(50);
            Buf b(n);
            for (int i = 0; i < n; ++i) b[i] = static_cast<float>(lo.tick(w()) * 0.6 + hum.tick() * (k == 1 ? 0.04 : 0.015));
            // Now and then the house settles: a creak somewhere far off.
            for (int c = 0; c < 2 + k; ++c) {
                Buf cr = creak(r.range(0.4, 0.9), r.range(30, 50), r.range(50, 80), {r.range(300, 500), r.range(800, 1200)}, r);
                reverb(cr, 0.8, 0.5, 0.5);
                // Of the 14 s rendered, creaks start between 1 and 11 s. With at most 0.9 s of
                // creak and 0.5 s of tail they are over by 12.4 s, before the stretch from 13 s on
                // that is folded into the head.
                add(b, cr, frames(1.0) + r.below(n - frames(4.0)), 0.12);
            }
            b.resize(n);
            return b;
        }, 0.35));
    }
    for (int k = 1; k <= 3; ++k) {
        std::string name = "ambience/thunder-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        double len = r.range(4.0, 6.0);
        Buf b;
        // The sharp crack is heard in the first clip only; for the others the gain is 0. They
        // still render it, so all three use up the same amount of noise before the rumbles.
        add(b, noise_hit(0.4, 2500, 0.7, 0.002, 0.08), 0, 0.4 * (k == 1));
        for (int i = 0; i < 14; ++i) {
            double at = r.range(0.0, len * 0.6);
            // Each rumble starts in the first 60% of the clip and is sized to end with it. Later
            // ones are fainter, 0.37 of the level for a start at 2 s, so the thunder rolls away.
            add(b, noise_hit(len - at, r.range(60, 220), 0.8, r.range(0.05, 0.3), r.range(0.3, 1.2), Pass::low), frames(at),
                r.range(0.4, 1.0) * std::exp(-at / 2.0));
        }
        reverb(b, 0.9, 0.3, 1.0);
        put(name, one_shot(b, 0.85));
    }
    {
        [[maybe_unused]] Rng r = seeded("ambience/lightning");
        Buf b;
        add(b, noise_hit(0.3, 3000, 0.5, 0.0003, 0.04, Pass::high), 0, 1.0);
        for (int i = 0; i < 30; ++i)
            add(b, noise_hit(0.03, r.range(1500, 6000), 2.0, 0.0003, 0.006), frames(r.range(0, 0.5)), r.range(0.2, 0.7));
        add(b, noise_hit(1.5, 120, 0.7, 0.01, 0.4, Pass::low), frames(0.05), 1.2);
        reverb(b, 0.9, 0.3, 0.8);
        put("ambience/lightning", one_shot(b, 0.85));
    }

    // ---- the Doctor ----
    for (int k = 1; k <= 4; ++k) {
        std::string name = "doctor/step-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        double p = r.range(0.9, 1.1);
        Buf b;
        add(b, thump(0.35, 110 * p, 55, 0.08), 0, 1.0);
        add(b, noise_hit(0.25, 500 * p, 2.5, 0.001, 0.04), 0, 1.1);
        add(b, noise_hit(0.1, 2800, 2.0, 0.0005, 0.01), 0, 0.3);
        reverb(b, 0.6, 0.2, 0.3);
        put(name, one_shot(b, 0.8));
    }
    // Slow, wet breathing over a rasp that never stops: four breaths, none the same, in a loop long
    // enough that its turn is not heard.
    put("doctor/breath", loop(7.6, 0.4, 0.0, [](int n) {
        [[maybe_unused]] Rng r = seeded("doctor/breath");
        Buf b(n, 0.0f);
        White w;
        stk::BiQuad rasp = biquad(Pass::band, 420, 1.2), hiss = biquad(Pass::band, 1700, 0.9);
        for (int i = 0; i < n; ++i) {
            double t = i / double(kRate);
            double swell = 0.6 + 0.4 * std::sin(2 * kPi * t / 3.8 + 0.5 * std::sin(t * 1.3));
            b[i] = static_cast<float>((rasp.tick(w()) * 0.16 + hiss.tick(w()) * 0.05) * swell);
        }
        double at = 0;
        // Breaths follow one another with random lengths and pauses until 0.2 s before the end of
        // the render, so no breath starts in that last sliver. The final one may run over and is
        // cut by the resize.
        for (int k = 0; at < n / double(kRate) - 0.2; ++k) {
            double in = r.range(0.7, 1.0), out = r.range(0.8, 1.2), p = r.range(60, 75);
            // Breathing in, the pitch and formants rise, and the squared shape holds the movement
            // back until late. Breathing out, both fall, and the square root makes most of the
            // formant change come early.
            add(b, voice(in, [=](double t) { return p + 4 * t; }, {330, 780}, 0.85, r, 0.25, 0.3, 0.5, {420, 950},
                         [](double u) { return u * u; }), frames(at), 0.65);
            add(b, voice(out, [=](double t) { return p - 3 - 10 * t; }, {480, 1050, 2300}, 0.72, r, 0.08, 0.5, 0.6,
                         {380, 850, 2100}, [](double u) { return std::sqrt(u); }), frames(at + in + 0.05), 1.0);
            at += in + out + r.range(0.0, 0.4);
        }
        b.resize(n);
        return b;
    }, 0.6));
    // Moans that move: the pitch sags and wavers, the mouth goes from one vowel to another.
    const std::vector<std::vector<double>> mouths = {{400, 800, 2400}, {700, 1150, 2500}, {350, 650, 2300}, {550, 1700, 2500}};
    for (int k = 1; k <= 3; ++k) {
        std::string name = "doctor/voice-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        double f0 = r.range(70, 100), len = r.range(1.1, 1.8);
        // Each clip glides from one vowel set to the next in the list: 0 to 1, 1 to 2, 2 to 3. The
        // modulo keeps the indices valid if more clips are added.
        const auto& from = mouths[(k - 1) % mouths.size()];
        const auto& to = mouths[k % mouths.size()];
        Buf b = voice(len, [=](double t) { return f0 * (1 + 0.12 * std::sin(t * 5.0 + k) + 0.05 * std::sin(t * 13.0)) - 18 * t; },
                      from, 0.2, r, 0.06, 0.3, 0.8, to, [](double u) { return 0.5 - 0.5 * std::cos(kPi * u); });
        reverb(b, 0.6, 0.2, 0.4);
        put(name, one_shot(b, 0.8));
    }
    for (int k = 1; k <= 2; ++k) {
        std::string name = "doctor/whoosh-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        double len = r.range(0.35, 0.5);
        White w;
        stk::BiQuad f = biquad(Pass::band, 300, 2.0);
        Buf b(frames(len));
        for (int i = 0; i < static_cast<int>(b.size()); ++i) {
            // e rises from 0 to 1 at the middle and falls back. Its square drives both the centre,
            // 300 to 2100 Hz and back, and the level, so the pass is loudest where it is
            // brightest.
            double u = i / double(b.size()), e = std::sin(u * kPi);
            if (i % 32 == 0) retune(f, Pass::band, 300 + 1800 * e * e, 2.0);
            b[i] = static_cast<float>(f.tick(w()) * e * e);
        }
        put(name, one_shot(b, 0.7));
    }
    for (int k = 1; k <= 2; ++k) {
        std::string name = "doctor/hit-" + std::to_string(k);
        [[maybe_unused]] Rng r = seeded(name);
        Buf b;
        add(b, thump(0.4, 130, 50, 0.07), 0, 1.0);
        add(b, noise_hit(0.3, 700, 1.0, 0.0005, 0.05), 0, 1.0);
        add(b, shaker(9, 0.2, 0.8), 0, 0.4);  // crunch
        add(b, voice(0.35, [](double t) { return 220 - 80 * t; }, {700, 1200, 2500}, 0.3, r, 0.01, 0.15, 0.4), frames(0.05), 0.5);
        reverb(b, 0.5, 0.15, 0.3);
        put(name, one_shot(b, 0.85));
    }
    {
        [[maybe_unused]] Rng r = seeded("doctor/drag-out");
        double len = 2.2;
        White w;
        stk::BiQuad f = biquad(Pass::band, 600, 0.9);
        Buf b(frames(len));
        for (int i = 0; i < static_cast<int>(b.size()); ++i) {
            // The pull swells about 1.4 times a second, giving roughly three heaves before the
            // thud at 1.9 s.
            double t = i / double(kRate), pull = 0.5 + 0.5 * std::sin(t * 9.0);
            b[i] = static_cast<float>(f.tick(w()) * pull * smooth(t * 5) * smooth((len - t) * 3));
        }
        add(b, voice(0.5, [](double t) { return 210 - 60 * t; }, {650, 1100, 2500}, 0.3, r, 0.01, 0.2, 0.3), frames(0.1), 0.6);
        add(b, thump(0.4, 90, 45, 0.09), frames(1.9), 0.9);
        reverb(b, 0.5, 0.15, 0.3);
        put("doctor/drag-out", one_shot(b, 0.8));
    }

    // ---- music: slow drones and pulses ----
    auto drone = [](int n, std::vector<double> notes, double lfo_cycles, double len, Rng& r) {
        Buf b(n, 0.0f);
        for (std::size_t k = 0; k < notes.size(); ++k) {
            for (double detune : {-0.004, 0.0, 0.005}) {
                stk::BlitSaw saw(notes[k] * (1 + detune));
                stk::BiQuad f = biquad(Pass::low, notes[k] * 3, 0.7);
                double ph = r.uniform() * 2 * kPi;
                for (int i = 0; i < n; ++i) {
                    double t = i / double(kRate);
                    double swell = 0.55 + 0.45 * std::sin(2 * kPi * lfo_cycles * (k + 1) * t / len + ph);
                    b[i] += static_cast<float>(f.tick(saw.tick()) * swell * 0.15 / (1 + k * 0.4));
                }
            }
        }
        return b;
    };
    put("music/menu", loop(24.0, 2.0, 3.0, [&](int n) {
        [[maybe_unused]] Rng r = seeded("music/menu");
        Buf b = drone(n, {55.0, 82.4, 130.8, 196.0}, 1, 24.0, r);
        // A far bell every six seconds.
        for (int at = frames(3.0); at < n; at += frames(6.0))
            add(b, modal(4.0, {440, 1187, 2230, 3500}, 1.2, r), at, 0.06);
        reverb(b, 0.9, 0.35);
        b.resize(n);
        return b;
    }, 0.6));
    put("music/loading", loop(16.0, 1.5, 3.0, [&](int n) {
        [[maybe_unused]] Rng r = seeded("music/loading");
        Buf b = drone(n, {49.0, 73.4, 116.5}, 1, 16.0, r);
        // One beat a second over a loop of 16 whole seconds, so the pulse carries on evenly
        // through the turn.
        for (int at = frames(0.5); at < n; at += frames(1.0)) add(b, thump(0.6, 60, 40, 0.15, 0.01), at, 0.35);
        reverb(b, 0.85, 0.3);
        b.resize(n);
        return b;
    }, 0.6));
    put("music/chase", loop(16.0, 0.5, 3.0, [&](int n) {
        [[maybe_unused]] Rng r = seeded("music/chase");
        Buf b = drone(n, {41.2, 61.7, 87.3, 277.2, 293.7}, 2, 16.0, r);
        const double beat = 0.5;  // 120 a minute
        std::vector<double> bass = {41.2, 41.2, 43.7, 41.2, 49.0, 41.2, 43.7, 38.9};
        // 19.5 s is the whole render: 3 of settling, 16 of loop and 0.5 of cross-fade. Change the
        // loop's figures and this limit has to follow. The bass pattern lasts eight beats, or 4 s,
        // and so fits the loop four times.
        for (int i = 0; i * beat < 16.0 + 3.5; ++i) {
            // Starting a quarter of a second in keeps the kick and bass off the loop point; the
            // hiss two lines down fills the gaps between kicks.
            int at = frames(i * beat + beat / 2);
            add(b, thump(0.4, 90, 45, 0.08, 0.003), at, 0.9);
            add(b, noise_hit(0.08, 5000, 1.0, 0.0005, 0.015, Pass::high), at + frames(beat / 2), 0.25);
            Buf note = voice(beat * 0.9, [&](double) { return bass[i % bass.size()] * 2; }, {200, 500}, 0.0, r, 0.005, 0.1, 0.5);
            add(b, note, at, 0.35);
            if (i % 8 == 4) add(b, noise_hit(0.5, 900, 0.6, 0.002, 0.2), at, 0.3);
        }
        reverb(b, 0.7, 0.25);
        b.resize(n);
        return b;
    }, 0.7));
    // The levels' music: darker and sparser than the menu's, made to sit under the ambience.
    // The road: a low minor drone that breathes, and now and then a far, low struck note.
    put("music/road", loop(32.0, 3.0, 3.0, [&](int n) {
        [[maybe_unused]] Rng r = seeded("music/road");
        Buf b = drone(n, {36.7, 55.0, 87.3}, 1, 32.0, r);
        // The four notes share the same partial ratios, about 1 : 2.7 : 5.08, so they sound like
        // one object struck at different pitches. They are played in turn, 5 to 8 s apart.
        const std::vector<std::vector<double>> notes = {{146.8, 396.4, 745.0}, {130.8, 353.2, 664.0},
                                                        {110.0, 297.0, 558.3}, {138.6, 374.2, 703.6}};
        int k = 0;
        for (int at = frames(2.0); at < n; at += frames(5.0 + 3.0 * r.uniform()), ++k)
            add(b, modal(5.0, notes[k % notes.size()], 1.8, r), at, 0.05);
        reverb(b, 0.95, 0.4);
        b.resize(n);
        return b;
    }, 0.55));
    // The house: close and thin; a high pair rubbing a semitone apart over a floor hum, a wooden tick
    // or two in the dark.
    put("music/house", loop(24.0, 3.0, 3.0, [&](int n) {
        [[maybe_unused]] Rng r = seeded("music/house");
        Buf b = drone(n, {41.2, 61.7}, 1, 24.0, r);
        for (double f : {329.6, 349.2}) {
            stk::SineWave s;
            s.setFrequency(f);
            double ph = r.uniform() * 2 * kPi;
            for (int i = 0; i < n; ++i) {
                double t = i / double(kRate);
                // Each of the two tones swells twice per 24 s from its own random phase, so at
                // times both are heard and rub, and at times one is nearly alone.
                b[i] += static_cast<float>(s.tick() * 0.035 * (0.5 + 0.5 * std::sin(2 * kPi * 2 * t / 24.0 + ph)));
            }
        }
        for (int at = frames(1.5); at < n; at += frames(3.5 + 4.0 * r.uniform()))
            add(b, noise_hit(0.12, 900 + 600 * r.uniform(), 3.0, 0.001, 0.03), at, 0.15);
        reverb(b, 0.7, 0.3);
        b.resize(n);
        return b;
    }, 0.5));
    // The escape: a slow heartbeat pulse under a rising, unresolved chord; tenser than the road,
    // slower than the chase.
    put("music/escape", loop(16.0, 1.0, 3.0, [&](int n) {
        [[maybe_unused]] Rng r = seeded("music/escape");
        Buf b = drone(n, {46.2, 69.3, 92.5, 138.6, 146.8}, 2, 16.0, r);
        const double beat = 60.0 / 84.0;
        // 20 s covers the whole render of 3 + 16 + 1. The second thump follows the first by 0.22
        // s, the same gap as in the player's heartbeat.
        for (int i = 0; i * beat < 16.0 + 4.0; ++i) {
            int at = frames(i * beat + 0.2);
            add(b, thump(0.35, 80, 42, 0.07, 0.003), at, 0.6);
            add(b, thump(0.3, 70, 40, 0.06, 0.003), at + frames(0.22), 0.35);
        }
        reverb(b, 0.8, 0.3);
        b.resize(n);
        return b;
    }, 0.6));

    // ---- vehicles, machines and the rest ----
    // An engine: firing pulses through the block's body, a rattle on each stroke; the revs drift a
    // little and come back, so a loop several seconds long has no beat of its own.
    auto engine_loop = [](const std::string& name, double fire_hz, double rough, double len) {
        return loop(len, 0.3, 0.2, [=](int n) {
            [[maybe_unused]] Rng r = seeded(name);
            White w;
            stk::BiQuad body = biquad(Pass::low, fire_hz * 6, 1.5), rattle = biquad(Pass::band, 1800, 2.0),
                        whine = biquad(Pass::band, fire_hz * 14, 8.0);
            Buf b(n);
            double ph = 0;
            for (int i = 0; i < n; ++i) {
                double t = i / double(kRate);
                double revs = 1.0 + 0.05 * std::sin(2 * kPi * t / 3.1) + 0.03 * std::sin(2 * kPi * t / 1.7 + 1.0) +
                              0.015 * std::sin(2 * kPi * t / 0.53);
                ph += fire_hz * revs / kRate;
                double pulse = 0;
                if (ph >= 1) {
                    ph -= 1;
                    pulse = 1.0 + rough * r.bipolar();
                }
                double x = body.tick(pulse * 8 + w() * 0.2);
                double shake = rough * (0.25 + 0.1 * std::sin(2 * kPi * t / 2.3));
                // tanh holds the body within -1..1 so that a strong stroke saturates instead of
                // dominating the peak. The rattle is open during the first 30% of each stroke,
                // which ties it to the firing.
                b[i] = static_cast<float>(std::tanh(x * 2) + rattle.tick(w()) * shake * (ph < 0.3) +
                                          whine.tick(w()) * 0.05 * revs);
            }
            return b;
        }, 0.6);
    };
    put("car/engine", engine_loop("car/engine", 32.0, 0.15, 7.0));
    put("machines/generator", engine_loop("machines/generator", 25.0, 0.4, 5.0));
    {
        [[maybe_unused]] Rng r = seeded("car/brake");
        double len = 1.6;
        stk::SineWave s;
        White w;
        stk::BiQuad f = biquad(Pass::band, 1300, 3.0);
        Buf b(frames(len));
        for (int i = 0; i < static_cast<int>(b.size()); ++i) {
            double t = i / double(kRate);
            // The squeal flutters by 60 Hz about six times a second while it sinks from 1250 Hz to
            // roughly 1010 Hz at the end.
            s.setFrequency(1250 + 60 * std::sin(t * 38) - 150 * t);
            b[i] = static_cast<float>((s.tick() * 0.5 + f.tick(w()) * 0.8) * smooth(t * 8) * smooth((len - t) * 3));
        }
        put("car/brake", one_shot(b, 0.7));
    }
    // Returns an unfinished layer, without reverb or a set peak, so it can be a clip of its own or
    // part of the crash. The caller's r is used by reference and moves on with each shard.
    auto glass = [](Rng& r, double len) {
        Buf b;
        add(b, noise_hit(0.2, 5000, 0.7, 0.0003, 0.03, Pass::high), 0, 1.0);
        for (int i = 0; i < 40; ++i)
            add(b, modal(0.3, {r.range(2500, 4000), r.range(4500, 7000), r.range(7000, 9500)}, r.range(0.02, 0.08), r),
                frames(r.range(0, len) * r.uniform()), r.range(0.1, 0.4));
        return b;
    };
    {
        [[maybe_unused]] Rng r = seeded("car/glass");
        Buf b = glass(r, 1.2);
        reverb(b, 0.4, 0.1, 0.3);
        put("car/glass", one_shot(b, 0.75));
    }
    {
        [[maybe_unused]] Rng r = seeded("car/crash");
        Buf b;
        add(b, thump(1.2, 70, 30, 0.3), 0, 1.0);
        add(b, noise_hit(1.5, 600, 0.6, 0.001, 0.35), 0, 1.4);
        // Ten struck pieces with their own partials and decays, spread over 0.8 s, stand for metal
        // still falling after the first blow.
        for (int i = 0; i < 10; ++i)
            add(b, modal(0.8, {r.range(200, 400), r.range(700, 1100), r.range(1500, 2500)}, r.range(0.1, 0.3), r),
                frames(r.range(0, 0.8)), r.range(0.2, 0.5));
        add(b, glass(r, 1.0), frames(0.05), 0.5);
        reverb(b, 0.6, 0.2, 0.8);
        put("car/crash", one_shot(b, 0.88));
    }
    put("machines/fuel-pour", loop(3.0, 0.3, 0.2, [](int n) {
        [[maybe_unused]] Rng r = seeded("machines/fuel-pour");
        White w;
        stk::BiQuad f = biquad(Pass::band, 700, 1.2);
        Buf b(n);
        for (int i = 0; i < n; ++i) b[i] = static_cast<float>(f.tick(w()) * 0.3);
        // Blips come at uneven gaps of 0.06 to 0.14 s, so the gurgle has no steady beat. Those
        // near the end overrun n and are cut below.
        for (int at = frames(0.03); at < n; at += frames(r.range(0.06, 0.14)))
            add(b, thump(0.1, r.range(350, 700), r.range(200, 320), 0.02, 0.005), at, r.range(0.3, 0.7));
        b.resize(n);
        return b;
    }, 0.55));
    {
        [[maybe_unused]] Rng r = seeded("ui/swipe");
        double len = 0.25;
        White w;
        stk::BiQuad f = biquad(Pass::band, 800, 1.5);
        Buf b(frames(len));
        for (int i = 0; i < static_cast<int>(b.size()); ++i) {
            double u = i / double(b.size()), e = std::sin(u * kPi);
            // The centre climbs steadily from 600 towards 3600 Hz while the level swells and
            // fades, which gives the swipe a direction, unlike the doctor's whoosh, whose sweep
            // returns.
            if (i % 32 == 0) retune(f, Pass::band, 600 + 3000 * u, 1.5);
            b[i] = static_cast<float>(f.tick(w()) * e * e);
        }
        put("ui/swipe", one_shot(b, 0.6));
    }
    {
        [[maybe_unused]] Rng r = seeded("ui/click");
        Buf b;
        add(b, thump(0.04, 1800, 1200, 0.006, 0.0003), 0, 1.0);
        add(b, noise_hit(0.02, 4000, 2.0, 0.0002, 0.002), 0, 0.4);
        // A little room after it, so the click does not sound pasted on.
        reverb(b, 0.5, 0.25, 0.3);
        put("ui/click", one_shot(b, 0.5));
    }

    // count includes clips whose write failed, so the number printed is what was rendered; the
    // return value tells whether all of it was saved.
    std::cout << "content: " << put.count << " clips under " << put.dir.string() << "\n";
    return put.ok ? 0 : 1;
}

}  // namespace content
