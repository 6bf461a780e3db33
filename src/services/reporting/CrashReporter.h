#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QString>

// Receives recorded errors and the context keys that go with them. Every
// operation may be called from any thread.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void setCrashCollectionEnabled(bool enabled) = 0;
    virtual bool isCrashCollectionEnabled() const = 0;
    // Kept only while collection is on.
    virtual void recordError(const QString& errorDescription) = 0;
    // Context for the reports: also attached to the report recorded last.
    virtual void setCustomValue(const QString& value, const QString& key) = 0;
};

// Keeps each recorded error, with the custom keys set for it, as one JSON file
// in a folder that only the user can read.
class FileCrashReporter final : public CrashReporter {
public:
    explicit FileCrashReporter(QString folder);

    QString folder() const;
    void setFolder(const QString& folder);

    void setCrashCollectionEnabled(bool enabled) override;
    bool isCrashCollectionEnabled() const override;
    void recordError(const QString& errorDescription) override;
    void setCustomValue(const QString& value, const QString& key) override;

private:
    bool writeReport(const QString& fileName, const QJsonObject& report) const;

    mutable QMutex m_mutex;
    QString m_folder;
    bool m_collectionEnabled = false;
    QJsonObject m_customValues;
    QString m_lastReportFile;
    QJsonObject m_lastReport;
    int m_sequence = 0;
};
