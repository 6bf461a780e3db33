/*
 * Turns crash reporter calls into lines of text that a test can compare, logging errors and custom
 * values even while collection is off.
 */
#pragma once

#include "CrashReporter.h"

#include <QStringList>

// Records every call, in order, as one line each.
class FakeCrashReporter final : public CrashReporter {
public:
    void setCrashCollectionEnabled(bool enabled) override
    {
        collecting = enabled;
        calls.append(enabled ? QStringLiteral("collection on") : QStringLiteral("collection off"));
    }
    bool isCrashCollectionEnabled() const override { return collecting; }
    void recordError(const QString& description) override { calls.append(QStringLiteral("record ") + description); }
    void setCustomValue(const QString& value, const QString& key) override
    {
        // The key is written first although it is the second argument: ("7", "level") logs
        // level=7.
        calls.append(key + QStringLiteral("=") + value);
    }

    bool collecting = false;
    QStringList calls;
};
