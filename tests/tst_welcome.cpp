// The welcome page: its two action areas, the button look, the analysis and
// change-location actions through the access flow, and the error alerts.

#include "files/filehelper.h"
#include "model/appdata.h"
#include "model/developerfolderaccess.h"
#include "model/formatting.h"
#include "platform/bookmark.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "support/developerfolder.h"
#include "support/fakedialogs.h"
#include "support/finishinggate.h"
#include "support/fixture.h"
#include "support/screenshots.h"
#include "ui/buttonmodifier.h"
#include "ui/mainwindowview.h"
#include "ui/progressbar.h"
#include "ui/sidebar.h"
#include "ui/uistyle.h"
#include "ui/welcomeview.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace {

// Handling one event can post others, such as a layout or a paint, so a few rounds are run. The
// number is fixed and nothing here waits for other threads; for the end of a run use
// waitForRunEnd.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// Records alerts like the fake, answers with a chosen button, and can act
// while an alert is up.
class ScriptedAlerts : public FakeAlertPresenter
{
public:
    // The order matters: the alert is recorded first, then whileShown acts as if the alert were
    // still up, and the answer comes last. It returns without a user, so no test hangs on a
    // dialog.
    int runModal(const Alert &alert) override
    {
        (void)FakeAlertPresenter::runModal(alert);
        // The member is emptied before the function runs. An alert that follows from what it does
        // finds nothing left to run, so the action happens for one alert and not for the next.
        if (whileShown)
            std::exchange(whileShown, nullptr)();
        return answer;
    }

    // The index of the pressed button in the alert's buttonTitles: 0 is the first, 1 the second,
    // and -1 stands for an alert closed without a choice.
    int answer = 0;
    std::function<void()> whileShown;
};

struct Forms {
    bool start, block, progress, bar, again;
};

} // namespace

// Lets an AppError travel in a QVariant, which addColumn and QFETCH need for the error column of
// alerts().
Q_DECLARE_METATYPE(AppError)

class TestWelcome : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_home;
    QString m_developer; // a complete developer folder
    QString m_notDeveloper;
    // From here down to the page, what is used is declared before what uses it. Members are
    // destroyed in reverse order, so the page goes first and the defaults last; keep that order
    // when adding one.
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<AppData> m_data;
    FakeFolderChooser m_chooser;
    ScriptedAlerts m_alerts;
    // The page's way to the developer folder, through the dialogs above.
    std::unique_ptr<DeveloperFolderAccess> m_folderAccess;
    std::unique_ptr<WelcomeView> m_page;

    // A new page over a new AppData; `storedFolder` is what the defaults hold.
    void makePage(const std::optional<QString> &storedFolder = std::nullopt)
    {
        // Taken down from the user to the used: the page works with the access and the data, the
        // access with the data, the data with the defaults. Assigning new defaults first would
        // pull them away from a living AppData.
        m_page.reset();
        m_folderAccess.reset();
        m_data.reset();
        // The file is named after the test function and the row, so a folder or grant stored by
        // one row is not found by another. Without a data row the tag is empty and the function's
        // name alone tells the files apart.
        m_defaults = std::make_unique<Defaults>(
            m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
                           + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".json")));
        // Stored before AppData is made from these defaults, so the folder is there from the
        // start, as it would be when the program is opened again.
        if (storedFolder)
            m_defaults->setString(QStringLiteral("selectedDeveloperPath"), *storedFolder);
        m_data = std::make_unique<AppData>(*m_defaults);
        m_folderAccess = std::make_unique<DeveloperFolderAccess>(*m_data, m_chooser, m_alerts, Bookmarks::system());
        m_page = std::make_unique<WelcomeView>(*m_data, *m_folderAccess);
        // Set before the page is shown, so an error raised later reaches the recording presenter,
        // which answers at once.
        m_page->setAlertPresenter(&m_alerts);
        m_page->resize(640, 520);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        settle();
    }

    // Stores access to the folder under its bookmark key, as if the user had granted it earlier.
    // It writes to the current defaults, so makePage has to run first; the grant still counts
    // then, because it is looked up at the click.
    void storeGrant(const QString &folder)
    {
        const auto bookmark = Bookmarks::system().create(folder);
        QVERIFY(bookmark);
        m_defaults->setBytes(FileHelper::bookmarkKey(folder), *bookmark);
    }

    // Finds a part of the page by object name and by type. A missing part ends the whole test
    // program through qFatal, so callers use the result without a null check; renaming an object
    // in the page means renaming it here.
    template <typename T = QWidget>
    [[nodiscard]] T *part(const char *name) const
    {
        auto *widget = m_page->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no part %s", name);
        return widget;
    }

    // The position is in the widget's own coordinates. Events the click causes are handled before
    // it returns, so callers can check the outcome on the next line.
    void click(QWidget *widget, const QPoint &pos)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
        settle();
    }

    // Keeps the event loop going while the analysis works, for at most 20 seconds. It is also
    // satisfied when no run was started, so callers first check that one is under way or done.
    void waitForRunEnd()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_data->isAnalyzing(), 20000);
        settle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Fixes the language whatever the machine is set to, since some expected texts, such as
        // "Cancel", are written out in English.
        installTranslations(QLocale(QLocale::English));
        // The default developer folder is found through the home folder.
        m_home = m_dir.filePath(QStringLiteral("home"));
        // Set before a test asks for the default folder, which then lies inside the temporary
        // directory and not in the home of whoever runs the tests.
        qputenv("HOME", QFile::encodeName(m_home));
        m_developer = m_dir.filePath(QStringLiteral("dev"));
        DeveloperFolder::build(m_developer);
        m_notDeveloper = m_dir.filePath(QStringLiteral("plain"));
        Fixture::makeDir(m_notDeveloper + QStringLiteral("/Documents"));
    }

    // Runs after each row, a failed one included. The objects go in the same order as in makePage,
    // page first.
    void cleanup()
    {
        m_page.reset();
        m_folderAccess.reset();
        m_data.reset();
        m_defaults.reset();
        // A panel a row left open is closed, then the chooser is replaced by a new one. The tests
        // compare beginCount with fixed numbers, so the count has to start again for each row.
        m_chooser.cancel();
        m_chooser = FakeFolderChooser();
        m_alerts.clear();
        m_alerts.answer = 0;
        // The function may hold on to values of the test that set it, so one that was not used
        // must not run in a later test.
        m_alerts.whileShown = nullptr;
    }

    void actionAreaForms_data()
    {
        QTest::addColumn<QString>("storedFolder");
        QTest::addColumn<bool>("analyzing");
        QTest::addColumn<bool>("analyzed");
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("block");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("again");
        // Shown as it stands: neither markup nor a place marker inside it is read.
        const QString folder = QStringLiteral("/home/u/Library/Developer/<b>x</b> %1");
        // The columns after the tag are the stored folder, the two run flags, and then what must
        // be visible: the start form, the location block, the bar and Analyze again. The null
        // string becomes "nothing stored" in the test.
        QTest::newRow("fresh, no folder") << QString() << false << false << true << false << false << false;
        QTest::newRow("fresh, folder known") << folder << false << false << true << true << false << false;
        QTest::newRow("run under way") << folder << true << false << false << false << true << false;
        QTest::newRow("run finished") << folder << false << true << false << false << false << true;
    }

    void actionAreaForms()
    {
        QFETCH(QString, storedFolder);
        QFETCH(bool, analyzing);
        QFETCH(bool, analyzed);
        QFETCH(bool, start);
        QFETCH(bool, block);
        QFETCH(bool, bar);
        QFETCH(bool, again);
        makePage(storedFolder.isEmpty() ? std::nullopt : std::optional(storedFolder));
        // The two flags are set by hand and no run is started. The page is thus checked against
        // the state alone, and the total stays that of zero bytes.
        m_data->setIsAnalyzing(analyzing);
        m_data->setIsAnalyzed(analyzed);
        settle();

        QCOMPARE(part("startForm")->isVisible(), start);
        // The two forms take turns: exactly one of them is visible in any state.
        QCOMPARE(part("progressForm")->isVisible(), !start);
        QCOMPARE(part("analyzeButton")->isVisible(), start);
        QCOMPARE(part("locationBlock")->isVisible(), block);
        QCOMPARE(part("progressBar")->isVisible(), bar);
        QCOMPARE(part("analyzeAgainButton")->isVisible(), again);
        // The start form has a fixed height, while the progress form may grow with its contents
        // but not fall below the same 140.
        if (start) {
            QCOMPARE(part("startForm")->height(), 140);
        } else {
            QVERIFY(part("progressForm")->height() >= 140);
            QCOMPARE(part<QLabel>("totalLabel")->text(), formatSize(0));
            QVERIFY(part(bar ? "progressBarBox" : "analyzeAgainBox")->height() >= 40);
        }
        if (block) {
            auto *path = part<QLabel>("selectedPathLabel");
            QCOMPARE(path->text(), localized(QStringLiteral("Selected %@"), storedFolder));
            // The line above builds its expected text with localized() too and would agree if both
            // damaged the folder in the same way. This one looks for the untouched path, "%1" and
            // tags included.
            QVERIFY(path->text().contains(storedFolder));
            QCOMPARE(path->textFormat(), Qt::PlainText);
            QCOMPARE(part<QLabel>("changeLocationLink")->text(),
                     localized(QStringLiteral("welcome.button_change_location")));
            // 20 points between the Analyze button and the block.
            QVERIFY(part("locationBlock")->y() - part("analyzeButton")->geometry().bottom() - 1 >= 20);
        }
    }

    void overallTotalAndProgress_data()
    {
        QTest::addColumn<QList<int>>("itemsCounts");
        QTest::addColumn<QList<int>>("analyzedCounts");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<double>("progress");
        // With no items there is nothing to divide by, and the progress has to be 0, not an
        // undefined number.
        QTest::newRow("nothing found") << QList<int>{0, 0, 0, 0, 0, 0} << QList<int>{0, 0, 0, 0, 0, 0} << QList<int>{}
                                       << 0.0;
        // The counts are added up over the categories first: 2 + 1 measured of 4 + 4 items is 3/8,
        // or 0.375. Averaging the categories would give the same here, but the row below has empty
        // ones between full ones.
        QTest::newRow("3 of 8") << QList<int>{4, 0, 4, 0, 0, 0} << QList<int>{2, 0, 1, 0, 0, 0} << QList<int>{1000, 24}
                                << 0.375;
        QTest::newRow("all measured") << QList<int>{1, 0, 0, 0, 0, 2} << QList<int>{1, 0, 0, 0, 0, 2}
                                      << QList<int>{2048, 1024, 1024} << 1.0;
    }

    void overallTotalAndProgress()
    {
        QFETCH(QList<int>, itemsCounts);
        QFETCH(QList<int>, analyzedCounts);
        QFETCH(QList<int>, sizes);
        QFETCH(double, progress);
        makePage(m_developer);
        m_data->setIsAnalyzing(true);
        const auto roots = m_data->categoryRoots();
        quint64 total = 0;
        // The lists are read by the position of the category in categoryRoots(), so each needs at
        // least as many numbers as there are categories. A new category means longer lists in the
        // table.
        for (qsizetype i = 0; i < roots.size(); ++i) {
            roots.at(i).analysis->setItemsCount(itemsCounts.at(i));
            roots.at(i).analysis->setAnalyzedCount(analyzedCounts.at(i));
        }
        // Sizes go to the first category.
        for (const int size : sizes) {
            roots.first().analysis->addItem(AnalysisItem::make(QStringLiteral("/d/x"), QStringLiteral("x"),
                                                               quint64(size), QDateTime::currentDateTime(), {}));
            total += quint64(size);
        }
        // The items were added after the counts were set. Setting the first category's count once
        // more makes the progress rest on the table's number, whatever adding items did to it.
        roots.first().analysis->setAnalyzedCount(analyzedCounts.first());
        settle();

        // Checks the value along its way: what the page works out, what the bar was given, and,
        // with the total, what the label shows.
        QCOMPARE(m_page->overallProgress(), progress);
        QCOMPARE(part<ProgressBar>("progressBar")->progress(), progress);
        QCOMPARE(part<QLabel>("totalLabel")->text(), formatSize(total));
    }

    // For the screenshots: the capsule as it rests, under the pointer, held
    // down, and with the keyboard's ring, side by side.
    void saveButtonGrabs()
    {
        const Fixture::ScreenshotPalette palette;
        QWidget host;
        host.setAutoFillBackground(true);
        auto *row = new QHBoxLayout(&host);
        QList<QLabel *> labels;
        for (int i = 0; i < 4; ++i) {
            auto *label = new QLabel(localized(QStringLiteral("welcome.button_analyze")));
            ButtonModifier::apply(label);
            row->addWidget(label);
            labels.append(label);
        }
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QPoint inside = labels.at(1)->rect().center();
        // The enter events are made by hand, so the look does not depend on where the real pointer
        // is. The third label gets one as well, since a button is entered before it is pressed.
        QEnterEvent enter(inside, inside, labels.at(1)->mapToGlobal(inside));
        QApplication::sendEvent(labels.at(1), &enter);
        QEnterEvent enterPressed(inside, inside, labels.at(2)->mapToGlobal(inside));
        QApplication::sendEvent(labels.at(2), &enterPressed);
        QTest::mousePress(labels.at(2), Qt::LeftButton, {}, inside);
        host.activateWindow();
        // The reason matters: the ring is drawn for focus that came by keyboard, so a plain
        // setFocus() might leave the fourth button looking like the first.
        labels.at(3)->setFocus(Qt::TabFocusReason);
        QVERIFY(Fixture::saveScreenshot(host.grab().toImage(), QStringLiteral("buttons-rest-hover-pressed-focus")));
        // The press was held for the picture. Letting go outside the label ends it without a tap.
        QTest::mouseRelease(labels.at(2), Qt::LeftButton, {}, QPoint(-50, -50));
    }

    // The button look: white text on a pink capsule; the padding takes clicks too.
    void buttonLook()
    {
        QWidget host;
        auto *plain = new QLabel(QStringLiteral("Analyze"), &host);
        auto *label = new QLabel(QStringLiteral("Analyze"), &host);
        ButtonModifier *modifier = ButtonModifier::apply(label);
        // Applying it again returns the modifier already there. The size check below depends on
        // this too: a second one would add the padding twice.
        QCOMPARE(ButtonModifier::apply(label), modifier);
        host.resize(300, 100);
        label->move(10, 10);
        label->resize(label->sizeHint());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The plain label with the same text is the measure. The capsule adds 25 on the left and
        // right and 10 above and below, hence 50 and 20.
        QCOMPARE(label->sizeHint(), plain->sizeHint() + QSize(50, 20));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));

        const QImage image = label->grab().toImage();
        const qreal dpr = image.devicePixelRatio();
        // Three points from the top lies within the 10 points of padding, so no letter is hit. A
        // grab is in device pixels: at a ratio of 2 and a width of 100, the point (50, 3) is pixel
        // (100, 6).
        const QColor padding = image.pixelColor(QPoint(label->width() / 2, 3) * dpr);
        QVERIFY2(padding == UiStyle::capsuleColor(UiStyle::ButtonLook::normal), qPrintable(padding.name()));
        // Corners are cut round (the radius is half the height).
        QVERIFY(image.pixelColor(QPoint(0, 0)) != padding);

        // It answers the pointer: darker under it, darker still held down,
        // and no longer pressed once dragged off.
        const auto capsuleNow = [&] {
            // Grabs the label anew at each call, so the colour is the one drawn now and is
            // compared with the look the modifier reports.
            const QImage now = label->grab().toImage();
            return now.pixelColor(QPoint(label->width() / 2, 3) * now.devicePixelRatio());
        };
        const QPoint inside = label->rect().center();
        QEnterEvent enter(inside, label->mapTo(&host, inside), label->mapToGlobal(inside));
        QApplication::sendEvent(label, &enter);
        QCOMPARE(modifier->look(), UiStyle::ButtonLook::hovered);
        QCOMPARE(capsuleNow(), UiStyle::capsuleColor(UiStyle::ButtonLook::hovered));
        QTest::mousePress(label, Qt::LeftButton, {}, inside);
        QCOMPARE(modifier->look(), UiStyle::ButtonLook::pressed);
        QCOMPARE(capsuleNow(), UiStyle::capsuleColor(UiStyle::ButtonLook::pressed));
        // A move with the left button still held: the button that caused the event is none, the
        // buttons that are down include the left. The point is 20 beyond the right edge, so the
        // press has been dragged off.
        QMouseEvent drag(QEvent::MouseMove, QPointF(label->width() + 20, inside.y()),
                         label->mapToGlobal(QPointF(label->width() + 20, inside.y())), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(label, &drag);
        QCOMPARE(modifier->look(), UiStyle::ButtonLook::normal);
        // Placed between the drag and the release, so it would catch a tap caused by letting go
        // outside.
        QSignalSpy released(modifier, &ButtonModifier::tapped);
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() + 20, inside.y()));
        QCOMPARE(released.count(), 0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        QCOMPARE(modifier->look(), UiStyle::ButtonLook::normal);
        QCOMPARE(capsuleNow(), UiStyle::capsuleColor(UiStyle::ButtonLook::normal));

        QSignalSpy taps(modifier, &ButtonModifier::tapped);
        // The first point is in the padding, left of the text. (1, 1) and the last one lie in the
        // corners that are cut round, so the full rectangle takes clicks and not just the pink
        // part.
        for (const QPoint pos : {QPoint(2, label->height() / 2), QPoint(1, 1), label->rect().center(),
                                 QPoint(label->width() - 2, label->height() - 2)})
            QTest::mouseClick(label, Qt::LeftButton, {}, pos);
        QCOMPARE(taps.count(), 4);
        // Released outside: no tap.
        QTest::mousePress(label, Qt::LeftButton, {}, label->rect().center());
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() + 20, label->height() / 2));
        QCOMPARE(taps.count(), 4);
    }

    void analysisAction_data()
    {
        QTest::addColumn<bool>("storedFolder"); // else the default developer folder
        QTest::addColumn<bool>("grant");
        QTest::addColumn<bool>("again");        // the run is finished: Analyze again
        QTest::newRow("default folder, no grant") << false << false << false;
        QTest::newRow("default folder, grant") << false << true << false;
        QTest::newRow("stored folder, no grant") << true << false << false;
        QTest::newRow("stored folder, grant") << true << true << false;
        QTest::newRow("analyze again, grant") << true << true << true;
        QTest::newRow("analyze again, no grant") << true << false << true;
    }

    void analysisAction()
    {
        QFETCH(bool, storedFolder);
        QFETCH(bool, grant);
        QFETCH(bool, again);
        const QString defaultFolder = FileHelper::defaultDeveloperFolder();
        // Has to hold before anything is built: the default folder must lie under the temporary
        // home, or the build below would write into a real one.
        QVERIFY(defaultFolder.startsWith(m_home + QStringLiteral("/")));
        const QString folder = storedFolder ? m_developer : defaultFolder;
        if (!storedFolder)
            DeveloperFolder::build(defaultFolder);
        makePage(storedFolder ? std::optional(folder) : std::nullopt);
        if (grant)
            storeGrant(folder);
        if (again) {
            // Setting the flag brings up Analyze again without a first run, so the count of runs
            // below covers this one click.
            m_data->setIsAnalyzed(true);
            settle();
        }

        // The number is compared before and after. A rise of exactly 1 shows that the click, or
        // the choice in the panel, started one run and not two.
        const quint64 runsBefore = m_data->runGeneration();
        QLabel *button = part<QLabel>(again ? "analyzeAgainButton" : "analyzeButton");
        QVERIFY(button->isVisible());
        click(button, button->rect().center());

        if (grant) {
            QCOMPARE(m_chooser.beginCount(), 0);
        } else {
            // Nothing happens until a folder is chosen in the panel.
            QCOMPARE(m_chooser.beginCount(), 1);
            QVERIFY(m_chooser.lastOptions().canChooseDirectories);
            QVERIFY(!m_chooser.lastOptions().canChooseFiles);
            QCOMPARE(m_data->runGeneration(), runsBefore);
            // Plays the user choosing the folder. The run must start within this call, since the
            // number is checked before events are handled again.
            QVERIFY(m_chooser.complete({folder}));
        }
        QCOMPARE(m_data->runGeneration(), runsBefore + 1);
        QVERIFY(m_data->selectedDeveloperPath());
        // Both paths go through joinPath with an empty name, so they are compared in the same
        // written form.
        QCOMPARE(FileHelper::joinPath(*m_data->selectedDeveloperPath(), QString()),
                 FileHelper::joinPath(folder, QString()));
        settle();
        // The folder is small and the run may be over already, so either flag will do.
        QVERIFY(m_data->isAnalyzing() || m_data->isAnalyzed());
        QVERIFY(part("progressForm")->isVisible());
        waitForRunEnd();
        QVERIFY(m_data->itemsCount() > 0);
        QVERIFY(part("analyzeAgainButton")->isVisible());
        // A good folder must get from the click to the end of the run without an alert, with or
        // without a grant.
        QVERIFY(m_alerts.alerts().isEmpty());
    }

    // The whole block is one target, the gap between its lines included; it
    // always asks through the panel, even when a grant is stored.
    void locationBlockIsOneTarget_data()
    {
        QTest::addColumn<QString>("where");
        for (const char *where : {"path line", "link line", "gap between lines", "top left", "bottom right"})
            QTest::newRow(where) << QString::fromLatin1(where);
    }

    void locationBlockIsOneTarget()
    {
        QFETCH(QString, where);
        makePage(m_developer);
        storeGrant(m_developer);
        QWidget *block = part("locationBlock");
        const QRect pathLine = part("selectedPathLabel")->geometry();
        const QRect linkLine = part("changeLocationLink")->geometry();
        // Makes sure there is a gap to click. For the gap row the point is halfway between the
        // lines: with the first ending at 20 and the second starting at 30, it is at 25.
        QVERIFY(linkLine.top() - pathLine.bottom() > 5);
        const QPoint pos = where == QLatin1String("path line")   ? pathLine.center()
                           : where == QLatin1String("link line") ? linkLine.center()
                           : where == QLatin1String("gap between lines")
                               ? QPoint(block->width() / 2, (pathLine.bottom() + linkLine.top()) / 2)
                           : where == QLatin1String("top left") ? QPoint(0, 0)
                                                                : QPoint(block->width() - 1, block->height() - 1);
        QCOMPARE(block->childAt(pos) == nullptr || where.contains(QLatin1String("line")), true);
        click(block, pos);

        // The difference from Analyze: with the same grant stored, that button would start at
        // once, while the block opens the panel and no run begins before a folder is chosen.
        QCOMPARE(m_chooser.beginCount(), 1);
        QVERIFY(!m_data->isAnalyzing());
        QVERIFY(m_chooser.complete({m_developer}));
        QVERIFY(m_data->isAnalyzing() || m_data->isAnalyzed());
        waitForRunEnd();
    }

    // A double click opens one panel; the second click brings it to the front.
    void doubleClickOpensOneChooser_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("Analyze") << QStringLiteral("analyzeButton");
        QTest::newRow("location block") << QStringLiteral("locationBlock");
    }
    void doubleClickOpensOneChooser()
    {
        QFETCH(QString, target);
        makePage(m_developer);
        // The bytes made here live until the end of the statement. That is long enough, as part()
        // needs the name only during the call.
        QWidget *widget = part(target.toLatin1().constData());
        // As a window system delivers it: a click, then the double click and its release.
        const QPoint centre = widget->rect().center();
        QTest::mouseClick(widget, Qt::LeftButton, {}, centre);
        QTest::mouseDClick(widget, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, centre);
        settle();
        QCOMPARE(m_chooser.beginCount(), 1);
        // The count of opened panels shows there was no second one; this shows the second click
        // was not lost either. How often the panel is brought forward is left open.
        QVERIFY(m_chooser.bringToFrontCount() >= 1);
        // Once it is closed, the next click opens it again.
        QVERIFY(m_chooser.cancel());
        // An open panel must not block the button for good: after a cancel the count has to go
        // from 1 to 2.
        click(widget, widget->rect().center());
        QCOMPARE(m_chooser.beginCount(), 2);
    }

    // Analyze and the location block are push buttons to a screen reader,
    // pressed by its action, and Tab stops pressed by Space or Return; the
    // focus ring shows for keyboard focus only.
    void keyboardAndScreenReader()
    {
        makePage(m_developer);
        QWidget *analyze = part("analyzeButton");
        QWidget *block = part("locationBlock");

        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(analyze);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), localized(QStringLiteral("welcome.button_analyze")));
        QAccessibleInterface *location = QAccessible::queryAccessibleInterface(block);
        QVERIFY(location);
        QCOMPARE(location->role(), QAccessible::Button);
        QCOMPARE(location->text(QAccessible::Name), localized(QStringLiteral("welcome.button_change_location")));
        QVERIFY(location->text(QAccessible::Description).contains(m_developer));
        QVERIFY(location->actionInterface());
        // Presses through the accessibility interface, with no mouse or key event involved, and
        // must end in the same panel.
        location->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_chooser.beginCount(), 1);
        QVERIFY(m_chooser.cancel());

        // Tab reaches both, in page order; Space and Return press them.
        m_page->activateWindow();
        m_page->setFocus();
        // Sends Tab to whatever has the focus, or to the page when nothing has it, until the
        // target is reached. After 8 presses it gives up and returns false, so a target missing
        // from the Tab order fails the test and does not hang it.
        const auto tabTo = [&](QWidget *target) {
            for (int i = 0; i < 8 && QApplication::focusWidget() != target; ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_page.get(), Qt::Key_Tab);
            return QApplication::focusWidget() == target;
        };
        QVERIFY(tabTo(analyze));
        // No grant is stored in this test, so Analyze has to ask through the panel, which makes
        // the key press countable. The panel is cancelled after each press, because a press while
        // it is open would not open another.
        QTest::keyClick(analyze, Qt::Key_Space);
        QCOMPARE(m_chooser.beginCount(), 2);
        QVERIFY(m_chooser.cancel());
        QVERIFY(tabTo(block));
        QTest::keyClick(block, Qt::Key_Return);
        QCOMPARE(m_chooser.beginCount(), 3);
        QVERIFY(m_chooser.cancel());

        // Looks for a single pixel in exactly the palette's highlight colour. This works as long
        // as nothing else in the widget is drawn in that colour.
        const auto ringed = [&](QWidget *widget) {
            const QImage image = widget->grab().toImage();
            const QColor ring = widget->palette().color(QPalette::Highlight);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y) == ring)
                        return true;
            return false;
        };
        block->setFocus(Qt::TabFocusReason);
        QVERIFY(ringed(block));
        // The focus is given up first: setting it on a widget that already has it changes nothing,
        // and the ring of the Tab focus would remain.
        block->clearFocus();
        block->setFocus(Qt::MouseFocusReason);
        QVERIFY(!ringed(block));
    }

    // The location block's focus ring keeps clear of its two lines' glyphs,
    // at either scale: no pixel of the ring touches a pixel of text.
    void locationRingClearsTheText_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1x") << qreal(1);
        QTest::newRow("2x") << qreal(2);
    }
    void locationRingClearsTheText()
    {
        QFETCH(qreal, scale);
        makePage(m_developer);
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
        QWidget *block = part("locationBlock");
        const QColor window = block->palette().color(QPalette::Window);
        // Draws the block without its background onto a picture filled with the window colour, so
        // a pixel in another colour belongs to the text or the ring. A block of 200 by 40 at scale
        // 2 gives a picture of 400 by 80 pixels.
        const auto render = [&] {
            QImage image(block->size() * scale, QImage::Format_ARGB32);
            image.setDevicePixelRatio(scale);
            image.fill(window);
            block->render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        // Taken before the block gets the focus, so it holds the text alone. Where the second
        // picture differs from it, the ring was drawn.
        const QImage text = render();
        block->setFocus(Qt::TabFocusReason);
        const QImage ringed = render();
        block->clearFocus();

        int ring = 0;
        int glyphs = 0;
        for (int y = 0; y < text.height(); ++y) {
            for (int x = 0; x < text.width(); ++x) {
                // The comparison adds 1 for a pixel of text and 0 for background.
                glyphs += text.pixelColor(x, y) != window;
                if (ringed.pixelColor(x, y) == text.pixelColor(x, y))
                    continue;
                ++ring;
                // Looks at the ring pixel and its eight neighbours in the picture without a ring.
                // For one at (10, 5) these are columns 9 to 11 and rows 4 to 6; the middle one
                // catches a ring drawn right over a letter.
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint near(x + dx, y + dy);
                        // Neighbours beyond the edge of the picture count as clear, since a ring
                        // may run along the border.
                        QVERIFY2(!text.rect().contains(near) || text.pixelColor(near) == window,
                                 qPrintable(QStringLiteral("ring at %1,%2 touches text").arg(x).arg(y)));
                    }
                }
            }
        }
        // Without these two checks a missing ring or an empty picture would pass, as there would
        // be nothing to touch.
        QVERIFY(ring > 0);
        QVERIFY(glyphs > 0);
    }

    // Space or Return on Analyze (and on Analyze again) keeps the keyboard
    // on the page as the run swaps the buttons: the bar holds the focus
    // while the run goes on, and Analyze again takes it, ringed, at the end;
    // it never goes on to the sidebar.
    void focusFollowsTheAction_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
    }
    void focusFollowsTheAction()
    {
        QFETCH(int, key);
        // Each run waits at its end until the test lets its categories finish.
        QThreadPool pool;
        pool.setMaxThreadCount(6);
        FinishingGate gate(pool);
        Defaults defaults(m_dir.filePath(QStringLiteral("focus-") + QString::fromLatin1(QTest::currentDataTag())
                                         + QStringLiteral(".json")));
        defaults.setString(QStringLiteral("selectedDeveloperPath"), m_developer);
        const auto bookmark = Bookmarks::system().create(m_developer);
        QVERIFY(bookmark);
        // With both the folder and its grant stored, the key press starts a run directly. A panel
        // would come between the press and the change of focus that is tested.
        defaults.setBytes(FileHelper::bookmarkKey(m_developer), *bookmark);
        AppData data(defaults, pool);
        DeveloperFolderAccess access(data, m_chooser, m_alerts, Bookmarks::system());
        // The whole window is used and not the page alone, since the sidebar is where the focus
        // could wander off to.
        MainWindowView view(data, access);
        view.setAlertPresenter(&m_alerts);
        view.resize(900, 560);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        settle();
        WelcomeView *page = view.welcomeView();
        const auto focused = [] { return QApplication::focusWidget(); };

        QWidget *button = page->findChild<QWidget *>(QStringLiteral("analyzeButton"));
        QWidget *again = page->findChild<QWidget *>(QStringLiteral("analyzeAgainButton"));
        // The first round presses Analyze, the second Analyze again, which the end of the loop
        // puts in its place. Both ways into a run are thus held to the same rule.
        for (int run = 0; run < 2; ++run) {
            button->setFocus(Qt::TabFocusReason);
            QCOMPARE(focused(), button);
            QTest::keyClick(button, Qt::Key(key));
            settle();
            // Certain to hold, however fast the machine is, because the gate keeps the run from
            // ending before the loop below lets it.
            QVERIFY(data.isAnalyzing());
            QCOMPARE(focused(), page->findChild<QWidget *>(QStringLiteral("progressBar")));

            // The run is over when all its categories are, so each one is released. The wait after
            // it is for the finish to arrive from the pool's threads.
            for (const auto &root : data.categoryRoots())
                gate.finish(root.analysis->group());
            QTRY_VERIFY(data.isAnalyzed());
            settle();
            QCOMPARE(focused(), again);
            QVERIFY(!view.sidebar()->showsFocus());
            // Ringed: it looks otherwise once the focus leaves.
            const QImage ringed = again->grab().toImage();
            again->clearFocus();
            QVERIFY(again->grab().toImage() != ringed);
            button = again;
        }
    }

    // A new run's bar starts at the new run's value, not where the last run
    // left it (full) to glide back from there.
    void newRunBarStartsAtItsValue()
    {
        makePage(m_developer);
        auto *bar = part<ProgressBar>("progressBar");
        Analysis *category = m_data->archives();
        m_data->setIsAnalyzing(true);
        category->setItemsCount(2);
        // Two of two in one category, with the others empty, brings the overall progress to 1.0.
        category->setAnalyzedCount(2);
        settle();
        // The bar moves to its value over time. Waiting for the end makes sure it really shows
        // full, the state a new run must not start from.
        QTRY_VERIFY(!bar->isAnimating());
        QCOMPARE(bar->displayedProgress(), 1.0);
        m_data->setIsAnalyzing(false);
        m_data->setIsAnalyzed(true);
        settle();
        QVERIFY(!bar->isVisible());

        // The next run: the counts start again, then the run is under way.
        category->setItemsCount(0);
        // The counts go back to zero while the bar is hidden, before the run is flagged. Shown
        // again, it must stand at 0.0 at once, with no animation from 1.0 under way.
        category->setAnalyzedCount(0);
        m_data->setIsAnalyzing(true);
        settle();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->displayedProgress(), 0.0);
        QVERIFY(!bar->isAnimating());
    }

    void alerts_data()
    {
        QTest::addColumn<AppError>("error");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("opensChooser");
        const QString cancel = QStringLiteral("Cancel");
        const QString change = localized(QStringLiteral("welcome.button_change_location"));
        // Tags and curly quotes in the text must reach the alert unchanged, as the message is
        // compared whole.
        const QString failure = QStringLiteral("Cannot list “/d/<b>DerivedData</b>”: Permission denied");
        QTest::newRow("analysis error") << AppError::analyzeError(failure) << 0 << localized(QStringLiteral("Error"))
                                        << failure << QStringList{cancel} << false;
        const QString title = localized(QStringLiteral("xcode_not_found_title"));
        const QString body = localized(QStringLiteral("xcode_not_found_body"));
        QTest::newRow("not a developer folder, change location")
            << AppError::invalidDeveloperPath() << 0 << title << body << QStringList{change, cancel} << true;
        // The same error and buttons in three rows, with a different answer in each: only index 0,
        // change location, may open the panel. Cancel and closing the alert leave things as they
        // are.
        QTest::newRow("not a developer folder, cancel")
            << AppError::invalidDeveloperPath() << 1 << title << body << QStringList{change, cancel} << false;
        QTest::newRow("not a developer folder, closed")
            << AppError::invalidDeveloperPath() << -1 << title << body << QStringList{change, cancel} << false;
    }

    void alerts()
    {
        QFETCH(AppError, error);
        QFETCH(int, answer);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        QFETCH(bool, opensChooser);
        makePage(m_developer);
        // Stored so that the panel count means something: with a grant there, the panel can open
        // only because the alert's action asks for it.
        storeGrant(m_developer);
        m_alerts.answer = answer;
        m_data->setLastError(error);
        settle();

        QCOMPARE(m_alerts.alerts().size(), 1);
        const auto &alert = m_alerts.alerts().first();
        QCOMPARE(alert.messageText, title);
        QCOMPARE(alert.informativeText, message);
        QCOMPARE(alert.buttonTitles, buttons);
        QCOMPARE(alert.style, AlertPresenter::Style::Warning);
        // The error is cleared once its alert has been answered, whatever the answer was.
        // Otherwise it would still be waiting the next time the page looks.
        QVERIFY(!m_data->lastError());
        // The change-location action asks through the panel even with a grant stored.
        QCOMPARE(m_chooser.beginCount(), opensChooser ? 1 : 0);
        QVERIFY(!m_data->isAnalyzing());
    }

    // Choosing a folder without "Xcode": the alert, whose first button opens the panel again.
    void invalidFolderAsksAgain()
    {
        makePage();
        click(part("analyzeButton"), part("analyzeButton")->rect().center());
        QVERIFY(m_chooser.complete({m_notDeveloper}));
        settle();
        QCOMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().messageText, localized(QStringLiteral("xcode_not_found_title")));
        QVERIFY(!m_data->lastError());
        // The refused folder must not be remembered; the next Analyze would go to it again.
        QVERIFY(!m_data->selectedDeveloperPath());
        // One panel from the click and one from the alert: the recorder answers 0 by default,
        // which is the change-location button.
        QCOMPARE(m_chooser.beginCount(), 2);
        QVERIFY(m_chooser.isOpen());
        QVERIFY(m_chooser.complete({m_developer}));
        QCOMPARE(m_data->selectedDeveloperPath(), std::optional(m_developer));
        waitForRunEnd();
        // The good folder adds no alert, so the one from the refused folder is still the only one.
        QCOMPARE(m_alerts.alerts().size(), 1);
    }

    // The alert is keyed by the error's identity: the same error later is
    // shown again, and a different one replaces the one on screen.
    void alertsAreKeyedByIdentity()
    {
        makePage(m_developer);
        const AppError failure = AppError::analyzeError(QStringLiteral("disk on fire"));
        m_data->setLastError(failure);
        settle();
        // The very same error value is set again. The first alert cleared it, so this counts as a
        // new report and brings a second alert, making two in all.
        m_data->setLastError(failure);
        settle();
        QCOMPARE(m_alerts.alerts().size(), 2);
        QVERIFY(!m_data->lastError());

        // Replaced while shown: the first alert's button does nothing, the new error is shown next.
        m_alerts.answer = 0;
        // Runs while the third alert, about the folder, is up and puts another error in its place.
        // The answer 0 would open the panel, but it belongs to an error no longer current, so it
        // is dropped and the fourth alert shows the new one.
        m_alerts.whileShown = [this, failure] { m_data->setLastError(failure); };
        m_data->setLastError(AppError::invalidDeveloperPath());
        settle();
        QCOMPARE(m_alerts.alerts().size(), 4);
        QCOMPARE(m_alerts.alerts().at(2).messageText, localized(QStringLiteral("xcode_not_found_title")));
        QCOMPARE(m_alerts.alerts().at(3).informativeText, failure.message());
        QCOMPARE(m_chooser.beginCount(), 0);
        QVERIFY(!m_data->lastError());
    }

    // While a category is shown the error waits; it appears with the welcome page.
    void errorWaitsForTheWelcomePage()
    {
        makePage(m_developer);
        // The window has a welcome page of its own. The separate one would show the error at once,
        // so it has to go first.
        m_page.reset();
        MainWindowView view(*m_data, *m_folderAccess);
        view.setAlertPresenter(&m_alerts);
        view.resize(900, 560);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.selectCategory(m_data->archives());
        settle();

        m_data->setLastError(AppError::analyzeError(QStringLiteral("late failure")));
        settle();
        QVERIFY(m_alerts.alerts().isEmpty());
        // The error is kept, not dropped, while the category is on screen; going back to the
        // welcome page would otherwise have nothing to show.
        QVERIFY(m_data->lastError());

        view.selectWelcome();
        settle();
        QCOMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().informativeText, QStringLiteral("late failure"));
        QVERIFY(!m_data->lastError());
    }
};

// Widgets need a QApplication, which this main function creates before the tests run.
QTEST_MAIN(TestWelcome)
#include "tst_welcome.moc"
