#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct sf_private_tag;
struct SF_INFO;

// An audio file read through libsndfile, in blocks: WAV, AIFF, FLAC,
// Ogg/Vorbis/Opus, MP3 and whatever else the installed libsndfile reads. Only
// the first channel is handed out, as floats on a -1..1 scale (float files as
// they are). Only regular files are opened: a pipe or a device is refused.
class AudioFile {
public:
    static constexpr std::size_t blockFrames = 8192;

    // Check error() before anything else.
    static AudioFile open(const QString& path);
    // The same over bytes in memory (kept by the AudioFile), for tests.
    static AudioFile fromBytes(QByteArray bytes);

    AudioFile(AudioFile&&) noexcept;
    AudioFile& operator=(AudioFile&&) noexcept;
    ~AudioFile();

    const QString& error() const { return m_error; }
    double sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

    // The next frames of the first channel, at most blockFrames; empty at the
    // end of the file or after a read error (then error() says which).
    const std::vector<float>& readBlock();

private:
    struct Memory;
    AudioFile() = default;
    // Takes what libsndfile opened, or the reason it could not.
    void opened(const SF_INFO& format);

    sf_private_tag* m_file = nullptr;
    std::unique_ptr<Memory> m_memory;
    QString m_error;
    double m_sampleRate = 0.0;
    int m_channels = 0;
    std::vector<float> m_interleaved;
    std::vector<float> m_block;
};
