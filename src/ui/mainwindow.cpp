/*
 * Builds the top-level window around its data, folder access and view, and keeps its geometry in
 * the user defaults. The constructor restores the stored geometry or, failing that, centres the
 * window on the primary screen. Later moves and resizes restart a single-shot timer that writes
 * the geometry once they pause; closing or destroying the window writes a change still waiting.
 * Showing the window also reports damaged defaults, once per window.
 */
#include "ui/mainwindow.h"

#include "model/appdata.h"
#include "model/developerfolderaccess.h"
#include "platform/alertpresenter.h"
#include "platform/bookmark.h"
#include "platform/defaults.h"
#include "platform/folderchooser.h"
#include "platform/localized.h"
#include "ui/mainwindowview.h"
#include "ui/qtalertpresenter.h"
#include "ui/qtfolderchooser.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Counted from the last change, as each one restarts the timer: moves at 0, 100 and 300 ms give
// one save at 700 ms.
constexpr int kSaveDelayMs = 400;

} // namespace

QString MainWindow::frameKey()
{
    return QStringLiteral("Brushwick");
}

MainWindow::MainWindow(Defaults &defaults, FolderChooser *chooser, AlertPresenter *alerts, QWidget *parent)
    : QWidget(parent)
    , m_defaults(defaults)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(localized(QStringLiteral("Brushwick")));

    // Null asks for the window's own Qt dialogs, which it then owns; a chooser or presenter passed
    // in stays the caller's and is used by reference or plain pointer.
    if (!chooser) {
        m_ownChooser = std::make_unique<QtFolderChooser>(this);
        chooser = m_ownChooser.get();
    }
    if (!alerts) {
        m_ownAlerts = std::make_unique<QtAlertPresenter>(this);
        alerts = m_ownAlerts.get();
    }
    m_alertPresenter = alerts;

    m_appData = new AppData(m_defaults, this);
    m_folderAccess = new DeveloperFolderAccess(*m_appData, *chooser, *alerts, Bookmarks::system(), this);
    m_view = new MainWindowView(*m_appData, *m_folderAccess, detailWidth);
    m_view->setAlertPresenter(m_alertPresenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &MainWindow::saveFrame);

    // The platform's keys: Quit ends the program from any of its windows
    // (the open folder chooser included), Close closes this one, which quits too.
    auto *quit = new QAction(this);
    quit->setObjectName(QStringLiteral("quitAction"));
    // Some key schemes (Windows', which headless platforms use) have none.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (quitKeys.isEmpty())
        quitKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcuts(quitKeys);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    // Closing the windows, rather than quitting outright, sends this one through closeEvent(),
    // which saves a waiting geometry.
    connect(quit, &QAction::triggered, this, [] { QApplication::closeAllWindows(); });
    addAction(quit);
    auto *closeWindow = new QAction(this);
    closeWindow->setObjectName(QStringLiteral("closeAction"));
    closeWindow->setShortcuts(QKeySequence::Close);
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    addAction(closeWindow);

    // False both when nothing is stored and when Qt rejects the stored bytes.
    if (!restoreFrame())
        placeOnFirstLaunch();
    m_placed = true;
}

// Covers a window destroyed without being closed. After a close the timer is already stopped, so
// nothing is written twice; the defaults must still exist here.
MainWindow::~MainWindow()
{
    if (m_saveTimer.isActive())
        saveFrame();
}

void MainWindow::setAlertPresenter(AlertPresenter *presenter)
{
    m_alertPresenter = presenter;
    m_view->setAlertPresenter(presenter);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // After the window is on screen, so the alert has a window to sit over.
    if (m_defaults.isDamaged() && !m_damageReported)
        QTimer::singleShot(0, this, &MainWindow::reportDamagedDefaults);
}

void MainWindow::reportDamagedDefaults()
{
    // Checked again because several shows can queue several calls before the first runs. Without a
    // presenter the flag stays unset, so a later show tries again.
    if (m_damageReported || !m_alertPresenter)
        return;
    // Set before the modal alert, whose event loop may deliver another queued call.
    m_damageReported = true;
    AlertPresenter::Alert alert;
    alert.style = AlertPresenter::Style::Warning;
    alert.messageText = localized(QStringLiteral("settings.damaged_title"));
    alert.informativeText = localized(QStringLiteral("settings.damaged_body"), m_defaults.filePath());
    // The platform's standard OK button, in Qt's own translation.
    alert.buttonTitles = {QCoreApplication::translate("QPlatformTheme", "OK")};
    m_alertPresenter->runModal(alert);
}

bool MainWindow::restoreFrame()
{
    const auto stored = m_defaults.bytes(frameKey());
    return stored && restoreGeometry(*stored);
}

void MainWindow::placeOnFirstLaunch()
{
    // The layout keeps the window at least as large as its content needs.
    const QSize size = QSize(initialContentWidth, initialContentHeight).expandedTo(minimumSizeHint());
    resize(size);
    // The available geometry leaves out panels and docks; without a screen only the size is set.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::saveFrame()
{
    // An inactive timer means nothing is waiting, which closeEvent() and the destructor rely on.
    m_saveTimer.stop();
    m_defaults.setBytes(frameKey(), saveGeometry());
}

void MainWindow::frameChanged()
{
    // Placing the window at construction is not a change by the user.
    if (m_placed)
        m_saveTimer.start();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    frameChanged();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    frameChanged();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_saveTimer.isActive())
        saveFrame();
    event->accept();
}
