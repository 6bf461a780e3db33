/*
 * Paints the wave and the glow with QPainter. WaveShape paints nothing itself: its child WaveStrip
 * calls back into paintStrip(), which reads the shape's fields. The setters therefore pick the
 * smallest step that suffices: a phase moves the strip, colour and line width repaint it, and
 * amplitude or wavelength go through redraw(), which resizes, moves and repaints. GlowDisc is
 * independent of both.
 */
#include "Drawings.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

// Stores before signalling, so a handler that reads the property gets the new value; an equal
// value causes neither signal nor repaint.
template <typename T, typename Signal>
void assign(QQuickPaintedItem* item, T& member, const T& value, Signal&& changed)
{
    if (member == value)
        return;
    member = value;
    changed();
    item->update();
}

} // namespace

// The drawn wave, one wavelength wider than its WaveShape, which slides it.
class WaveStrip final : public QQuickPaintedItem {
public:
    // The shape is the parent and so deletes the strip. Its drawing fields are not yet initialised
    // at this point, so they must not be read here.
    explicit WaveStrip(WaveShape* shape)
        : QQuickPaintedItem(shape)
        , m_shape(shape)
    {
        setAntialiasing(true);
    }

    void paint(QPainter* painter) override { m_shape->paintStrip(painter); }

private:
    WaveShape* m_shape;
};

namespace {

// Half a point: finer changes of size are not seen, and would only repaint.
double halfPoint(double value)
{
    // For example, 12.3 becomes 12.5 and 12.2 becomes 12. NaN would never equal itself in the
    // setters' comparisons; it becomes 0, as infinity does.
    return std::isfinite(value) ? std::round(value * 2.0) / 2.0 : 0.0;
}

} // namespace

WaveShape::WaveShape(QQuickItem* parent)
    : QQuickItem(parent)
    , m_strip(new WaveStrip(this))
{
    // The strip reaches beyond the item; clipping hides the excess.
    setClip(true);
    layoutStrip();
}

void WaveShape::paintStrip(QPainter* painter)
{
    ++m_paintCount;
    emit painted();
    const double middle = height() / 2.0;
    const double wavelength = drawnWavelength();
    QPainterPath path;
    const int last = int(std::floor(m_strip->width()));
    for (int x = 0; x <= last; ++x) {
        const QPointF point(x, middle + std::sin(2.0 * std::numbers::pi * double(x) / wavelength) * m_amplitude);
        if (x == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    QPen pen(m_color, m_lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10.0);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->strokePath(path, pen);
}

double WaveShape::drawnWavelength() const
{
    // The property may hold 0; this floor keeps paintStrip() from dividing by it.
    return std::max(1.0, m_wavelength);
}

void WaveShape::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        redraw();
}

// sin(2π(x/λ + φ)) at x is the strip's sin(2πu/λ) at u = x + λ·frac(φ): the
// strip stands λ·frac(φ) to the left, within one wavelength.
void WaveShape::layoutStrip()
{
    const double wavelength = drawnWavelength();
    // At wavelength 40, phase 1.25 gives 0.25 turns and x = -10, while phase -0.25 gives 0.75
    // turns and x = -30, because floor() rounds down.
    const double turns = std::isfinite(m_phase) ? m_phase - std::floor(m_phase) : 0.0;
    m_strip->setX(-wavelength * turns);
}

void WaveShape::redraw()
{
    // Width 300 and wavelength 40 make 341 points, so a strip shifted left by nearly 40 still
    // covers the right edge.
    m_strip->setSize(QSizeF(std::ceil(width() + drawnWavelength()) + 1.0, height()));
    layoutStrip();
    m_strip->update();
}

void WaveShape::setAmplitude(double value)
{
    value = halfPoint(value);
    if (m_amplitude == value)
        return;
    m_amplitude = value;
    emit amplitudeChanged();
    redraw();
}

void WaveShape::setWavelength(double value)
{
    value = halfPoint(value);
    if (m_wavelength == value)
        return;
    m_wavelength = value;
    emit wavelengthChanged();
    redraw();
}

void WaveShape::setPhase(double value)
{
    if (m_phase == value)
        return;
    m_phase = value;
    emit phaseChanged();
    layoutStrip();
}

void WaveShape::setColor(const QColor& value)
{
    if (m_color == value)
        return;
    m_color = value;
    emit colorChanged();
    m_strip->update();
}

void WaveShape::setLineWidth(double value)
{
    if (m_lineWidth == value)
        return;
    m_lineWidth = value;
    emit lineWidthChanged();
    m_strip->update();
}

GlowDisc::GlowDisc(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void GlowDisc::paint(QPainter* painter)
{
    const double radius = std::min(width(), height()) / 2.0;
    if (radius <= 0.0)
        return;
    const QPointF centre(width() / 2.0, height() / 2.0);
    // A blurred disc: full colour up to blur before its edge, nothing at blur
    // beyond it.
    const double discRadius = std::max(0.0, radius - m_blur);
    // In a 100 by 100 item with blur 10, radius is 50 and discRadius 40: full colour up to 0.6,
    // half at 0.8, clear at 1. From a blur of half the radius on, no solid core is left.
    const double solid = radius > 0.0 ? std::max(0.0, (discRadius - m_blur) / radius) : 0.0;
    QRadialGradient gradient(centre, radius);
    QColor clear = m_color;
    clear.setAlphaF(0.0f);
    QColor half = m_color;
    half.setAlphaF(0.5f);
    gradient.setColorAt(0.0, m_color);
    gradient.setColorAt(solid, m_color);
    gradient.setColorAt(discRadius / radius, half);
    gradient.setColorAt(1.0, clear);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(centre, radius, radius);
}

void GlowDisc::setColor(const QColor& value)
{
    assign(this, m_color, value, [this] { emit colorChanged(); });
}

void GlowDisc::setBlur(double value)
{
    assign(this, m_blur, value, [this] { emit blurChanged(); });
}
