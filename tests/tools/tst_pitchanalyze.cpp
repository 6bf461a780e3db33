/*
 * Tests audio reading at two levels: AudioFile on byte arrays built here, and the command-line
 * tool at PITCH_ANALYZE on real paths. WAV files are assembled by hand so that odd chunks, cut-off
 * data and bad headers can be made, while the other formats are encoded by libsndfile. Good input
 * must give the expected samples or note names; bad input must set an error or end the tool with
 * exit code 1 and a message.
 */
#include "AudioFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

#include <sndfile.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

void put16(QByteArray& out, quint16 v)
{
    out += char(v & 0xff);
    out += char(v >> 8);
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

// A WAV file around already encoded frames.
QByteArray wav(quint16 tag, quint16 channels, quint32 rate, quint16 bits, const QByteArray& frames,
               bool extensible = false)
{
    QByteArray fmt;
    // 0xfffe marks the extensible layout, where the real tag moves into the sub-format further
    // down.
    put16(fmt, extensible ? 0xfffe : tag);
    put16(fmt, channels);
    put32(fmt, rate);
    put32(fmt, rate * channels * bits / 8);
    put16(fmt, quint16(channels * bits / 8));
    put16(fmt, bits);
    if (extensible) {
        // The extension is 22 bytes long: valid bits (2), channel mask (4) and sub-format (16).
        put16(fmt, 22);
        put16(fmt, bits);
        put32(fmt, 0);
        put16(fmt, tag); // the sub-format GUID: the tag, then the fixed rest
        fmt += QByteArray("\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71", 14);
    }
    QByteArray body = "WAVE"_ba + "fmt "_ba;
    put32(body, quint32(fmt.size()));
    body += fmt + "LIST"_ba;
    // The size counts the three bytes but not the pad, so a reader has to skip the pad by itself
    // to find the data chunk.
    put32(body, 3);
    body += "abc"_ba + '\0'; // an odd chunk with its pad byte
    body += "data"_ba;
    put32(body, quint32(frames.size()));
    body += frames;
    QByteArray file = "RIFF"_ba;
    put32(file, quint32(body.size()));
    return file + body;
}

// Channels after the first get the sample negated, so a reader that mixed the channels or picked
// the wrong one would return different values.
QByteArray encode16(const std::vector<float>& samples, int channels)
{
    QByteArray out;
    for (float s : samples)
        for (int c = 0; c < channels; ++c)
            put16(out, quint16(qint16(std::lround((c == 0 ? s : -s) * 32767.0f))));
    return out;
}

std::vector<float> sine(float frequency, double rate, double seconds)
{
    std::vector<float> samples(std::size_t(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.4f * std::sin(2.0f * std::numbers::pi_v<float> * frequency * float(double(i) / rate));
    return samples;
}

// Every frame of the first channel.
std::vector<float> readAll(AudioFile& audio)
{
    std::vector<float> samples;
    for (;;) {
        const std::vector<float>& block = audio.readBlock();
        if (block.empty())
            return samples;
        samples.insert(samples.end(), block.begin(), block.end());
    }
}

struct ToolRun {
    int exitCode = -1;
    QStringList lines;
    QByteArray error;
};

ToolRun analyze(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral(PITCH_ANALYZE), {path});
    ToolRun run;
    // A tool that cannot start or runs past 30 s leaves exitCode at -1, which matches neither code
    // the tests expect.
    if (!tool.waitForFinished(30'000))
        return run;
    run.exitCode = tool.exitCode();
    run.lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.error = tool.readAllStandardError();
    return run;
}

} // namespace

class TestPitchAnalyze : public QObject {
    Q_OBJECT

private slots:
    void readsSampleFormats_data();
    void readsSampleFormats();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void printsOneLinePerAnalysis();
    void readsWhatPhonesAndRecordersMake_data();
    void readsWhatPhonesAndRecordersMake();
    void refusesSpecialFiles_data();
    void refusesSpecialFiles();
};

void TestPitchAnalyze::readsSampleFormats_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<float>>("expected");

    // 8-bit WAV samples are unsigned around 0x80: 0xc0 is (192 - 128) / 128 = 0.5 and 0x40 is
    // -0.5.
    const QByteArray pcm8 = "\x80\xc0\x40"_ba;
    QByteArray pcm24;
    // Full scale is 2^23, so 0x400000 is 0.5, and 0xc00000 is -0.5 when read as signed 24-bit.
    for (quint32 v : {0x000000u, 0x400000u, 0xc00000u}) {
        pcm24 += char(v & 0xff);
        pcm24 += char((v >> 8) & 0xff);
        pcm24 += char(v >> 16);
    }
    QByteArray float32;
    for (float f : {0.0f, 0.5f, -0.5f})
        float32.append(reinterpret_cast<const char*>(&f), 4);
    QByteArray float64;
    for (double d : {0.0, 0.5, -0.5})
        float64.append(reinterpret_cast<const char*>(&d), 8);

    const QList<float> expected{0.0f, 0.5f, -0.5f};
    QTest::newRow("8-bit") << wav(1, 1, 8000, 8, pcm8) << expected;
    QTest::newRow("16-bit stereo, first channel") << wav(1, 2, 44100, 16, encode16({0.0f, 0.5f, -0.5f}, 2)) << expected;
    QTest::newRow("24-bit") << wav(1, 1, 48000, 24, pcm24) << expected;
    QTest::newRow("32-bit float") << wav(3, 1, 48000, 32, float32) << expected;
    QTest::newRow("64-bit float") << wav(3, 1, 48000, 64, float64) << expected;
    QTest::newRow("extensible 16-bit") << wav(1, 1, 48000, 16, encode16({0.0f, 0.5f, -0.5f}, 1), true) << expected;
    // Three 4-byte frames are 12 bytes; dropping 3 leaves 9, which is two whole frames and a stray
    // byte.
    QTest::newRow("truncated data keeps whole frames")
        << wav(1, 2, 44100, 16, encode16({0.0f, 0.5f, -0.5f}, 2)).chopped(3) << QList<float>{0.0f, 0.5f};
}

void TestPitchAnalyze::readsSampleFormats()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<float>, expected);
    AudioFile audio = AudioFile::fromBytes(file);
    QVERIFY2(audio.error().isEmpty(), qPrintable(audio.error()));
    const std::vector<float> samples = readAll(audio);
    QCOMPARE(samples.size(), std::size_t(expected.size()));
    // The tolerance allows a full scale of either 32767 or 32768, as 0.5 is encoded as 16384.
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY(std::fabs(samples[std::size_t(i)] - expected[i]) < 1e-3f);
}

void TestPitchAnalyze::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray frames = encode16({0.1f, 0.2f}, 1);
    QByteArray hugeChunk = wav(1, 1, 44100, 16, frames);
    // Bytes 16 to 19 hold the fmt size, after RIFF, the file size, WAVE and the chunk name. Read
    // little-endian, they become 0x7fffffff.
    hugeChunk[16] = char(0xff); // the fmt chunk claims 4 GB
    hugeChunk[17] = char(0xff);
    hugeChunk[18] = char(0xff);
    hugeChunk[19] = char(0x7f);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not RIFF") << "just some text, not audio"_ba;
    QTest::newRow("unknown encoding") << wav(0x1234, 1, 44100, 16, frames);
    QTest::newRow("no channels") << wav(1, 0, 44100, 16, frames);
    QTest::newRow("no rate") << wav(1, 1, 0, 16, frames);
    // 12 bytes of RIFF header, 8 of chunk header and 16 of format make 36, so the file ends right
    // after the fmt chunk.
    QTest::newRow("no data chunk") << wav(1, 1, 44100, 16, frames).left(36);
    QTest::newRow("chunk larger than the file") << hugeChunk;
}

void TestPitchAnalyze::refusesWhatItCannotRead()
{
    QFETCH(QByteArray, file);
    AudioFile audio = AudioFile::fromBytes(file);
    // Reading comes first so that an error raised only while reading counts too.
    readAll(audio);
    QVERIFY(!audio.error().isEmpty());
}

void TestPitchAnalyze::printsOneLinePerAnalysis()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a440.wav"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    std::vector<float> samples = sine(440.0f, 44100, 1.0);
    samples.resize(samples.size() + 44100, 0.0f); // then a second of silence
    file.write(wav(1, 2, 44100, 16, encode16(samples, 2)));
    file.close();

    QProcess tool;
    tool.start(QStringLiteral(PITCH_ANALYZE), {path});
    QVERIFY(tool.waitForFinished(30'000));
    QCOMPARE(tool.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(lines.first().startsWith(u'#'));

    // The header line comes first, so index 1 is the first analysis: time, amplitude, frequency
    // and name.
    const QStringList first = lines[1].split(u' ');
    QCOMPARE(first.size(), 4);
    // 4096 / 44100 = 0.0929 s, printed to three places.
    QCOMPARE(first[0], u"0.093"_s); // the end of the first full window of 4096 frames
    QCOMPARE(first[3], u"A"_s);
    QVERIFY(std::fabs(first[2].toDouble() - 440.0) < 2.0);
    // The closing second of silence must leave the last analysis without a note, shown as a dash.
    QCOMPARE(lines.last().split(u' ').last(), u"-"_s);
    for (const QString& line : lines.mid(1))
        QCOMPARE(line.split(u' ').size(), 4);

    tool.start(QStringLiteral(PITCH_ANALYZE), {dir.filePath(u"missing.wav"_s)});
    QVERIFY(tool.waitForFinished(30'000));
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(tool.readAllStandardError().startsWith("pitch-analyze: "));
}

void TestPitchAnalyze::readsWhatPhonesAndRecordersMake_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("WAV") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << u"wav"_s;
    QTest::newRow("FLAC") << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << u"flac"_s;
    QTest::newRow("Ogg Vorbis") << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << u"ogg"_s;
    QTest::newRow("Ogg Opus") << (SF_FORMAT_OGG | SF_FORMAT_OPUS) << u"opus"_s;
    QTest::newRow("MP3") << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << u"mp3"_s;
}

// Encoded here by libsndfile itself, so the formats are those it reads.
void TestPitchAnalyze::readsWhatPhonesAndRecordersMake()
{
    QFETCH(int, format);
    QFETCH(QString, suffix);
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    // Which encoders exist depends on how libsndfile was built, so a missing one skips the row
    // instead of failing it.
    if (!sf_format_check(&info))
        QSKIP("this libsndfile does not write the format");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a440."_s + suffix);
    {
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        QVERIFY2(file, sf_strerror(nullptr));
        const std::vector<float> samples = sine(440.0f, 48000, 2.0);
        QCOMPARE(sf_writef_float(file, samples.data(), sf_count_t(samples.size())), sf_count_t(samples.size()));
        // Closing flushes the encoder and completes the file, so it must happen before the tool
        // reads it.
        sf_close(file);
    }
    const ToolRun run = analyze(path);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.lines.first().startsWith(u"# time_s amplitude frequency_hz name (48000 Hz"_s));
    const qsizetype named = std::count_if(run.lines.cbegin() + 1, run.lines.cend(),
                                          [](const QString& line) { return line.endsWith(u" A"_s); });
    // The header is not an analysis, hence size - 1. More than nine tenths must be named A: of 100
    // analyses 91 pass and 90 do not, which leaves a little room for unclear ones.
    QVERIFY2(named > (run.lines.size() - 1) * 9 / 10, qPrintable(run.lines.join(u'\n')));
}

// Each path opens something other than a regular file. A tool that blocked or read on without end
// would hit the time limit in analyze() and fail the check for exit code 1.
void TestPitchAnalyze::refusesSpecialFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("endless device") << u"/dev/zero"_s; // read until memory ran out
    QTest::newRow("pipe") << u"fifo"_s;                 // waited for a writer for ever
    QTest::newRow("folder") << u"."_s;
}

void TestPitchAnalyze::refusesSpecialFiles()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    // Only this row needs preparing: the pipe is made in the temporary folder, and the test never
    // opens it for writing.
    if (path == u"fifo") {
        path = dir.filePath(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    const ToolRun run = analyze(path);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.error.startsWith("pitch-analyze: "), run.error.constData());
}

QTEST_GUILESS_MAIN(TestPitchAnalyze)
#include "tst_pitchanalyze.moc"
