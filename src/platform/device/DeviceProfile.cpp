/*
 * Picks the phone or tablet layout once, at construction, and places string lanes for the layout
 * the caller passes in.
 */
#include "DeviceProfile.h"

#include "GuitarString.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool runsOnTablet()
{
    const QString idiom = qEnvironmentVariable("TONEWISE_IDIOM");
    if (idiom == u"tablet"_s)
        return true;
    if (idiom == u"phone"_s)
        return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    // The shorter side makes rotation irrelevant: 800 by 1280 gives 800, a tablet, and 412 by 915
    // gives 412, a phone.
    const QSize size = screen->size();
    return DeviceProfile::isTabletScreen(std::min(size.width(), size.height()));
}

} // namespace

DeviceProfile::DeviceProfile(QObject* parent)
    : QObject(parent)
    , m_isTablet(runsOnTablet())
{
}

void DeviceProfile::setIsTablet(bool value)
{
    if (m_isTablet == value)
        return;
    m_isTablet = value;
    emit isTabletChanged();
}

double DeviceProfile::xPosition(int stringIndex, double width, bool isTablet) const
{
    // An index out of range lands on the nearest outer lane, -1 on lane 0, so the array lookup
    // stays in bounds.
    const int lane = std::clamp(stringIndex, 0, int(allGuitarStrings.size()) - 1);
    return ::xPosition(allGuitarStrings[std::size_t(lane)], width, isTablet);
}
