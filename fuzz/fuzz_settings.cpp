// The settings loader over arbitrary INI bytes: the store repairs or refuses
// the file, and GameSettings reads every key from what is left, then writes.
#include "FuzzFolder.h"
#include "GameSettings.h"
#include "KeyValueStore.h"

#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzFolder folder;
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    Q_UNUSED(quiet);
    const QString path = folder.write(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral(".ini"));
    KeyValueStore store(path);
    GameSettings settings(store);
    if (settings.notesToBePlayed() <= 0 || !std::isfinite(settings.noteDropFrequency())
        || !std::isfinite(settings.amplitudeThreshold()) || settings.achievements().size() != 5)
        std::abort();
    settings.setCurrentStreak(settings.currentStreak() + 1); // a write syncs every section
    return 0;
}
