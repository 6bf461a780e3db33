// The pitch tap and its tracker over arbitrary PCM as the capture hands it
// over: the first byte picks a sample rate, the rest are 32-bit floats (NaN,
// infinities, denormals, values far beyond full scale), each passed through
// capturedSample() as CaptureWorker does. Every reading must be finite.
#include "CaptureWorker.h"
#include "PitchTap.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static constexpr std::array<double, 4> rates{8000.0, 22050.0, 44100.0, 48000.0};
    static std::array<PitchTap*, 4> taps{};
    const std::size_t which = data[0] % rates.size();
    if (!taps[which])
        taps[which] = new PitchTap(rates[which], 256); // planned once, kept
    PitchTap& tap = *taps[which];
    tap.reset();
    std::vector<float> samples((size - 1) / sizeof(float));
    std::memcpy(samples.data(), data + 1, samples.size() * sizeof(float));
    for (float& sample : samples)
        sample = capturedSample(sample);
    // Short inputs are repeated until they fill a window or two.
    while (!samples.empty() && samples.size() < 2 * PitchTap::windowSize)
        samples.insert(samples.end(), samples.begin(), samples.begin() + std::ptrdiff_t(std::min(samples.size(), 2 * PitchTap::windowSize - samples.size())));
    tap.push(samples, [](const PitchTap::Reading& r, std::uint64_t) {
        if (!std::isfinite(r.amplitude) || !std::isfinite(r.frequency))
            std::abort();
    });
    return 0;
}
