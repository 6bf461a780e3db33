/*
 * Wires the application's services together in one constructor: a part is the caller's
 * replacement, a process-wide shared object or one made here and kept in Owned. The parts are
 * settled first, because the MainViewModel and then the SettingsController are handed references
 * to them. Both controllers work on the same settings and the same crash reporter. The destructor
 * takes these two down before the parts they use.
 */
#include "AppGraph.h"

#include "Clock.h"
#include "GameSettings.h"
#include "IdleTimer.h"
#include "KeyValueStore.h"
#include "MailView.h"
#include "MainViewModel.h"
#include "NotificationManager.h"
#include "PracticeRewards.h"
#include "QtAudioEngine.h"
#include "RandomSource.h"
#include "ReportingServices.h"
#include "SettingsController.h"
#include "StoreReview.h"

#include <QClipboard>
#include <QGuiApplication>

#include <optional>

namespace {

// The part is constructed in place only when there is no replacement. The reference stays good as
// long as Owned lives, since an optional holds its value inside itself.
template <typename T>
T& replacedOr(T* replacement, std::optional<T>& own)
{
    return replacement ? *replacement : own.emplace();
}

// The desktop has no store: the request is made only while one of the
// application's windows is in front, and does nothing.
class WindowStoreReview final : public StoreReview {
public:
    bool hasActiveWindow() const override
    {
        // Both tests are needed: the focus window is null while no window of the application has
        // the keyboard focus.
        return QGuiApplication::applicationState() == Qt::ApplicationActive && QGuiApplication::focusWindow();
    }
    void requestReview() override {}
};

void copyToClipboard(const QString& text)
{
    // Without a clipboard the text is dropped silently.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace

// What the graph makes itself; a replaced part is never made.
struct AppGraph::Owned {
    // Owned is complete only in this file, which is why the graph's destructor is defined here as
    // well.
    std::optional<RandomSource> random;
    std::unique_ptr<QtAudioEngine> audio;
    std::unique_ptr<PracticeRewards> rewards;
    std::unique_ptr<ScreenSaverIdleTimer> idleTimer;
    std::optional<MailView> mail;
    std::optional<WindowStoreReview> storeReview;
    std::unique_ptr<MainViewModel> viewModel;
    std::unique_ptr<SettingsController> settingsController;
};

AppGraph::AppGraph()
    : AppGraph(Replacements())
{
}

AppGraph::AppGraph(const Replacements& replacements)
    : m_owned(std::make_unique<Owned>())
{
    Owned& own = *m_owned;
    // The settings cannot be replaced: every graph in the process works on the same shared object.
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
    // The reminder and the notifications default to the same NotificationManager. Replacing one
    // leaves the other on the shared manager, so a test that wants to avoid it must name both.
    DailyReminder& reminder = replacements.reminder ? *replacements.reminder : NotificationManager::shared();
    CrashReporter& crashReporter
        = replacements.crashReporter ? *replacements.crashReporter : ReportingServices::crashReporter();

    NotificationManager& notifications
        = replacements.notifications ? *replacements.notifications : NotificationManager::shared();
    MailView& mail = replacedOr(replacements.mail, own.mail);
    // Known before the settings are first opened.
    mail.askCanSendMailInBackground();
    // replacedOr does not fit here: it needs one type for both sides, while the replacement is a
    // StoreReview and the one held is a WindowStoreReview.
    StoreReview& storeReview = replacements.storeReview ? *replacements.storeReview : own.storeReview.emplace();

    own.viewModel = std::make_unique<MainViewModel>(MainViewModel::Services{
        settings, clock, random, *m_audio, *rewards, reminder, crashReporter, *idleTimer, &storeReview});
    m_viewModel = own.viewModel.get();
    own.settingsController = std::make_unique<SettingsController>(
        SettingsController::Services{settings, notifications, crashReporter, mail, &copyToClipboard});
    m_settingsController = own.settingsController.get();
}

// The view-models go first: they still refer to the parts made after them.
AppGraph::~AppGraph()
{
    m_owned->settingsController.reset();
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

SettingsController& AppGraph::settingsController() const
{
    return *m_settingsController;
}
