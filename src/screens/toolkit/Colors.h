#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The named colour palette for the screens, light and dark. A binding that
// looks a colour up passes `Colors.dark` along (`Colors.named(name, Colors.dark)`)
// so that it follows a change of scheme. Main thread only.
class Colors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Starts from TONEWISE_COLOR_SCHEME ("light" or "dark") when set, otherwise
    // from how dark the desktop's window colour is.
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

public:
    explicit Colors(QObject* parent = nullptr);

    static Colors* create(QQmlEngine*, QJSEngine* js);

    bool dark() const { return m_dark; }
    void setDark(bool dark);

    // The palette colour of this name in the given scheme; transparent for a
    // name the palette does not have.
    Q_INVOKABLE QColor named(const QString& name, bool dark) const;
    Q_INVOKABLE QColor light(const QString& name) const { return named(name, false); }
    Q_INVOKABLE QColor darkValue(const QString& name) const { return named(name, true); }

signals:
    void darkChanged();

private:
    bool m_dark = false;
};
