#pragma once

#include "AudioEngine.h"

// An engine that counts its starts and stops and can be told to have no input
// or to fail.
class FakeAudioEngine final : public AudioEngine {
public:
    bool isInputAvailable() const override { return inputAvailable; }
    std::optional<QString> start() override
    {
        ++starts;
        return failure;
    }
    void stop() override { ++stops; }

    bool inputAvailable = true;
    std::optional<QString> failure;
    int starts = 0;
    int stops = 0;
};
