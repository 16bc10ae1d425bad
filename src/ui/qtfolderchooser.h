#pragma once

#include "platform/folderchooser.h"

#include <QPointer>
#include <QWidget>

// The folder chooser as a Qt file dialog, shown without blocking.
class QtFolderChooser : public FolderChooser
{
public:
    // Dialogs are shown over `parent` (may be null).
    explicit QtFolderChooser(QWidget *parent = nullptr) : m_parent(parent) {}

    void begin(const Options &options, Completion completion) override;
    void bringToFront() override;

private:
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_open;
};
