#include "files/filehelper.h"
#include "platform/defaults.h"
#include "platform/descriptorbudget.h"
#include "platform/localized.h"
#include "ui/mainwindow.h"
#include "ui/qtalertpresenter.h"
#include "ui/qtfolderchooser.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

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

} // namespace

int main(int argc, char *argv[])
{
    // Raise the open-file limit before anything else opens descriptors.
    (void)DescriptorBudget::process();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brushwick"));
    QApplication::setOrganizationName(QStringLiteral("Brushwick"));
    QApplication::setDesktopFileName(QStringLiteral("brushwick"));
    Q_INIT_RESOURCE(app);
    QApplication::setWindowIcon(applicationIcon());

    // The program's texts, and Qt's own (standard buttons, the file dialog) in the same language.
    installTranslations();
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
