/*
 * Turns a list of guitar notes into a small MIDI file, has the fluidsynth program render it to raw
 * stereo floats, then cuts that stream back into one mono buffer per note. The same spacing places
 * the notes in the MIDI file and finds them again in the samples, so both sides must keep using
 * one value. A failed step or a silent note gives up the whole result rather than returning a
 * shorter list.
 */
#include "GuitarRender.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Seven bits a byte, highest group first, with the top bit set on all bytes but the last: 480
// becomes 0x83 0x60.
void appendVariableLength(QByteArray& out, quint32 value)
{
    QByteArray bytes(1, char(value & 0x7f));
    while ((value >>= 7) > 0)
        bytes.prepend(char((value & 0x7f) | 0x80));
    out += bytes;
}

void appendBigEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

// A format-0 file at the default tempo (120 bpm, 480 ticks a beat, so 960
// ticks a second): note i starts at i * spacing seconds on channel i % 8, with
// its program, and is held `seconds`.
QByteArray notesMidi(const QList<GuitarNote>& notes, double seconds, double spacing)
{
    const auto ticks = [](double s) { return quint32(std::lround(s * 960)); };
    QByteArray track;
    quint32 now = 0;
    auto event = [&](quint32 at, std::initializer_list<int> bytes) {
        // The file stores the gap since the previous event, so events must be added in time order;
        // an earlier tick would wrap the unsigned difference.
        appendVariableLength(track, at - now);
        now = at;
        for (int b : bytes)
            track += char(b);
    };
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const int channel = int(i % 8);
        const quint32 start = ticks(double(i) * spacing);
        // The program change precedes the note on at the same tick, so the note starts with its
        // own instrument.
        event(start, {0xc0 | channel, notes[i].program});
        event(start, {0x90 | channel, notes[i].midiNote, 100});
        event(start + ticks(seconds), {0x80 | channel, notes[i].midiNote, 0});
    }
    // End of track, 480 ticks or half a second after the last note off.
    event(now + 480, {0xff, 0x2f, 0x00});

    QByteArray midi = "MThd"_ba;
    // A header of 6 bytes: format 0, one track, 480 ticks a beat.
    appendBigEndian(midi, 6, 4);
    appendBigEndian(midi, 0, 2);
    appendBigEndian(midi, 1, 2);
    appendBigEndian(midi, 480, 2);
    midi += "MTrk"_ba;
    appendBigEndian(midi, quint32(track.size()), 4);
    return midi + track;
}

} // namespace

QString defaultSoundFont()
{
    return u"/usr/share/sounds/sf2/FluidR3_GM.sf2"_s;
}

std::optional<std::vector<std::vector<float>>> renderGuitarNotes(const QString& folder, const QList<GuitarNote>& notes,
                                                                 double seconds, float peak, const QString& soundFont)
{
    if (!QFile::exists(soundFont))
        return std::nullopt;
    const double spacing = seconds + 1.0; // each note's release dies away before the next
    QDir().mkpath(folder);
    const QString base = QDir(folder).filePath(u"guitar-notes"_s);
    QFile midiFile(base + u".mid"_s);
    if (!midiFile.open(QIODevice::WriteOnly))
        return std::nullopt;
    midiFile.write(notesMidi(notes, seconds, spacing));
    midiFile.close();

    const QString raw = base + u".raw"_s;
    QProcess fluidsynth;
    fluidsynth.start(u"fluidsynth"_s, {u"-n"_s, u"-i"_s, u"-q"_s, u"-R"_s, u"0"_s, u"-C"_s, u"0"_s, u"-r"_s,
                                       u"48000"_s, u"-O"_s, u"float"_s, u"-T"_s, u"raw"_s, u"-F"_s, raw,
                                       soundFont, midiFile.fileName()});
    // This also covers a fluidsynth that could not be started, since waiting for it then returns
    // false.
    if (!fluidsynth.waitForFinished(120'000) || fluidsynth.exitCode() != 0)
        return std::nullopt;

    QFile rawFile(raw);
    if (!rawFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = rawFile.readAll();
    const auto* stereo = reinterpret_cast<const float*>(bytes.constData());
    const std::size_t frames = static_cast<std::size_t>(bytes.size()) / (2 * sizeof(float));

    std::vector<std::vector<float>> rendered;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        // With seconds = 2 the spacing is 3, so note 1 covers frames 144000 up to 240000.
        const auto first = static_cast<std::size_t>(double(i) * spacing * 48000);
        const auto last = std::min(frames, first + static_cast<std::size_t>(seconds * 48000));
        if (first >= last)
            return std::nullopt;
        std::vector<float> mono(last - first);
        float loudest = 0.0f;
        for (std::size_t f = first; f < last; ++f) {
            mono[f - first] = 0.5f * (stereo[2 * f] + stereo[2 * f + 1]);
            loudest = std::max(loudest, std::fabs(mono[f - first]));
        }
        // A silent note cannot be scaled to the peak: the division below would be by zero.
        if (loudest <= 0.0f)
            return std::nullopt;
        for (float& sample : mono)
            sample *= peak / loudest;
        rendered.push_back(std::move(mono));
    }
    return rendered;
}
