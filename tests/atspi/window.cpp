// The program's window on a fixture developer folder, for the check over a
// real accessibility bus (tests/atspi/check.py): the folder chooser answers
// with the fixture at once, alerts are recorded, and the texts are English.
// Its build folders were last changed 60 days ago, so the Clean Up sheet's
// "Older than 30 days" rule picks them.
// Usage: atspi_window WORK_FOLDER. The Trash is the one under $HOME.

#include "platform/defaults.h"
#include "platform/folderchooser.h"
#include "platform/localized.h"
#include "support/developerfolder.h"
#include "support/fakedialogs.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Chooses `path` as soon as it is asked, as a user who knows where to go.
class FixedChooser : public FolderChooser
{
public:
    explicit FixedChooser(QString path) : m_path(std::move(path)) {}
    void begin(const Options &, Completion completion) override
    {
        QTimer::singleShot(0,
                           [completion = std::move(completion), path = m_path] { completion(Response::OK, {path}); });
    }
    void bringToFront() override {}

private:
    QString m_path;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brushwick"));
    if (argc != 2) {
        std::fputs("usage: atspi_window WORK_FOLDER\n", stderr);
        return 2;
    }
    installTranslations(QLocale(QLocale::English));
    const QString work = QString::fromLocal8Bit(argv[1]);
    const QString developer = work + QStringLiteral("/Developer");
    if (!QDir().mkpath(developer))
        return 2;
    DeveloperFolder::build(developer);
    const QString derived = developer + QStringLiteral("/Xcode/DerivedData");
    const timespec aged{::time(nullptr) - 60 * 24 * 3600, 0};
    const timespec times[2] = {aged, aged};
    for (const QString &name : QDir(derived).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (::utimensat(AT_FDCWD, QFile::encodeName(derived + QLatin1Char('/') + name).constData(), times, 0) != 0)
            return 2;
    }

    Defaults defaults(work + QStringLiteral("/defaults.json"));
    FixedChooser chooser(developer);
    FakeAlertPresenter alerts;
    MainWindow window(defaults, &chooser, &alerts);
    window.resize(900, 600);
    window.show();
    return QApplication::exec();
}
