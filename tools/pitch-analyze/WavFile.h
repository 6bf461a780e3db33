#pragma once

#include <QString>

#include <vector>

// The first channel of a WAV file as floats on a -1..1 scale. Reads PCM
// (8, 16, 24 and 32 bits), 32- and 64-bit float, plain or extensible.
struct WavAudio {
    std::vector<float> samples;
    double sampleRate = 0.0;
    int channels = 0;
    QString error; // empty when the file was read
};

WavAudio readWav(const QString& path);
WavAudio parseWav(const QByteArray& bytes);
