/*
 * Decodes the first channel of a WAV file held entirely in memory. readWav() loads the file and
 * passes its bytes to parseWav(), which walks the RIFF chunks, noting the format fields and where
 * the samples lie. Only after the walk does it validate them and convert one sample per frame
 * through sampleAt(). Failures come back as a WavAudio with just the error set.
 */
#include "WavFile.h"

#include <QFile>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters.
quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | u[1] << 8);
}

WavAudio failure(const QString& message)
{
    WavAudio audio;
    audio.error = message;
    return audio;
}

// One sample of the given format at p, scaled to -1..1.
float sampleAt(const char* p, quint16 format, quint16 bits)
{
    constexpr quint16 pcm = 1;
    if (format == pcm) {
        switch (bits) {
        case 8: return (float(static_cast<unsigned char>(*p)) - 128.0f) / 128.0f;
        case 16: return float(static_cast<qint16>(le16(p))) / 32768.0f;
        case 24: {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            qint32 value = qint32(u[0]) | qint32(u[1]) << 8 | qint32(u[2]) << 16;
            // Sign-extends from 24 to 32 bits: 0xFFFFFF is 16777215, and subtracting 16777216
            // gives -1.
            if (value & 0x800000)
                value -= 0x1000000;
            return float(value) / 8388608.0f;
        }
        case 32: return float(static_cast<qint32>(le32(p))) / 2147483648.0f;
        }
        return 0.0f;
    }
    if (bits == 32) {
        float value;
        const quint32 raw = le32(p);
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    double value;
    // Reads eight bytes, relying on parseWav() to let only 32- and 64-bit floats through.
    const quint64 raw = quint64(le32(p)) | quint64(le32(p + 4)) << 32;
    std::memcpy(&value, &raw, sizeof value);
    return float(value);
}

} // namespace

WavAudio parseWav(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return failure(u"not a WAV file"_s);

    quint16 format = 0, channels = 0, bits = 0;
    quint32 rate = 0;
    const char* samples = nullptr;
    qsizetype sampleBytes = 0;
    for (qsizetype at = 12; at + 8 <= size;) {
        const char* chunk = data + at;
        const qsizetype chunkSize = le32(chunk + 4);
        // The declared size may run past the end of the bytes, so reads are bounded by what is
        // really there.
        const qsizetype available = std::min<qsizetype>(chunkSize, size - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            bits = le16(chunk + 22);
            constexpr quint16 extensible = 0xfffe;
            // The tag sits 24 bytes into the chunk body, hence at least 26 bytes are needed.
            if (format == extensible && available >= 26)
                format = le16(chunk + 32); // the sub-format GUID starts with the plain format tag
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            samples = chunk + 8;
            sampleBytes = available; // a truncated file keeps what it has
        }
        // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14. The
        // declared size is used here, so a truncated chunk ends the loop.
        at += 8 + chunkSize + (chunkSize & 1);
    }

    constexpr quint16 pcm = 1, ieeeFloat = 3;
    // Must precede the frame arithmetic: with the channel check below, it keeps frameBytes from
    // being zero.
    const bool supported = (format == pcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
        || (format == ieeeFloat && (bits == 32 || bits == 64));
    if (!supported)
        return failure(u"unsupported sample format (tag %1, %2 bits)"_s.arg(format).arg(bits));
    if (channels == 0 || rate == 0 || rate > 1'000'000)
        return failure(u"bad channel count or sample rate"_s);
    if (!samples)
        return failure(u"no audio data"_s);

    WavAudio audio;
    audio.sampleRate = rate;
    audio.channels = channels;
    const qsizetype frameBytes = qsizetype(channels) * (bits / 8);
    // Rounds down, dropping an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a
    // frame, give 2 frames.
    const qsizetype frames = sampleBytes / frameBytes;
    audio.samples.resize(std::size_t(frames));
    for (qsizetype i = 0; i < frames; ++i)
        audio.samples[std::size_t(i)] = sampleAt(samples + i * frameBytes, format, bits);
    return audio;
}

WavAudio readWav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString());
    return parseWav(file.readAll());
}
