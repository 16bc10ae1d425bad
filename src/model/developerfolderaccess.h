#pragma once

#include <QObject>
#include <QString>

#include <optional>

class AlertPresenter;
class AppData;
class Bookmarks;
class Defaults;
class FolderChooser;

// The way to the developer folder: its stored bookmark when there is a
// working one, else the folder chooser, whose choice gets a bookmark stored;
// either way the folder goes to AppData::setDeveloperPath. Failures on the
// way are shown as alerts; the console lines trace each step.
//
// The window makes one with its dialogs; tests give it recorded fakes and
// bookmarks that fail on request. Main thread only.
class DeveloperFolderAccess : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeveloperFolderAccess)

public:
    // Everything given must outlive this object; the bookmarks and settings
    // used are `bookmarks` and appData's defaults.
    DeveloperFolderAccess(AppData &appData, FolderChooser &chooser, AlertPresenter &alerts, const Bookmarks &bookmarks,
                          QObject *parent = nullptr);

    // Regains access to `path` through its stored bookmark and hands `path`
    // to AppData::setDeveloperPath. Without a path, a stored bookmark or a
    // working one, opens the folder chooser instead and returns at once; a
    // confirmed choice gets its bookmark stored and goes to setDeveloperPath.
    // While the chooser is open, another request only brings it to the front.
    void requestDeveloperFolder(const std::optional<QString> &path);

private:
    // Resolves `bookmark`, renews it in `defaults` when stale, starts access.
    // False (after an alert) when it could not be resolved or renewed.
    bool startBookmarkAccess(const QByteArray &bookmark, Defaults &defaults);
    // A modal warning alert with one "OK" button; returns once dismissed.
    void showAlert(const QString &message, const QString &title);

    AppData &m_appData;
    FolderChooser &m_chooser;
    AlertPresenter &m_alerts;
    const Bookmarks &m_bookmarks;
    // The chooser's panel is open: begun and its completion not yet run.
    bool m_choosing = false;
};
