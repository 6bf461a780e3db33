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
    // The scheme's default text and line colour, and the colour behind it.
    Q_PROPERTY(QColor foreground READ foreground NOTIFY darkChanged)
    Q_PROPERTY(QColor background READ background NOTIFY darkChanged)
    // A neutral gray that reads on both backgrounds.
    Q_PROPERTY(QColor gray READ gray CONSTANT)

public:
    // The one palette of the process, shared by every engine; C++ owns it.
    static Colors* create(QQmlEngine*, QJSEngine* js);
    static Colors& shared();

    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QColor foreground() const { return m_dark ? QColor(0xf2, 0xf2, 0xf7) : QColor(0x1c, 0x1c, 0x1e); }
    QColor background() const { return m_dark ? QColor(Qt::black) : QColor(Qt::white); }
    QColor gray() const { return QColor(0x8e, 0x8e, 0x93); }

    // The palette colour of this name in the given scheme; transparent for a
    // name the palette does not have.
    Q_INVOKABLE QColor named(const QString& name, bool dark) const;

signals:
    void darkChanged();

private:
    // Private so that QML takes the shared instance from create().
    Colors();

    bool m_dark = false;
};
