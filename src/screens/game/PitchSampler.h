#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MainViewModel;

// The latest pitch reading, sampled at most once per frame. Readings arrive
// about 94 times a second, more often than the screen draws, and every one is
// scored by the view-model; what only draws them (the wave) binds to this
// item instead, so it is evaluated once per frame at most, and not at all
// while the reading stays the same.
class PitchSampler : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MainViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(float amplitude READ amplitude NOTIFY sampled)
    Q_PROPERTY(float frequency READ frequency NOTIFY sampled)

public:
    explicit PitchSampler(QQuickItem* parent = nullptr);

    MainViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(MainViewModel* viewModel);
    float amplitude() const { return m_amplitude; }
    float frequency() const { return m_frequency; }

signals:
    void viewModelChanged();
    void sampled();

protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void readingArrived();

    QPointer<MainViewModel> m_viewModel;
    QMetaObject::Connection m_connection;
    float m_amplitude = 0.0f;
    float m_frequency = 0.0f;
};
