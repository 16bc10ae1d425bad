#pragma once

#include "files/fserror.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

class AlertPresenter;
class AppData;
class Bookmarks;
class Defaults;
class FolderChooser;

// The program's file-system operations. Stateless apart from the dialogs
// used by the developer-folder access; one shared instance.
//
// Paths are QStrings in the program and bytes at the system calls
// (PathCodec), so names that are not valid UTF-8 survive the round trip.
class FileHelper
{
public:
    [[nodiscard]] static FileHelper &shared();

    // Child path: parent + name when parent ends with "/", else parent + "/" + name.
    [[nodiscard]] static QString joinPath(const QString &parent, const QString &name);

    // True when path/Xcode exists and is a folder (a final link is followed).
    [[nodiscard]] bool isDeveloperFolder(const QString &path) const;
    // Full paths of the entries directly inside `path`, in the system's order,
    // without ".DS_Store"; only folders (links to folders included) when
    // `directoriesOnly`.
    [[nodiscard]] std::expected<QStringList, FsError> listFolder(const QString &path, bool directoriesOnly) const;
    // Sum of st_size of every item below a folder (links not followed, hard
    // links counted every time), or the size of a single file or link.
    // A missing or unlistable folder measures 0; an item below it whose
    // attributes cannot be read fails the whole measurement, and so does
    // running out of descriptors or memory (after waiting for descriptors).
    [[nodiscard]] std::expected<quint64, FsError> folderSize(const QString &path) const;
    [[nodiscard]] std::expected<QDateTime, FsError> itemModifyDate(const QString &path) const;

    // --- Developer-folder access (bookmarks, folder chooser, alerts) ---
    // Main thread only.

    // The real user's developer folder, ending with "/": the home folder, cut
    // before the first "/Library/Containers/" (a sandbox container lies below
    // the real home), followed by "/Library/Developer/".
    [[nodiscard]] static QString defaultDeveloperFolder();
    [[nodiscard]] static QString defaultDeveloperFolder(const QString &homePath);
    // The user-defaults key of a folder's bookmark: "bm2:" + the path exactly
    // as given (a trailing "/" makes another key).
    [[nodiscard]] static QString bookmarkKey(const QString &path);
    // The defaults key of the folder last chosen in the chooser, where it opens next time.
    [[nodiscard]] static QString lastChosenFolderKey();

    // Regains access to `path` through its stored bookmark and hands `path`
    // to appData.setDeveloperPath. Without a path, a stored bookmark or a
    // working one, opens the folder chooser instead and returns at once; a
    // confirmed choice gets its bookmark stored and goes to setDeveloperPath.
    void requestDeveloperFolder(const std::optional<QString> &path, AppData &appData);
    // Resolves `bookmark`, renews it in `defaults` when stale, starts access.
    // False (after an alert) when it could not be resolved or renewed.
    bool startBookmarkAccess(const QByteArray &bookmark, Defaults &defaults);
    // A modal warning alert with one "OK" button; returns once dismissed.
    void showAlert(const QString &message, const QString &title);

    // The dialogs and bookmark facility used above; not owned, must outlive
    // their use. Null bookmarks means the system's.
    void setFolderChooser(FolderChooser *chooser)
    {
        m_folderChooser = chooser;
        m_choosing = false;
    }
    void setAlertPresenter(AlertPresenter *presenter) { m_alertPresenter = presenter; }
    void setBookmarks(const Bookmarks *bookmarks) { m_bookmarks = bookmarks; }

private:
    [[nodiscard]] const Bookmarks &bookmarks() const;

    FolderChooser *m_folderChooser = nullptr;
    // The chooser's panel is open: begun and its completion not yet run.
    bool m_choosing = false;
    AlertPresenter *m_alertPresenter = nullptr;
    const Bookmarks *m_bookmarks = nullptr;

private:
    FileHelper() = default;
};
