// The program's window on a fixture developer folder, for the check over a
// real accessibility bus (tests/atspi/check.py): the folder chooser answers
// with the fixture at once, alerts are recorded, and the texts are English.
// Usage: atspi_window WORK_FOLDER. The Trash is the one under $HOME.

#include "platform/defaults.h"
#include "platform/folderchooser.h"
#include "platform/localized.h"
#include "support/developerfolder.h"
#include "support/fakedialogs.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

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

    Defaults defaults(work + QStringLiteral("/defaults.json"));
    FixedChooser chooser(developer);
    FakeAlertPresenter alerts;
    MainWindow window(defaults, &chooser, &alerts);
    window.resize(900, 600);
    window.show();
    return QApplication::exec();
}
