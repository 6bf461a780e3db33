/*
 * Turns MIDI notes into samples and feeds them to the virtual microphone, keeping its own estimate
 * of when the queue runs out. The material read from the environment picks the instruments and the
 * noise. A render sets the noise level for what is played afterwards, so it comes before play.
 * Onset times rest on the estimate, which is corrected whenever the microphone has gone idle.
 */
#include "VirtualGuitarist.h"

#include "GuitarRender.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

E2eMaterial E2eMaterial::fromEnvironment()
{
    E2eMaterial material;
    material.soundFont = qEnvironmentVariable("TONEWISE_E2E_SOUNDFONT", defaultSoundFont());
    const QString programs = qEnvironmentVariable("TONEWISE_E2E_PROGRAMS", u"24,25,26,27"_s);
    for (const QString& program : programs.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = program.trimmed().toInt(&ok);
        // Entries that are not numbers or lie outside 0 to 127 are dropped: "24,x,200" leaves 24.
        if (ok && value >= 0 && value <= 127)
            material.programs.append(value);
    }
    // The list must not stay empty, because render takes an index modulo its size.
    if (material.programs.isEmpty())
        material.programs = {24};
    bool ok = false;
    const double snr = qEnvironmentVariable("TONEWISE_E2E_SNR_DB").toDouble(&ok);
    if (ok && std::isfinite(snr))
        material.snrDb = snr;
    return material;
}

QString E2eMaterial::describe() const
{
    QStringList programNames;
    for (int program : programs)
        programNames.append(QString::number(program));
    return u"%1, programs %2, %3"_s.arg(QFileInfo(soundFont).fileName(), programNames.join(u','),
                                         snrDb ? u"white noise at %1 dB SNR"_s.arg(*snrDb) : u"no noise"_s);
}

VirtualGuitarist::VirtualGuitarist(const QString& micFolder, E2eMaterial material, QString workFolder)
    : m_material(std::move(material))
    , m_workFolder(std::move(workFolder))
    , m_mic(micFolder + u"/mic.fifo"_s)
{
}

std::optional<std::vector<std::vector<float>>> VirtualGuitarist::render(const QList<int>& midiNotes, double seconds)
{
    QList<GuitarNote> notes;
    for (qsizetype i = 0; i < midiNotes.size(); ++i)
        notes.append({m_material.programs[i % m_material.programs.size()], midiNotes[i]});
    // The counter gives each call a folder of its own, so a later render does not overwrite an
    // earlier one.
    const QString folder = QDir(m_workFolder).filePath(u"render-%1"_s.arg(++m_renders));
    auto rendered = renderGuitarNotes(folder, notes, seconds, 0.5f, m_material.soundFont);
    if (!rendered || !m_material.snrDb)
        return rendered;

    // The noise sits the chosen distance below the notes' mean power over
    // their first second, where the game listens.
    double power = 0.0;
    std::size_t count = 0;
    for (const std::vector<float>& note : *rendered) {
        // Notes shorter than a second contribute just the samples they have.
        const std::size_t head = std::min<std::size_t>(note.size(), PipeMicrophone::sampleRate);
        for (std::size_t i = 0; i < head; ++i)
            power += double(note[i]) * double(note[i]);
        count += head;
    }
    const double signalRms = count ? std::sqrt(power / double(count)) : 0.0;
    // Decibels become an amplitude ratio: 20 dB divides the RMS by 10, 40 dB by 100.
    m_mic.setNoise(float(signalRms / std::pow(10.0, *m_material.snrDb / 20.0)));
    return rendered;
}

VirtualGuitarist::Clock::time_point VirtualGuitarist::play(const std::vector<float>& samples)
{
    const auto now = Clock::now();
    // Restarts from the present when nothing is queued or the estimate has run out; otherwise the
    // note begins where the previous one ends.
    if (m_mic.isIdle() || m_queueEnds < now)
        m_queueEnds = now;
    const auto onset = m_queueEnds;
    m_mic.play(samples);
    // Advances by the take's length, so one second of samples adds 1,000,000 microseconds.
    m_queueEnds += std::chrono::microseconds(std::int64_t(1e6 * double(samples.size()) / PipeMicrophone::sampleRate));
    return onset;
}

void VirtualGuitarist::rest(double seconds)
{
    // Goes through play so that the silence also moves the estimated end, and the next onset stays
    // right.
    play(std::vector<float>(std::size_t(seconds * PipeMicrophone::sampleRate), 0.0f));
}

bool VirtualGuitarist::waitUntilPlayed(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_mic.isIdle(); }, timeoutMs);
}
