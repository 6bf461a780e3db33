/*
 * Keeps the light or dark choice for the process and looks up palette colours. The desktop is
 * consulted once, when the shared instance is built; later changes come through setDark().
 */
#include "Colors.h"

#include "Palette.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace {

bool desktopPrefersDark()
{
    const QString chosen = qEnvironmentVariable("TONEWISE_COLOR_SCHEME");
    if (chosen == u"dark"_s)
        return true;
    if (chosen == u"light"_s)
        return false;
    // Reached when the variable is unset or holds anything but those two exact lowercase words.
    // Needs the QGuiApplication to exist by the first use of shared().
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace

Colors::Colors()
    : m_dark(desktopPrefersDark())
{
}

Colors& Colors::shared()
{
    static Colors colors;
    return colors;
}

Colors* Colors::create(QQmlEngine*, QJSEngine* js)
{
    Colors& colors = shared();
    js->setObjectOwnership(&colors, QJSEngine::CppOwnership);
    return &colors;
}

void Colors::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

QColor Colors::named(const QString& name, bool dark) const
{
    const QString hex = Palette::hexValue(name, dark ? Palette::Scheme::dark : Palette::Scheme::light);
    // An empty result is caught here, as parsing it would give an invalid colour.
    return hex.isEmpty() ? QColor(Qt::transparent) : QColor::fromString(hex);
}
