#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class WaveStrip;

// The sine wave under the strings: one point per point of width,
// y = h/2 + sin(2π(x / wavelength + phase)) · amplitude, stroked with flat
// ends and mitred joins. A change of phase only slides a drawn strip one
// wavelength wider than the item (the wave repeats itself), so the running
// phase animation repaints nothing; amplitude and wavelength, rounded to half
// a point, repaint it.
class WaveShape : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double amplitude READ amplitude WRITE setAmplitude NOTIFY amplitudeChanged)
    Q_PROPERTY(double wavelength READ wavelength WRITE setWavelength NOTIFY wavelengthChanged)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    // How often the strip was drawn: what the wave costs.
    Q_PROPERTY(int paintCount READ paintCount NOTIFY painted)

public:
    explicit WaveShape(QQuickItem* parent = nullptr);

    double amplitude() const { return m_amplitude; }
    void setAmplitude(double value);
    double wavelength() const { return m_wavelength; }
    void setWavelength(double value);
    double phase() const { return m_phase; }
    void setPhase(double value);
    QColor color() const { return m_color; }
    void setColor(const QColor& value);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double value);
    int paintCount() const { return m_paintCount; }

    // The strip's drawing, for the strip.
    void paintStrip(QPainter* painter);
    // The wavelength the strip is drawn with: never below 1 point.
    double drawnWavelength() const;

signals:
    void amplitudeChanged();
    void wavelengthChanged();
    void phaseChanged();
    void colorChanged();
    void lineWidthChanged();
    void painted();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void layoutStrip();
    void redraw();

    WaveStrip* m_strip;
    double m_amplitude = 0.0;
    double m_wavelength = 10.0;
    double m_phase = 0.0;
    QColor m_color = Qt::gray;
    double m_lineWidth = 3.0;
    int m_paintCount = 0;
};

// A disc of `color` whose edge fades out over `blur` points, filling the item:
// the glow of a note that was hit. Drawn as a radial gradient, which every
// scene-graph backend draws, rather than as a blur effect.
class GlowDisc : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY blurChanged)

public:
    explicit GlowDisc(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    QColor color() const { return m_color; }
    void setColor(const QColor& value);
    double blur() const { return m_blur; }
    void setBlur(double value);

signals:
    void colorChanged();
    void blurChanged();

private:
    QColor m_color = Qt::white;
    double m_blur = 10.0;
};
