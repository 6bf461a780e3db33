#pragma once

// What QML sees of the C++ side. The types themselves live in libraries that
// know nothing of QML; these declarations register them with the Tonewise
// module so that qmllint and qmlcachegen check every binding against them.

#include "Achievement.h"
#include "DeviceProfile.h"
#include "GameResults.h"
#include "GameSettings.h"
#include "MainViewModel.h"
#include "MusicalNote.h"
#include "NoteListModel.h"
#include "NoteWithGuitarString.h"
#include "NotificationManager.h"
#include "PitchTapData.h"
#include "SettingsController.h"

#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

// Handed to the root screen by the application; never made in QML.
struct MainViewModelForeign {
    Q_GADGET
    QML_FOREIGN(MainViewModel)
    QML_NAMED_ELEMENT(MainViewModel)
    QML_UNCREATABLE("The application hands its one MainViewModel to the root screen.")
};

struct SettingsControllerForeign {
    Q_GADGET
    QML_FOREIGN(SettingsController)
    QML_NAMED_ELEMENT(SettingsController)
    QML_UNCREATABLE("The application hands its settings controller to the root screen.")
};

struct NoteListModelForeign {
    Q_GADGET
    QML_FOREIGN(NoteListModel)
    QML_NAMED_ELEMENT(NoteListModel)
    QML_UNCREATABLE("Read MainViewModel.notes.")
};

// The process-wide instances; C++ owns them and they outlive every engine.
struct GameSettingsForeign {
    Q_GADGET
    QML_FOREIGN(GameSettings)
    QML_NAMED_ELEMENT(GameSettings)
    QML_SINGLETON

public:
    static GameSettings* create(QQmlEngine*, QJSEngine* js);
};

struct NotificationManagerForeign {
    Q_GADGET
    QML_FOREIGN(NotificationManager)
    QML_NAMED_ELEMENT(NotificationManager)
    QML_SINGLETON

public:
    static NotificationManager* create(QQmlEngine*, QJSEngine* js);
};

struct MusicalNoteForeign {
    Q_GADGET
    QML_FOREIGN(MusicalNote)
    QML_VALUE_TYPE(musicalNote)
};

struct NoteWithGuitarStringForeign {
    Q_GADGET
    QML_FOREIGN(NoteWithGuitarString)
    QML_VALUE_TYPE(noteWithGuitarString)
};

struct GameResultsForeign {
    Q_GADGET
    QML_FOREIGN(GameResults)
    QML_VALUE_TYPE(gameResults)
};

struct PitchTapDataForeign {
    Q_GADGET
    QML_FOREIGN(PitchTapData)
    QML_VALUE_TYPE(pitchTapData)
};

struct AchievementForeign {
    Q_GADGET
    QML_FOREIGN(Achievement)
    QML_VALUE_TYPE(achievement)
};

struct AchievementListForeign {
    Q_GADGET
    QML_FOREIGN(QList<Achievement>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(Achievement)
};

struct DeviceProfileForeign {
    Q_GADGET
    QML_FOREIGN(DeviceProfile)
    QML_NAMED_ELEMENT(Device)
    QML_SINGLETON

public:
    static DeviceProfile* create(QQmlEngine*, QJSEngine* js);
};
