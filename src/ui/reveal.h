#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens a file-manager window on an item's folder.
namespace Reveal {

// What actually opens a folder URL; the desktop's file manager by default.
using Opener = std::function<void(const QUrl &folder)>;

// The folder URL that revealing `path` opens: the path itself when it is a
// folder, otherwise the folder that holds it, so that a file is never opened
// or run by revealing it. No trailing "/".
[[nodiscard]] QUrl folderUrl(const QString &path);

// Opens the file manager on folderUrl(path). The result is not reported.
void revealInFileManager(const QString &path);

// Replaces the opener (tests record the URLs instead of opening windows); an
// empty opener restores the desktop's. Returns the opener that was in place.
Opener setOpener(Opener opener);

} // namespace Reveal
