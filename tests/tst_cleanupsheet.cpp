// The window's Clean Up sheet: rules to check marks and the live line, pins,
// moving the checked items as one batch (skips, a stop mid-way), the batch's
// one Undo, and the way there by keyboard alone.

#include "model/analysis.h"
#include "model/appdata.h"
#include "model/developerfolderaccess.h"
#include "model/formatting.h"
#include "model/pins.h"
#include "platform/bookmark.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "support/fakedialogs.h"
#include "support/fixture.h"
#include "support/temporaryhome.h"
#include "ui/analysisview.h"
#include "ui/cleanupsheet.h"
#include "ui/mainwindowview.h"
#include "ui/sidebar.h"
#include "ui/sidebarrow.h"
#include "ui/undobar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {

void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

constexpr quint64 MiB = quint64(1) << 20;

// One fixture item: where it lies below the developer folder, its listed
// size, its age in days and its group label.
struct Planted {
    const char *path;
    quint64 size;
    int ageDays;
    const char *label;
    bool stale = false;
    bool measured = true; // false: it could not be looked at, so it has no identity
};

// Derived Data: stale Shop (old, large), Notes (recent), Tiny (old,
// small), Ghost (could not be looked at); Archives: two of one app.
const Planted kDerived[] = {
    {"Xcode/DerivedData/Shop-abc", 3000 * MiB, 40, "Shop", true},
    {"Xcode/DerivedData/Notes-def", 500 * MiB, 10, "Notes"},
    {"Xcode/DerivedData/Tiny-ghi", 5 * MiB, 60, "Tiny"},
    {"Xcode/DerivedData/Ghost-jkl", 2 * MiB, 90, "Ghost", false, false},
};
const Planted kArchives[] = {
    {"Xcode/Archives/2024-01-12", 410 * MiB, 90, "Shop"},
    {"Xcode/Archives/2024-06-30", 395 * MiB, 5, "Shop"},
};

QStringList namesOf(const QList<AnalysisItem> &items)
{
    QStringList names;
    for (const AnalysisItem &item : items)
        names << item.displayName;
    return names;
}

QStringList checkedNames(const CleanUpSheet &sheet)
{
    // As the view shows them, not as the selection holds them.
    QStringList names;
    const QAbstractItemModel *model = sheet.itemsView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked)
            names << model->index(row, 0).data().toString();
    }
    return names;
}

int rowOf(const CleanUpSheet &sheet, const QString &name)
{
    const QAbstractItemModel *model = sheet.itemsView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return row;
    }
    return -1;
}

} // namespace

class TestCleanUpSheet : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_developer;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<AppData> m_data;
    FakeFolderChooser m_chooser;
    FakeAlertPresenter m_alerts;
    std::unique_ptr<DeveloperFolderAccess> m_folderAccess;
    std::unique_ptr<MainWindowView> m_view;

    void addItems(Analysis *analysis, const QList<Planted> &planted)
    {
        for (const Planted &entry : planted) {
            const QString path = m_developer + QLatin1Char('/') + QLatin1String(entry.path);
            Fixture::writeFile(path + QStringLiteral("/content"), QByteArray("bytes of ") + entry.path);
            AnalysisItem item = AnalysisItem::make(path, QFileInfo(path).fileName(), entry.size,
                                                   QDateTime::currentDateTime().addDays(-entry.ageDays),
                                                   QString::fromLatin1(entry.label));
            if (entry.measured)
                item.identity = Fixture::identityOf(path);
            item.developerFolder = m_developer;
            if (analysis->group() == AnalysisGroup::derivedData) {
                item.workspacePath = QStringLiteral("/home/u/%1/%1.xcodeproj").arg(QLatin1String(entry.label));
                item.stale = entry.stale;
            }
            analysis->addItem(item);
        }
        analysis->sortGroups();
    }

    // Opens the sheet with the window's action and waits for it.
    CleanUpSheet *openSheet()
    {
        m_view->cleanUpAction()->trigger();
        CleanUpSheet *sheet = m_view->cleanUpSheet();
        if (!sheet)
            return nullptr;
        if (!QTest::qWaitForWindowExposed(sheet))
            return nullptr;
        settle();
        return sheet;
    }

    static void setLargerThan(CleanUpSheet *sheet, int mebibytes)
    {
        sheet->findChild<QCheckBox *>(QStringLiteral("largerRule"))->setChecked(true);
        sheet->findChild<QComboBox *>(QStringLiteral("largerUnit"))->setCurrentIndex(0);
        sheet->findChild<QSpinBox *>(QStringLiteral("largerAmount"))->setValue(mebibytes);
    }

    // Waits for the batch to end.
    static bool waitForBatch(CleanUpSheet *sheet)
    {
        return QTest::qWaitFor([&] { return !sheet->isMoving(); });
    }

    [[nodiscard]] QList<QByteArray> tree() const { return Fixture::treeOf(Fixture::bytesOf(m_developer)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        installTranslations(QLocale(QLocale::English));
    }

    void init()
    {
        m_developer = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        if (const QString tag = QString::fromLatin1(QTest::currentDataTag()); !tag.isEmpty())
            m_developer += QLatin1Char('-') + QString(tag).replace(QLatin1Char(' '), QLatin1Char('_'));
        QVERIFY(QDir().mkpath(m_developer));
        m_defaults = std::make_unique<Defaults>(m_developer + QStringLiteral("-defaults.json"));
        m_data = std::make_unique<AppData>(*m_defaults);
        m_folderAccess = std::make_unique<DeveloperFolderAccess>(*m_data, m_chooser, m_alerts, Bookmarks::system());
        addItems(m_data->derivedData(), {std::begin(kDerived), std::end(kDerived)});
        addItems(m_data->archives(), {std::begin(kArchives), std::end(kArchives)});
        m_view = std::make_unique<MainWindowView>(*m_data, *m_folderAccess);
        m_view->setAlertPresenter(&m_alerts);
        m_view->resize(900, 560);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->selectCategory(m_data->derivedData());
        settle();
    }

    void cleanup()
    {
        m_view.reset();
        m_folderAccess.reset();
        m_data.reset();
        m_defaults.reset();
        m_alerts.clear();
        installTranslations(QLocale(QLocale::English));
    }

    // Each rule, and rules together, check what they pick; the live line
    // follows every change, in either language, and Move to Trash is on
    // (and the default) only while something is checked. The rules are
    // kept for the next sheet.
    void rulesCheckRowsAndTheLiveLine_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("staleOnly");
        QTest::addColumn<int>("olderThanDays");  // 0: off
        QTest::addColumn<int>("largerThanMiB");  // 0: off
        QTest::addColumn<int>("keepNewest");     // 0: off
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("line");

        const QString none = QStringLiteral("No items selected");
        QTest::newRow("no rule") << "en" << false << 0 << 0 << 0 << QStringList{} << none;
        QTest::newRow("no rule de") << "de" << false << 0 << 0 << 0 << QStringList{}
                                    << QStringLiteral("Keine Objekte ausgewählt");
        QTest::newRow("stale") << "en" << true << 0 << 0 << 0 << QStringList{"Shop-abc"}
                               << QStringLiteral("1 item, 2.9G will be moved to the Trash");
        QTest::newRow("stale de") << "de" << true << 0 << 0 << 0 << QStringList{"Shop-abc"}
                                  << QStringLiteral("1 Objekt, 2.9G wird in den Papierkorb gelegt");
        // Ghost is old, but could not be looked at: never checked.
        QTest::newRow("older") << "en" << false << 30 << 0 << 0 << QStringList{"Shop-abc", "Tiny-ghi"}
                               << QStringLiteral("2 items, 2.9G will be moved to the Trash");
        QTest::newRow("older de") << "de" << false << 30 << 0 << 0 << QStringList{"Shop-abc", "Tiny-ghi"}
                                  << QStringLiteral("2 Objekte, 2.9G werden in den Papierkorb gelegt");
        QTest::newRow("larger") << "en" << false << 0 << 100 << 0 << QStringList{"Shop-abc", "Notes-def"}
                                << QStringLiteral("2 items, 3.4G will be moved to the Trash");
        QTest::newRow("older and larger") << "en" << false << 30 << 100 << 0 << QStringList{"Shop-abc"}
                                          << QStringLiteral("1 item, 2.9G will be moved to the Trash");
        // Each group of one keeps its only item.
        QTest::newRow("keep newest") << "en" << false << 0 << 0 << 1 << QStringList{} << none;
    }
    void rulesCheckRowsAndTheLiveLine()
    {
        QFETCH(QString, language);
        QFETCH(bool, staleOnly);
        QFETCH(int, olderThanDays);
        QFETCH(int, largerThanMiB);
        QFETCH(int, keepNewest);
        QFETCH(QStringList, checked);
        QFETCH(QString, line);
        installTranslations(QLocale(language));

        CleanUpSheet *sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        auto *summary = sheet->findChild<QLabel *>(QStringLiteral("cleanUpSummary"));
        QCOMPARE(summary->text(), language == QLatin1String("de") ? QStringLiteral("Keine Objekte ausgewählt")
                                                                  : QStringLiteral("No items selected"));
        QVERIFY(!sheet->moveButton()->isEnabled());

        // Through the controls, as the user sets them.
        sheet->findChild<QCheckBox *>(QStringLiteral("staleRule"))->setChecked(staleOnly);
        auto *days = sheet->findChild<QSpinBox *>(QStringLiteral("olderDays"));
        QVERIFY(!days->isEnabled());
        if (olderThanDays > 0) {
            sheet->findChild<QCheckBox *>(QStringLiteral("olderRule"))->setChecked(true);
            QVERIFY(days->isEnabled());
            days->setValue(olderThanDays);
        }
        if (largerThanMiB > 0)
            setLargerThan(sheet, largerThanMiB);
        if (keepNewest > 0) {
            sheet->findChild<QCheckBox *>(QStringLiteral("newestRule"))->setChecked(true);
            sheet->findChild<QSpinBox *>(QStringLiteral("newestCount"))->setValue(keepNewest);
        }
        QCOMPARE(checkedNames(*sheet), checked);
        QCOMPARE(summary->text(), line);
        QCOMPARE(sheet->moveButton()->isEnabled(), !checked.isEmpty());
        QCOMPARE(sheet->moveButton()->isDefault(), !checked.isEmpty());

        // A check by hand counts at once.
        const int notes = rowOf(*sheet, QStringLiteral("Notes-def"));
        QAbstractItemModel *model = sheet->itemsView()->model();
        const bool notesChecked = checked.contains(QStringLiteral("Notes-def"));
        QVERIFY(model->setData(model->index(notes, 0), notesChecked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(sheet->selection().checkedCount(), checked.size() + (notesChecked ? -1 : 1));
        QVERIFY(summary->text() != line);

        // Nothing moved; the next sheet starts from the same rules.
        const CleanUpRules rules = sheet->rules();
        sheet->reject();
        settle();
        QVERIFY(!m_view->cleanUpSheet());
        QCOMPARE(m_data->derivedData()->items().size(), qsizetype(std::size(kDerived)));
        CleanUpSheet *again = openSheet();
        QVERIFY(again);
        QCOMPARE(again->rules(), rules);
        QCOMPARE(checkedNames(*again), checked);
        again->reject();
    }

    // Every row names its item for screen readers; a stale build folder
    // says why, one that could not be looked at says it cannot move.
    void rowsSayWhatTheyAre()
    {
        CleanUpSheet *sheet = openSheet();
        QVERIFY(sheet);
        const QAbstractItemModel *model = sheet->itemsView()->model();
        const int shop = rowOf(*sheet, QStringLiteral("Shop-abc"));
        const int ghost = rowOf(*sheet, QStringLiteral("Ghost-jkl"));
        QCOMPARE(model->index(shop, 0).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Move \u201CShop-abc\u201D to the Trash"));
        QCOMPARE(model->index(shop, 5).data().toString(),
                 QStringLiteral("Stale: \u201C/home/u/Shop/Shop.xcodeproj\u201D no longer exists"));
        QCOMPARE(model->index(shop, 1).data().toString(), formatSize(3000 * MiB));
        QCOMPARE(model->index(shop, 3).data().toString(), QStringLiteral("Shop"));
        QVERIFY(model->flags(model->index(shop, 0)) & Qt::ItemIsUserCheckable);
        QCOMPARE(model->index(ghost, 5).data().toString(),
                 QStringLiteral("Can\u2019t be moved: it could not be looked at"));
        QVERIFY(!(model->flags(model->index(ghost, 0)) & Qt::ItemIsUserCheckable));
        QCOMPARE(model->index(ghost, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        // The stale rule is offered only where build folders are.
        QVERIFY(sheet->findChild<QCheckBox *>(QStringLiteral("staleRule"))->isVisible());
        sheet->reject();
        settle();
        m_view->selectCategory(m_data->archives());
        settle();
        sheet = openSheet();
        QVERIFY(sheet);
        QVERIFY(!sheet->findChild<QCheckBox *>(QStringLiteral("staleRule"))->isVisible());
        QCOMPARE(checkedNames(*sheet), QStringList{});
        sheet->reject();
    }

    // A pinned item is unchecked and cannot be checked, whatever the rules
    // say; pinning and unpinning from the sheet write the defaults.
    void pinsFromTheSheet()
    {
        CleanUpSheet *sheet = openSheet();
        QVERIFY(sheet);
        sheet->findChild<QCheckBox *>(QStringLiteral("olderRule"))->setChecked(true);
        QCOMPARE(checkedNames(*sheet), (QStringList{"Shop-abc", "Tiny-ghi"}));
        QAbstractItemModel *model = sheet->itemsView()->model();
        const int shop = rowOf(*sheet, QStringLiteral("Shop-abc"));
        const QString pin = QStringLiteral("Xcode/DerivedData/Shop-abc");

        // The pin cell's check box.
        QVERIFY(model->setData(model->index(shop, 4), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(Pins::read(*m_defaults).pins, QStringList{pin});
        QCOMPARE(checkedNames(*sheet), QStringList{"Tiny-ghi"});
        QCOMPARE(model->index(shop, 4).data().toString(), QStringLiteral("Pinned"));
        QVERIFY(!(model->flags(model->index(shop, 0)) & Qt::ItemIsUserCheckable));
        QVERIFY(!model->setData(model->index(shop, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(checkedNames(*sheet), QStringList{"Tiny-ghi"});

        // The button acts on the current row.
        sheet->itemsView()->setCurrentIndex(model->index(shop, 0));
        QCOMPARE(sheet->pinButton()->text(), QStringLiteral("Unpin"));
        sheet->pinButton()->click();
        QCOMPARE(Pins::read(*m_defaults).pins, QStringList{});
        QCOMPARE(checkedNames(*sheet), (QStringList{"Shop-abc", "Tiny-ghi"}));
        QCOMPARE(sheet->pinButton()->text(), QStringLiteral("Pin"));
        sheet->pinButton()->click();
        QCOMPARE(Pins::read(*m_defaults).pins, QStringList{pin});
        sheet->reject();
        settle();

        // A new sheet reads the pin; a damaged pins value is reported and nothing changes.
        sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(checkedNames(*sheet), QStringList{"Tiny-ghi"});
        m_defaults->setString(Pins::kDefaultsKey, QStringLiteral("not bytes"));
        model = sheet->itemsView()->model();
        sheet->itemsView()->setCurrentIndex(model->index(rowOf(*sheet, QStringLiteral("Tiny-ghi")), 0));
        sheet->pinButton()->click();
        auto *error = sheet->findChild<QLabel *>(QStringLiteral("pinError"));
        QVERIFY(error->isVisible());
        QVERIFY(!error->text().isEmpty());
        QCOMPARE(checkedNames(*sheet), QStringList{"Tiny-ghi"});
        sheet->reject();
    }

    // Move to Trash moves exactly the checked items, as one batch; the
    // lists and totals follow as after single moves; the sheet shows the
    // result and the bar offers one Undo, which puts every item back byte
    // for byte, into its list and group.
    void moveAndUndoTheBatch()
    {
        m_view->selectWelcome();
        m_data->setIsAnalyzed(true);
        settle();
        QVERIFY(m_view->welcomeCleanUpButton()->isVisible());
        const QList<QByteArray> before = tree();
        const QList<AnalysisItem> derived = m_data->derivedData()->items();
        const QList<AnalysisItemGroup> derivedGroups = m_data->derivedData()->groupedItems();
        const quint64 derivedTotal = m_data->derivedData()->totalSize();
        const quint64 archivesTotal = m_data->archives()->totalSize();
        // Sidebar rows in scan order, as AppData gives the categories.
        SidebarRow *derivedRow = nullptr;
        const auto roots = m_data->categoryRoots();
        for (qsizetype i = 0; i < roots.size(); ++i) {
            if (roots.at(i).analysis == m_data->derivedData())
                derivedRow = m_view->sidebar()->categoryRows().at(i);
        }
        QVERIFY(derivedRow);

        m_view->welcomeCleanUpButton()->click();
        CleanUpSheet *sheet = m_view->cleanUpSheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Every category, in scan order; older than 30 days: Shop, Tiny and the older archive.
        sheet->findChild<QCheckBox *>(QStringLiteral("olderRule"))->setChecked(true);
        QCOMPARE(checkedNames(*sheet), (QStringList{"Shop-abc", "Tiny-ghi", "2024-01-12"}));
        QSignalSpy finished(sheet, &CleanUpSheet::itemsMoved);
        sheet->moveButton()->click();
        QVERIFY(waitForBatch(sheet));
        QCOMPARE(finished.count(), 1);
        QVERIFY(sheet->isShowingResult());
        QCOMPARE(sheet->resultText(), QStringLiteral("Moved 3 items (%1) to the Trash.\nThe space comes back once "
                                                     "the Trash is emptied.")
                                          .arg(formatSize((3000 + 5 + 410) * MiB)));
        QVERIFY(sheet->problemLines().isEmpty());
        QCOMPARE(sheet->itemsView()->model()->rowCount(), 3);
        QVERIFY(sheet->doneButton()->isVisible());

        for (const char *gone :
             {"Xcode/DerivedData/Shop-abc", "Xcode/DerivedData/Tiny-ghi", "Xcode/Archives/2024-01-12"})
            QVERIFY(!QFileInfo::exists(m_developer + QLatin1Char('/') + QLatin1String(gone)));
        QCOMPARE(namesOf(m_data->derivedData()->items()), (QStringList{"Notes-def", "Ghost-jkl"}));
        QCOMPARE(m_data->derivedData()->totalSize(), derivedTotal - 3005 * MiB);
        QCOMPARE(m_data->archives()->totalSize(), archivesTotal - 410 * MiB);
        settle();
        auto *rowContent = qobject_cast<AnalysisView *>(derivedRow->content());
        QCOMPARE(rowContent->sizeLabel()->text(), formatSize(derivedTotal - 3005 * MiB));

        sheet->doneButton()->click();
        settle();
        QVERIFY(!m_view->cleanUpSheet());
        UndoBar *bar = m_view->undoBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), QStringLiteral("Moved 3 items (%1) from 2 categories to the Trash")
                                  .arg(formatSize((3000 + 5 + 410) * MiB)));
        QVERIFY(bar->undoButton()->isVisible());
        QCOMPARE(m_view->trashService().batchCount(), 1);

        // One Undo, from the welcome page, puts the three back.
        QVERIFY(m_view->undoAction()->isEnabled());
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QTest::keySequence(m_view.get(), QKeySequence::Undo);
        QCOMPARE(bar->text(), QStringLiteral("Put 3 items back in 2 categories"));
        QCOMPARE(tree(), before);
        QCOMPARE(namesOf(m_data->derivedData()->items()), namesOf(derived));
        QCOMPARE(m_data->derivedData()->totalSize(), derivedTotal);
        QCOMPARE(m_data->archives()->totalSize(), archivesTotal);
        QCOMPARE(m_data->derivedData()->groupedItems().size(), derivedGroups.size());
        for (qsizetype i = 0; i < derivedGroups.size(); ++i) {
            QCOMPARE(m_data->derivedData()->groupedItems().at(i).group, derivedGroups.at(i).group);
            QCOMPARE(m_data->derivedData()->groupedItems().at(i).totalSize, derivedGroups.at(i).totalSize);
        }
        QVERIFY(!m_view->undoAction()->isEnabled());
    }

    // Some items of a batch cannot come back: the bar says how many did and
    // names the first that did not; Details… lists every one with its reason.
    void undoThatLeavesItemsBehind()
    {
        CleanUpSheet *sheet = openSheet();
        QVERIFY(sheet);
        setLargerThan(sheet, 1);
        QCOMPARE(checkedNames(*sheet), (QStringList{"Shop-abc", "Notes-def", "Tiny-ghi"}));
        sheet->moveButton()->click();
        QVERIFY(waitForBatch(sheet));
        sheet->doneButton()->click();
        settle();
        QCOMPARE(m_view->undoBar()->text(),
                 QStringLiteral("Moved 3 items (%1) from DerivedData to the Trash").arg(formatSize(3505 * MiB)));

        // Two places are taken meanwhile.
        for (const char *taken : {"Xcode/DerivedData/Shop-abc", "Xcode/DerivedData/Notes-def"})
            Fixture::writeFile(m_developer + QLatin1Char('/') + QLatin1String(taken) + QStringLiteral("/mine"),
                               QByteArray("mine"));
        m_view->undoLastMove();
        UndoBar *bar = m_view->undoBar();
        // Most recently moved first: Tiny comes back, Notes is the first refused.
        QCOMPARE(bar->text(), QStringLiteral("Put back 1 of 3 items in DerivedData; \u201CNotes-def\u201D "
                                             "couldn\u2019t come back: something else is at its place now"));
        QVERIFY(bar->detailsButton()->isVisible());
        QVERIFY(!bar->undoButton()->isVisible());
        bar->detailsButton()->click();
        QCOMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().constFirst().informativeText,
                 QStringLiteral("\u201CNotes-def\u201D: something else is at its place now\n"
                                "\u201CShop-abc\u201D: something else is at its place now"));
        QVERIFY(m_view->undoAction()->isEnabled());
    }

    // An item swapped for a link after the analysis is skipped and listed
    // with its reason; nothing the link leads to is touched, the others move.
    void aSwappedItemIsSkipped()
    {
        const QString outside =
            m_dir.filePath(QStringLiteral("outside-") + QString::fromLatin1(QTest::currentTestFunction()));
        Fixture::writeFile(outside + QStringLiteral("/keep.txt"), QByteArray("keep"));
        const QList<QByteArray> outsideBefore = Fixture::treeOf(Fixture::bytesOf(outside));

        CleanUpSheet *sheet = openSheet();
        QVERIFY(sheet);
        sheet->findChild<QCheckBox *>(QStringLiteral("olderRule"))->setChecked(true);
        QCOMPARE(checkedNames(*sheet), (QStringList{"Shop-abc", "Tiny-ghi"}));
        const QString tiny = m_developer + QStringLiteral("/Xcode/DerivedData/Tiny-ghi");
        // Moved aside, not removed: the link must not get the folder's inode back.
        QVERIFY(QDir().rename(tiny, m_developer + QStringLiteral("/Tiny-aside")));
        QVERIFY(QFile::link(outside, tiny));

        sheet->moveButton()->click();
        QVERIFY(waitForBatch(sheet));
        QCOMPARE(sheet->problemLines().size(), 1);
        QVERIFY2(sheet->problemLines().constFirst().startsWith(QStringLiteral("\u201CTiny-ghi\u201D skipped: ")),
                 qPrintable(sheet->problemLines().constFirst()));
        QVERIFY(sheet->resultText().startsWith(QStringLiteral("Moved 1 item (")));
        // Screen readers hear the outcome too, the skipped item counted.
        const auto notices =
            sheet->findChildren<QWidget *>(QStringLiteral("accessibleAnnouncement"), Qt::FindDirectChildrenOnly);
        QVERIFY(!notices.isEmpty());
        const QString heard = notices.constLast()->accessibleName();
        QVERIFY2(heard.startsWith(QStringLiteral("Moved 1 item ("))
                     && heard.endsWith(QStringLiteral(" 1 item could not be moved; the list shows why.")),
                 qPrintable(heard));
        QCOMPARE(Fixture::treeOf(Fixture::bytesOf(outside)), outsideBefore);
        QVERIFY(QFileInfo(tiny).isSymLink());
        QVERIFY(!QFileInfo::exists(m_developer + QStringLiteral("/Xcode/DerivedData/Shop-abc")));
        // The skipped row stays in the sheet and in its list.
        QCOMPARE(rowOf(*sheet, QStringLiteral("Tiny-ghi")) >= 0, true);
        QVERIFY(namesOf(m_data->derivedData()->items()).contains(QStringLiteral("Tiny-ghi")));
        sheet->accept();
    }

    // Closing the sheet mid-batch stops after the move under way: what
    // moved is one batch, the rest stay untouched, and the sheet closes.
    void closingMidBatchStops()
    {
        CleanUpSheet *sheet = openSheet();
        QVERIFY(sheet);
        setLargerThan(sheet, 1);
        QCOMPARE(sheet->selection().checkedCount(), 3);
        // One move per turn of the event loop: the close lands between two.
        sheet->setTimeSlice(std::chrono::nanoseconds(0));
        // The progress bar as a long batch shows it.
        sheet->setProgressDelay(0);
        const QList<QByteArray> before = tree();
        sheet->moveButton()->click();
        QVERIFY(sheet->isMoving());
        QCOMPARE(sheet->cancelButton()->text(), QStringLiteral("Stop"));
        QVERIFY(!sheet->moveButton()->isEnabled());
        QVERIFY(!sheet->itemsView()->isEnabled());
        const QPointer<CleanUpSheet> watched(sheet);
        QString progressText;
        QString progressName;
        connect(sheet->batchRun(), &TrashBatchRun::progressed, sheet, [&](qsizetype done, qsizetype) {
            if (done != 1)
                return;
            // The next turn is asked for only after this signal: waiting
            // here lets the bar's delay pass, and no other move.
            if (QTest::qWaitFor([&] { return watched->progressBar()->isVisible(); })) {
                progressText = watched->progressBar()->text();
                progressName = watched->progressBar()->accessibleName();
            }
            QTest::keyClick(watched.data(), Qt::Key_Escape);
        });
        QVERIFY(QTest::qWaitFor([&] { return !watched; }));
        QCOMPARE(progressText, QStringLiteral("Moving 1 of 3 items"));
        QCOMPARE(progressName, QStringLiteral("Moving to the Trash"));
        QCOMPARE(m_data->derivedData()->items().size(), qsizetype(std::size(kDerived)) - 1);
        QVERIFY(!QFileInfo::exists(m_developer + QStringLiteral("/Xcode/DerivedData/Shop-abc")));
        QVERIFY(QFileInfo::exists(m_developer + QStringLiteral("/Xcode/DerivedData/Notes-def/content")));
        QVERIFY(QFileInfo::exists(m_developer + QStringLiteral("/Xcode/DerivedData/Tiny-ghi/content")));
        QCOMPARE(m_view->undoBar()->text(), QStringLiteral("Moved \u201CShop-abc\u201D from DerivedData to the Trash"));
        m_view->undoLastMove();
        QCOMPARE(m_view->undoBar()->text(), QStringLiteral("Put \u201CShop-abc\u201D back in DerivedData"));
        QCOMPARE(tree(), before);
    }

    // The way through by keyboard alone: the shortcut opens the sheet with
    // the first rule focused; Escape cancels with nothing moved; Space, Tab
    // to Move to Trash and Return move the checked item.
    void keyboardOnly()
    {
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        const QList<QByteArray> before = tree();
        QTest::keyClick(m_view.get(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        CleanUpSheet *sheet = m_view->cleanUpSheet();
        QVERIFY(sheet);
        // The offscreen platform activates no new window by itself, as a window manager does.
        sheet->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
        QTest::keyClick(sheet->focusWidget(), Qt::Key_Escape);
        settle();
        QVERIFY(!m_view->cleanUpSheet());
        QCOMPARE(tree(), before);

        m_view->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_view.get());
        QTest::keyClick(m_view.get(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        sheet = m_view->cleanUpSheet();
        QVERIFY(sheet);
        // The offscreen platform activates no new window by itself, as a window manager does.
        sheet->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
        auto *stale = sheet->findChild<QCheckBox *>(QStringLiteral("staleRule"));
        QCOMPARE(sheet->focusWidget(), stale);
        QTest::keyClick(stale, Qt::Key_Space);
        QVERIFY(stale->isChecked());
        for (int i = 0; i < 20 && sheet->focusWidget() != sheet->moveButton(); ++i)
            QTest::keyClick(sheet->focusWidget(), Qt::Key_Tab);
        QCOMPARE(sheet->focusWidget(), sheet->moveButton());
        QTest::keyClick(sheet->moveButton(), Qt::Key_Return);
        QVERIFY(waitForBatch(sheet));
        QVERIFY(!QFileInfo::exists(m_developer + QStringLiteral("/Xcode/DerivedData/Shop-abc")));
        QCOMPARE(sheet->focusWidget(), sheet->doneButton());
        QTest::keyClick(sheet->doneButton(), Qt::Key_Return);
        settle();
        QVERIFY(!m_view->cleanUpSheet());
    }
};

int main(int argc, char *argv[])
{
    // The sheet really trashes: into a home of the test's own.
    const TemporaryHome home;
    if (!home.isValid())
        return 2;
    QApplication app(argc, argv);
    TestCleanUpSheet test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cleanupsheet.moc"
