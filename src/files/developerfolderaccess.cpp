// FileHelper's developer-folder access: bookmarks, the folder chooser and alerts.

#include "files/filehelper.h"

#include "model/appdata.h"
#include "platform/alertpresenter.h"
#include "platform/bookmark.h"
#include "platform/console.h"
#include "platform/defaults.h"
#include "platform/folderchooser.h"
#include "platform/localized.h"
#include "platform/pathcodec.h"

#include <QDir>
#include <QPointer>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

const QString kAlertTitle = QStringLiteral("Alert");

// Looked up on first use and kept for the life of the process.
const QString &panelMessage()
{
    static const QString message = localized(QStringLiteral("developer_auth_title")) + QLatin1Char('\n')
        + localized(QStringLiteral("developer_auth_tip"));
    return message;
}

bool isDirectory(const QString &path)
{
    struct stat st;
    return ::stat(PathCodec::encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The absolute file URL of a path, as the console lines show it: the path's
// bytes percent-encoded (so a name that is not UTF-8 still shows exactly),
// and a folder's URL ending with "/".
QString fileUrl(const QString &path)
{
    QString url = QStringLiteral("file://")
        + QString::fromLatin1(PathCodec::encode(path).toPercentEncoding("/!$&'()*+,;=:@"));
    if (!url.endsWith(QLatin1Char('/')) && isDirectory(path))
        url.append(QLatin1Char('/'));
    return url;
}

// A chosen folder's path as a file URL reports it: no trailing "/" except
// for the root itself.
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The folder the chooser opens at: the one chosen last, as the platform's
// own panel remembers it, else the usual developer folder, else home.
QString chooserStartFolder(const Defaults &defaults)
{
    if (const auto last = defaults.string(FileHelper::lastChosenFolderKey()); last && isDirectory(*last))
        return *last;
    if (const QString usual = FileHelper::defaultDeveloperFolder(); isDirectory(usual))
        return usual;
    return QDir::homePath();
}

} // namespace

QString FileHelper::lastChosenFolderKey()
{
    return QStringLiteral("lastChosenFolder");
}

QString FileHelper::defaultDeveloperFolder()
{
    // $HOME as bytes: QDir::homePath() turns a byte that is not UTF-8 into
    // U+FFFD, and the folder would then never be found.
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const struct passwd *user = ::getpwuid(::getuid()); user && user->pw_dir)
            home = user->pw_dir;
    }
    while (home.size() > 1 && home.endsWith('/'))
        home.chop(1);
    if (home.isEmpty())
        home = "/";
    return defaultDeveloperFolder(home == "/" ? QString() : PathCodec::decode(home));
}

QString FileHelper::defaultDeveloperFolder(const QString &homePath)
{
    const qsizetype container = homePath.indexOf(QLatin1String("/Library/Containers/"));
    const QString home = container >= 0 ? homePath.left(container) : homePath;
    return home + QLatin1String("/Library/Developer/");
}

QString FileHelper::bookmarkKey(const QString &path)
{
    return QLatin1String("bm2:") + path;
}

const Bookmarks &FileHelper::bookmarks() const
{
    return m_bookmarks ? *m_bookmarks : Bookmarks::system();
}

void FileHelper::requestDeveloperFolder(const std::optional<QString> &path, AppData &appData)
{
    // An alert runs a modal loop, during which the window (and its AppData)
    // may go away.
    const QPointer<AppData> target(&appData);

    // One panel at a time: a second click while it is open (a double click
    // on Analyze, say) brings the open one to the front.
    if (m_folderChooser && m_choosing) {
        m_folderChooser->bringToFront();
        return;
    }

    if (path) {
        if (const auto bookmark = appData.defaults().bytes(bookmarkKey(*path))) {
            if (startBookmarkAccess(*bookmark, appData.defaults())) {
                if (target)
                    target->setDeveloperPath(*path);
                return;
            }
            if (!target)
                return;
        }
    }

    if (!m_folderChooser) {
        std::fputs("brushwick: no folder chooser to ask for the developer folder\n", stderr);
        return;
    }
    FolderChooser::Options options;
    options.allowsMultipleSelection = false;
    options.canChooseDirectories = true;
    options.canCreateDirectories = false;
    options.canChooseFiles = false;
    options.message = panelMessage();
    options.showsHiddenFiles = true;
    options.directory = chooserStartFolder(appData.defaults());

    m_choosing = true;
    m_folderChooser->begin(options, [this, target](FolderChooser::Response response, const QStringList &paths) {
        m_choosing = false;
        if (response != FolderChooser::Response::OK || paths.isEmpty() || !target)
            return;
        const QString chosen = withoutTrailingSlash(paths.first());
        Console::writeLine(QStringLiteral("selected url ") + fileUrl(chosen) + QLatin1Char(' ') + chosen);

        const auto bookmark = bookmarks().create(chosen);
        if (!bookmark) {
            showAlert(bookmark.error().description, kAlertTitle);
            return;
        }
        target->defaults().setBytes(bookmarkKey(chosen), *bookmark);
        target->defaults().setString(lastChosenFolderKey(), chosen);
        // Failures were shown; the folder is used all the same.
        (void)startBookmarkAccess(*bookmark, target->defaults());
        if (target)
            target->setDeveloperPath(chosen);
    });
}

bool FileHelper::startBookmarkAccess(const QByteArray &bookmark, Defaults &defaults)
{
    const auto resolved = bookmarks().resolve(bookmark);
    if (!resolved) {
        showAlert(resolved.error().description, kAlertTitle);
        return false;
    }
    Console::writeLine(QStringLiteral("resolved url ") + fileUrl(resolved->path));

    if (resolved->isStale) {
        Console::writeLine(QStringLiteral("renew bookmark data"));
        const auto renewed = bookmarks().create(resolved->path);
        if (!renewed) {
            showAlert(renewed.error().description, kAlertTitle);
            return false;
        }
        defaults.setBytes(bookmarkKey(resolved->path), *renewed);
    }

    if (!bookmarks().startAccess(resolved->path))
        showAlert(QStringLiteral("Failed to access sandbox files"), kAlertTitle);
    Console::writeLine(QStringLiteral("Started accessing"));
    return true;
}

void FileHelper::showAlert(const QString &message, const QString &title)
{
    if (!m_alertPresenter) {
        // Headless use: the alert still reaches someone.
        const QByteArray text = PathCodec::encode(title + QStringLiteral(": ") + message) + '\n';
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        return;
    }
    AlertPresenter::Alert alert;
    alert.messageText = title;
    alert.informativeText = message;
    alert.style = AlertPresenter::Style::Warning;
    alert.buttonTitles = {QStringLiteral("OK")};
    (void)m_alertPresenter->runModal(alert);
}
