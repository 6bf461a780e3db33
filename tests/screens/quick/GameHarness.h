#pragma once

#include "AppGraph.h"
#include "FakedGraph.h"
#include "GameResults.h"
#include "MainViewModel.h"
#include "TimerDriver.h"

#include <QObject>

#include <memory>

// A game over fakes for the screen tests: the application's graph with a fake
// clock and microphone, and the means to move the game along.
class GameHarness : public QObject {
    Q_OBJECT
    Q_PROPERTY(MainViewModel* viewModel READ viewModel CONSTANT)

public:
    explicit GameHarness(QObject* parent = nullptr);
    ~GameHarness() override;

    MainViewModel* viewModel() const { return &m_graph->viewModel(); }

    // Starts a game and lets the notes fall for `ms` of the fake clock.
    Q_INVOKABLE void startPlaying(int ms);
    Q_INVOKABLE void advance(int ms);
    // Plays the name of the oldest note in its hit window; false if none is.
    Q_INVOKABLE bool hitOldestReadyNote();
    // Results as a finished game would hand them to the card.
    Q_INVOKABLE GameResults results(int score, int totalNotes) const;

private:
    FakedGraph m_faked;
    std::unique_ptr<AppGraph> m_graph;
    std::unique_ptr<TimerDriver> m_driver;
};
