#pragma once

#include "platform/alertpresenter.h"

#include <QPointer>
#include <QWidget>

// Alerts as application-modal Qt message boxes.
class QtAlertPresenter : public AlertPresenter
{
public:
    // Alerts are shown over `parent` (may be null).
    explicit QtAlertPresenter(QWidget *parent = nullptr) : m_parent(parent) {}

    int runModal(const Alert &alert) override;

private:
    QPointer<QWidget> m_parent;
};
