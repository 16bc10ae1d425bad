// The results list: its rows and sections, the two buttons, and how it
// follows its analysis. Drawn offscreen; nothing opens a file manager.

#include "model/analysis.h"
#include "model/formatting.h"
#include "support/fixture.h"
#include "support/screenshots.h"
#include "support/revealrecorder.h"
#include "support/temporaryhome.h"
#include "ui/itemrow.h"
#include "ui/resultsmodel.h"
#include "ui/resultstableview.h"
#include "ui/reveal.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleHints>
#include <QWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

namespace {

AnalysisItem item(const QString &name, quint64 size, std::optional<QString> label = std::nullopt,
                  const QString &folder = QStringLiteral("/dev/none"))
{
    AnalysisItem made = AnalysisItem::make(folder + QLatin1Char('/') + name, name, size,
                                           QDateTime(QDate(2024, 3, 9), QTime(12, 0)), std::move(label));
    made.identity = Fixture::identityOf(made.path);
    made.developerFolder = folder;
    return made;
}

// Each row as "# label" for a header or the item's name.
QStringList rows(const ResultsModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (const AnalysisItem *shown = model.item(row))
            out << shown->displayName;
        else
            out << QStringLiteral("# ") + model.headerLabel(row);
    }
    return out;
}

// A shown list over `analysis`, refreshed.
struct ShownList {
    explicit ShownList(Analysis &analysis, QSize size = {560, 300}) : view(analysis)
    {
        view.resize(size);
        view.show();
        QCoreApplication::processEvents();
    }
    QWidget *viewport() const { return view.listView()->viewport(); }
    ResultsTableView view;
};

// The columns in `area` that hold ink darker than the background.
int inkedColumns(const QImage &image, const QRect &area)
{
    int columns = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 160) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

} // namespace

class TestResultsList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Failing loudly beats opening windows on the desktop of whoever runs this.
        Reveal::setOpener([](const QUrl &url) { QFAIL(qPrintable("unexpected reveal of " + url.toString())); });
    }

    // With groups: one section per group in stored order, headed by its label
    // as it stands; items without a label are not listed then. Without
    // groups: the items in stored order. Neither: nothing at all.
    void rowsFollowGroupsOrItems()
    {
        Analysis analysis(AnalysisGroup::deviceSupport);
        ResultsModel model(analysis);
        QCOMPARE(model.rowCount(), 0);

        analysis.addItem(item("A", 5));
        analysis.addItem(item("B", 10));
        analysis.addItem(item("C", 10));
        model.refresh();
        QVERIFY(!model.hasSections());
        QCOMPARE(rows(model), (QStringList{"B", "C", "A"}));

        analysis.addItem(item("17.0", 3, QStringLiteral("iOS <b>x</b>")));
        analysis.addItem(item("9.1", 7, QStringLiteral("watchOS")));
        analysis.addItem(item("17.1", 6, QStringLiteral("iOS <b>x</b>")));
        model.refresh();
        QVERIFY(model.hasSections());
        QCOMPARE(rows(model), (QStringList{"# iOS <b>x</b>", "17.0", "17.1", "# watchOS", "9.1"}));
        analysis.sortGroups();
        model.refresh();
        QCOMPARE(rows(model), (QStringList{"# iOS <b>x</b>", "17.1", "17.0", "# watchOS", "9.1"}));
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("iOS <b>x</b>"));
        QCOMPARE(model.data(model.index(1), ResultsModel::SizeTextRole).toString(), formatSize(6));
        QCOMPARE(model.data(model.index(1), ResultsModel::DateTextRole).toString(), QStringLiteral("2024-03-09"));
        QVERIFY(!model.data(model.index(1), Qt::ToolTipRole).isValid());

        // An emptied group keeps its header.
        analysis.modifyGroupedItems([](QList<AnalysisItemGroup> &groups) { groups[1].items.clear(); });
        model.refresh();
        QCOMPARE(rows(model), (QStringList{"# iOS <b>x</b>", "17.1", "17.0", "# watchOS"}));
    }

    // The list reads the analysis on the next turn of the event loop, once
    // for however many changes arrived, and keeps its scroll position.
    void refreshIsDeferredAndCoalesced()
    {
        Analysis analysis(AnalysisGroup::derivedData);
        for (int i = 0; i < 50; ++i)
            analysis.addItem(item(QStringLiteral("early%1").arg(i), 1000 + i));
        ShownList list(analysis);
        ResultsModel &model = *list.view.model();
        QCOMPARE(model.rowCount(), 50);
        QScrollBar *scroll = list.view.listView()->verticalScrollBar();
        scroll->setValue(scroll->maximum() / 2);
        const int position = scroll->value();
        QVERIFY(position > 0);

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        for (int i = 0; i < 500; ++i)
            analysis.addItem(item(QStringLiteral("late%1").arg(i), i));
        QCOMPARE(model.rowCount(), 50);
        QVERIFY(model.isRefreshPending());
        QVERIFY(resets.wait());
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 550);
        // The rows shown are the analysis's items in its order, the new ones
        // included: the last row is there only once the layout is taken again.
        QCOMPARE(model.data(model.index(0)).toString(), QStringLiteral("early49"));
        QCOMPARE(model.data(model.index(549)).toString(), QStringLiteral("late0"));
        QCOMPARE(scroll->value(), position);
    }

    // Rows are read from the analysis when drawn: when its lists shrink (a new
    // run resets them) the list may draw before its refresh, and must then
    // show nothing where the rows went rather than read past the lists' end.
    void drawingBeforeTheRefreshAfterListsShrank_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("flat") << false;
        QTest::newRow("grouped") << true;
    }
    void drawingBeforeTheRefreshAfterListsShrank()
    {
        QFETCH(bool, grouped);
        Analysis analysis(AnalysisGroup::deviceSupport);
        for (int i = 0; i < 40; ++i)
            analysis.addItem(item(QStringLiteral("item%1").arg(i), 100 - i,
                                  grouped ? std::optional<QString>(QStringLiteral("g%1").arg(i % 3)) : std::nullopt));
        ShownList list(analysis);
        ResultsModel &model = *list.view.model();
        QCOMPARE(model.rowCount(), grouped ? 43 : 40);

        analysis.setItems({analysis.items().back()});
        analysis.setGroupedItems(grouped ? QList<AnalysisItemGroup>{analysis.groupedItems().back()}
                                         : QList<AnalysisItemGroup>{});
        QVERIFY(model.isRefreshPending());
        list.viewport()->repaint();
        QSet<QUuid> live;
        for (const auto &shown : analysis.items())
            live.insert(shown.id);
        for (const auto &group : analysis.groupedItems())
            for (const auto &shown : group.items)
                live.insert(shown.id);
        int shownRows = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (const AnalysisItem *shown = model.item(row)) {
                QVERIFY(live.contains(shown->id));
                ++shownRows;
            } else {
                QVERIFY(!model.data(model.index(row), ResultsModel::PathRole).isValid());
            }
        }
        QVERIFY(shownRows <= live.size());
        QTRY_VERIFY(!model.isRefreshPending());
        QCOMPARE(model.rowCount(), grouped ? 1 + int(analysis.groupedItems().front().items.size()) : 1);
    }

    // Only the two buttons act: a click on the name, the size or a header
    // does nothing, and no row is ever selected or made current.
    void onlyTheButtonsReactToClicks()
    {
        const QString folder = m_dir.path() + QStringLiteral("/clicks");
        Fixture::makeDir(folder + QStringLiteral("/Shop-abc"));
        Fixture::makeDir(folder + QStringLiteral("/Tiny-def"));
        Analysis analysis(AnalysisGroup::derivedData);
        analysis.addItem(item("Shop-abc", 20, QStringLiteral("Shop"), folder));
        analysis.addItem(item("Tiny-def", 10, QStringLiteral("Tiny"), folder));
        ShownList list(analysis);
        RevealRecorder reveals;
        QSignalSpy changes(&analysis, &Analysis::changed);

        const QModelIndex header = list.view.model()->index(0);
        const QModelIndex row = list.view.model()->index(1);
        QCOMPARE(list.view.model()->item(row.row())->displayName, QStringLiteral("Shop-abc"));
        const QRect rect = list.view.listView()->visualRect(row);
        for (const QPoint &pos : {rect.topLeft() + QPoint(12, rect.height() / 2), rect.center(),
                                  list.view.listView()->visualRect(header).center()}) {
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, pos);
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, pos);
            QTest::mouseClick(list.viewport(), Qt::RightButton, {}, pos);
        }
        QVERIFY(reveals.urls.isEmpty());
        QCOMPARE(changes.count(), 0);
        QVERIFY(!list.view.listView()->currentIndex().isValid());
        QVERIFY(!list.view.listView()->selectionModel()->hasSelection());
        QCOMPARE(list.view.listView()->contextMenuPolicy(), Qt::NoContextMenu);

        // Pressing a button and letting go elsewhere is no press.
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, list.view.trashButtonRect(row).center());
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, rect.center());
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Shop-abc")));
        QCOMPARE(changes.count(), 0);

        // No tooltip anywhere on a row: the list takes the request itself, so
        // not even a tooltip given to the list's own surface shows.
        list.viewport()->setToolTip(QStringLiteral("a tooltip"));
        QHelpEvent help(QEvent::ToolTip, list.view.revealButtonRect(row).center(),
                        list.viewport()->mapToGlobal(list.view.revealButtonRect(row).center()));
        QCoreApplication::sendEvent(list.viewport(), &help);
        QVERIFY(!QToolTip::isVisible());

        // Reveal: the item's own folder, nothing else changes.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.view.revealButtonRect(row).center());
        QCOMPARE(reveals.urls, QList<QUrl>{QUrl::fromLocalFile(folder + QStringLiteral("/Shop-abc"))});
        QCOMPARE(changes.count(), 0);

        // Trash: the row's own item goes, at once, without asking.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.view.trashButtonRect(row).center());
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Shop-abc")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Tiny-def")));
        QCOMPARE(analysis.items().size(), 1);
        QCOMPARE(analysis.items().front().displayName, QStringLiteral("Tiny-def"));
        QTRY_COMPARE(rows(*list.view.model()), (QStringList{"# Shop", "# Tiny", "Tiny-def"}));
    }

    // A double click on a trash button moves its own item only: the list
    // closes up under the pointer, and the second click (a press and a
    // double-click event, as the window system delivers them) must not move
    // the item that slid into its place. A second press on another row
    // within the double-click time does nothing either, a later one acts.
    void doubleClickMovesOneItem_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("double click") << "double";
        QTest::newRow("two quick clicks") << "quick";
        QTest::newRow("two slow clicks") << "slow";
    }
    void doubleClickMovesOneItem()
    {
        QFETCH(QString, how);
        const QString folder = m_dir.path() + QStringLiteral("/double-") + how;
        Analysis analysis(AnalysisGroup::archives);
        for (const char *name : {"First", "Second", "Third"}) {
            Fixture::makeDir(folder + QLatin1Char('/') + QLatin1String(name));
            analysis.addItem(item(QLatin1String(name), 30 - analysis.items().size(), std::nullopt, folder));
        }
        ShownList list(analysis);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        QWindow *window = list.view.window()->windowHandle();
        const QPoint at = list.viewport()->mapTo(list.view.window(),
                                                 list.view.trashButtonRect(list.view.model()->index(0)).center());

        if (how == QLatin1String("double")) {
            // Through the window system, which makes the double-click event.
            QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        } else {
            const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
            const auto send = [&](QEvent::Type type, quint64 time) {
                QMouseEvent event(type, QPointF(list.viewport()->mapFrom(list.view.window(), at)),
                                  list.viewport()->mapToGlobal(QPointF(list.viewport()->mapFrom(list.view.window(), at))),
                                  Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                  {});
                event.setTimestamp(time);
                QApplication::sendEvent(list.viewport(), &event);
            };
            const quint64 start = 1'000'000;
            send(QEvent::MouseButtonPress, start);
            send(QEvent::MouseButtonRelease, start + 5);
            QCoreApplication::processEvents();
            const quint64 second = how == QLatin1String("quick") ? start + 5 + quint64(interval) / 2
                                                                 : start + 5 + quint64(interval) + 1;
            send(QEvent::MouseButtonPress, second);
            send(QEvent::MouseButtonRelease, second + 5);
        }
        QCoreApplication::processEvents();
        const bool secondMoves = how == QLatin1String("slow");
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/First")));
        QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/Second")), !secondMoves);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Third")));
        QCOMPARE(analysis.items().size(), secondMoves ? 1 : 2);
    }

    // The row buttons grow with the text: at a large font their icons are
    // as tall as a line, the buttons stay square, the row one line high.
    void buttonsFollowTheFont()
    {
        Analysis analysis(AnalysisGroup::archives);
        analysis.addItem(item(QStringLiteral("App 2024-03-09 12.00.00.xcarchive"), 10));
        const auto buttonAt = [&](qreal points) {
            QFont font = QApplication::font();
            font.setPointSizeF(points);
            const QFont original = QApplication::font();
            QApplication::setFont(font);
            const auto restore = qScopeGuard([&] { QApplication::setFont(original); });
            ShownList list(analysis);
            const QModelIndex row = list.view.model()->index(0);
            const QRect trash = list.view.trashButtonRect(row);
            const QRect reveal = list.view.revealButtonRect(row);
            const int rowHeight = list.view.listView()->visualRect(row).height();
            return std::tuple{trash, reveal, rowHeight, QFontMetrics(font).height()};
        };
        const auto [smallTrash, smallReveal, smallRow, smallLine] = buttonAt(9);
        const auto [largeTrash, largeReveal, largeRow, largeLine] = buttonAt(20);
        QCOMPARE(smallTrash.size(), smallReveal.size());
        QCOMPARE(largeTrash.width(), largeTrash.height());
        QVERIFY(smallTrash.height() >= 16);
        QVERIFY2(largeTrash.height() > smallTrash.height() + (largeLine - smallLine) / 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(largeTrash.height()).arg(smallTrash.height())));
        QVERIFY(!largeTrash.intersects(largeReveal));
        QVERIFY(largeRow > smallRow);
    }

    // Revealing opens a folder, never a file, and without a trailing "/".
    void revealOpensTheItemsFolder_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder") << QStringLiteral("Devices/A1B2") << QStringLiteral("Devices/A1B2");
        QTest::newRow("folder with trailing slash") << QStringLiteral("Devices/A1B2/") << QStringLiteral("Devices/A1B2");
        QTest::newRow("file") << QStringLiteral("dyld/runtime.x") << QStringLiteral("dyld");
    }
    void revealOpensTheItemsFolder()
    {
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        const QString root = m_dir.path() + QStringLiteral("/reveal");
        Fixture::makeDir(root + QStringLiteral("/Devices/A1B2"));
        Fixture::writeFile(root + QStringLiteral("/dyld/runtime.x"), 10);
        Analysis analysis(AnalysisGroup::simulators);
        const AnalysisItem shown = AnalysisItem::make(root + QLatin1Char('/') + entry, QStringLiteral("x"), 1, {}, {});
        analysis.addItem(shown);
        ResultsTableView view(analysis);
        RevealRecorder reveals;
        view.revealItem(shown);
        QCOMPARE(reveals.urls, QList<QUrl>{QUrl::fromLocalFile(root + QLatin1Char('/') + expected)});
    }

    // Names and labels that look like markup are drawn as the literal text.
    void markupIsShownLiterally()
    {
        Analysis literal(AnalysisGroup::derivedData);
        literal.addItem(item("<b>x</b>", 1));
        Analysis plain(AnalysisGroup::derivedData);
        plain.addItem(item("x", 1));
        ShownList literalList(literal), plainList(plain);
        const QModelIndex row = literalList.view.model()->index(0);
        const QRect nameArea(literalList.view.listView()->visualRect(row).topLeft() + QPoint(ItemRow::kPadding, 0),
                             QSize(150, literalList.view.listView()->visualRect(row).height()));
        const QImage withMarkup = literalList.viewport()->grab().toImage();
        const QImage withoutMarkup = plainList.viewport()->grab().toImage();
        // Rendered as markup, "<b>x</b>" would be one bold x.
        QVERIFY2(inkedColumns(withMarkup, nameArea) > 4 * inkedColumns(withoutMarkup, nameArea),
                 "the name was not drawn as its literal text");
    }

    // An empty analysis: an empty list with no text in it.
    void emptyListShowsNothing()
    {
        Analysis analysis(AnalysisGroup::archives);
        ShownList list(analysis);
        QCOMPARE(list.view.model()->rowCount(), 0);
        const QImage image = list.viewport()->grab().toImage();
        const QRgb background = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(image.pixel(x, y) == background, "something is drawn in an empty list");
    }

    // A grouped list, a flat list and one row, also held down; saved for
    // looking at when script/screenshots asks.
    void saveListGrabs()
    {
        const Fixture::ScreenshotPalette palette;
        Analysis grouped(AnalysisGroup::deviceSupport);
        grouped.addItem(item("16.4 (20E247)", 3'400'000'000ull, QStringLiteral("iOS DeviceSupport")));
        grouped.addItem(item("9.1 (20S75)", 1'200'000'000ull, QStringLiteral("watchOS DeviceSupport")));
        grouped.addItem(item("A very long device support name that cannot fit on one line of the list at all",
                             750'000'000ull, QStringLiteral("iOS DeviceSupport")));
        grouped.addItem(item("<b>17.0</b> & more", 2048, QStringLiteral("iOS DeviceSupport")));
        grouped.addItem(item("two\nlines", 1024, QStringLiteral("iOS DeviceSupport")));
        grouped.sortGroups();
        ShownList groupedList(grouped, {520, 260});
        QVERIFY(Fixture::saveScreenshot(groupedList.view.grab().toImage(), QStringLiteral("resultslist-grouped")));

        Analysis flat(AnalysisGroup::derivedData);
        for (int i = 0; i < 12; ++i)
            flat.addItem(item(QStringLiteral("Project%1-abcdefghijkl").arg(i), quint64(i + 1) * 37'000'000ull));
        ShownList flatList(flat, {520, 260});
        QVERIFY(Fixture::saveScreenshot(flatList.view.grab().toImage(), QStringLiteral("resultslist-flat")));
        const QRect row = flatList.view.listView()->visualRect(flatList.view.model()->index(0));
        QVERIFY(Fixture::saveScreenshot(flatList.viewport()->grab(row).toImage(), QStringLiteral("resultslist-row")));
        // The trash button held down (then let go elsewhere: no press).
        const QModelIndex first = flatList.view.model()->index(0);
        QTest::mousePress(flatList.viewport(), Qt::LeftButton, {}, flatList.view.trashButtonRect(first).center());
        const QImage held = flatList.viewport()->grab(row).toImage();
        QTest::mouseRelease(flatList.viewport(), Qt::LeftButton, {}, row.center());
        QVERIFY(Fixture::saveScreenshot(held, QStringLiteral("resultslist-row-pressed")));
        QVERIFY(held != flatList.viewport()->grab(row).toImage());
        QCOMPARE(flat.items().size(), 12);
    }

private:
    QTemporaryDir m_dir;
};

int main(int argc, char *argv[])
{
    // The trash button really trashes: into a home of the test's own.
    const TemporaryHome home;
    if (!home.isValid())
        return 2;
    QApplication app(argc, argv);
    TestResultsList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resultslist.moc"
