// Compares PitchTracker with aubio's YIN variants on rendered guitar notes.
//
//   bench_pitch write-midi <file.mid>
//   bench_pitch run <render.raw> [--hop N] [--extra-hops N,N] [--methods a,b]
//                               [--tuning ratio,clarity,lowpass,gate] [--per-program]
//
// The render is FluidSynth's raw 32-bit float stereo output of the MIDI file at 48 kHz.

#include "PitchTracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr std::size_t kWindow = 4096;
constexpr int kFirstProgram = 24;  // General MIDI guitars: 24..31
constexpr int kLastProgram = 31;
constexpr int kLowNote = 40;
constexpr int kHighNote = 88;
constexpr int kLeadInMs = 500;
constexpr int kHoldMs = 1500;
constexpr int kSpacingMs = 2300;  // hold plus release tail plus silence
constexpr float kPeak = 0.5f;     // per-note normalisation
constexpr float kMinRms = 0.02f;  // the game's lowest amplitude threshold
constexpr double kJudgedFrom = 0.1, kJudgedTo = 1.2;  // seconds after the onset
constexpr double kQuietRms = 1e-5;  // a clean window this quiet holds no note

struct Note {
    int program;
    int key;
    std::int64_t scheduled;  // sample index of the note-on
    std::int64_t onset = 0;  // first audible sample
    std::int64_t end = 0;    // next note's note-on
    double rms = 0;          // over the held part, after normalisation
    bool audible = true;     // the sound font lacks a few high notes on some programs
};

std::vector<Note> schedule()
{
    std::vector<Note> notes;
    int i = 0;
    for (int program = kFirstProgram; program <= kLastProgram; ++program)
        for (int key = kLowNote; key <= kHighNote; ++key, ++i)
            notes.push_back({program, key, std::int64_t(kLeadInMs + i * kSpacingMs) * kRate / 1000});
    return notes;
}

// ---- MIDI ---------------------------------------------------------------------------

void putVarLen(std::string &out, std::uint32_t v)
{
    char bytes[5];
    int n = 0;
    bytes[n++] = char(v & 0x7f);
    while (v >>= 7)
        bytes[n++] = char((v & 0x7f) | 0x80);
    while (n)
        out += bytes[--n];
}

void putBE(std::string &out, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xff);
}

// One tick is one millisecond: 1000 ticks per quarter note at 60 BPM.
void writeMidi(const std::string &path)
{
    struct Event {
        std::uint32_t ms;
        std::string bytes;
    };
    std::vector<Event> events;
    events.push_back({0, std::string("\xff\x51\x03\x0f\x42\x40", 6)});   // 1 000 000 us per quarter
    events.push_back({0, std::string("\xb0\x5b\x00", 3)});               // reverb send off
    events.push_back({0, std::string("\xb0\x5d\x00", 3)});               // chorus send off
    int i = 0;
    for (int program = kFirstProgram; program <= kLastProgram; ++program) {
        for (int key = kLowNote; key <= kHighNote; ++key, ++i) {
            const std::uint32_t on = std::uint32_t(kLeadInMs + i * kSpacingMs);
            if (key == kLowNote)
                events.push_back({on - 100, std::string{char(0xc0), char(program)}});
            events.push_back({on, std::string{char(0x90), char(key), char(100)}});
            events.push_back({on + kHoldMs, std::string{char(0x80), char(key), char(0)}});
        }
    }
    const std::uint32_t last = std::uint32_t(kLeadInMs + i * kSpacingMs);
    events.push_back({last, std::string("\xff\x2f\x00", 3)});
    std::stable_sort(events.begin(), events.end(),
                     [](const Event &a, const Event &b) { return a.ms < b.ms; });

    std::string track;
    std::uint32_t now = 0;
    for (const Event &e : events) {
        putVarLen(track, e.ms - now);
        now = e.ms;
        track += e.bytes;
    }
    std::string file = "MThd";
    putBE(file, 6, 4);
    putBE(file, 0, 2);     // format 0
    putBE(file, 1, 2);     // one track
    putBE(file, 1000, 2);  // ticks per quarter
    file += "MTrk";
    putBE(file, std::uint32_t(track.size()), 4);
    file += track;
    std::ofstream(path, std::ios::binary) << file;
}

// ---- Test material ------------------------------------------------------------------

std::vector<float> loadDownmixed(const std::string &path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    const auto bytes = std::size_t(in.tellg());
    std::vector<float> stereo(bytes / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(stereo.data()), std::streamsize(stereo.size() * sizeof(float)));
    std::vector<float> mono(stereo.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return mono;
}

void prepareNotes(std::vector<float> &audio, std::vector<Note> &notes)
{
    const auto total = std::int64_t(audio.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Note &n = notes[i];
        n.end = i + 1 < notes.size() ? notes[i + 1].scheduled : total;
        n.end = std::min(n.end, total);
        float peak = 0;
        for (std::int64_t s = n.scheduled; s < n.end; ++s)
            peak = std::max(peak, std::fabs(audio[s]));
        if (peak < 1e-4f) {
            // Its stretch stays in the run as silence, and under noise as noise.
            n.audible = false;
            n.onset = n.scheduled;
            n.rms = i > 0 ? notes[i - 1].rms : 0.1;
            continue;
        }
        const float gain = kPeak / peak;
        for (std::int64_t s = n.scheduled; s < n.end; ++s)
            audio[s] *= gain;
        n.onset = n.scheduled;
        while (n.onset < n.end && std::fabs(audio[n.onset]) < 0.01f * kPeak)
            ++n.onset;
        const std::int64_t heldEnd = std::min(n.end, n.onset + std::int64_t(kHoldMs) * kRate / 1000);
        double sum = 0;
        for (std::int64_t s = n.onset; s < heldEnd; ++s)
            sum += double(audio[s]) * audio[s];
        n.rms = std::sqrt(sum / double(std::max<std::int64_t>(1, heldEnd - n.onset)));
    }
}

// White noise at the given SNR against each note's own RMS, over the note and the
// silence that follows it.
std::vector<float> withNoise(const std::vector<float> &clean, const std::vector<Note> &notes, double snrDb,
                             unsigned seed)
{
    std::vector<float> out = clean;
    std::mt19937 rng(seed);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    for (const Note &n : notes) {
        const float sigma = float(n.rms / std::pow(10.0, snrDb / 20.0));
        for (std::int64_t s = n.scheduled; s < n.end; ++s)
            out[s] += sigma * gauss(rng);
    }
    return out;
}

// ---- Methods -----------------------------------------------------------------------

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

struct Run {
    std::vector<float> frequency;  // one per window, windows end at (first + k) * hop
    double microsPerAnalysis = 0;
};

// Windows end at k * hop for every k with k * hop >= window.
std::size_t firstWindow(std::size_t hop) { return (kWindow + hop - 1) / hop; }

Run runMpm(const std::vector<float> &audio, std::size_t hop, const tonewise::audio::PitchTracker::Tuning &tuning)
{
    tonewise::audio::PitchTracker tracker(kRate, kWindow, tuning);
    Run run;
    const std::size_t count = audio.size() / hop + 1 - firstWindow(hop);
    run.frequency.resize(count);
    const double t0 = threadCpuSeconds();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t end = (firstWindow(hop) + k) * hop;
        run.frequency[k] = tracker.analyze(audio.data() + end - kWindow, kWindow).frequency;
    }
    run.microsPerAnalysis = 1e6 * (threadCpuSeconds() - t0) / double(count);
    return run;
}

Run runAubio(const std::vector<float> &audio, std::size_t hop, const char *method)
{
    aubio_pitch_t *pitch = new_aubio_pitch(method, kWindow, uint_t(hop), kRate);
    if (!pitch)
        throw std::runtime_error(std::string("aubio has no pitch method ") + method);
    aubio_pitch_set_unit(pitch, "Hz");
    fvec_t *in = new_fvec(uint_t(hop));
    fvec_t *out = new_fvec(1);
    Run run;
    const std::size_t first = firstWindow(hop);
    const std::size_t count = audio.size() / hop + 1 - first;
    run.frequency.resize(count);
    double cpu = 0;
    std::size_t calls = 0;
    for (std::size_t k = 1; k < first + count; ++k) {
        std::memcpy(in->data, audio.data() + (k - 1) * hop, hop * sizeof(float));
        const double t0 = threadCpuSeconds();
        aubio_pitch_do(pitch, in, out);
        cpu += threadCpuSeconds() - t0;
        ++calls;
        if (k >= first)
            run.frequency[k - first] = out->data[0];
    }
    run.microsPerAnalysis = 1e6 * cpu / double(calls);
    del_fvec(in);
    del_fvec(out);
    del_aubio_pitch(pitch);
    return run;
}

// ---- Scoring -----------------------------------------------------------------------

int pitchClass(double hz)
{
    if (!(hz > 0))
        return -1;
    const long midi = std::lround(69.0 + 12.0 * std::log2(hz / 440.0));
    return int(((midi % 12) + 12) % 12);
}

struct Score {
    std::size_t judged = 0, correct = 0;
    std::vector<double> latencyMs;  // +inf when the note was never named
    std::size_t quiet = 0, quietNamed = 0;
    std::size_t attack = 0, attackWrong = 0;
    std::vector<std::size_t> judgedByProgram = std::vector<std::size_t>(8), correctByProgram = std::vector<std::size_t>(8);
    std::vector<std::size_t> wrongByInterval = std::vector<std::size_t>(13);  // semitones above the true class; 12 = none
};

struct WindowInfo {
    double rms;
    int judgedNote;  // index of the note whose judged stretch holds the window, or -1
    int attackNote;  // index of the note whose onset the window holds, before judging starts, or -1
};

std::vector<WindowInfo> classifyWindows(const std::vector<float> &clean, const std::vector<Note> &notes,
                                        std::size_t hop)
{
    std::vector<double> energy(clean.size() + 1, 0.0);
    for (std::size_t i = 0; i < clean.size(); ++i)
        energy[i + 1] = energy[i] + double(clean[i]) * clean[i];
    const std::size_t first = firstWindow(hop);
    const std::size_t count = clean.size() / hop + 1 - first;
    std::vector<WindowInfo> info(count);
    std::size_t note = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const auto end = std::int64_t((first + k) * hop);
        const auto begin = end - std::int64_t(kWindow);
        info[k].rms = std::sqrt((energy[end] - energy[begin]) / double(kWindow));
        // The latest note that has started by the end of the window.
        while (note + 1 < notes.size() && notes[note + 1].onset < end)
            ++note;
        const Note &n = notes[note];
        const bool inside = begin >= n.onset + std::int64_t(kJudgedFrom * kRate) &&
                            end <= n.onset + std::int64_t(kJudgedTo * kRate);
        info[k].judgedNote = inside && info[k].rms >= kMinRms ? int(note) : -1;
        const bool attack = end > n.onset && begin < n.onset + std::int64_t(kJudgedFrom * kRate);
        info[k].attackNote = attack && info[k].rms >= kMinRms ? int(note) : -1;
    }
    return info;
}

Score score(const Run &run, const std::vector<WindowInfo> &info, const std::vector<Note> &notes, std::size_t hop)
{
    Score s;
    for (std::size_t k = 0; k < info.size(); ++k) {
        const int pc = pitchClass(run.frequency[k]);
        if (info[k].judgedNote >= 0) {
            const Note &n = notes[std::size_t(info[k].judgedNote)];
            const int truth = n.key % 12;
            ++s.judged;
            ++s.judgedByProgram[std::size_t(n.program - kFirstProgram)];
            if (pc == truth) {
                ++s.correct;
                ++s.correctByProgram[std::size_t(n.program - kFirstProgram)];
            } else {
                ++s.wrongByInterval[pc < 0 ? 12 : std::size_t((pc - truth + 12) % 12)];
            }
        }
        if (info[k].attackNote >= 0) {
            ++s.attack;
            s.attackWrong += pc >= 0 && pc != notes[std::size_t(info[k].attackNote)].key % 12;
        }
        if (info[k].rms < kQuietRms) {
            ++s.quiet;
            s.quietNamed += pc >= 0;
        }
    }
    const std::size_t first = firstWindow(hop);
    for (const Note &n : notes) {
        double latency = std::numeric_limits<double>::infinity();
        std::size_t k = std::size_t(n.onset / std::int64_t(hop) + 1);
        k = k >= first ? k - first : 0;
        for (; k < info.size(); ++k) {
            const auto end = std::int64_t((first + k) * hop);
            if (end > n.onset + std::int64_t(kHoldMs) * kRate / 1000)
                break;
            if (pitchClass(run.frequency[k]) == n.key % 12) {
                latency = 1000.0 * double(end - n.onset) / kRate;
                break;
            }
        }
        s.latencyMs.push_back(latency);
    }
    std::sort(s.latencyMs.begin(), s.latencyMs.end());
    return s;
}

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size() - 1) + 0.5))];
}

std::string formatMs(double ms)
{
    if (std::isinf(ms))
        return "miss";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", ms);
    return buf;
}

std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, sep))
        if (!item.empty())
            parts.push_back(item);
    return parts;
}

int runBench(int argc, char **argv)
{
    const std::string rawPath = argv[2];
    std::size_t hop = 1024;
    std::vector<std::size_t> extraHops;
    std::vector<std::string> methods = {"mpm", "yin", "yinfast", "yinfft"};
    tonewise::audio::PitchTracker::Tuning tuning;
    bool perProgram = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--hop" && hasValue) {
            hop = std::stoul(argv[++i]);
        } else if (a == "--extra-hops" && hasValue) {
            for (const auto &h : split(argv[++i], ','))
                extraHops.push_back(std::stoul(h));
        } else if (a == "--methods" && hasValue) {
            methods = split(argv[++i], ',');
        } else if (a == "--tuning" && hasValue) {
            const auto v = split(argv[++i], ',');
            if (v.size() != 4)
                throw std::runtime_error("--tuning wants ratio,clarity,lowpass,gate");
            tuning = {std::stof(v[0]), std::stof(v[1]), std::stof(v[3]), std::stof(v[2])};
        } else if (a == "--per-program") {
            perProgram = true;
        } else {
            throw std::runtime_error("unknown argument " + a);
        }
    }
    if (hop == 0 || hop > kWindow)
        throw std::runtime_error("hop must be 1..4096");

    std::vector<Note> notes = schedule();
    std::vector<float> clean = loadDownmixed(rawPath);
    const std::int64_t expected = notes.back().scheduled + std::int64_t(kSpacingMs) * kRate / 1000;
    if (std::int64_t(clean.size()) < expected - kRate / 10)
        throw std::runtime_error("render is shorter than the note schedule; re-render it");
    prepareNotes(clean, notes);

    struct Condition {
        const char *name;
        std::vector<float> audio;
    };
    std::vector<Condition> conditions;
    conditions.push_back({"clean", clean});
    conditions.push_back({"20dB", withNoise(clean, notes, 20.0, 20)});
    conditions.push_back({"10dB", withNoise(clean, notes, 10.0, 10)});

    std::string silentNotes;
    for (const Note &n : notes)
        if (!n.audible)
            silentNotes.append(" ").append(std::to_string(n.program)).append("/").append(std::to_string(n.key));
    notes.erase(std::remove_if(notes.begin(), notes.end(), [](const Note &n) { return !n.audible; }), notes.end());
    if (notes.size() < 300)
        throw std::runtime_error("most notes rendered silent; is the sound font installed?");

    std::printf("%zu notes (GM programs %d-%d, MIDI %d-%d), %.0f s at %d Hz, window %zu\n", notes.size(),
                kFirstProgram, kLastProgram, kLowNote, kHighNote, double(clean.size()) / kRate, kRate, kWindow);
    if (!silentNotes.empty())
        std::printf("not in the sound font, left out (program/note):%s\n", silentNotes.c_str());
    std::printf("accuracy: pitch class over windows %.1f-%.1f s after onsets with clean RMS >= %.2f\n", kJudgedFrom,
                kJudgedTo, double(kMinRms));
    std::printf("latency: onset to end of first window naming the right class (miss: never within the hold)\n");
    std::printf("silence%%/noise%%: windows naming a note among those with clean RMS < 1e-5\n");
    std::printf("attack%%: windows naming a wrong note among those holding an onset but not yet judged\n\n");
    std::printf("%-14s %5s %-6s %9s %8s %8s %6s %9s %9s %8s %8s\n", "method", "hop", "cond", "acc%", "lat50ms",
                "lat90ms", "miss", "silence%", "noise%", "attack%", "us/call");

    auto report = [&](const std::string &name, std::size_t h, const Condition &c, const Run &run,
                      const std::vector<WindowInfo> &info) {
        const Score s = score(run, info, notes, h);
        const auto missed = std::count_if(s.latencyMs.begin(), s.latencyMs.end(),
                                          [](double v) { return std::isinf(v); });
        const double quietPct = s.quiet ? 100.0 * double(s.quietNamed) / double(s.quiet) : 0.0;
        char silence[16] = "-", noise[16] = "-";
        std::snprintf(std::strcmp(c.name, "clean") == 0 ? silence : noise, 16, "%.2f", quietPct);
        std::printf("%-14s %5zu %-6s %9.2f %8s %8s %6ld %9s %9s %8.2f %8.1f\n", name.c_str(), h, c.name,
                    100.0 * double(s.correct) / double(std::max<std::size_t>(1, s.judged)),
                    formatMs(percentile(s.latencyMs, 0.5)).c_str(), formatMs(percentile(s.latencyMs, 0.9)).c_str(),
                    long(missed), silence, noise, 100.0 * double(s.attackWrong) / double(std::max<std::size_t>(1, s.attack)),
                    run.microsPerAnalysis);
        if (perProgram) {
            std::printf("    by program:");
            for (std::size_t p = 0; p < 8; ++p)
                std::printf(" %d:%.2f", int(p) + kFirstProgram,
                            100.0 * double(s.correctByProgram[p]) / double(std::max<std::size_t>(1, s.judgedByProgram[p])));
            std::printf("\n    wrong by interval (semitones, none):");
            for (std::size_t i = 1; i < 13; ++i)
                std::printf(" %zu", s.wrongByInterval[i]);
            std::printf("  judged %zu quiet %zu\n", s.judged, s.quiet);
        }
        std::fflush(stdout);
    };

    const std::vector<WindowInfo> info = classifyWindows(clean, notes, hop);
    for (const std::string &m : methods) {
        for (const Condition &c : conditions) {
            const Run run = m == "mpm" ? runMpm(c.audio, hop, tuning) : runAubio(c.audio, hop, m.c_str());
            report(m == "mpm" ? "mpm (ours)" : "aubio " + m, hop, c, run, info);
        }
    }
    for (std::size_t h : extraHops) {
        const std::vector<WindowInfo> extraInfo = classifyWindows(clean, notes, h);
        for (const Condition &c : conditions)
            report("mpm (ours)", h, c, runMpm(c.audio, h, tuning), extraInfo);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        if (argc == 3 && std::strcmp(argv[1], "write-midi") == 0) {
            writeMidi(argv[2]);
            return 0;
        }
        if (argc >= 3 && std::strcmp(argv[1], "run") == 0)
            return runBench(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_pitch: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: bench_pitch write-midi <file.mid>\n"
                 "       bench_pitch run <render.raw> [--hop N] [--extra-hops N,N] [--methods mpm,yin,yinfast,yinfft]\n"
                 "                   [--tuning ratio,clarity,lowpass,gate] [--per-program]\n");
    return 2;
}
