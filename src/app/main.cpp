#include "platform/defaults.h"
#include "platform/descriptorbudget.h"
#include "platform/localized.h"
#include "ui/mainwindow.h"
#include "version.h"

#include <QApplication>
#include <QCommandLineParser>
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

// True when the command line asks only for text (help or version): then no
// window opens, and none of it may need a display.
bool wantsTextOnly(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "-?" || argument == "--help" || argument == "--help-all" || argument == "-v"
            || argument == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Raise the open-file limit before anything else opens descriptors.
    (void)DescriptorBudget::process();
    // QApplication needs a display before the options can be read; help and
    // version must work without one (a terminal over ssh, a package check).
    // Qt's own options such as -platform still win over this.
    if (wantsTextOnly(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brushwick"));
    QApplication::setApplicationVersion(QStringLiteral(BRUSHWICK_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Brushwick"));
    // The same id names the desktop entry, the icon and the metadata.
    QApplication::setDesktopFileName(QStringLiteral("org.brushwick.Brushwick"));

    // The program's texts, and Qt's own (standard buttons, the file dialog,
    // the option help below) in the same language.
    installTranslations();

    // QApplication has taken its own options (-platform, -style, ...) out of
    // the arguments; what is left is ours. Help and version print and exit.
    QCommandLineParser parser;
    parser.setApplicationDescription(localized(QStringLiteral("welcome.need_authorize")));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    Q_INIT_RESOURCE(app);
    QApplication::setWindowIcon(applicationIcon());
    QApplication::setApplicationDisplayName(localized(QStringLiteral("Brushwick")));

    // The window asks for the developer folder and shows alerts with Qt
    // dialogs of its own.
    MainWindow window(Defaults::standard());
    window.show();
    return QApplication::exec();
}
