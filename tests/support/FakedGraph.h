#pragma once

#include "AppGraph.h"
#include "DailyReminder.h"
#include "FakeAudioEngine.h"
#include "FakeClock.h"
#include "FakeCrashReporter.h"
#include "FakeNotificationPresenter.h"
#include "GameRewards.h"
#include "IdleTimer.h"
#include "LocalNotificationCenter.h"
#include "MailView.h"
#include "NotificationManager.h"
#include "RandomSource.h"
#include "StoreReview.h"

#include <QTemporaryDir>

#include <atomic>
#include <memory>

// The application's graph with the parts that would reach the machine (the
// microphone, the clock, the desktop's services, the mail program) replaced by
// fakes. The desktop grants notifications and a mail program is registered
// unless a test says otherwise.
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
        replacements.notifications = &notifications;
        replacements.mail = &mail;
        replacements.storeReview = &storeReview;
    }

    FakeAudioEngine audio;
    FakeClock clock;
    RandomSource random{3};
    NoGameRewards rewards;
    NoDailyReminder reminder;
    FakeCrashReporter crashReporter;
    NoIdleTimer idleTimer;
    QTemporaryDir notificationFolder;
    FakeNotificationPresenter presenter;
    LocalNotificationCenter notificationCentre{notificationFolder.filePath(QStringLiteral("pending.json")), clock, presenter};
    NotificationManager notifications{notificationCentre, clock, [](const QString&) {}};
    // Read on a worker thread, possibly after the graph is gone.
    std::shared_ptr<std::atomic<bool>> canSendMail = std::make_shared<std::atomic<bool>>(true);
    QList<QUrl> mailOpened;
    MailView mail{[canSend = canSendMail] { return *canSend ? QStringLiteral("mail.desktop") : QString(); },
                  [this](const QUrl& url) {
                      mailOpened.append(url);
                      return std::optional<QString>();
                  }};
    NoStoreReview storeReview;
    AppGraph::Replacements replacements;
};
