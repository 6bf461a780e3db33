// Compares PitchTracker with aubio's YIN variants on rendered guitar notes.
//
//   bench_pitch write-midi <file.mid>
//   bench_pitch write-legato-midi <file.mid>
//   bench_pitch run <render.raw> [--hop N] [--extra-hops N,N] [--methods a,b]
//                               [--tuning ratio,clarity,lowpass,gate] [--per-program]
//                               [--legato <legato.raw>] [--playing-hop N]
//                               [--playing-methods a,b] [--conditions a,b] [--only-playing]
//                               [--note-log <file>]
//
// The renders are FluidSynth's raw 32-bit float stereo output of the MIDI files at 48 kHz.
// With --legato, a second table scores the trackers under the conditions of real playing
// (overlapping notes, a room, a detuned guitar, hum, a laptop microphone, pink noise) at
// the audio tap's hop; "mpm-window" there is our tracker analysing every window on its
// own (without following strings left ringing). --note-log writes what each method named
// over each note of those conditions, one line per note, to look into where it goes wrong;
// --per-program breaks both tables down by General MIDI program (where the sound fonts'
// guitars differ most) and the playing one by the interval of the wrong names too.

#include "PitchTracker.h"

#include <aubio/aubio.h>
#include <fftw3.h>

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
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every position in samples is milliseconds * kRate / 1000, so 1 ms is 48 samples. Nothing reads a
// rate from the raw render, so one made at another rate would be cut at the wrong places and every
// name would be off.
constexpr int kRate = 48000;
// At 48 kHz this is 85.3 ms of sound. A window that ends soon after an onset therefore still holds
// mostly what came before it, which is why attack windows are counted apart from judged ones.
constexpr std::size_t kWindow = 4096;
constexpr int kFirstProgram = 24;  // General MIDI guitars: 24..31
constexpr int kLastProgram = 31;
constexpr std::size_t kPrograms = kLastProgram - kFirstProgram + 1;
constexpr int kLowNote = 40;
constexpr int kHighNote = 88;
// Must leave room for the first program change, which is sent 100 ms before the first note; with
// 500 that lands at 400 ms. A lead-in under 100 would make that unsigned time wrap.
constexpr int kLeadInMs = 500;
constexpr int kHoldMs = 1500;
// With a hold of 1500 ms this leaves 800 ms for the release and silence. writeMidi and schedule
// both use it, so changing it calls for a new render.
constexpr int kSpacingMs = 2300;  // hold plus release tail plus silence
constexpr float kPeak = 0.5f;     // per-note normalisation
constexpr float kMinRms = 0.02f;  // the game's lowest amplitude threshold
// A judged window must begin at least 4800 samples after the onset and end at most 57600 after it.
// At hop 1024 and an onset at sample 24000, those are the windows ending from 33792 to 80896, 47
// in all.
constexpr double kJudgedFrom = 0.1, kJudgedTo = 1.2;  // seconds after the onset
constexpr double kQuietRms = 1e-5;  // a clean window this quiet holds no note

// Built by position as {program, key, scheduled}, so these three fields must stay first and in
// this order. The rest is filled in by prepareNotes for the single notes or by mixLegato for the
// overlapping ones, and detuned moves the positions afterwards.
struct Note {
    int program;
    int key;
    std::int64_t scheduled;  // sample index of the note-on
    std::int64_t onset = 0;  // first audible sample
    // For the last note this is the end of the audio, or in the legato mix the end of its own
    // rendered stretch. prepareNotes keeps it inside the signal, so loops up to it can index the
    // audio directly.
    std::int64_t end = 0;    // next note's note-on
    std::int64_t release = 0;  // note-off
    std::int64_t judgedEnd = 0;  // windows ending later are not judged for this note
    double rms = 0;          // over the held part, after normalisation
    // Notes with this false are removed before scoring, but only after noise levels and mix
    // positions have been worked out from the full list.
    bool audible = true;     // the sound font lacks a few high notes on some programs
};

// Gives the note-on times that writeMidi puts in the file; both walk programs outside and keys
// inside with one running count, and must keep doing so. The 8 programs of 49 keys make 392 notes,
// the last at 899.8 s. The widening to 64 bits comes before the multiplication by kRate because
// 899800 * 48000 does not fit in 32 bits.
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
    // Five groups of seven bits cover the 32 bits of v, so the buffer cannot overflow.
    char bytes[5];
    int n = 0;
    // The lowest seven bits are stored first and without the high bit, which marks the last byte
    // in the file. Doing this outside the loop also gives zero its one byte.
    bytes[n++] = char(v & 0x7f);
    while (v >>= 7)
        bytes[n++] = char((v & 0x7f) | 0x80);
    // Written back to front, since the format wants the highest group first. For v = 200 the
    // buffer holds 48 81 in hex and the output is 81 48.
    while (n)
        out += bytes[--n];
}

// Appends the low `bytes` bytes of v, highest first, whatever the byte order of the machine;
// putBE(file, 1000, 2) gives 03 e8. Higher bytes of v are dropped silently.
void putBE(std::string &out, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xff);
}

// `ms` is counted from the start of the file, not from the event before; writeMidiEvents turns it
// into the delta times that a track needs. `bytes` is the whole message with its status byte, as
// no running status is used.
struct MidiEvent {
    std::uint32_t ms;
    std::string bytes;
};

// Tempo, and the synthesiser's own reverb and chorus off.
std::vector<MidiEvent> midiPreamble()
{
    // The lengths are given explicitly because the two controller messages end in a zero byte, at
    // which a string built from the bare literal would stop.
    return {{0, std::string("\xff\x51\x03\x0f\x42\x40", 6)},  // 1 000 000 us per quarter
            {0, std::string("\xb0\x5b\x00", 3)},               // reverb send off
            {0, std::string("\xb0\x5d\x00", 3)}};              // chorus send off
}

// One tick is one millisecond: 1000 ticks per quarter note at 60 BPM.
void writeMidiEvents(const std::string &path, std::vector<MidiEvent> events, std::uint32_t endMs)
{
    // The end-of-track event sets how long the render goes on, so endMs lies past the last
    // note-off to keep that note's release. Being pushed last, it also stays behind any other
    // event at the same time, because the sort below is stable.
    events.push_back({endMs, std::string("\xff\x2f\x00", 3)});
    // Sorting by time keeps e.ms - now from going below zero, which would wrap as both are
    // unsigned. Events at the same millisecond keep the order in which they were pushed.
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiEvent &a, const MidiEvent &b) { return a.ms < b.ms; });

    // The track is built in memory first, because its byte length stands in the chunk header ahead
    // of it.
    std::string track;
    std::uint32_t now = 0;
    for (const MidiEvent &e : events) {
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

void writeMidi(const std::string &path)
{
    // Any change to the times or the order of notes here must be made in schedule too, or the
    // notes will be scored against the wrong stretches of the render.
    std::vector<MidiEvent> events = midiPreamble();
    int i = 0;
    for (int program = kFirstProgram; program <= kLastProgram; ++program) {
        for (int key = kLowNote; key <= kHighNote; ++key, ++i) {
            const std::uint32_t on = std::uint32_t(kLeadInMs + i * kSpacingMs);
            // One program change for each program, in the silence before its first note. Program
            // 25 starts at 113200 ms, so the change goes out at 113100, 700 ms after the last
            // note-off of program 24.
            if (key == kLowNote)
                events.push_back({on - 100, std::string{char(0xc0), char(program)}});
            // All notes go to channel 0 with the same velocity of 100, so differences in level
            // come from the sound font; prepareNotes evens them out.
            events.push_back({on, std::string{char(0x90), char(key), char(100)}});
            events.push_back({on + kHoldMs, std::string{char(0x80), char(key), char(0)}});
        }
    }
    // By now i is 392, so the track ends at 902100 ms and the last note has a full spacing like
    // the others. runBench checks the render against this length.
    writeMidiEvents(path, std::move(events), std::uint32_t(kLeadInMs + i * kSpacingMs));
}

// ---- Test material ------------------------------------------------------------------

std::vector<float> loadDownmixed(const std::string &path)
{
    // Opening at the end lets tellg give the file size; the seek back to 0 is needed before
    // reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    const auto bytes = std::size_t(in.tellg());
    // The size in floats is rounded down, and so is the number of stereo pairs below, so an
    // incomplete sample or pair at the end of the file is left out.
    std::vector<float> stereo(bytes / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(stereo.data()), std::streamsize(stereo.size() * sizeof(float)));
    std::vector<float> mono(stereo.size() / 2);
    // Left and right samples alternate in the render. Taking their mean keeps the result within
    // the range of the inputs, and a sample index in `mono` is a frame index at kRate.
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return mono;
}

// Scales each note in place to the same peak and finds its onset, level and limits. It must run
// before noise is added or windows are classified, because both use the levels and positions set
// here.
void prepareNotes(std::vector<float> &audio, std::vector<Note> &notes)
{
    const auto total = std::int64_t(audio.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Note &n = notes[i];
        // A note owns everything up to the next note-on, release and silence included, so the
        // stretches join without gaps. The clamp after this covers a render that is slightly
        // short.
        n.end = i + 1 < notes.size() ? notes[i + 1].scheduled : total;
        n.end = std::min(n.end, total);
        float peak = 0;
        for (std::int64_t s = n.scheduled; s < n.end; ++s)
            peak = std::max(peak, std::fabs(audio[s]));
        // A peak under 1e-4 is taken as a note the sound font does not have; scaling it up to
        // kPeak would only blow up residue.
        if (peak < 1e-4f) {
            // Its stretch stays in the run as silence, and under noise as noise.
            n.audible = false;
            n.onset = n.scheduled;
            // The level of the note before is carried over so that added noise goes on at the same
            // strength through the gap. Several silent notes in a row hand on the same value; 0.1
            // serves when there is no earlier note.
            n.rms = i > 0 ? notes[i - 1].rms : 0.1;
            continue;
        }
        // A note peaking at 0.25 is doubled. The gain covers the release tail as well, so the
        // shape of the decay is kept.
        const float gain = kPeak / peak;
        for (std::int64_t s = n.scheduled; s < n.end; ++s)
            audio[s] *= gain;
        // The onset is the first sample at 1% of the peak, 40 dB below it. The threshold is the
        // fixed value 0.005, so this search only works after the scaling above.
        n.onset = n.scheduled;
        while (n.onset < n.end && std::fabs(audio[n.onset]) < 0.01f * kPeak)
            ++n.onset;
        // The level is measured from the onset over the held part only; counting the silence after
        // it would make the noise added at a given SNR too weak.
        const std::int64_t heldEnd = std::min(n.end, n.onset + std::int64_t(kHoldMs) * kRate / 1000);
        double sum = 0;
        for (std::int64_t s = n.onset; s < heldEnd; ++s)
            sum += double(audio[s]) * audio[s];
        n.rms = std::sqrt(sum / double(std::max<std::int64_t>(1, heldEnd - n.onset)));
        // Counted from the note-on rather than the onset, since the note-off in the MIDI file is
        // kHoldMs after the note-on however slowly the sound rises.
        n.release = n.scheduled + std::int64_t(kHoldMs) * kRate / 1000;
        n.judgedEnd = std::min(n.end, n.onset + std::int64_t(kJudgedTo * kRate));
    }
}

// White noise at the given SNR against each note's own RMS, over the note and the
// silence that follows it.
std::vector<float> withNoise(const std::vector<float> &clean, const std::vector<Note> &notes, double snrDb,
                             unsigned seed)
{
    // Uses the caller's notes as they stand, so it has to be called while silent notes are still
    // in the list; without them their stretches would get no noise. The lead-in before the first
    // note stays clean. The fixed seed gives the same noise on each run and to each method.
    std::vector<float> out = clean;
    std::mt19937 rng(seed);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    for (const Note &n : notes) {
        // For example a note with RMS 0.1 at 20 dB gets noise with a standard deviation of 0.01,
        // at 10 dB about 0.032.
        const float sigma = float(n.rms / std::pow(10.0, snrDb / 20.0));
        for (std::int64_t s = n.scheduled; s < n.end; ++s)
            out[s] += sigma * gauss(rng);
    }
    return out;
}

// ---- Methods -----------------------------------------------------------------------

double threadCpuSeconds()
{
    // CPU time of the calling thread alone, so time spent waiting or taken by other processes does
    // not count towards the cost per call.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// One method's answers over one signal. A run can only be compared with window data made for the
// same hop and signal length, since the index k is all that ties them together.
struct Run {
    // In Hz; a value that is not above zero means that the window was given no name.
    std::vector<float> frequency;  // one per window, windows end at (first + k) * hop
    double microsPerAnalysis = 0;
};

// Windows end at k * hop for every k with k * hop >= window.
std::size_t firstWindow(std::size_t hop) { return (kWindow + hop - 1) / hop; }

// Index into a run of the first window that ends after `sample`.
std::size_t firstWindowAfter(std::int64_t sample, std::size_t hop)
{
    // sample / hop + 1 is the first multiple of the hop strictly after the sample. At hop 512,
    // sample 24000 gives 47, which ends at 24064; less the 8 of firstWindow that is index 39. The
    // sum is signed so that samples before the first full window clamp to 0 and do not wrap.
    return std::size_t(std::max<std::int64_t>(0, sample / std::int64_t(hop) + 1 - std::int64_t(firstWindow(hop))));
}

// Feeds our tracker each full window in order of time. The audio must be at least one window long,
// or the count below would wrap.
Run runMpm(const std::vector<float> &audio, std::size_t hop, const tonewise::audio::PitchTracker::Tuning &tuning)
{
    // A new tracker for each run, so that nothing it follows from window to window can pass from
    // one condition into the next.
    tonewise::audio::PitchTracker tracker(kRate, kWindow, tuning);
    Run run;
    // For 48000 samples at hop 1024 this is 46 + 1 - 4 = 43 windows, ending at 4096 up to 47104.
    // classifyWindows uses the same sum, and the two must agree.
    const std::size_t count = audio.size() / hop + 1 - firstWindow(hop);
    run.frequency.resize(count);
    const double t0 = threadCpuSeconds();
    for (std::size_t k = 0; k < count; ++k) {
        // firstWindow is rounded up, so `end` is never less than kWindow and the pointer passed
        // below stays inside the audio. At hop 1000 the first window ends at 5000 and starts at
        // 904.
        const std::size_t end = (firstWindow(hop) + k) * hop;
        run.frequency[k] = tracker.analyze(audio.data() + end - kWindow, kWindow).frequency;
    }
    run.microsPerAnalysis = 1e6 * (threadCpuSeconds() - t0) / double(count);
    return run;
}

// aubio takes one hop per call and keeps the longer window itself, so it must be fed from the very
// start of the signal. The first answers, from before a full window has gone in, are thrown away,
// which leaves index k meaning the same window as in runMpm.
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
        // Call k gets the hop that ends at k * hop, so its answer belongs to the window with that
        // end.
        std::memcpy(in->data, audio.data() + (k - 1) * hop, hop * sizeof(float));
        // Only the pitch call is timed, not the copying. The calls before the first full window
        // are part of the average too.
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

long midiOf(double hz) { return std::lround(69.0 + 12.0 * std::log2(hz / 440.0)); }

int pitchClass(double hz)
{
    // Written as a negated comparison so that NaN also counts as no name, which a plain test for
    // hz <= 0 would let through.
    if (!(hz > 0))
        return -1;
    const long midi = midiOf(hz);
    // The remainder takes the sign of midi in C++, so -5 would give -5; adding 12 and taking the
    // remainder again gives 7. With midi 69, which is 440 Hz, the class is 9.
    return int(((midi % 12) + 12) % 12);
}

// Counts are in windows, except for latencyMs, which has one entry per note. A name is compared by
// pitch class alone, so the right note in the wrong octave counts as correct.
struct Score {
    std::size_t judged = 0, correct = 0;
    std::vector<double> latencyMs;  // +inf when the note was never named
    // Windows whose clean signal is silent, and how many of them still got a name. On a noisy
    // signal this tells how often noise alone is taken for a note.
    std::size_t quiet = 0, quietNamed = 0;
    std::size_t attack = 0, attackWrong = 0;
    std::vector<std::size_t> judgedByProgram = std::vector<std::size_t>(kPrograms);
    std::vector<std::size_t> correctByProgram = std::vector<std::size_t>(kPrograms);
    std::vector<std::size_t> wrongByInterval = std::vector<std::size_t>(13);  // semitones above the true class; 12 = none
};

// What is true of a window whatever a tracker says about it, worked out once per hop from the
// clean signal and used for every method and noise level. The two note indices are never both set,
// as one asks the window to begin after kJudgedFrom and the other before it.
struct WindowInfo {
    double rms;
    int judgedNote;  // index of the note whose judged stretch holds the window, or -1
    int attackNote;  // index of the note whose onset the window holds, before judging starts, or -1
};

std::vector<WindowInfo> classifyWindows(const std::vector<float> &clean, const std::vector<Note> &notes,
                                        std::size_t hop)
{
    // energy[i] is the sum of the squares of all samples before i, so the energy of any window is
    // one subtraction and need not be added up again at each hop. It is kept in double because the
    // sum runs over the whole render.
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
        // The level test drops windows in which the note has already faded below what the game
        // would listen to, so a tracker is not blamed for those.
        info[k].judgedNote = inside && info[k].rms >= kMinRms ? int(note) : -1;
        // The window already reaches past the onset but still begins within 0.1 s of it, so it may
        // mix the attack with what came before. The same level test leaves out windows with hardly
        // any of the new note in them.
        const bool attack = end > n.onset && begin < n.onset + std::int64_t(kJudgedFrom * kRate);
        info[k].attackNote = attack && info[k].rms >= kMinRms ? int(note) : -1;
    }
    return info;
}

// `run`, `info` and `notes` must belong to the same hop and signal, since run.frequency is read at
// every index of `info`. Silent notes must be gone from the list by now, or each would count as a
// miss.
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
                // For a true class of 4 and a named class of 11 this is slot 7; a name one
                // semitone too low goes to slot 11. Slot 12 is kept for windows without a name.
                ++s.wrongByInterval[pc < 0 ? 12 : std::size_t((pc - truth + 12) % 12)];
            }
        }
        if (info[k].attackNote >= 0) {
            ++s.attack;
            // A window without a name is not held against the tracker here; just a name of another
            // class is.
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
        // The first window that ends after the onset. Such a window can hold very little of the
        // note, so the latency also measures how much of it a method needs to hear.
        std::size_t k = std::size_t(n.onset / std::int64_t(hop) + 1);
        k = k >= first ? k - first : 0;
        for (; k < info.size(); ++k) {
            const auto end = std::int64_t((first + k) * hop);
            if (end > n.onset + std::int64_t(kHoldMs) * kRate / 1000)
                break;
            // The first right name is enough, even if a later window loses it again; the accuracy
            // figure is what shows that.
            if (pitchClass(run.frequency[k]) == n.key % 12) {
                latency = 1000.0 * double(end - n.onset) / kRate;
                break;
            }
        }
        s.latencyMs.push_back(latency);
    }
    // percentile needs sorted values. Notes never named are +inf and go to the end, so they push
    // the percentiles up: with 392 notes, 40 misses are enough to make the 90% figure a miss.
    std::sort(s.latencyMs.begin(), s.latencyMs.end());
    return s;
}

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    // Takes the nearest rank and does not interpolate, so an infinite entry cannot spoil a finite
    // neighbour. With five values, 0.5 gives index 2 and 0.9 gives index 4.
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
    // Empty pieces are dropped, so "a,,b" gives two parts and a trailing separator adds nothing.
    while (std::getline(ss, item, sep))
        if (!item.empty())
            parts.push_back(item);
    return parts;
}

// ---- Real playing ------------------------------------------------------------------
//
// The same guitars under the conditions a player at a laptop meets. Each condition is
// a reference signal (the notes after everything that is not noise: overlap, room,
// detuning, microphone filters) and the signal the trackers hear (the reference plus
// noise or hum). Windows are classified on the reference.

constexpr int kLegatoNotesPerProgram = 49;
constexpr int kLegatoLeadInMs = 500;
constexpr int kLegatoStepMs = 1000;   // a new note every second
constexpr int kLegatoHoldMs = 2500;   // each held 2.5 s: three ring at once
constexpr int kLegatoReleaseMs = 1000;  // kept of each note after its note-off
// Longer than the 3500 ms kept of each note, so there is half a second of silence between
// programs. Those windows are what the mix adds to the count of names given to silence.
constexpr int kLegatoGapMs = 4000;    // between programs: the last notes' hold and release
constexpr double kOnsetSpan = 0.25;   // seconds after an onset scored for wrong names
constexpr std::size_t kPlayingHop = 512;

// The overlapping notes are rendered one by one, each scaled to the same peak as the
// single notes, then mixed: a player lets strings ring but strikes each about as hard,
// where a sound font's own levels would bury a soft high note under a loud low one.
// Notes in the order they are mixed; `scheduled` is where each one's render starts.
std::vector<Note> legatoNotes()
{
    // writeLegatoMidi and runPlaying each call this and rely on drawing the same notes. The seed
    // is fixed, but the standard leaves the algorithm of uniform_int_distribution to the library,
    // so the MIDI file and the scoring should come from builds with the same one.
    std::vector<Note> notes;
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> keys(kLowNote, kHighNote);
    std::int64_t ms = kLegatoLeadInMs;
    for (int program = kFirstProgram; program <= kLastProgram; ++program) {
        for (int i = 0; i < kLegatoNotesPerProgram; ++i, ms += kLegatoHoldMs + kLegatoReleaseMs) {
            // The newest note never shares a pitch class with the two still ringing.
            int key;
            // Draws again until the class differs from the last two notes. If a ringing string
            // could share it, a tracker still following that string would be scored as right on
            // the new note. The tests on i keep the first notes of a program from being compared
            // with the program before.
            do {
                key = keys(rng);
            } while ((i >= 1 && key % 12 == notes[notes.size() - 1].key % 12) ||
                     (i >= 2 && key % 12 == notes[notes.size() - 2].key % 12));
            notes.push_back({program, key, ms * kRate / 1000});
        }
    }
    return notes;
}

void writeLegatoMidi(const std::string &path)
{
    std::vector<MidiEvent> events = midiPreamble();
    int program = -1;
    std::uint32_t last = 0;
    for (const Note &n : legatoNotes()) {
        // Goes back to the exact millisecond, because the sample position was made as ms * 48.
        const auto on = std::uint32_t(n.scheduled * 1000 / kRate);
        if (n.program != program) {
            program = n.program;
            // This falls 900 ms after the note-off of the note before, at the end of the 1000 ms
            // kept of its release.
            events.push_back({on - 100, std::string{char(0xc0), char(program)}});
        }
        events.push_back({on, std::string{char(0x90), char(n.key), char(100)}});
        events.push_back({on + kLegatoHoldMs, std::string{char(0x80), char(n.key), char(0)}});
        last = on + kLegatoHoldMs + kLegatoReleaseMs;
    }
    writeMidiEvents(path, std::move(events), last);
}

// Mixes the separately rendered notes a step apart; returns the mix, `notes` moved to
// where they sound in it.
std::vector<float> mixLegato(const std::vector<float> &render, std::vector<Note> &notes)
{
    // In samples: 168000 kept per note, 48000 from one onset to the next, and 192000 from the last
    // onset of a program to the first of the next.
    const std::int64_t length = std::int64_t(kLegatoHoldMs + kLegatoReleaseMs) * kRate / 1000;
    const std::int64_t step = std::int64_t(kLegatoStepMs) * kRate / 1000;
    const std::int64_t gap = std::int64_t(kLegatoGapMs) * kRate / 1000;
    std::int64_t at = std::int64_t(kLegatoLeadInMs) * kRate / 1000;
    // An upper bound: it allows a step for every note and a gap for each of the 8 programs, though
    // only 7 gaps occur. The extra `length` leaves room for the last note to ring out, so the
    // additions below stay inside the mix.
    std::vector<float> mix(std::size_t(at + std::int64_t(notes.size()) * step + 8 * gap + length), 0.0f);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Note &n = notes[i];
        if (i > 0)
            at += n.program == notes[i - 1].program ? step : gap;
        // Until it is moved below, `scheduled` is a position in the render, whereas `at` is one in
        // the mix. The end is limited to what the render holds, as its last release may be cut
        // short.
        const std::int64_t from = n.scheduled, to = std::min<std::int64_t>(from + length, std::int64_t(render.size()));
        float peak = 0;
        for (std::int64_t s = from; s < to; ++s)
            peak = std::max(peak, std::fabs(render[std::size_t(s)]));
        n.audible = peak >= 1e-4f;
        std::int64_t onset = from;
        // The render is not scaled yet, so the 1% threshold is taken from the note's own peak,
        // where prepareNotes can use the fixed one.
        while (n.audible && onset < to && std::fabs(render[std::size_t(onset)]) < 0.01f * peak)
            ++onset;
        // The note is placed so that its first audible sample lands on the step.
        const float gain = n.audible ? kPeak / peak : 0.0f;
        // Adds to the mix, since up to three notes still being held sound at the same place,
        // besides the releases of older ones.
        for (std::int64_t s = onset; s < to; ++s)
            mix[std::size_t(at + s - onset)] += gain * render[std::size_t(s)];
        n.scheduled = at;
        n.onset = at;
        // Dropping the samples before the onset moves the note-off forward by as much. With an
        // onset 240 samples into the render the release comes 119760 samples after `at` and not
        // 120000.
        n.release = at + std::int64_t(kLegatoHoldMs) * kRate / 1000 - (onset - from);
    }
    // A second pass, because the level is taken from the finished mix and the end from the next
    // note's position, neither of which is known while notes are still being added.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Note &n = notes[i];
        const bool lastOfProgram = i + 1 == notes.size() || notes[i + 1].program != n.program;
        // A note ends where the next one starts, though it keeps ringing under it, so only the
        // newest is scored. Its release then lies past its end, except for the last note of each
        // program, so release tails in the mix are scored on those alone.
        n.end = lastOfProgram ? n.onset + length : notes[i + 1].onset;
        n.judgedEnd = std::min(n.end, n.onset + std::int64_t(kJudgedTo * kRate));
        double sum = 0;
        for (std::int64_t s = n.onset; s < n.end; ++s)
            sum += double(mix[std::size_t(s)]) * mix[std::size_t(s)];
        n.rms = std::sqrt(sum / double(n.end - n.onset));
    }
    return mix;
}

// One second-order filter section. z1 and z2 carry its memory from sample to sample, so an object
// serves one signal, fed in order from the start.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    static Biquad make(bool highPass, double cutoff, double q)
    {
        const double w0 = 2.0 * std::numbers::pi * cutoff / kRate;
        const double alpha = std::sin(w0) / (2.0 * q), c = std::cos(w0), a0 = 1.0 + alpha;
        Biquad f;
        // Low-pass and high-pass share the denominator and differ just in b0 to b2. All are
        // divided by a0 here, so that the step for each sample needs no division.
        f.b0 = (highPass ? (1.0 + c) : (1.0 - c)) / 2.0 / a0;
        f.b1 = (highPass ? -(1.0 + c) : (1.0 - c)) / a0;
        f.b2 = f.b0;
        f.a1 = -2.0 * c / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }
    float operator()(float x)
    {
        // z1 and z2 must be updated in this order: the new z1 needs the old z2. The state is kept
        // in double, as rounding in float would disturb a filter whose cutoff is low against the
        // sample rate.
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return float(y);
    }
};

// Fourth-order Butterworth sections.
void butterworth4(std::vector<float> &x, bool highPass, double cutoff)
{
    // At the cutoff each section has a gain equal to its q, and 0.5412 * 1.3066 is 0.707, so the
    // pair is 3 dB down there as a Butterworth filter should be. Both sections are needed for
    // that, with these two values.
    Biquad a = Biquad::make(highPass, cutoff, 0.54119610), b = Biquad::make(highPass, cutoff, 1.3065630);
    for (float &v : x)
        v = b(a(v));
}

// A room: the direct sound and a diffuse tail of decaying noise with the given reverb
// time, its energy the given number of dB below the direct sound. Overlap-add FFT
// convolution.
std::vector<float> withRoom(const std::vector<float> &dry, double rt60, double directAboveReverbDb, unsigned seed)
{
    // The response runs to 1.2 times the reverb time, where the tail has dropped by 72 dB. For 0.6
    // s that is about 34560 samples.
    const std::size_t irLength = std::size_t(1.2 * rt60 * kRate) + 1;
    std::vector<double> ir(irLength, 0.0);
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const std::size_t predelay = std::size_t(0.004 * kRate);
    double tailEnergy = 0;
    for (std::size_t i = predelay; i < irLength; ++i) {
        const double t = double(i) / kRate;
        // The amplitude falls by a factor of 1000, or 60 dB, when t reaches rt60, which is what a
        // reverb time means. Samples before the 4 ms predelay stay zero.
        ir[i] = gauss(rng) * std::pow(10.0, -3.0 * t / rt60);
        tailEnergy += ir[i] * ir[i];
    }
    // Makes the summed energy of the tail 10^(-dB/10) against the 1 of the direct impulse; 4.6 dB
    // gives about 0.35.
    const double tailGain = std::sqrt(std::pow(10.0, -directAboveReverbDb / 10.0) / tailEnergy);
    for (double &v : ir)
        v *= tailGain;
    // Set after the scaling, which would otherwise shrink the direct sound too. At index 0 with
    // gain 1 it leaves each onset where it was in the dry signal.
    ir[0] = 1.0;

    std::size_t n = 1;
    while (n < 2 * irLength)
        n *= 2;
    // A block convolved with the response is block + irLength - 1 samples long, which is exactly
    // n. A longer block would wrap round and add its tail to its own beginning.
    const std::size_t block = n - irLength + 1;
    std::vector<double> buf(n);
    std::vector<fftw_complex> irSpectrum(n / 2 + 1), spec(n / 2 + 1);
    fftw_plan irPlan = fftw_plan_dft_r2c_1d(int(n), buf.data(), irSpectrum.data(), FFTW_ESTIMATE);
    fftw_plan fwd = fftw_plan_dft_r2c_1d(int(n), buf.data(), spec.data(), FFTW_ESTIMATE);
    fftw_plan inv = fftw_plan_dft_c2r_1d(int(n), spec.data(), buf.data(), FFTW_ESTIMATE);
    std::fill(buf.begin(), buf.end(), 0.0);
    std::copy(ir.begin(), ir.end(), buf.begin());
    fftw_execute(irPlan);

    std::vector<float> wet(dry.size(), 0.0f);
    for (std::size_t start = 0; start < dry.size(); start += block) {
        const std::size_t len = std::min(block, dry.size() - start);
        std::fill(buf.begin(), buf.end(), 0.0);
        std::copy_n(dry.begin() + std::ptrdiff_t(start), len, buf.begin());
        fftw_execute(fwd);
        // A product of spectra is a convolution in time. FFTW does not scale its transforms, so
        // forward and back multiplies by n; dividing by n here undoes that.
        for (std::size_t k = 0; k <= n / 2; ++k) {
            const double re = spec[k][0] * irSpectrum[k][0] - spec[k][1] * irSpectrum[k][1];
            const double im = spec[k][0] * irSpectrum[k][1] + spec[k][1] * irSpectrum[k][0];
            spec[k][0] = re / double(n);
            spec[k][1] = im / double(n);
        }
        fftw_execute(inv);
        // The output reaches past the block by the length of the tail, so it is added to what the
        // block before left there. Reverb beyond the end of the dry signal is cut, which keeps the
        // length and with it all note positions.
        for (std::size_t i = 0; i < n && start + i < wet.size(); ++i)
            wet[start + i] += float(buf[i]);
    }
    fftw_destroy_plan(irPlan);
    fftw_destroy_plan(fwd);
    fftw_destroy_plan(inv);
    return wet;
}

// The guitar tuned `cents` away: the render read faster or slower (cubic interpolation),
// its notes moved with it.
std::vector<float> detuned(const std::vector<float> &audio, std::vector<Note> &notes, double cents)
{
    // For +30 cents the ratio is about 1.0175: the input is read that much faster, so the pitch
    // rises and the output gets shorter.
    const double ratio = std::pow(2.0, cents / 1200.0);
    // Three samples fewer than the input, because the interpolation reads up to j + 2.
    std::vector<float> out(std::size_t(double(audio.size() - 3) / ratio));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double pos = double(i) * ratio;
        const auto j = std::size_t(pos);
        const float t = float(pos - double(j));
        const float y0 = j > 0 ? audio[j - 1] : audio[j], y1 = audio[j], y2 = audio[j + 1], y3 = audio[j + 2];
        // A cubic through four neighbours that gives y1 at t = 0 and passes on to y2 at t = 1, so
        // pieces join without a jump. At the very first sample y1 stands in for the missing y0.
        out[i] = y1 + 0.5f * t * (y2 - y0 + t * (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3 + t * (3.0f * (y1 - y2) + y3 - y0)));
    }
    // Input sample s is heard at s / ratio, so at +30 cents an onset at 48000 moves to 47175.
    // Without this the windows would drift away from the notes as the render goes on.
    auto move = [&](std::int64_t s) { return std::int64_t(double(s) / ratio); };
    for (Note &n : notes) {
        n.scheduled = move(n.scheduled);
        n.onset = move(n.onset);
        n.end = std::min(move(n.end), std::int64_t(out.size()));
        n.release = move(n.release);
        n.judgedEnd = std::min(move(n.judgedEnd), n.end);
    }
    return out;
}

// Unit-RMS pink noise (Paul Kellet's filter on white noise).
std::vector<float> pinkNoise(std::size_t length, unsigned seed)
{
    std::vector<float> out(length);
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, sum = 0;
    for (float &v : out) {
        const double w = gauss(rng);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        const double p = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        // Set after p has been summed, so that b6 adds the white sample of the step before and not
        // the present one.
        b6 = w * 0.115926;
        v = float(p);
        sum += p * p;
    }
    // Scaling to an RMS of 1 is what lets plus treat its gain as the noise's RMS.
    const float g = float(1.0 / std::sqrt(sum / double(length)));
    for (float &v : out)
        v *= g;
    return out;
}

// Unit-RMS mains hum: 50 Hz and its harmonics, the odd ones stronger as from a rectifier.
std::vector<float> hum(std::size_t length)
{
    // Amplitudes of the harmonics from 50 to 500 Hz. A sine of amplitude a has power a * a / 2, so
    // the RMS follows from the table and need not be measured on the signal.
    const double level[] = {1.0, 0.5, 0.7, 0.3, 0.45, 0.2, 0.3, 0.12, 0.2, 0.08};
    double power = 0;
    for (double a : level)
        power += a * a / 2.0;
    std::vector<float> out(length);
    for (std::size_t i = 0; i < length; ++i) {
        double v = 0;
        // The growing phase offset keeps the harmonics from all starting at zero together.
        for (std::size_t h = 0; h < std::size(level); ++h)
            v += level[h] * std::sin(2.0 * std::numbers::pi * 50.0 * double(h + 1) * double(i) / kRate + 0.7 * double(h));
        out[i] = float(v / std::sqrt(power));
    }
    return out;
}

// Adds `noise` at `db` below each note's RMS, over the note and what follows it.
std::vector<float> plus(const std::vector<float> &audio, const std::vector<Note> &notes, const std::vector<float> &noise,
                        double db)
{
    // `noise` must have unit RMS for `db` to mean what it says. With a note RMS of 0.1 and 20 dB
    // the gain is 0.01, and a noise shorter than the audio is repeated.
    std::vector<float> out = audio;
    for (const Note &n : notes) {
        const float gain = float(n.rms / std::pow(10.0, db / 20.0));
        for (std::int64_t s = n.scheduled; s < n.end && s < std::int64_t(out.size()); ++s)
            out[std::size_t(s)] += gain * noise[std::size_t(s) % noise.size()];
    }
    return out;
}

// `reference` and `audio` must be equally long and aligned, as windows are judged by the level of
// the first and named from the second. Conditions without added noise hold the same signal in
// both.
struct Playing {
    std::string name;
    std::vector<float> reference;
    std::vector<float> audio;
    std::vector<Note> notes;
};

// The groups of windows overlap: one that starts 0.1 s after an onset and ends within 0.25 s of it
// counts as judged and as onset. `named` and `correct` are counted within the judged windows
// alone.
struct PlayingScore {
    std::size_t judged = 0, named = 0, correct = 0;
    std::size_t onset = 0, onsetWrong = 0;
    std::size_t tail = 0, tailWrong = 0;
    std::size_t quiet = 0, quietNamed = 0;
    std::vector<double> latencyMs;  // per note, in order; +inf when never named
    std::vector<std::size_t> wrongByInterval = std::vector<std::size_t>(12);
    std::vector<std::size_t> onsetWrongBySemitones = std::vector<std::size_t>(5);  // see semitoneBand
    // By General MIDI program, from kFirstProgram on.
    std::vector<std::size_t> judgedByProgram = std::vector<std::size_t>(kPrograms);
    std::vector<std::size_t> correctByProgram = std::vector<std::size_t>(kPrograms);
    std::vector<std::size_t> onsetByProgram = std::vector<std::size_t>(kPrograms);
    std::vector<std::size_t> onsetWrongByProgram = std::vector<std::size_t>(kPrograms);
};

// part as a percentage of whole (0 when whole is 0).
double percent(std::size_t part, std::size_t whole)
{
    // The divisor is at least 1, so an empty group prints 0 and does not divide by zero.
    return 100.0 * double(part) / double(std::max<std::size_t>(1, whole));
}

// Distance of a wrong name from the note: below -12, -12..-1, +1..+11, +12..+23, +24 and up.
std::size_t semitoneBand(double named, double truth)
{
    // Called for wrong names alone. Against a true note of 82.4 Hz, 123.5 Hz is 7 semitones up and
    // falls in band 2, 246.9 Hz is 19 up and in band 3, and 61.7 Hz is 5 down and in band 1.
    const long d = std::lround(12.0 * std::log2(named / truth));
    return d < -12 ? 0 : d < 0 ? 1 : d < 12 ? 2 : d < 24 ? 3 : 4;
}

PlayingScore scorePlaying(const std::vector<float> &frequency, const Playing &c, std::size_t hop)
{
    PlayingScore s;
    std::vector<double> energy(c.reference.size() + 1, 0.0);
    for (std::size_t i = 0; i < c.reference.size(); ++i)
        energy[i + 1] = energy[i] + double(c.reference[i]) * c.reference[i];
    const std::size_t first = firstWindow(hop);
    const auto &notes = c.notes;
    std::size_t note = 0;
    for (std::size_t k = 0; k < frequency.size(); ++k) {
        const auto end = std::int64_t((first + k) * hop);
        const auto begin = end - std::int64_t(kWindow);
        if (end > std::int64_t(c.reference.size()))
            break;
        const double rms = std::sqrt((energy[end] - energy[begin]) / double(kWindow));
        const int pc = pitchClass(frequency[k]);
        // Counted ahead of the search for the note, so that silence before the first onset and
        // between notes is included.
        if (rms < kQuietRms) {
            ++s.quiet;
            s.quietNamed += pc >= 0;
        }
        while (note + 1 < notes.size() && notes[note + 1].onset < end)
            ++note;
        const Note &n = notes[note];
        if (end <= n.onset)
            continue;
        const int truth = n.key % 12;
        const bool wrong = pc >= 0 && pc != truth;
        const auto program = std::size_t(n.program - kFirstProgram);
        // The same rule as in classifyWindows, except that the end comes from judgedEnd. In the
        // legato mix that is the next onset, 1 s after this one, so no judged window holds a newer
        // note.
        if (begin >= n.onset + std::int64_t(kJudgedFrom * kRate) && end <= n.judgedEnd && rms >= kMinRms) {
            ++s.judged;
            s.named += pc >= 0;
            s.correct += pc == truth;
            ++s.judgedByProgram[program];
            s.correctByProgram[program] += pc == truth;
            if (wrong)
                ++s.wrongByInterval[std::size_t((pc - truth + 12) % 12)];
        }
        if (end <= n.onset + std::int64_t(kOnsetSpan * kRate) && rms >= kMinRms) {
            ++s.onset;
            s.onsetWrong += wrong;
            ++s.onsetByProgram[program];
            s.onsetWrongByProgram[program] += wrong;
            if (wrong)
                ++s.onsetWrongBySemitones[semitoneBand(frequency[k], 440.0 * std::pow(2.0, (n.key - 69) / 12.0))];
        }
        // A tail fades, so it is followed down to the silence level and not just to kMinRms.
        // Giving no name there is not an error; naming another class is.
        if (end > n.release && end <= n.end && rms >= kQuietRms) {
            ++s.tail;
            s.tailWrong += wrong;
        }
    }
    for (const Note &n : notes) {
        double latency = std::numeric_limits<double>::infinity();
        // A right name counts only while the note is held and still the newest.
        const std::int64_t until = std::min(n.release, n.end);
        for (std::size_t k = firstWindowAfter(n.onset, hop); k < frequency.size(); ++k) {
            const auto end = std::int64_t((first + k) * hop);
            if (end > until)
                break;
            if (end > n.onset && pitchClass(frequency[k]) == n.key % 12) {
                latency = 1000.0 * double(end - n.onset) / kRate;
                break;
            }
        }
        // Left in the order of the notes, since logNotes looks latencies up by note index;
        // runPlaying sorts a copy for the percentiles.
        s.latencyMs.push_back(latency);
    }
    return s;
}

// aubio as an application would run it: its own voicing, and a silence gate at -60 dBFS
// (the level below which our tracker gives no name either).
Run runAubioSilenceGated(const std::vector<float> &audio, std::size_t hop, const char *method)
{
    aubio_pitch_t *pitch = new_aubio_pitch(method, kWindow, uint_t(hop), kRate);
    if (!pitch)
        throw std::runtime_error(std::string("aubio has no pitch method ") + method);
    aubio_pitch_set_unit(pitch, "Hz");
    // Apart from this gate the run is fed, aligned and timed as in runAubio, so the indices can be
    // compared directly with those of runMpm.
    aubio_pitch_set_silence(pitch, -60.0f);
    fvec_t *in = new_fvec(uint_t(hop));
    fvec_t *out = new_fvec(1);
    Run run;
    const std::size_t first = firstWindow(hop);
    const std::size_t count = audio.size() / hop + 1 - first;
    run.frequency.resize(count);
    double cpu = 0;
    for (std::size_t k = 1; k < first + count; ++k) {
        std::memcpy(in->data, audio.data() + (k - 1) * hop, hop * sizeof(float));
        const double t0 = threadCpuSeconds();
        aubio_pitch_do(pitch, in, out);
        cpu += threadCpuSeconds() - t0;
        if (k >= first)
            run.frequency[k - first] = out->data[0];
    }
    run.microsPerAnalysis = 1e6 * cpu / double(first + count - 1);
    del_fvec(in);
    del_fvec(out);
    del_aubio_pitch(pitch);
    return run;
}

// One line per note: condition, method, index, program, note, latency (ms, "-" when never
// named; from scorePlaying), wrong names past the onset span and the commonest of them in
// semitones from the note, the same two for its release tail, then the names of the first
// kLoggedWindows windows from the onset ("." for none).
constexpr std::size_t kLoggedWindows = 14;

std::string noteName(long midi)
{
    static const char *names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The octave number changes at C, with MIDI 60 as C4; the lowest note used, 40, comes out as
    // E2.
    return names[((midi % 12) + 12) % 12] + std::to_string(midi / 12 - 1);
}

// `latencyMs` must hold one entry per note of `c`, in the same order, as scorePlaying leaves it.
void logNotes(std::FILE *out, const Playing &c, const std::string &method, const Run &run, std::size_t hop,
              const std::vector<double> &latencyMs)
{
    const std::size_t first = firstWindow(hop);
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
        const Note &n = c.notes[i];
        const std::size_t k0 = firstWindowAfter(n.onset, hop);
        const std::int64_t settledFrom = n.onset + std::int64_t(kOnsetSpan * kRate);
        std::string names;
        std::map<long, std::size_t> lateWrong;
        std::size_t late = 0;
        std::map<long, std::size_t> tailWrong;
        std::size_t tail = 0;
        for (std::size_t k = k0; k < run.frequency.size(); ++k) {
            const auto end = std::int64_t((first + k) * hop);
            if (end > n.end)
                break;
            const double f = run.frequency[k];
            const int pc = pitchClass(f);
            // The 0 is a filler for windows without a name; midi is read only when pc is not
            // negative.
            const long midi = pc < 0 ? 0 : midiOf(f);
            // Checked first, and left with `continue`, so a window past the note-off counts
            // towards the tail alone and never appears among the listed names.
            if (end > n.release) {
                if (pc >= 0 && pc != n.key % 12) {
                    ++tail;
                    ++tailWrong[midi - n.key];
                }
                continue;
            }
            if (pc >= 0 && pc != n.key % 12 && end > settledFrom) {
                ++late;
                ++lateWrong[midi - n.key];
            }
            // Fourteen windows at hop 512 show about the first 150 ms after the onset.
            if (k < k0 + kLoggedWindows)
                names += " " + (pc < 0 ? std::string(".") : noteName(midi));
        }
        auto commonest = [](const std::map<long, std::size_t> &wrong) {
            long interval = 0;
            std::size_t most = 0;
            // The map is ordered by interval and the comparison is strict, so of equally common
            // intervals the lowest one wins. With no wrong names the result is 0.
            for (const auto &[semitones, count] : wrong)
                if (count > most) {
                    most = count;
                    interval = semitones;
                }
            return interval;
        };
        std::fprintf(out, "%s %s %zu %d %s %s %zu %+ld %zu %+ld |%s\n", c.name.c_str(), method.c_str(), i, n.program,
                     noteName(n.key).c_str(),
                     std::isinf(latencyMs[i]) ? "-" : std::to_string(std::lround(latencyMs[i])).c_str(), late,
                     commonest(lateWrong), tail, commonest(tailWrong), names.c_str());
    }
}

// `noiseNotes` holds every scheduled note, silent ones too, so that noise covers the whole
// run; `singleNotes` only the audible ones, which are scored.
void runPlaying(const std::vector<float> &single, const std::vector<Note> &noiseNotes,
                const std::vector<Note> &singleNotes, const std::string &legatoPath,
                std::size_t hop, const std::vector<std::string> &methods, const std::vector<std::string> &only,
                const tonewise::audio::PitchTracker::Tuning &tuning, bool perInterval, std::FILE *noteLog)
{
    // An empty list selects every condition. A name that matches none is simply never asked for.
    auto wanted = [&](const char *name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    std::vector<Playing> conditions;
    if (wanted("legato")) {
        std::vector<Note> notes = legatoNotes();
        const std::vector<float> render = loadDownmixed(legatoPath);
        // The render must reach at least the note-off of its last note; a cut release is allowed,
        // and mixLegato copes with it.
        if (std::int64_t(render.size()) < notes.back().scheduled + std::int64_t(kLegatoHoldMs) * kRate / 1000)
            throw std::runtime_error("legato render is shorter than its schedule; re-render it");
        std::vector<float> audio = mixLegato(render, notes);
        // Silent notes go only after mixing, because they still take up a step in the mix. Taking
        // them out earlier would move every later note.
        notes.erase(std::remove_if(notes.begin(), notes.end(), [](const Note &n) { return !n.audible; }), notes.end());
        conditions.push_back({"legato", audio, audio, notes});
    }
    // Made once and shared, so laptop, pink5 and pink0 differ in level and filtering but not in
    // the noise itself.
    const std::vector<float> pink = pinkNoise(single.size(), 5);
    if (wanted("room")) {
        std::vector<float> wet = withRoom(single, 0.6, 4.6, 3);
        conditions.push_back({"room", wet, wet, singleNotes});
    }
    for (double cents : {30.0, -30.0}) {
        const char *name = cents > 0 ? "sharp30" : "flat30";
        if (!wanted(name))
            continue;
        // A copy, because detuned moves the notes it is given and the other conditions need them
        // where they were.
        std::vector<Note> notes = singleNotes;
        std::vector<float> audio = detuned(single, notes, cents);
        conditions.push_back({name, audio, audio, notes});
    }
    if (wanted("hum"))
        conditions.push_back({"hum", single, plus(single, noiseNotes, hum(single.size()), 20.0), singleNotes});
    if (wanted("laptop")) {
        std::vector<float> mic = single;
        // The filters run before the noise is added, so the noise is not filtered, and the
        // reference is the filtered signal. The noise level follows each note's RMS from before
        // the filters.
        butterworth4(mic, true, 200.0);
        butterworth4(mic, false, 7000.0);
        conditions.push_back({"laptop", mic, plus(mic, noiseNotes, pink, 15.0), singleNotes});
    }
    if (wanted("pink5"))
        conditions.push_back({"pink5", single, plus(single, noiseNotes, pink, 5.0), singleNotes});
    if (wanted("pink0"))
        conditions.push_back({"pink0", single, plus(single, noiseNotes, pink, 0.0), singleNotes});

    std::printf("\nreal playing at hop %zu: legato = a new note every %.1f s held %.1f s (three ring, the newest is "
                "scored);\nroom = RT60 0.6 s, direct 4.6 dB above the reverb; sharp30/flat30 = guitar 30 cents off; "
                "hum = 50 Hz and harmonics 20 dB below;\nlaptop = high-pass 200 Hz and low-pass 7 kHz (4th order), pink "
                "noise 15 dB below; pink5/pink0 = pink noise 5/0 dB below.\n",
                hop, kLegatoStepMs / 1000.0, kLegatoHoldMs / 1000.0);
    std::printf("prec%%/rec%%: pitch class over judged windows (named / all); onset%%: wrong names in the first %.0f ms;"
                " tail%%: wrong names after the note-off; noise%%: names in windows whose reference is silent\n\n",
                1000 * kOnsetSpan);
    std::printf("%-8s %-14s %7s %7s %8s %8s %5s %7s %7s %7s %8s\n", "cond", "method", "prec%", "rec%", "lat50ms",
                "lat90ms", "miss", "onset%", "tail%", "noise%", "us/call");

    // Keyed by printed method name. It adds up window counts and not percentages, so each
    // condition weighs by the number of windows it has.
    std::map<std::string, PlayingScore> pooled;
    for (const Playing &c : conditions) {
        for (const std::string &m : methods) {
            Run run;
            if (m == "mpm" || m == "mpm-window") {
                // Changes a copy, so the two variants differ in this one switch and share the
                // ratio, clarity, gate and lowpass given by the caller.
                auto t = tuning;
                t.followRinging = m == "mpm";
                run = runMpm(c.audio, hop, t);
            } else {
                run = runAubioSilenceGated(c.audio, hop, m.c_str());
            }
            const PlayingScore s = scorePlaying(run.frequency, c, hop);
            if (noteLog)
                logNotes(noteLog, c, m, run, hop, s.latencyMs);
            std::vector<double> latencies = s.latencyMs;
            std::sort(latencies.begin(), latencies.end());
            const auto missed = std::count_if(latencies.begin(), latencies.end(), [](double v) { return std::isinf(v); });
            const std::string name = m == "mpm" ? "mpm (ours)" : m == "mpm-window" ? "mpm by window" : "aubio " + m;
            std::printf("%-8s %-14s %7.2f %7.2f %8s %8s %5ld %7.2f %7.2f %7.2f %8.1f\n", c.name.c_str(), name.c_str(),
                        percent(s.correct, s.named), percent(s.correct, s.judged), formatMs(percentile(latencies, 0.5)).c_str(),
                        formatMs(percentile(latencies, 0.9)).c_str(), long(missed), percent(s.onsetWrong, s.onset),
                        percent(s.tailWrong, s.tail), percent(s.quietNamed, s.quiet), run.microsPerAnalysis);
            if (perInterval) {
                std::printf("    wrong by interval above the note (1..11 semitones, octaves):");
                for (std::size_t i = 1; i < 12; ++i)
                    std::printf(" %zu", s.wrongByInterval[i]);
                std::printf(" %zu\n", s.wrongByInterval[0]);
                std::printf("    wrong at onsets (semitones from the note: < -12, -12..-1, +1..+11, +12..+23, >= +24):");
                for (std::size_t v : s.onsetWrongBySemitones)
                    std::printf(" %zu", v);
                std::printf("\n    by program (rec%% / onset wrong%%):");
                for (std::size_t i = 0; i < s.judgedByProgram.size(); ++i)
                    std::printf(" %d: %.2f / %.2f", int(i) + kFirstProgram, percent(s.correctByProgram[i], s.judgedByProgram[i]),
                                percent(s.onsetWrongByProgram[i], s.onsetByProgram[i]));
                std::printf("\n");
            }
            PlayingScore &p = pooled[name];
            p.onset += s.onset;
            p.onsetWrong += s.onsetWrong;
            p.tail += s.tail;
            p.tailWrong += s.tailWrong;
            for (std::size_t i = 0; i < p.onsetByProgram.size(); ++i) {
                p.onsetByProgram[i] += s.onsetByProgram[i];
                p.onsetWrongByProgram[i] += s.onsetWrongByProgram[i];
            }
            std::fflush(stdout);
        }
    }
    if (conditions.size() > 1) {
        for (const auto &[name, p] : pooled) {
            std::printf("%-8s %-14s %7s %7s %8s %8s %5s %7.2f %7.2f\n", "all", name.c_str(), "", "", "", "", "",
                        percent(p.onsetWrong, p.onset), percent(p.tailWrong, p.tail));
            if (perInterval) {
                std::printf("    onset wrong%% by program:");
                for (std::size_t i = 0; i < p.onsetByProgram.size(); ++i)
                    std::printf(" %d: %.2f", int(i) + kFirstProgram,
                                percent(p.onsetWrongByProgram[i], p.onsetByProgram[i]));
                std::printf("\n");
            }
        }
    }
}

int runBench(int argc, char **argv)
{
    const std::string rawPath = argv[2];
    std::size_t hop = 1024;
    std::vector<std::size_t> extraHops;
    std::vector<std::string> methods = {"mpm", "yin", "yinfast", "yinfft"};
    tonewise::audio::PitchTracker::Tuning tuning;
    bool perProgram = false;
    std::string legatoPath;
    std::size_t playingHop = kPlayingHop;
    std::vector<std::string> playingMethods = {"mpm", "mpm-window", "yinfft", "yinfast"};
    std::vector<std::string> onlyConditions;
    bool onlyPlaying = false;
    std::string noteLogPath;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but stands last matches none of the branches and ends up as
        // an unknown argument.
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
            // The last two are swapped on purpose: the command line gives lowpass before gate,
            // whereas the struct is filled with the gate first.
            tuning = {std::stof(v[0]), std::stof(v[1]), std::stof(v[3]), std::stof(v[2])};
        } else if (a == "--per-program") {
            perProgram = true;
        } else if (a == "--legato" && hasValue) {
            legatoPath = argv[++i];
        } else if (a == "--playing-hop" && hasValue) {
            playingHop = std::stoul(argv[++i]);
        } else if (a == "--playing-methods" && hasValue) {
            playingMethods = split(argv[++i], ',');
        } else if (a == "--conditions" && hasValue) {
            onlyConditions = split(argv[++i], ',');
        } else if (a == "--only-playing") {
            onlyPlaying = true;
        } else if (a == "--note-log" && hasValue) {
            noteLogPath = argv[++i];
        } else {
            throw std::runtime_error("unknown argument " + a);
        }
    }
    if (hop == 0 || hop > kWindow || playingHop == 0 || playingHop > kWindow)
        throw std::runtime_error("hop must be 1..4096");
    if (onlyPlaying && legatoPath.empty())
        throw std::runtime_error("--only-playing wants --legato");

    std::vector<Note> notes = schedule();
    std::vector<float> clean = loadDownmixed(rawPath);
    const std::int64_t expected = notes.back().scheduled + std::int64_t(kSpacingMs) * kRate / 1000;
    // Up to 0.1 s may be missing at the end, which costs only silence after the last note.
    // Anything shorter points to a render of another schedule.
    if (std::int64_t(clean.size()) < expected - kRate / 10)
        throw std::runtime_error("render is shorter than the note schedule; re-render it");
    // Must come before the noisy copies are made, since they start from the scaled audio and use
    // each note's RMS.
    prepareNotes(clean, notes);

    struct Condition {
        const char *name;
        std::vector<float> audio;
    };
    std::vector<Condition> conditions;
    if (!onlyPlaying) {
        conditions.push_back({"clean", clean});
        conditions.push_back({"20dB", withNoise(clean, notes, 20.0, 20)});
        conditions.push_back({"10dB", withNoise(clean, notes, 10.0, 10)});
    }
    // Noise over a silent note's stretch is scaled as for the note before it.
    const std::vector<Note> allNotes = notes;

    std::string silentNotes;
    for (const Note &n : notes)
        if (!n.audible)
            silentNotes.append(" ").append(std::to_string(n.program)).append("/").append(std::to_string(n.key));
    // From here on `notes` is for scoring only; allNotes keeps the full list for placing noise in
    // runPlaying.
    notes.erase(std::remove_if(notes.begin(), notes.end(), [](const Note &n) { return !n.audible; }), notes.end());
    // Of the 392 scheduled notes a few may be missing, but with fewer than 300 the figures would
    // say little about the trackers.
    if (notes.size() < 300)
        throw std::runtime_error("most notes rendered silent; is the sound font installed?");

    std::printf("%zu notes (GM programs %d-%d, MIDI %d-%d), %.0f s at %d Hz, window %zu\n", notes.size(),
                kFirstProgram, kLastProgram, kLowNote, kHighNote, double(clean.size()) / kRate, kRate, kWindow);
    if (!silentNotes.empty())
        std::printf("not in the sound font, left out (program/note):%s\n", silentNotes.c_str());
    if (!legatoPath.empty()) {
        // The file is closed when this goes out of scope, also when runPlaying throws. With no log
        // wanted the pointer stays null, and fclose is not called on it.
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> noteLog(nullptr, &std::fclose);
        if (!noteLogPath.empty()) {
            noteLog.reset(std::fopen(noteLogPath.c_str(), "w"));
            if (!noteLog)
                throw std::runtime_error("cannot write " + noteLogPath);
        }
        runPlaying(clean, allNotes, notes, legatoPath, playingHop, playingMethods, onlyConditions, tuning, perProgram,
                   noteLog.get());
    }
    if (onlyPlaying)
        return 0;
    std::printf("\nsingle notes at hop %zu and the extra hops:\n", hop);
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
        const double quietPct = percent(s.quietNamed, s.quiet);
        char silence[16] = "-", noise[16] = "-";
        // The same count goes into one of two columns: on the clean signal it tells of names given
        // to silence, on the others of names given to noise. The column not used keeps its dash.
        std::snprintf(std::strcmp(c.name, "clean") == 0 ? silence : noise, 16, "%.2f", quietPct);
        std::printf("%-14s %5zu %-6s %9.2f %8s %8s %6ld %9s %9s %8.2f %8.1f\n", name.c_str(), h, c.name,
                    percent(s.correct, s.judged),
                    formatMs(percentile(s.latencyMs, 0.5)).c_str(), formatMs(percentile(s.latencyMs, 0.9)).c_str(),
                    long(missed), silence, noise, percent(s.attackWrong, s.attack),
                    run.microsPerAnalysis);
        if (perProgram) {
            std::printf("    by program:");
            for (std::size_t p = 0; p < kPrograms; ++p)
                std::printf(" %d:%.2f", int(p) + kFirstProgram,
                            percent(s.correctByProgram[p], s.judgedByProgram[p]));
            std::printf("\n    wrong by interval (semitones, none):");
            for (std::size_t i = 1; i < 13; ++i)
                std::printf(" %zu", s.wrongByInterval[i]);
            std::printf("  judged %zu quiet %zu\n", s.judged, s.quiet);
        }
        std::fflush(stdout);
    };

    // Classified on the clean audio once and used for the noisy copies too, so all conditions are
    // scored on the same windows.
    const std::vector<WindowInfo> info = classifyWindows(clean, notes, hop);
    for (const std::string &m : methods) {
        for (const Condition &c : conditions) {
            // Any name other than mpm is handed to aubio, and one it does not know ends the
            // program with an error.
            const Run run = m == "mpm" ? runMpm(c.audio, hop, tuning) : runAubio(c.audio, hop, m.c_str());
            report(m == "mpm" ? "mpm (ours)" : "aubio " + m, hop, c, run, info);
        }
    }
    for (std::size_t h : extraHops) {
        // Window positions depend on the hop, so each extra hop needs its own classification.
        // These hops are run for our tracker alone.
        const std::vector<WindowInfo> extraInfo = classifyWindows(clean, notes, h);
        for (const Condition &c : conditions)
            report("mpm (ours)", h, c, runMpm(c.audio, h, tuning), extraInfo);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Errors thrown below, such as a file that cannot be opened or a number that cannot be parsed,
    // become one line on stderr and exit code 1. An unknown command or a wrong number of arguments
    // falls through to the usage text and returns 2.
    try {
        if (argc == 3 && std::strcmp(argv[1], "write-midi") == 0) {
            writeMidi(argv[2]);
            return 0;
        }
        if (argc == 3 && std::strcmp(argv[1], "write-legato-midi") == 0) {
            writeLegatoMidi(argv[2]);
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
                 "       bench_pitch write-legato-midi <file.mid>\n"
                 "       bench_pitch run <render.raw> [--hop N] [--extra-hops N,N] [--methods mpm,yin,yinfast,yinfft]\n"
                 "                   [--tuning ratio,clarity,lowpass,gate] [--per-program]\n"
                 "                   [--legato <legato.raw>] [--playing-hop N] [--playing-methods mpm,mpm-window,yinfft,yinfast]\n"
                 "                   [--conditions legato,room,sharp30,flat30,hum,laptop,pink5,pink0] [--only-playing]\n");
    return 2;
}
