#include "files/filehelper.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "ui/mainwindow.h"
#include "ui/qtalertpresenter.h"
#include "ui/qtfolderchooser.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QSvgRenderer>
#include <QTranslator>

namespace {

QIcon applicationIcon()
{
    QSvgRenderer renderer(QStringLiteral(":/icon512"));
    QIcon icon;
    for (const int side : {16, 32, 64, 128, 256, 512}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Qt's own texts (the standard Cancel button, the file dialog) in the user's
// language, where Qt's translations are installed.
void installQtTranslations(QApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brushwick"));
    QApplication::setOrganizationName(QStringLiteral("Brushwick"));
    QApplication::setDesktopFileName(QStringLiteral("brushwick"));
    Q_INIT_RESOURCE(app);
    QApplication::setWindowIcon(applicationIcon());

    installTranslations();
    installQtTranslations(app);
    QApplication::setApplicationDisplayName(localized(QStringLiteral("Brushwick")));

    MainWindow window(Defaults::standard());
    QtFolderChooser chooser(&window);
    QtAlertPresenter alerts(&window);
    FileHelper::shared().setFolderChooser(&chooser);
    FileHelper::shared().setAlertPresenter(&alerts);
    window.setAlertPresenter(&alerts);

    window.show();
    const int status = QApplication::exec();

    // The dialogs go with the window; nothing may reach them after this.
    FileHelper::shared().setFolderChooser(nullptr);
    FileHelper::shared().setAlertPresenter(nullptr);
    return status;
}
