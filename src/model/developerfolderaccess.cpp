#include "model/developerfolderaccess.h"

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

#include <sys/stat.h>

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
    QString url =
        QStringLiteral("file://") + QString::fromLatin1(PathCodec::encode(path).toPercentEncoding("/!$&'()*+,;=:@"));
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

DeveloperFolderAccess::DeveloperFolderAccess(AppData &appData, FolderChooser &chooser, AlertPresenter &alerts,
                                             const Bookmarks &bookmarks, QObject *parent)
    : QObject(parent)
    , m_appData(appData)
    , m_chooser(chooser)
    , m_alerts(alerts)
    , m_bookmarks(bookmarks)
{}

void DeveloperFolderAccess::requestDeveloperFolder(const std::optional<QString> &path)
{
    // An alert runs a modal loop, during which the window (its AppData and
    // this object with it) may go away.
    const QPointer<DeveloperFolderAccess> self(this);
    const QPointer<AppData> target(&m_appData);

    // One panel at a time: a second click while it is open (a double click
    // on Analyze, say) brings the open one to the front.
    if (m_choosing) {
        m_chooser.bringToFront();
        return;
    }

    if (path) {
        if (const auto bookmark = m_appData.defaults().bytes(FileHelper::bookmarkKey(*path))) {
            if (startBookmarkAccess(*bookmark, m_appData.defaults())) {
                if (target)
                    target->setDeveloperPath(*path);
                return;
            }
            if (!self || !target)
                return;
        }
    }

    FolderChooser::Options options;
    options.allowsMultipleSelection = false;
    options.canChooseDirectories = true;
    options.canCreateDirectories = false;
    options.canChooseFiles = false;
    options.message = panelMessage();
    options.showsHiddenFiles = true;
    options.directory = chooserStartFolder(m_appData.defaults());

    m_choosing = true;
    m_chooser.begin(options, [this, self, target](FolderChooser::Response response, const QStringList &paths) {
        if (!self)
            return;
        m_choosing = false;
        if (response != FolderChooser::Response::OK || paths.isEmpty() || !target)
            return;
        const QString chosen = withoutTrailingSlash(paths.first());
        Console::writeLine(QStringLiteral("selected url ") + fileUrl(chosen) + QLatin1Char(' ') + chosen);

        const auto bookmark = m_bookmarks.create(chosen);
        if (!bookmark) {
            showAlert(bookmark.error().description, kAlertTitle);
            return;
        }
        target->defaults().setBytes(FileHelper::bookmarkKey(chosen), *bookmark);
        target->defaults().setString(FileHelper::lastChosenFolderKey(), chosen);
        // Failures were shown; the folder is used all the same.
        (void)startBookmarkAccess(*bookmark, target->defaults());
        if (target)
            target->setDeveloperPath(chosen);
    });
}

bool DeveloperFolderAccess::startBookmarkAccess(const QByteArray &bookmark, Defaults &defaults)
{
    const auto resolved = m_bookmarks.resolve(bookmark);
    if (!resolved) {
        showAlert(resolved.error().description, kAlertTitle);
        return false;
    }
    Console::writeLine(QStringLiteral("resolved url ") + fileUrl(resolved->path));

    if (resolved->isStale) {
        Console::writeLine(QStringLiteral("renew bookmark data"));
        const auto renewed = m_bookmarks.create(resolved->path);
        if (!renewed) {
            showAlert(renewed.error().description, kAlertTitle);
            return false;
        }
        defaults.setBytes(FileHelper::bookmarkKey(resolved->path), *renewed);
    }

    if (!m_bookmarks.startAccess(resolved->path))
        showAlert(QStringLiteral("Failed to access sandbox files"), kAlertTitle);
    Console::writeLine(QStringLiteral("Started accessing"));
    return true;
}

void DeveloperFolderAccess::showAlert(const QString &message, const QString &title)
{
    AlertPresenter::Alert alert;
    alert.messageText = title;
    alert.informativeText = message;
    alert.style = AlertPresenter::Style::Warning;
    alert.buttonTitles = {QStringLiteral("OK")};
    (void)m_alerts.runModal(alert);
}
