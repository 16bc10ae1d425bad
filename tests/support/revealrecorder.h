#pragma once

#include "ui/reveal.h"

#include <QList>
#include <QUrl>

// While it lives, records what a reveal would open instead of opening it.
class RevealRecorder
{
public:
    RevealRecorder() : m_previous(Reveal::setOpener([this](const QUrl &url) { urls << url; })) {}
    ~RevealRecorder() { Reveal::setOpener(m_previous); }
    Q_DISABLE_COPY_MOVE(RevealRecorder)

    QList<QUrl> urls;

private:
    Reveal::Opener m_previous;
};
