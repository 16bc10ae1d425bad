#include "ui/reveal.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace Reveal {

namespace {

Opener &currentOpener()
{
    static Opener opener;
    return opener;
}

} // namespace

QUrl folderUrl(const QString &path)
{
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QFileInfo info(folder);
    // A file (or anything that is not a folder) would be opened by its
    // application: show the folder it stands in instead.
    if (!info.isDir())
        folder = info.absolutePath();
    return QUrl::fromLocalFile(folder);
}

void revealInFileManager(const QString &path)
{
    const QUrl url = folderUrl(path);
    if (const Opener &opener = currentOpener())
        opener(url);
    else
        QDesktopServices::openUrl(url);
}

Opener setOpener(Opener opener)
{
    std::swap(currentOpener(), opener);
    return opener;
}

} // namespace Reveal
