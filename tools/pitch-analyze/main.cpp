// Runs the game's pitch tap over an audio file (anything libsndfile reads:
// WAV, FLAC, Ogg, MP3...), block by block, and prints one line per analysis:
// the time of the window's last frame, the amplitude, the frequency and the
// note name as the game gives it, or - when the window has no clear pitch.

#include "AudioFile.h"
#include "MusicalNote.h"
#include "PitchTap.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args[1].startsWith(u'-')) {
        err << "usage: pitch-analyze AUDIO-FILE\n";
        return 2;
    }
    AudioFile audio = AudioFile::open(args[1]);
    if (!audio.error().isEmpty()) {
        err << "pitch-analyze: " << args[1] << ": " << audio.error() << "\n";
        return 1;
    }

    const double rate = audio.sampleRate();
    out << "# time_s amplitude frequency_hz name (" << rate << " Hz, window "
        << PitchTap::windowSize << ", hop " << PitchTap::defaultHop << ")\n";
    PitchTap tap(rate);
    const auto print = [&](const PitchTap::Reading& reading, std::uint64_t endFrame) {
        const QString name = reading.frequency > 0.0f
            ? MusicalNote(reading.frequency, QDateTime(), false).noteNameSharp
            : u"-"_s;
        out << QString::number(double(endFrame) / rate, 'f', 3) << ' '
            << QString::number(reading.amplitude, 'f', 4) << ' '
            << QString::number(reading.frequency, 'f', 2) << ' ' << name << '\n';
    };
    for (;;) {
        const std::vector<float>& block = audio.readBlock();
        if (block.empty())
            break;
        tap.push(block, print);
    }
    out.flush();
    if (!audio.error().isEmpty()) {
        err << "pitch-analyze: " << args[1] << ": " << audio.error() << "\n";
        return 1;
    }
    return 0;
}
