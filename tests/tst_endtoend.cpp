// The whole program, headless: the window as the application builds it, a
// developer folder analysed after the Analyze click, the sidebar and the
// welcome page following the run, a category's list, and an item moved to
// the Trash of a temporary home.
//
// With BRUSHWICK_SCREENSHOTS=<folder> the function screenshots() also
// renders the main states to PNG files there (script/screenshots), in the
// language BRUSHWICK_SCREENSHOTS_LANGUAGE names ("de"), English otherwise.

#include "model/appdata.h"
#include "model/formatting.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "support/developerfolder.h"
#include "support/fakedialogs.h"
#include "support/fixture.h"
#include "support/screenshots.h"
#include "ui/analysisview.h"
#include "ui/cleanupsheet.h"
#include "ui/mainwindow.h"
#include "ui/mainwindowview.h"
#include "ui/progressbar.h"
#include "ui/qtalertpresenter.h"
#include "ui/resultsmodel.h"
#include "ui/resultstableview.h"
#include "ui/sidebar.h"
#include "ui/sidebarrow.h"
#include "ui/undobar.h"
#include "ui/welcomeview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs four passes of the event loop, because handling one event can post another that the next
// pass picks up. It does not wait for timers still to come or for work in other threads, so the
// wait for an analysis uses QTRY_VERIFY_WITH_TIMEOUT instead.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// What each category finds in the fixture of DeveloperFolder::build, in
// sidebar order, relative to the developer folder.
const QList<QStringList> &expectedFinds()
{
    // The order matters: index i here is also used for data.categoryRoots() and
    // sidebar->categoryRows(), so a category added or moved there needs the same change here.
    // at(i) asserts when a root has no entry.
    static const QList<QStringList> finds = {
        {"Xcode/iOS DeviceSupport/16.4 (20E247)", "Xcode/iOS DeviceSupport/stray.txt",
         "Xcode/watchOS DeviceSupport/9.1"},
        {"CoreSimulator/Devices/A1B2", "CoreSimulator/Devices/E5F6", "CoreSimulator/Devices/A7B8"},
        {"Xcode/UserData/Previews/Simulator Devices/C3D4"},
        {"Xcode/DerivedData/Shop-abc", "Xcode/DerivedData/Tiny-def"},
        {"Xcode/Archives/2023-05-01"},
        {"CoreSimulator/Caches/dyld/22E238/runtime.x", "CoreSimulator/Caches/dyld/22E238/runtime.y"},
    };
    return finds;
}

// The cast gives null when the row holds some other widget, and callers use the result unchecked,
// so pass category rows and not the welcome row.
AnalysisView *rowContent(const SidebarRow *row)
{
    return qobject_cast<AnalysisView *>(row->content());
}

} // namespace

// Both test functions work below one temporary root and share the two fakes. Qt Test runs the
// slots in the order they are declared, so analyseShowAndTrash() meets fakes that nothing has used
// yet, which its count of one panel and its check for no alerts rely on.
class TestEndToEnd : public QObject
{
    Q_OBJECT

public:
    // The root comes from main(), whose temporary folder outlives this object.
    explicit TestEndToEnd(QString root) : m_root(std::move(root)) {}

private:
    const QString m_root;
    FakeFolderChooser m_chooser;
    FakeAlertPresenter m_alerts;

    // Must agree with the XDG_DATA_HOME that main() sets, since the checks after a move look for
    // the item here.
    [[nodiscard]] QString trashFolder() const { return m_root + QStringLiteral("/home/.local/share/Trash"); }

    // Finds a child at any depth by its object name and type. A wrong name or type ends the
    // program through qFatal, because QVERIFY returns without a value and so cannot be used in a
    // function that returns one.
    template <typename T = QWidget>
    static T *part(const QWidget *in, const char *name)
    {
        auto *widget = in->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no part %s", name);
        return widget;
    }

    // The position is in the widget's own coordinates. Settling afterwards lets the updates the
    // click has queued finish before the caller checks them.
    static void click(QWidget *widget, const QPoint &pos)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
        settle();
    }

private Q_SLOTS:
    // Fixes the language, so that compared texts do not depend on the locale of the machine;
    // screenshots() returns to this state when it ends.
    void initTestCase() { installTranslations(QLocale(QLocale::English)); }

    void analyseShowAndTrash()
    {
        const QString developer = m_root + QStringLiteral("/dev");
        DeveloperFolder::build(developer);
        // No such file exists yet, so the store starts without a developer folder, and that is
        // what makes Analyze open the panel below.
        Defaults defaults(m_root + QStringLiteral("/defaults.json"));
        // Declared after the store it is given, so the window is destroyed first.
        MainWindow window(defaults, &m_chooser, &m_alerts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        AppData &data = window.appData();
        MainWindowView *view = window.view();
        WelcomeView *welcome = view->welcomeView();
        Sidebar *sidebar = view->sidebar();

        // A new user: Analyze asks for the folder in the panel.
        QLabel *analyze = part<QLabel>(welcome, "analyzeButton");
        QVERIFY(analyze->isVisible());
        // The button is a QLabel and has no click() of its own, so a real mouse event goes to its
        // centre.
        click(analyze, analyze->rect().center());
        QCOMPARE(m_chooser.beginCount(), 1);
        // Answers the panel the click opened; true means that a request was waiting for an answer.
        QVERIFY(m_chooser.complete({developer}));
        // A small folder may be analysed before this line is reached, so a run under way and a
        // finished one are both accepted.
        QVERIFY(data.isAnalyzing() || data.isAnalyzed());

        // Keeps the event loop running while it polls, for at most 30 seconds, and goes on as soon
        // as the run is done.
        QTRY_VERIFY_WITH_TIMEOUT(data.isAnalyzed(), 30000);
        settle();
        QVERIFY(!data.isAnalyzing());
        QCOMPARE(data.selectedDeveloperPath(), std::optional(developer));

        // Every category's row shows what was found in its folder, with no bar left.
        const auto roots = data.categoryRoots();
        quint64 overall = 0;
        for (qsizetype i = 0; i < roots.size(); ++i) {
            quint64 expected = 0;
            // The expected size is measured from the fixture on disk and not taken from the model.
            // For the first category it adds up three entries, the stray file among them, and the
            // count below must then be 3.
            for (const QString &found : expectedFinds().at(i))
                expected += DeveloperFolder::referenceSize(developer + QLatin1Char('/') + found);
            Analysis *analysis = roots.at(i).analysis;
            QCOMPARE(analysis->itemsCount(), expectedFinds().at(i).size());
            QCOMPARE(analysis->totalSize(), expected);
            AnalysisView *row = rowContent(sidebar->categoryRows().at(i));
            // The label is compared through the same formatter, so the check is about the number
            // shown and does not repeat the format's rules.
            QCOMPARE(row->sizeLabel()->text(), formatSize(expected));
            QVERIFY(!row->isShowingProgress());
            overall += expected;
        }
        QCOMPARE(part<QLabel>(welcome, "totalLabel")->text(), formatSize(overall));
        QVERIFY(part(welcome, "analyzeAgainButton")->isVisible());
        QVERIFY(!part(welcome, "progressBar")->isVisible());

        // Device support, grouped by platform.
        SidebarRow *row = sidebar->categoryRows().at(0);
        // Clicks near the bottom right corner, away from the text, because the whole row has to
        // react and not just its label.
        click(row, QPoint(row->width() - 4, row->height() - 3));
        Analysis *deviceSupport = data.deviceSupport();
        QCOMPARE(data.selectedGroup(), deviceSupport);
        ResultsTableView *results = view->resultsView();
        QVERIFY(results && results->isVisible());
        ResultsModel *model = results->model();
        QVERIFY(model->hasSections());
        QStringList headers;
        for (int r = 0; r < model->rowCount(); ++r) {
            // Header rows and item rows share one numbering in the model, so the kind is checked
            // before the label is read.
            if (model->kind(r) == ResultsModel::RowKind::header)
                headers.append(model->headerLabel(r));
        }
        QStringList groups;
        for (const auto &group : deviceSupport->groupedItems())
            groups.append(group.group);
        QCOMPARE(headers, groups);
        // The stray file lies directly in "iOS DeviceSupport", so it adds no third group.
        QCOMPARE(groups, (QStringList{"iOS DeviceSupport", "watchOS DeviceSupport"}));

        // Trash the largest item from its row's button.
        int itemRow = -1;
        // Looks the row up by name, so the test does not depend on how rows are sorted, and stops
        // at the first match. Header rows have no item, hence the null check before the name is
        // read.
        for (int r = 0; r < model->rowCount() && itemRow < 0; ++r) {
            if (model->item(r) && model->item(r)->displayName == QStringLiteral("16.4 (20E247)"))
                itemRow = r;
        }
        QVERIFY(itemRow >= 0);
        // A copy and not a reference: the move takes this item out of the model, while its path,
        // id and size are still needed for the checks after it.
        const AnalysisItem victim = *model->item(itemRow);
        const qint64 countBefore = deviceSupport->itemsCount();
        const QRect trashButton = results->trashButtonRect(model->index(itemRow));
        QVERIFY(trashButton.isValid());
        // An item view gets its mouse events through its viewport, and the button's rectangle is
        // used in the viewport's coordinates.
        QTest::mouseClick(results->listView()->viewport(), Qt::LeftButton, {}, trashButton.center());
        settle();

        const QString name = QFileInfo(victim.path).fileName();
        QVERIFY(!QFileInfo::exists(victim.path));
        // The Trash starts empty, so the item keeps its own name there. The content goes below
        // files/ and the record of where it came from below info/; a move without that record
        // could not be put back by other programs.
        QVERIFY(QFileInfo::exists(trashFolder() + QStringLiteral("/files/") + name));
        QVERIFY(QFileInfo::exists(trashFolder() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")));

        quint64 remaining = 0;
        for (const auto &item : deviceSupport->items()) {
            QVERIFY(item.id != victim.id);
            remaining += item.totalSize;
        }
        QCOMPARE(deviceSupport->totalSize(), remaining);
        // The count stays at what the run found, 3 here, although the moved item has gone from
        // items(). The total size does follow the move, so the two must not be derived from each
        // other.
        QCOMPARE(deviceSupport->itemsCount(), countBefore);
        // Group totals are held apart from the category's total, so each is added up again from
        // its remaining items.
        for (const auto &group : deviceSupport->groupedItems()) {
            quint64 sum = 0;
            for (const auto &item : group.items)
                sum += item.totalSize;
            QCOMPARE(group.totalSize, sum);
        }
        for (int r = 0; r < model->rowCount(); ++r)
            QVERIFY(!model->item(r) || model->item(r)->id != victim.id);
        QCOMPARE(rowContent(row)->sizeLabel()->text(), formatSize(remaining));
        QCOMPARE(data.selectedGroup(), deviceSupport);

        // Back on the welcome page the overall total has followed.
        click(sidebar->welcomeRow(), sidebar->welcomeRow()->rect().center());
        QVERIFY(welcome->isVisible());
        QCOMPARE(part<QLabel>(welcome, "totalLabel")->text(), formatSize(overall - victim.totalSize));
        // Covers the run as well as the move, since the fake presenter has collected alerts from
        // the start.
        QVERIFY(m_alerts.alerts().isEmpty());
    }

    // Defined further down, after the helpers it needs.
    void screenshots();
};

// ---- Screenshots -----------------------------------------------------------

namespace {

// A file of the given length whose blocks are never written, so that
// realistic sizes cost no disk space.
void sparseFile(const QString &path, qint64 size)
{
    // The parent folders have to exist, because opening a file for writing does not create them.
    Fixture::makeDir(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot make %s", qPrintable(path));
}

// 64 bits wide on purpose: 3300 * MiB is 3,460,300,800, more than a 32-bit int can hold.
constexpr qint64 MiB = 1024 * 1024;

// Expects a root two levels below the folder that is to hold Projects: for
// showcase/Library/Developer the projects land in showcase/Projects. The sizes lie on both sides
// of the 1 GB rule the Clean Up sheet is shown with, such as 1250 MiB and 860 MiB.
void buildShowcase(const QString &root)
{
    const QString x = root + QStringLiteral("/Xcode/");
    sparseFile(x + "iOS DeviceSupport/17.2 (21C62)/Symbols/cache", 3300 * MiB);
    sparseFile(x + "iOS DeviceSupport/16.4 (20E247)/Symbols/cache", 2900 * MiB);
    sparseFile(x + "watchOS DeviceSupport/10.2 (21S364)/Symbols/cache", 1250 * MiB);
    sparseFile(x + "DerivedData/Shop-bqxkdfhzue/Build/products", 1800 * MiB);
    // A build folder whose project is gone from a folder still there: the
    // Clean Up sheet calls it stale.
    const QString projects = QFileInfo(root + QStringLiteral("/../../Projects")).absoluteFilePath();
    // Writing the Notes project is what makes the Projects folder exist. The Shop project named
    // next is never created, so its build folder points to something missing from a folder that is
    // there.
    Fixture::writeFile(projects + QStringLiteral("/Notes/Notes.xcodeproj/project.pbxproj"), QByteArray("{}"));
    // Kept in a variable because constData() points into it and must stay valid during the plist()
    // call below.
    const QByteArray workspace = (projects + QStringLiteral("/Shop/Shop.xcodeproj")).toUtf8();
    Fixture::writeFile(x + "DerivedData/Shop-bqxkdfhzue/info.plist",
                       DeveloperFolder::plist({{"WorkspacePath", workspace.constData()}}, false));
    sparseFile(x + "DerivedData/Notes-adjwcoqpzx/Build/products", 640 * MiB);
    sparseFile(x + "DerivedData/Tiny-fmnwqzhtle/Index/store", 96 * MiB);
    sparseFile(x + "Archives/2024-01-12/Shop 1.4.xcarchive/app", 410 * MiB);
    sparseFile(x + "Archives/2023-11-30/Shop 1.3.xcarchive/app", 395 * MiB);
    const QString previews = x + "UserData/Previews/Simulator Devices/";
    const QString devices = root + "/CoreSimulator/Devices/";
    // One entry lies below the previews folder, so it lands in another category than the four
    // devices, though it shares the name "Phone Twelve" with one of them.
    const struct {
        QString folder;
        const char *name;
        const char *runtime;
        qint64 size;
    } sims[] = {
        {devices + "0C1F7A52", "Phone Twelve", "sim.runtime.iOS-17-2", 2100 * MiB},
        {devices + "5B9E33D0", "Phone Twelve Mini", "sim.runtime.iOS-17-2", 860 * MiB},
        {devices + "9A0D4E71", "Pad Air", "sim.runtime.iOS-16-4", 1400 * MiB},
        {devices + "D27C8B15", "Watch Big", "sim.runtime.watchOS-10-2", 520 * MiB},
        {previews + "61E0AF3C", "Phone Twelve", "sim.runtime.iOS-17-2", 730 * MiB},
    };
    for (const auto &sim : sims) {
        Fixture::writeFile(sim.folder + "/device.plist",
                           DeveloperFolder::plist({{"name", sim.name}, {"runtime", sim.runtime}}, false));
        sparseFile(sim.folder + "/data/disk", sim.size);
    }
    sparseFile(root + "/CoreSimulator/Caches/dyld/23C54/sim.runtime.iOS-17-2/cache", 1900 * MiB);
    sparseFile(root + "/CoreSimulator/Caches/dyld/23C54/sim.runtime.watchOS-10-2/cache", 700 * MiB);
}

// Shows alerts with the real message box and photographs them over the window.
class PhotographingAlerts : public AlertPresenter
{
public:
    PhotographingAlerts(QWidget *window, QString file) : m_window(window), m_file(std::move(file)), m_boxes(window) {}

    int runModal(const Alert &alert) override
    {
        // Queued before the box opens, because runModal() below blocks until the box is closed.
        // The timer then fires inside the box's own event loop, while the box is on screen.
        QTimer::singleShot(0, [this] {
            settle();
            QWidget *box = QApplication::activeModalWidget();
            // Without a box m_saved stays false, and the caller's check on saved() fails.
            if (!box)
                return;
            // grab() renders a single widget and its children, so the window and the box are taken
            // separately and put together here.
            QImage shot = m_window->grab().toImage();
            const QImage boxImage = box->grab().toImage();
            QPainter painter(&shot);
            painter.fillRect(shot.rect(), QColor(0, 0, 0, 60));
            // The image is measured in device pixels but the painter works in logical ones. At a
            // ratio of 2 an image of 800 x 400 stands for a box of 400 x 200.
            const QSize boxSize = boxImage.size() / boxImage.devicePixelRatio();
            // Centred across, with a third of the free height above. In a window of 820 x 520 a
            // box of 400 x 200 goes to (210, 106).
            const QPoint at((m_window->width() - boxSize.width()) / 2, (m_window->height() - boxSize.height()) / 3);
            painter.drawImage(at, boxImage);
            painter.end();
            m_saved = shot.save(m_file);
            // Ends the box's event loop, which lets runModal() return; without it the test would
            // wait for a user.
            box->close();
        });
        return m_boxes.runModal(alert);
    }

    [[nodiscard]] bool saved() const { return m_saved; }

private:
    QWidget *m_window;
    QString m_file;
    QtAlertPresenter m_boxes;
    bool m_saved = false;
};

} // namespace

void TestEndToEnd::screenshots()
{
    const QString out = Fixture::screenshotsFolder();
    if (out.isEmpty())
        QSKIP("set BRUSHWICK_SCREENSHOTS to a folder to render the screenshots");
    QVERIFY(QDir().mkpath(out));
    const QString language = qEnvironmentVariable("BRUSHWICK_SCREENSHOTS_LANGUAGE");
    // The call returns the language now in use, so a missing translation fails here instead of
    // giving English pictures. For "de" the locale's name is "de_DE", of which the part before the
    // underscore is compared.
    if (!language.isEmpty())
        QCOMPARE(installTranslations(QLocale(language)), QLocale(language).name().section(QLatin1Char('_'), 0, 0));
    // A guard and not a last line, because a failing check leaves the function early.
    const auto restoreLanguage = qScopeGuard([] { installTranslations(QLocale(QLocale::English)); });
    const Fixture::ScreenshotPalette palette;
    // The two levels below showcase are needed by buildShowcase(), which climbs them to place the
    // projects.
    const QString developer = m_root + QStringLiteral("/showcase/Library/Developer");
    buildShowcase(developer);

    // The checks in this lambda return from the lambda alone: a failure is recorded, but
    // screenshots() goes on with its next step.
    const auto shoot = [&](QWidget &window, const QString &name) {
        settle();
        // Bars glide to their value; photograph them once they are there.
        for (const ProgressBar *bar : window.findChildren<ProgressBar *>())
            QTRY_VERIFY(!bar->isAnimating());
        const QString file = out + QLatin1Char('/') + name + QStringLiteral(".png");
        QVERIFY2(window.grab().save(file), qPrintable(file));
    };
    // Every state at one size that shows the results well, but the first
    // launch, which is shown at the size the window opens with.
    const auto newWindow = [&](const QString &store, const std::function<void(Defaults &)> &prepare,
                               bool ownSize = false) {
        // Each name gives a settings file of its own, so nothing one window stores shows up in the
        // next.
        auto defaults =
            std::make_shared<Defaults>(m_root + QStringLiteral("/shots-") + store + QStringLiteral(".json"));
        // Runs before the window is built, so the window starts with these values already in the
        // store.
        prepare(*defaults);
        auto window = std::make_shared<MainWindow>(*defaults, &m_chooser, &m_alerts);
        if (!ownSize)
            window->resize(820, 520);
        window->show();
        // The store comes first in the pair because members are destroyed in reverse order: the
        // window goes before the store it was given.
        return std::pair{defaults, window};
    };

    // 1. Fresh start, nothing known; then with the developer folder known.
    {
        auto [defaults, window] = newWindow(QStringLiteral("fresh"), [](Defaults &) {}, true);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        shoot(*window, QStringLiteral("01-fresh-start"));
    }
    {
        auto [defaults, window] = newWindow(QStringLiteral("known"), [&](Defaults &d) {
            d.setString(QStringLiteral("selectedDeveloperPath"), developer);
        });
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        shoot(*window, QStringLiteral("02-folder-known"));
    }

    // 2. A run under way: the counters as a run leaves them half-way.
    {
        auto [defaults, window] = newWindow(QStringLiteral("running"), [](Defaults &) {});
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        AppData &data = window->appData();
        data.setSelectedDeveloperPath(developer);
        // Sets the state by hand and starts no run, so the picture does not depend on timing.
        data.setIsAnalyzing(true);
        // For each category the number of items found and how many of them are already measured:
        // {3, 3} is complete, {4, 1} is under way and {1, 0} has yet to begin.
        const QList<std::pair<int, int>> counts = {{3, 3}, {4, 1}, {1, 0}, {3, 2}, {2, 2}, {2, 0}};
        const auto roots = data.categoryRoots();
        for (qsizetype i = 0; i < roots.size(); ++i) {
            Analysis *analysis = roots.at(i).analysis;
            analysis->setItemsCount(counts.at(i).first);
            // Sizes grow with the item and the category, so the rows differ: the first category
            // gets 700, 1400 and 2100 MiB, and the second one item of 1000 MiB.
            for (int n = 0; n < counts.at(i).second; ++n)
                analysis->addItem(AnalysisItem::make(developer + QStringLiteral("/x%1").arg(n), QStringLiteral("x"),
                                                     quint64((n + 1) * 700 + i * 300) * MiB,
                                                     QDateTime::currentDateTime(), std::nullopt));
        }
        shoot(*window, QStringLiteral("03-run-under-way"));
        data.setIsAnalyzing(false);
    }

    // 3. A real run to its end, a category with groups, and the alerts.
    auto [defaults, window] = newWindow(QStringLiteral("run"), [](Defaults &) {});
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    AppData &data = window->appData();
    // Assigned in place, so the pointer the windows were given stays valid while the state left by
    // earlier use is dropped.
    m_chooser = FakeFolderChooser();
    // This window's store knows no folder, so the action asks for one and the fake answers on the
    // next line.
    window->view()->welcomeView()->runAnalysisAction();
    QVERIFY(m_chooser.complete({developer}));
    QTRY_VERIFY_WITH_TIMEOUT(data.isAnalyzed(), 30000);
    shoot(*window, QStringLiteral("04-run-finished"));

    window->view()->selectCategory(data.deviceSupport());
    shoot(*window, QStringLiteral("05-category-grouped"));
    window->view()->selectCategory(data.simulators());
    shoot(*window, QStringLiteral("06-category-plain"));
    // A simulator moved to the Trash, and put back.
    QVERIFY(window->view()->resultsView()->trashItem(data.simulators()->items().first()));
    // The numbers in the file names do not follow the order in which the pictures are taken: 09
    // and 10 come before 07 and 08.
    shoot(*window, QStringLiteral("09-moved-to-trash"));
    window->view()->undoLastMove();
    shoot(*window, QStringLiteral("10-put-back"));
    // Keeps the bar out of the alert pictures that follow.
    window->view()->undoBar()->hide();
    window->view()->selectWelcome();
    settle();

    const struct {
        AppError error;
        const char *name;
    } errors[] = {
        {AppError::invalidDeveloperPath(), "07-alert-not-a-developer-folder"},
        {AppError::analyzeError(QStringLiteral("The folder “/home/u/Library/Developer/Xcode/DerivedData/” cannot be "
                                               "read: Permission denied")),
         "08-alert-analysis-error"},
    };
    for (const auto &error : errors) {
        const QString file = out + QLatin1Char('/') + QString::fromLatin1(error.name) + QStringLiteral(".png");
        // Lives for one turn of the loop, so the window gets the shared fake back below before
        // this object goes away.
        PhotographingAlerts alerts(window.get(), file);
        window->setAlertPresenter(&alerts);
        // Setting the error is what brings up the alert; settling afterwards also covers one that
        // is shown from the event loop.
        data.setLastError(error.error);
        settle();
        QVERIFY2(alerts.saved(), qPrintable(file));
        window->setAlertPresenter(&m_alerts);
        // The invalid-folder alert's first button opened the panel again.
        m_chooser.cancel();
    }

    // 4. The Clean Up sheet over every category: larger than 1 GB, one item
    // pinned, a stale build folder; then its result, with one item swapped
    // for a link since the analysis and so skipped, and the bar's one Undo.
    window->view()->cleanUpAction()->trigger();
    CleanUpSheet *sheet = window->view()->cleanUpSheet();
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    part<QCheckBox>(sheet, "largerRule")->setChecked(true);
    // Returns an index into the sheet's rows. An unknown name ends the program, as no index could
    // stand for it.
    const auto rowNamed = [&](const QString &name) {
        const auto &rows = sheet->selection().rows();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).item.displayName == name)
                return int(i);
        }
        qFatal("no row %s", qPrintable(name));
    };
    // At 3300 MiB this item also meets the size rule, so the picture shows a pin and the rule on
    // the same row.
    sheet->setPinned(rowNamed(QStringLiteral("17.2 (21C62)")), true);
    shoot(*sheet, QStringLiteral("11-clean-up-sheet"));
    const QString swapped = developer + QStringLiteral("/Xcode/iOS DeviceSupport/16.4 (20E247)");
    // Has to happen after the sheet has listed its rows and before the move starts. The item is
    // 2900 MiB and not pinned, so the rule picks it, and the move then finds a link at the path it
    // knew as a folder.
    QVERIFY(QDir().rename(swapped, m_root + QStringLiteral("/swapped-aside")));
    // The first argument is what the link points to, the second is the link itself.
    QVERIFY(QFile::link(m_root + QStringLiteral("/showcase"), swapped));
    sheet->moveButton()->click();
    // The result need not be there when click() returns, so the event loop runs until the sheet
    // shows it or the wait times out.
    QVERIFY(QTest::qWaitFor([&] { return sheet->isShowingResult(); }));
    shoot(*sheet, QStringLiteral("12-clean-up-result"));
    sheet->doneButton()->click();
    settle();
    shoot(*window, QStringLiteral("13-batch-moved"));
}

// Written out instead of using QTEST_MAIN, because the environment has to be set before
// QApplication exists and the test needs the folder's path. The folder is declared first, so it is
// removed after the application and the test object are gone.
int main(int argc, char *argv[])
{
    // A home of our own, set before anything reads it: GIO takes the Trash
    // location from it once per process.
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    // The home exists, its data folder does not yet: the Trash is made as needed.
    if (!QDir(root.path()).mkpath(QStringLiteral("home")))
        return 1;
    const QByteArray home = QFile::encodeName(root.path() + QStringLiteral("/home"));
    qputenv("HOME", home);
    // Set explicitly because a value inherited from the user's session would win over HOME and
    // send the moved items to the real Trash.
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");

    QApplication app(argc, argv);
    TestEndToEnd test(root.path());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endtoend.moc"
