#include "AppGraph.h"

#include "Clock.h"
#include "GameSettings.h"
#include "IdleTimer.h"
#include "KeyValueStore.h"
#include "MainViewModel.h"
#include "NotificationManager.h"
#include "PracticeRewards.h"
#include "QtAudioEngine.h"
#include "RandomSource.h"
#include "ReportingServices.h"

#include <optional>

namespace {

template <typename T>
T& replacedOr(T* replacement, std::optional<T>& own)
{
    return replacement ? *replacement : own.emplace();
}

} // namespace

// What the graph makes itself; a replaced part is never made.
struct AppGraph::Owned {
    std::optional<RandomSource> random;
    std::unique_ptr<QtAudioEngine> audio;
    std::unique_ptr<PracticeRewards> rewards;
    std::unique_ptr<ScreenSaverIdleTimer> idleTimer;
    std::unique_ptr<MainViewModel> viewModel;
};

AppGraph::AppGraph()
    : AppGraph(Replacements())
{
}

AppGraph::AppGraph(const Replacements& replacements)
    : m_owned(std::make_unique<Owned>())
{
    Owned& own = *m_owned;
    GameSettings& settings = GameSettings::shared();
    Clock& clock = replacements.clock ? *replacements.clock : SystemClock::shared();
    RandomSource& random = replacedOr(replacements.random, own.random);

    m_audio = replacements.audio;
    if (!m_audio) {
        own.audio = std::make_unique<QtAudioEngine>();
        m_audio = own.audio.get();
    }
    GameRewards* rewards = replacements.rewards;
    if (!rewards) {
        own.rewards = std::make_unique<PracticeRewards>(settings, clock);
        rewards = own.rewards.get();
    }
    IdleTimer* idleTimer = replacements.idleTimer;
    if (!idleTimer) {
        own.idleTimer = std::make_unique<ScreenSaverIdleTimer>();
        idleTimer = own.idleTimer.get();
    }
    DailyReminder& reminder = replacements.reminder ? *replacements.reminder : NotificationManager::shared();
    CrashReporter& crashReporter
        = replacements.crashReporter ? *replacements.crashReporter : ReportingServices::crashReporter();

    own.viewModel = std::make_unique<MainViewModel>(MainViewModel::Services{
        settings, clock, random, *m_audio, *rewards, reminder, crashReporter, *idleTimer});
    m_viewModel = own.viewModel.get();
}

// The view-model goes first: it still refers to the parts made after it.
AppGraph::~AppGraph()
{
    m_owned->viewModel.reset();
}

KeyValueStore& AppGraph::store() const
{
    return KeyValueStore::shared();
}

GameSettings& AppGraph::settings() const
{
    return GameSettings::shared();
}

AudioEngine& AppGraph::audio() const
{
    return *m_audio;
}

MainViewModel& AppGraph::viewModel() const
{
    return *m_viewModel;
}
