#include "Drawings.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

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

WaveShape::WaveShape(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void WaveShape::paint(QPainter* painter)
{
    const double w = width();
    const double middle = height() / 2.0;
    const double wavelength = m_wavelength > 0.0 ? m_wavelength : 10.0;
    // One point per point of width, the first on the wave itself (a start on
    // the middle line would draw a tick at the left edge).
    QPainterPath path;
    const int last = int(std::floor(w));
    for (int x = 0; x <= last; ++x) {
        const double turn = double(x) / wavelength + m_phase;
        const QPointF point(x, middle + std::sin(2.0 * std::numbers::pi * turn) * m_amplitude);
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

void WaveShape::setAmplitude(double value)
{
    assign(this, m_amplitude, value, [this] { emit amplitudeChanged(); });
}

void WaveShape::setWavelength(double value)
{
    assign(this, m_wavelength, value, [this] { emit wavelengthChanged(); });
}

void WaveShape::setPhase(double value)
{
    assign(this, m_phase, value, [this] { emit phaseChanged(); });
}

void WaveShape::setColor(const QColor& value)
{
    assign(this, m_color, value, [this] { emit colorChanged(); });
}

void WaveShape::setLineWidth(double value)
{
    assign(this, m_lineWidth, value, [this] { emit lineWidthChanged(); });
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
