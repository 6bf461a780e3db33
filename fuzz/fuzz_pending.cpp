// The pending-reminders reader over arbitrary bytes, then what the centre
// does with what it read: list, look ahead, deliver, save.
#include "Clock.h"
#include "FuzzFolder.h"
#include "LocalNotificationCenter.h"
#include "NotificationPresenter.h"

#include <QtGlobal>

#include <cstdint>

namespace {

// Returns one fixed moment, so what counts as due does not shift with the time of the run and an
// input that failed can be replayed.
class FixedClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 14), QTime(18, 30)); }
};

// Answers inside the call itself, so no answer is still outstanding when the centre, a local of
// each run, is destroyed.
class SilentPresenter final : public NotificationPresenter {
public:
    void requestAuthorization(AuthorizationAnswer answer) override { answer(true, std::nullopt); }
    void show(const NotificationContent&, ShowAnswer answer) override { answer(std::nullopt); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzFolder folder;
    static FixedClock clock;
    static SilentPresenter presenter;
    // A static initialiser runs once, on the first input; from then on Qt's messages are dropped
    // instead of being printed for each malformed file.
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    Q_UNUSED(quiet);
    const QString path = folder.write(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral(".json"));
    LocalNotificationCenter centre(path, clock, presenter);
    centre.pendingRequests();
    centre.hasUpcomingRequest();
    centre.deliverDueRequests();
    centre.removePendingRequests({QStringLiteral("dailyReminder")});
    return 0;
}
