#pragma once

#include <memory>

class AudioEngine;
class Clock;
class CrashReporter;
class DailyReminder;
class GameRewards;
class GameSettings;
class IdleTimer;
class KeyValueStore;
class MailView;
class MainViewModel;
class NotificationManager;
class RandomSource;
class SettingsController;
class StoreReview;

// The process's object graph, built once: the store, the shared settings, the
// audio engine on the default microphone, the rewards, the reminder service,
// the screen-saver switch, the crash reporter, the support mail, the one
// MainViewModel that the root screen keeps for its life and the controller
// behind the settings form. The application, the screen tests and
// the end-to-end tests all build it here; a test replaces only the parts it
// names. Main thread only.
class AppGraph {
public:
    // Parts to use instead of the real ones; each stays owned by the caller
    // and must outlive the graph.
    struct Replacements {
        AudioEngine* audio = nullptr;
        Clock* clock = nullptr;
        RandomSource* random = nullptr;
        GameRewards* rewards = nullptr;
        DailyReminder* reminder = nullptr;
        CrashReporter* crashReporter = nullptr;
        IdleTimer* idleTimer = nullptr;
        NotificationManager* notifications = nullptr;
        MailView* mail = nullptr;
        StoreReview* storeReview = nullptr;
    };

    AppGraph();
    explicit AppGraph(const Replacements& replacements);
    ~AppGraph();

    AppGraph(const AppGraph&) = delete;
    AppGraph& operator=(const AppGraph&) = delete;

    KeyValueStore& store() const;
    GameSettings& settings() const;
    AudioEngine& audio() const;
    MainViewModel& viewModel() const;
    SettingsController& settingsController() const;

private:
    struct Owned;
    std::unique_ptr<Owned> m_owned;
    AudioEngine* m_audio;
    MainViewModel* m_viewModel;
    SettingsController* m_settingsController;
};
