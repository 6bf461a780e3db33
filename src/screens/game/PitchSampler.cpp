/*
 * Turns view-model signals into at most one sampled() per frame: a signal only schedules a polish,
 * and updatePolish() then reads the newest values and compares them with the last ones.
 */
#include "PitchSampler.h"

#include "MainViewModel.h"

PitchSampler::PitchSampler(QQuickItem* parent)
    : QQuickItem(parent)
{
}

void PitchSampler::setViewModel(MainViewModel* viewModel)
{
    if (m_viewModel == viewModel)
        return;
    // Drops the old view-model first, or its readings would keep scheduling polishes here.
    disconnect(m_connection);
    m_viewModel = viewModel;
    if (m_viewModel)
        m_connection = connect(m_viewModel, &MainViewModel::pitchTapDataChanged, this, &PitchSampler::readingArrived);
    emit viewModelChanged();
    readingArrived();
}

void PitchSampler::readingArrived()
{
    // Asks for one polish before the next frame; further readings until then
    // only change what that polish will read.
    polish();
}

void PitchSampler::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // Lets the item take up the current reading on entering a window, without waiting for the next
    // signal.
    if (change == ItemSceneChange && value.window)
        polish();
}

void PitchSampler::updatePolish()
{
    // Without a view-model the last sampled values stay.
    if (!m_viewModel)
        return;
    const PitchTapData reading = m_viewModel->pitchTapData();
    if (reading.amplitude == m_amplitude && reading.frequency == m_frequency)
        return;
    m_amplitude = reading.amplitude;
    m_frequency = reading.frequency;
    emit sampled();
}
