#include "PitchTracker.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace tonewise::audio {

namespace {

// FFTW's planner keeps global state; only fftwf_execute on distinct plans is re-entrant.
std::mutex &plannerMutex()
{
    static std::mutex m;
    return m;
}

template <typename T>
struct FftwDeleter {
    void operator()(T *p) const { fftwf_free(p); }
};
template <typename T>
using FftwBuffer = std::unique_ptr<T[], FftwDeleter<T>>;

template <typename T>
FftwBuffer<T> fftwAlloc(std::size_t count)
{
    auto *p = static_cast<T *>(fftwf_malloc(sizeof(T) * count));
    if (!p)
        throw std::bad_alloc();
    std::memset(static_cast<void *>(p), 0, sizeof(T) * count);
    return FftwBuffer<T>(p);
}

// Second-order Butterworth low-pass (RBJ biquad), transposed direct form II.
struct LowPass {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    LowPass(double cutoff, double rate)
    {
        const double w0 = 2.0 * std::numbers::pi * cutoff / rate;
        const double alpha = std::sin(w0) / std::numbers::sqrt2;  // Q = 1/sqrt(2)
        const double c = std::cos(w0);
        const double a0 = 1.0 + alpha;
        b0 = float((1.0 - c) / 2.0 / a0);
        b1 = float((1.0 - c) / a0);
        b2 = b0;
        a1 = float(-2.0 * c / a0);
        a2 = float((1.0 - alpha) / a0);
    }

    void run(const float *in, float *out, std::size_t n) const
    {
        float z1 = 0, z2 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const float x = in[i];
            const float y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            out[i] = y;
        }
    }
};

} // namespace

struct PitchTracker::Impl {
    double rate;
    std::size_t window;
    std::size_t fftSize;
    std::size_t minLag;
    std::size_t maxLag;

    PitchTracker::Tuning tuning;
    LowPass lowPass;

    std::vector<float> centred;
    std::vector<double> energy;  // prefix sums of squared filtered samples
    std::vector<float> nsdf;
    FftwBuffer<float> time;
    FftwBuffer<fftwf_complex> spectrum;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
    float lastClarity = 0.0f;

    Impl(double sampleRate, std::size_t windowSize, const PitchTracker::Tuning &t)
        : rate(sampleRate)
        , window(windowSize)
        , tuning(t)
        , lowPass(std::min(double(t.lowPassHz), 0.4 * sampleRate), sampleRate)
    {
        if (!(sampleRate > 0) || windowSize < 64)
            throw std::invalid_argument("PitchTracker: bad sample rate or window size");
        minLag = std::max<std::size_t>(2, std::size_t(std::floor(rate / kMaxFrequency)));
        maxLag = std::min(window / 2, std::size_t(std::ceil(rate / kMinFrequency)) + 1);
        fftSize = 1;
        while (fftSize < window + maxLag + 1)
            fftSize *= 2;

        centred.resize(window);
        energy.resize(window + 1);
        nsdf.resize(maxLag + 2);
        time = fftwAlloc<float>(fftSize);
        spectrum = fftwAlloc<fftwf_complex>(fftSize / 2 + 1);

        std::lock_guard lock(plannerMutex());
        forward = fftwf_plan_dft_r2c_1d(int(fftSize), time.get(), spectrum.get(), FFTW_MEASURE);
        inverse = fftwf_plan_dft_c2r_1d(int(fftSize), spectrum.get(), time.get(), FFTW_MEASURE);
        if (!forward || !inverse) {
            if (forward)
                fftwf_destroy_plan(forward);
            if (inverse)
                fftwf_destroy_plan(inverse);
            throw std::runtime_error("PitchTracker: FFTW planning failed");
        }
    }

    ~Impl()
    {
        std::lock_guard lock(plannerMutex());
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
    }

    PitchReading analyze(std::span<const float> input);
    float pickPeriod(std::size_t n);
};

PitchReading PitchTracker::Impl::analyze(std::span<const float> input)
{
    lastClarity = 0.0f;
    const std::size_t n = std::min(input.size(), window);
    const float *src = input.data() + (input.size() - n);
    if (n < 2 * minLag + 2)
        return {};

    // Non-finite samples make the window meaningless; denormals are flushed so that
    // a hardware path that feeds them cannot slow every later operation down.
    bool finite = true;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        float x = src[i];
        if (!std::isfinite(x)) {
            finite = false;
            x = 0.0f;
        } else if (std::fabs(x) < 1e-20f) {
            x = 0.0f;
        }
        centred[i] = x;
        sum += x;
    }
    const float mean = float(sum / double(n));
    double squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        centred[i] -= mean;
        squares += double(centred[i]) * centred[i];
    }
    PitchReading reading;
    reading.amplitude = float(std::sqrt(squares / double(n)));
    if (!finite || !(reading.amplitude >= tuning.silenceRms))
        return reading;

    float *t = time.get();
    if (tuning.lowPassHz > 0.0f)
        lowPass.run(centred.data(), t, n);
    else
        std::copy_n(centred.data(), n, t);
    std::fill(t + n, t + fftSize, 0.0f);

    energy[0] = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        energy[i + 1] = energy[i] + double(t[i]) * t[i];

    fftwf_execute(forward);
    fftwf_complex *s = spectrum.get();
    for (std::size_t k = 0; k <= fftSize / 2; ++k) {
        const float p = s[k][0] * s[k][0] + s[k][1] * s[k][1];
        s[k][0] = p > 1e-30f ? p : 0.0f;
        s[k][1] = 0.0f;
    }
    fftwf_execute(inverse);

    const std::size_t lags = std::min(maxLag, n / 2);
    const double total = energy[n];
    const float scale = 1.0f / float(fftSize);
    for (std::size_t tau = 0; tau <= lags + 1; ++tau) {
        const double m = energy[n - tau] + (total - energy[tau]);
        nsdf[tau] = m > 0.0 ? float(2.0 * double(t[tau] * scale) / m) : 0.0f;
    }

    const float period = pickPeriod(lags);
    if (period > 0.0f) {
        const float f = float(rate / period);
        if (f >= kMinFrequency * 0.97f && f <= kMaxFrequency * 1.03f)
            reading.frequency = f;
        else
            lastClarity = 0.0f;
    }
    return reading;
}

float PitchTracker::Impl::pickPeriod(std::size_t lags)
{
    struct Peak {
        std::size_t lag;
        float value;
    };
    constexpr std::size_t kMaxPeaks = 128;
    Peak peaks[kMaxPeaks];
    std::size_t count = 0;

    std::size_t tau = 1;
    while (tau <= lags && nsdf[tau] > 0.0f)
        ++tau;

    bool positive = false;
    Peak current{0, 0.0f};
    for (; tau <= lags && count < kMaxPeaks; ++tau) {
        const float v = nsdf[tau];
        if (v > 0.0f) {
            if (!positive || v > current.value)
                current = {tau, v};
            positive = true;
        } else if (positive) {
            if (current.lag >= minLag)
                peaks[count++] = current;
            positive = false;
        }
    }
    // A lobe cut off by the end of the range still counts when its top lies inside it.
    if (positive && count < kMaxPeaks && current.lag >= minLag && current.lag < lags)
        peaks[count++] = current;
    if (count == 0)
        return 0.0f;

    float highest = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
        highest = std::max(highest, peaks[i].value);
    const float cutoff = std::min(tuning.peakRatio, 1.0f) * highest;
    const Peak *chosen = std::find_if(peaks, peaks + count, [&](const Peak &p) { return p.value >= cutoff; });

    const std::size_t l = chosen->lag;
    const float a = nsdf[l - 1], b = nsdf[l], c = nsdf[l + 1];
    const float denom = a - 2.0f * b + c;
    float shift = 0.0f;
    float top = b;
    if (denom < 0.0f) {
        shift = std::clamp(0.5f * (a - c) / denom, -0.5f, 0.5f);
        top = b - 0.25f * (a - c) * shift;
    }
    if (top < tuning.clarityThreshold)
        return 0.0f;
    lastClarity = std::min(top, 1.0f);
    return float(l) + shift;
}

PitchTracker::PitchTracker(double sampleRate, std::size_t windowSize)
    : PitchTracker(sampleRate, windowSize, Tuning{})
{
}

PitchTracker::PitchTracker(double sampleRate, std::size_t windowSize, const Tuning &tuning)
    : d(std::make_unique<Impl>(sampleRate, windowSize, tuning))
{
}

PitchTracker::~PitchTracker() = default;

PitchReading PitchTracker::analyze(std::span<const float> samples)
{
    return d->analyze(samples);
}

double PitchTracker::sampleRate() const { return d->rate; }
std::size_t PitchTracker::windowSize() const { return d->window; }
float PitchTracker::lastClarity() const { return d->lastClarity; }

} // namespace tonewise::audio
