#pragma once

#include <QObject>

// The latest reading of the pitch tap.
struct PitchTapData {
    Q_GADGET
    Q_PROPERTY(float amplitude MEMBER amplitude CONSTANT)
    Q_PROPERTY(float frequency MEMBER frequency CONSTANT)

public:
    float amplitude = 0.0f;
    float frequency = 0.0f;
};
