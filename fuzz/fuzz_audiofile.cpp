// pitch-analyze's audio-file reading over arbitrary bytes, up to a bounded
// number of frames (a valid header may claim hours of sound).
#include "AudioFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AudioFile audio = AudioFile::fromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!audio.error().isEmpty())
        return 0;
    std::size_t frames = 0;
    while (frames < (std::size_t(1) << 20)) {
        const std::vector<float>& block = audio.readBlock();
        if (block.empty())
            break;
        frames += block.size();
    }
    return 0;
}
