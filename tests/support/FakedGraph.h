#pragma once

#include "AppGraph.h"
#include "DailyReminder.h"
#include "FakeAudioEngine.h"
#include "FakeClock.h"
#include "FakeCrashReporter.h"
#include "GameRewards.h"
#include "IdleTimer.h"
#include "RandomSource.h"

// The application's graph with the parts that would reach the machine (the
// microphone, the clock, the desktop's services) replaced by fakes.
struct FakedGraph {
    FakedGraph()
    {
        replacements.audio = &audio;
        replacements.clock = &clock;
        replacements.random = &random;
        replacements.rewards = &rewards;
        replacements.reminder = &reminder;
        replacements.crashReporter = &crashReporter;
        replacements.idleTimer = &idleTimer;
    }

    FakeAudioEngine audio;
    FakeClock clock;
    RandomSource random{3};
    NoGameRewards rewards;
    NoDailyReminder reminder;
    FakeCrashReporter crashReporter;
    NoIdleTimer idleTimer;
    AppGraph::Replacements replacements;
};
