#pragma once

#include "AppGraph.h"
#include "FakedGraph.h"
#include "GameResults.h"
#include "MainViewModel.h"
#include "SettingsController.h"
#include "TimerDriver.h"

#include <QObject>

#include <memory>

// A game over fakes for the screen tests: the application's graph with a fake
// clock and microphone, and the means to move the game along.
class GameHarness : public QObject {
    Q_OBJECT
    Q_PROPERTY(MainViewModel* viewModel READ viewModel CONSTANT)
    Q_PROPERTY(SettingsController* settingsController READ settingsController CONSTANT)
    // Whether the desktop has a mail program, asked when the settings open.
    Q_PROPERTY(bool canSendMail MEMBER m_canSendMail WRITE setCanSendMail)

public:
    explicit GameHarness(QObject* parent = nullptr);
    ~GameHarness() override;

    MainViewModel* viewModel() const { return &m_graph->viewModel(); }
    SettingsController* settingsController() const { return &m_graph->settingsController(); }
    void setCanSendMail(bool value);

    // A setting as the next start of the game reads it from the file.
    Q_INVOKABLE QVariant storedSetting(const QString& name) const;
    Q_INVOKABLE int mailMessagesOpened() const { return int(m_faked.mailOpened.size()); }

    // Starts a game and lets the notes fall for `ms` of the fake clock.
    Q_INVOKABLE void startPlaying(int ms);
    Q_INVOKABLE void advance(int ms);
    // Plays the name of the oldest note in its hit window; false if none is.
    Q_INVOKABLE bool hitOldestReadyNote();
    // Results as a finished game would hand them to the card.
    Q_INVOKABLE GameResults results(int score, int totalNotes) const;

private:
    FakedGraph m_faked;
    bool m_canSendMail = true;
    std::unique_ptr<AppGraph> m_graph;
    std::unique_ptr<TimerDriver> m_driver;
};
