/*
 * Keeps a list of notification requests in memory and in a JSON file, and hands those that are due
 * to the presenter. Each entry pairs a request with the moment from which its next firing date is
 * searched; that date is computed when needed and never stored. Changes are made on a copy of the
 * list, which is saved and then swapped in by replaceEntries(), the one place that signals a
 * change. Nothing here runs on a timer: a request is shown only when deliverDueRequests() is
 * called. Loading happens once, in the constructor, and sends no signal.
 */
#include "LocalNotificationCenter.h"

#include "Calendar.h"
#include "Clock.h"
#include "DBusNotificationPresenter.h"
#include "RegularFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QHash>
#include <QTemporaryFile>
#include <QStandardPaths>
#include <QTimeZone>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

namespace Field {
const auto requests = u"requests"_s;
const auto identifier = u"identifier"_s;
const auto title = u"title"_s;
const auto body = u"body"_s;
const auto sound = u"sound"_s;
const auto trigger = u"trigger"_s;
const auto repeats = u"repeats"_s;
const auto searchFrom = u"searchFrom"_s;
const auto year = u"year"_s;
const auto month = u"month"_s;
const auto day = u"day"_s;
const auto hour = u"hour"_s;
const auto minute = u"minute"_s;
} // namespace Field

// A missing value leaves the key out instead of writing null, which takeComponent() would reject
// as damaged.
void putComponent(QJsonObject& object, const QString& key, const std::optional<int>& value)
{
    if (value)
        object.insert(key, *value);
}

// A whole number that fits an int, or none; `ok` turns false for anything else.
std::optional<int> takeComponent(const QJsonObject& object, const QString& key, bool& ok)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return std::nullopt;
    // Anything but a number becomes 0.5, which the whole-number test would also refuse. So 30 is
    // read as 30, while 7.5, 3000000000 and a null turn `ok` false.
    const double number = value.toDouble(0.5);
    // Range first: converting a double beyond int is undefined.
    if (!value.isDouble() || !(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
        || number != std::trunc(number)) {
        ok = false;
        return std::nullopt;
    }
    return static_cast<int>(number);
}

// The counterpart of fromJson(): a field added to one has to be added to the other, or it is lost
// at the next start.
QJsonObject toJson(const NotificationRequest& request, const QDateTime& searchFrom)
{
    QJsonObject trigger;
    const DateComponents& c = request.trigger.dateComponents;
    putComponent(trigger, Field::year, c.year);
    putComponent(trigger, Field::month, c.month);
    putComponent(trigger, Field::day, c.day);
    putComponent(trigger, Field::hour, c.hour);
    putComponent(trigger, Field::minute, c.minute);
    trigger.insert(Field::repeats, request.trigger.repeats);
    // The search moment is written with its offset from UTC. A plain local time would be written
    // without one and would mean another instant if the file were read in a different time zone.
    return {
        {Field::identifier, request.identifier},
        {Field::title, request.content.title},
        {Field::body, request.content.body},
        {Field::sound, request.content.playsSound},
        {Field::trigger, trigger},
        {Field::searchFrom, searchFrom.toOffsetFromUtc(searchFrom.offsetFromUtc()).toString(Qt::ISODateWithMs)},
    };
}

std::optional<std::pair<NotificationRequest, QDateTime>> fromJson(const QJsonValue& value)
{
    // A value that is not an object turns into an empty one here, so the type checks below reject
    // it without a special case.
    const QJsonObject object = value.toObject();
    const QJsonObject trigger = object.value(Field::trigger).toObject();
    if (!object.value(Field::identifier).isString() || !object.value(Field::title).isString()
        || !object.value(Field::body).isString() || !object.value(Field::sound).isBool()
        || !trigger.value(Field::repeats).isBool() || !object.value(Field::searchFrom).isString())
        return std::nullopt;

    NotificationRequest request;
    request.identifier = object.value(Field::identifier).toString();
    request.content = {object.value(Field::title).toString(), object.value(Field::body).toString(),
                       object.value(Field::sound).toBool()};
    // Shared by the five reads below: one bad component drops the whole request, since a trigger
    // missing, say, its hour would fire at other times than the one saved.
    bool ok = true;
    DateComponents& c = request.trigger.dateComponents;
    c.year = takeComponent(trigger, Field::year, ok);
    c.month = takeComponent(trigger, Field::month, ok);
    c.day = takeComponent(trigger, Field::day, ok);
    c.hour = takeComponent(trigger, Field::hour, ok);
    c.minute = takeComponent(trigger, Field::minute, ok);
    request.trigger.repeats = trigger.value(Field::repeats).toBool();
    const QDateTime searchFrom = QDateTime::fromString(object.value(Field::searchFrom).toString(), Qt::ISODateWithMs);
    // Applies the conditions addRequest() sets for identifier and components, so the file cannot
    // bring in a request that could not have been added.
    if (!ok || request.identifier.isEmpty() || !c.isValid() || !searchFrom.isValid())
        return std::nullopt;
    return std::pair{request, searchFrom};
}

} // namespace

LocalNotificationCenter::LocalNotificationCenter(QString filePath, const Clock& clock,
                                                 NotificationPresenter& presenter, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_clock(clock)
    , m_presenter(presenter)
{
    load();
}

LocalNotificationCenter& LocalNotificationCenter::shared()
{
    // Built before the center, which keeps a reference to it; statics are destroyed in reverse
    // order, so the presenter also outlives the center.
    static DBusNotificationPresenter presenter;
    static LocalNotificationCenter center(defaultFilePath(), SystemClock::shared(), presenter);
    return center;
}

QString LocalNotificationCenter::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(u"Tonewise/pending-notifications.json"_s);
}

void LocalNotificationCenter::requestAuthorization(AuthorizationAnswer answer)
{
    m_presenter.requestAuthorization(std::move(answer));
}

// Returns nothing on success, or the reason for refusing. A request with a known identifier
// replaces the older one and moves to the end of the list.
std::optional<QString> LocalNotificationCenter::addRequest(const NotificationRequest& request)
{
    if (request.identifier.isEmpty())
        return u"A notification request needs an identifier."_s;
    if (!request.trigger.dateComponents.isValid())
        return u"The date components of the trigger are out of range."_s;
    QList<Entry> entries = m_entries;
    entries.removeIf([&request](const Entry& e) { return e.request.identifier == request.identifier; });
    // The search starts at the present moment, so adding a request again also restarts its
    // schedule, and dates before now are not made up for.
    entries.append({request, m_clock.now()});
    // Saved before the list in memory changes: on failure the file and the list both still hold
    // the old requests, and the caller learns that nothing was added.
    if (auto error = save(entries))
        return error;
    replaceEntries(std::move(entries));
    return std::nullopt;
}

QList<PendingNotificationRequest> LocalNotificationCenter::pendingRequests() const
{
    QList<PendingNotificationRequest> pending;
    // Read once, so that all entries are judged against the same moment.
    const QDateTime now = m_clock.now();
    for (const Entry& entry : m_entries)
        pending.append({entry.request, entry.request.trigger.nextFiringDate(inZoneOf(entry.searchFrom, now))});
    return pending;
}

void LocalNotificationCenter::removePendingRequests(const QStringList& identifiers)
{
    QList<Entry> entries = m_entries;
    // If no identifier matches, the file is not rewritten and no signal is sent.
    if (entries.removeIf([&identifiers](const Entry& e) { return identifiers.contains(e.request.identifier); }) == 0)
        return;
    // Unlike in addRequest(), a failed save is only logged and the removal still takes effect in
    // memory.
    if (const auto error = save(entries))
        qWarning().noquote() << *error;
    replaceEntries(std::move(entries));
}

void LocalNotificationCenter::removeAllPendingRequests()
{
    if (m_entries.isEmpty())
        return;
    if (const auto error = save({}))
        qWarning().noquote() << *error;
    replaceEntries({});
}

// Shows each due request once and returns how many were handed to the presenter, not how many were
// displayed; each outcome follows through deliveryFinished().
int LocalNotificationCenter::deliverDueRequests()
{
    const QDateTime now = m_clock.now();
    QList<Entry> entries;
    QList<NotificationRequest> due;
    for (const Entry& entry : m_entries) {
        const auto next = entry.request.trigger.nextFiringDate(inZoneOf(entry.searchFrom, now));
        // A request with no next date is kept as it is, not dropped.
        if (!next || *next > now) {
            entries.append(entry);
            continue;
        }
        due.append(entry.request);
        // The search moves on to now, not to the date just found, so missed firings do not pile
        // up. A daily request at 18:00 last searched from Monday noon and checked on Thursday noon
        // is shown once, and its next date is sought from Thursday noon.
        if (entry.request.trigger.repeats)
            entries.append({entry.request, now});
    }
    if (due.isEmpty())
        return 0;
    // Marked as delivered before they are shown: a crash in between loses a
    // notification rather than showing it twice.
    if (const auto error = save(entries))
        qWarning().noquote() << *error;
    replaceEntries(std::move(entries));
    for (const NotificationRequest& request : due) {
        // The answer may come after the center has been destroyed; the guarded pointer then turns
        // it into nothing. An empty error text in the signal means the notification was accepted.
        m_presenter.show(request.content, [self = QPointer(this), identifier = request.identifier](
                                              const std::optional<QString>& error) {
            if (self)
                emit self->deliveryFinished(identifier, error.value_or(QString()));
        });
    }
    return static_cast<int>(due.size());
}

// A date that has already passed but has not been delivered counts too, because the search starts
// from the entry's own moment rather than from now.
bool LocalNotificationCenter::hasUpcomingRequest() const
{
    const QList<PendingNotificationRequest> pending = pendingRequests();
    return std::any_of(pending.cbegin(), pending.cend(),
                       [](const PendingNotificationRequest& p) { return p.nextFiringDate.has_value(); });
}

void LocalNotificationCenter::load()
{
    // Not followed: the next save would write over the file the link names.
    const RegularFile::Read read = RegularFile::read(m_filePath, maxFileBytes, false);
    // No file yet is the normal first start, so it passes without a warning.
    if (!read.exists)
        return;
    if (!read.contents || read.contents->truncated) {
        const QString reason = read.contents ? u"it is far larger than any list of reminders"_s : read.error;
        qWarning().noquote() << u"Pending notifications cannot be read from %1 (%2); they start empty."_s.arg(m_filePath, reason);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(read.contents->bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value(Field::requests).isArray()) {
        qWarning().noquote() << u"Pending notifications in %1 are damaged and were dropped."_s.arg(m_filePath);
        return;
    }
    // A later request replaces an earlier one with the same identifier and
    // takes its place at the end, as addRequest() does.
    QList<Entry> entries;
    QHash<QString, qsizetype> lastIndex;
    for (const QJsonValue& value : document.object().value(Field::requests).toArray()) {
        const auto entry = fromJson(value);
        // A damaged entry is skipped alone; the others are still loaded.
        if (!entry)
            continue;
        // The size before the append is the index the entry is about to get. For identifiers A, B,
        // A the table ends as A at 2 and B at 1, so the loop below skips index 0 and keeps B, then
        // A.
        lastIndex.insert(entry->first.identifier, entries.size());
        entries.append({entry->first, entry->second});
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (lastIndex.value(entries[i].request.identifier) == i)
            m_entries.append(std::move(entries[i]));
    }
}

// Replaces the whole file in one step and returns the reason if that fails. Until the rename
// succeeds, the previous file stays untouched.
std::optional<QString> LocalNotificationCenter::save(const QList<Entry>& entries) const
{
    QJsonArray requests;
    for (const Entry& entry : entries)
        requests.append(toJson(entry.request, entry.searchFrom));
    const QByteArray data = QJsonDocument(QJsonObject{{Field::requests, requests}}).toJson(QJsonDocument::Indented);

    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return u"Cannot create the folder %1"_s.arg(folder);
    // Written beside the file and renamed over it, so that a link in its place
    // is replaced rather than followed (QSaveFile would write to its target).
    QTemporaryFile file(m_filePath + u".XXXXXX"_s);
    // The size check catches a partial write, and the flush brings out errors, such as a full
    // disk, that buffering would otherwise hide until after the rename.
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        return u"Cannot write %1: %2"_s.arg(m_filePath, file.errorString());
#ifdef Q_OS_UNIX
    ::fsync(file.handle());
#endif
    file.close();
    // The C function is used because QFile::rename() refuses to replace an existing file. The data
    // was synced first on Unix, so that a power cut is less likely to leave the new name on
    // incomplete contents.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(m_filePath).constData()) != 0)
        return u"Cannot write %1: %2"_s.arg(m_filePath, QString::fromLocal8Bit(std::strerror(errno)));
    // Only now: on every earlier return the destructor still deletes the temporary file, while
    // after the rename nothing is left under its name to remove.
    file.setAutoRemove(false);
    return std::nullopt;
}

void LocalNotificationCenter::replaceEntries(QList<Entry> entries)
{
    // The list is swapped before the signal, so a slot that calls pendingRequests() sees the new
    // entries.
    m_entries = std::move(entries);
    emit pendingRequestsChanged();
}
