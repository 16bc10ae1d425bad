#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>

class AlertPresenter;
class AppData;
class Defaults;
class DeveloperFolderAccess;
class FolderChooser;
class MainWindowView;

// The program's one window: it makes the application state and the
// developer-folder access with the window's dialogs, and shows the main
// window view in it. The content is 480 × 300 (or the content's least
// size, if larger) and centred on the first launch; afterwards the frame
// stored under "Brushwick" in the defaults is used. The frame is stored
// whenever the window is moved or resized. Closing the window quits.
// A defaults file that cannot be read is named in an alert once the window
// is first shown: from then on the user's choices are not kept.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int initialContentWidth = 480;
    static constexpr int initialContentHeight = 300;
    static constexpr int detailWidth = 500;

    // The defaults key of the window frame.
    [[nodiscard]] static QString frameKey();

    // `defaults` keeps the developer folder, its grants and the frame; it must
    // outlive the window. The developer folder is asked for through `chooser`
    // and alerts go to `alerts`: without them, Qt ones shown over this window.
    // Given ones are not owned and must outlive the window.
    explicit MainWindow(Defaults &defaults, FolderChooser *chooser = nullptr, AlertPresenter *alerts = nullptr,
                        QWidget *parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] AppData &appData() const { return *m_appData; }
    [[nodiscard]] DeveloperFolderAccess &developerFolderAccess() const { return *m_folderAccess; }
    [[nodiscard]] MainWindowView *view() const { return m_view; }
    // Where the window's own alerts and the welcome page's go from now on;
    // not owned. The developer-folder access keeps the one it was made with.
    void setAlertPresenter(AlertPresenter *presenter);

    // Writes the frame now instead of when the user stops moving it.
    void saveFrame();

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    [[nodiscard]] bool restoreFrame();
    void placeOnFirstLaunch();
    void frameChanged();
    void reportDamagedDefaults();

    Defaults &m_defaults;
    // The Qt dialogs, when none were given.
    std::unique_ptr<FolderChooser> m_ownChooser;
    std::unique_ptr<AlertPresenter> m_ownAlerts;
    AppData *m_appData = nullptr;
    DeveloperFolderAccess *m_folderAccess = nullptr;
    MainWindowView *m_view = nullptr;
    // Moving or resizing sends a stream of events; the frame is written once it settles.
    QTimer m_saveTimer;
    bool m_placed = false;
    AlertPresenter *m_alertPresenter = nullptr;
    bool m_damageReported = false;
};
