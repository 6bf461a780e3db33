#pragma once

#include <QObject>

// What kind of device the screens lay themselves out for. "Tablet" sizes are
// used when the primary screen's shorter side is at least `tabletShortSide`
// logical pixels (a desktop monitor counts as a tablet, a phone-sized screen
// does not); TONEWISE_IDIOM ("phone" or "tablet") overrides the rule, which is
// how pictures of both layouts are taken on one machine. Main thread only.
class DeviceProfile : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTablet READ isTablet WRITE setIsTablet NOTIFY isTabletChanged)

public:
    static constexpr int tabletShortSide = 600;

    explicit DeviceProfile(QObject* parent = nullptr);

    // The rule itself: tablet sizes from this shorter side on.
    static bool isTabletScreen(int shorterSide) { return shorterSide >= tabletShortSide; }

    bool isTablet() const { return m_isTablet; }
    void setIsTablet(bool value);

    // Horizontal centre of a string's lane (0 = Low E … 5 = High E) in a view
    // of the given width. Takes the idiom as an argument so that a binding
    // calling it follows `isTablet`.
    Q_INVOKABLE double xPosition(int stringIndex, double width, bool isTablet) const;

signals:
    void isTabletChanged();

private:
    bool m_isTablet = false;
};
