// The results list: its rows and sections, the two buttons, and how it
// follows its analysis. Drawn offscreen; nothing opens a file manager.

#include "model/analysis.h"
#include "model/formatting.h"
#include "support/fixture.h"
#include "support/items.h"
#include "support/revealrecorder.h"
#include "support/screenshots.h"
#include "support/temporaryhome.h"
#include "ui/elidedlabel.h"
#include "ui/itemrow.h"
#include "ui/resultslistview.h"
#include "ui/resultsmodel.h"
#include "ui/resultstableview.h"
#include "ui/reveal.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWindow>

namespace {

AnalysisItem item(const QString &name, quint64 size, std::optional<QString> label = std::nullopt,
                  const QString &folder = QStringLiteral("/dev/none"))
{
    // The name as given, also where it holds a "/" (a name that looks like markup).
    AnalysisItem made = Items::onDisk(folder + QLatin1Char('/') + name, size, std::move(label), folder,
                                      QDateTime(QDate(2024, 3, 9), QTime(12, 0)));
    made.displayName = name;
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

// Each row as the model hands it out: its text and, for an item, its path.
QStringList shownRows(const ResultsModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        out << model.data(index).toString() + QLatin1Char('|') + model.data(index, ResultsModel::PathRole).toString();
    }
    return out;
}

// The same for the analysis as it stands: one header per group and its
// items, or the items when there are no groups.
QStringList analysisRows(const Analysis &analysis)
{
    QStringList out;
    const auto add = [&out](const QList<AnalysisItem> &items) {
        for (const auto &listed : items)
            out << listed.displayName + QLatin1Char('|') + listed.path;
    };
    if (analysis.groupedItems().isEmpty())
        add(analysis.items());
    for (const auto &group : analysis.groupedItems()) {
        out << group.group + QLatin1Char('|');
        add(group.items);
    }
    return out;
}

// Whether `part` is `whole` with some entries left out.
bool leavesOutOnly(const QStringList &part, const QStringList &whole)
{
    qsizetype at = 0;
    for (const QString &entry : part) {
        at = whole.indexOf(entry, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

// `rows` without `count` rows from `first`.
QStringList without(QStringList rows, int first, int count)
{
    rows.remove(first, count);
    return rows;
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

    // New rows come on the next turn of the event loop, all at once however
    // many items arrived, and the list keeps its scroll position.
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
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        for (int i = 0; i < 500; ++i)
            analysis.addItem(item(QStringLiteral("late%1").arg(i), i));
        QCOMPARE(model.rowCount(), 50);
        QVERIFY(model.isRefreshPending());
        QVERIFY(inserted.wait());
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.rowCount(), 550);
        // The rows shown are the analysis's items in its order, the new ones
        // included: the last row is there only once the layout is taken again.
        QCOMPARE(model.data(model.index(0)).toString(), QStringLiteral("early49"));
        QCOMPARE(model.data(model.index(549)).toString(), QStringLiteral("late0"));
        QCOMPARE(scroll->value(), position);
    }

    // A row never shows anything but what the view was last told it shows,
    // and that is always the analysis's entry at its place: rows go the
    // moment their entry leaves, entries that came are left out (the rows
    // around them unmoved) until the rows are refreshed, and then every
    // entry is shown. Checked after every change, with no turn of the event
    // loop, and at every signal that tells the view about rows, while the
    // model keeps Qt's item-model rules. Steps: "+name size [label]" adds,
    // "-name" moves to the Trash, "^name" puts back, "sort" sorts the
    // groups, "fail" counts a failed entry, "items=" and "groups=" empty the
    // lists as a new run does, "ungroup" empties every group, "show"
    // refreshes the rows.
    void rowsAlwaysShowTheAnalysis_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("flat run") << QStringList{"+A 5", "show", "+B 10", "+C 10", "show", "+D 1",
                                                 "+E 7", "fail", "show",  "+F 12", "sort"};
        QTest::newRow("grouped run") << QStringList{"+a 3 x", "show", "+b 7 y", "+c 6 x", "show",
                                                    "+d 9 x", "+u 4", "+e 1 z", "sort",   "+f 2 z"};
        QTest::newRow("groups come to a flat list")
            << QStringList{"+A 5", "+B 3", "show", "+c 4 x", "+d 8 x", "show", "+E 9", "+f 1 y"};
        QTest::newRow("trash and undo, flat") << QStringList{"+A 30", "+B 20", "+C 10", "+D 20", "show", "-B", "-A",
                                                             "+E 25", "^B",    "-E",    "show",  "^A",   "-D", "-B"};
        QTest::newRow("trash and undo, grouped")
            << QStringList{"+A 30 x", "+B 20 x", "+C 20 y", "+D 10 x", "show", "-B",   "-C",
                           "+E 40 y", "^C",      "^B",      "-E",      "show", "sort", "-A"};
        QTest::newRow("undo after the groups went")
            << QStringList{"+A 30 x", "+B 20 y", "+C 5 y", "show", "-B", "groups=", "^B", "+D 1 y"};
        QTest::newRow("a new run empties the lists") << QStringList{
            "+A 5 x", "+B 3 y", "+C 4", "show", "items=", "groups=", "+D 2 y", "+E 1", "items=", "items="};
        QTest::newRow("groups emptied in place") << QStringList{"+a 3 x", "+b 7 y", "show", "ungroup", "+c 6 x", "-b"};
        // Each new item between two shown ones: more places than are
        // inserted one by one.
        QStringList scattered;
        const int places = 2 * int(ResultsModel::kMostInsertions);
        for (int i = 0; i < places; ++i)
            scattered << QStringLiteral("+P%1 %2").arg(i).arg(1000 - 10 * i);
        scattered << QStringLiteral("show");
        for (int i = 0; i < places; ++i)
            scattered << QStringLiteral("+Q%1 %2").arg(i).arg(995 - 10 * i);
        scattered << QStringLiteral("-P1") << QStringLiteral("-Q2");
        QTest::newRow("came at many places") << scattered;
    }
    void rowsAlwaysShowTheAnalysis()
    {
        QFETCH(QStringList, steps);
        Analysis analysis(AnalysisGroup::deviceSupport);
        ResultsModel model(analysis);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList told; // the rows as the view was last told them
        QStringList faults;
        QString step;
        const auto fault = [&](const QString &what) {
            faults << QStringLiteral("%1: %2; shows [%3], told [%4], holds [%5]")
                          .arg(step, what, shownRows(model).join(QLatin1Char(',')), told.join(QLatin1Char(',')),
                               analysisRows(analysis).join(QLatin1Char(',')));
        };
        const auto check = [&](const QString &when) {
            if (shownRows(model) != told)
                fault(when + QStringLiteral(": rows changed untold"));
            if (!leavesOutOnly(shownRows(model), analysisRows(analysis)))
                fault(when + QStringLiteral(": rows not the analysis's"));
        };
        connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [&] { check(QStringLiteral("before insertion")); });
        connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [&] { check(QStringLiteral("before removal")); });
        connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [&] { check(QStringLiteral("before reset")); });
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
            const QStringList now = shownRows(model);
            if (without(now, first, last - first + 1) != told)
                fault(QStringLiteral("inserted: other rows moved"));
            told = now;
            check(QStringLiteral("inserted"));
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex &, int first, int last) {
            const QStringList now = shownRows(model);
            if (now != without(told, first, last - first + 1))
                fault(QStringLiteral("removed: other rows moved"));
            told = now;
            check(QStringLiteral("removed"));
        });
        connect(&model, &QAbstractItemModel::modelReset, this, [&] {
            told = shownRows(model);
            check(QStringLiteral("reset"));
        });

        QHash<QString, AnalysisItem> made;
        const QStringList all = steps << QStringLiteral("show");
        for (const QString &s : all) {
            step = s;
            const QStringList words = step.mid(1).split(QLatin1Char(' '));
            if (step.startsWith(QLatin1Char('+'))) {
                const std::optional<QString> label = words.size() > 2 ? std::optional(words[2]) : std::nullopt;
                made.insert(words[0], item(words[0], words[1].toULongLong(), label));
                analysis.addItem(made[words[0]]);
            } else if (step.startsWith(QLatin1Char('-'))) {
                QVERIFY(analysis.removeTrashedItem(made[words[0]].path));
            } else if (step.startsWith(QLatin1Char('^'))) {
                QVERIFY(analysis.restoreTrashedItem(made[words[0]]));
            } else if (step == QLatin1String("sort")) {
                analysis.sortGroups();
            } else if (step == QLatin1String("fail")) {
                analysis.countFailedItem();
            } else if (step == QLatin1String("items=")) {
                analysis.setItems({});
            } else if (step == QLatin1String("groups=")) {
                analysis.setGroupedItems({});
            } else if (step == QLatin1String("ungroup")) {
                analysis.modifyGroupedItems([](QList<AnalysisItemGroup> &groups) {
                    for (auto &group : groups)
                        group.items.clear();
                });
            } else if (step == QLatin1String("show")) {
                model.refresh();
                if (shownRows(model) != analysisRows(analysis))
                    fault(QStringLiteral("not every entry shown"));
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
            check(QStringLiteral("after"));
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
    }

    // The current row stays on its item when rows come or go above it, at
    // once: a press on it, from the keyboard or the mouse, acts on the very
    // item shown. The view's own selection stays unused.
    void currentRowStaysOnItsItem_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("flat") << false;
        QTest::newRow("grouped") << true;
    }
    void currentRowStaysOnItsItem()
    {
        QFETCH(bool, grouped);
        const QString folder =
            m_dir.path() + (grouped ? QStringLiteral("/current-grouped") : QStringLiteral("/current-flat"));
        Analysis analysis(AnalysisGroup::deviceSupport);
        QHash<QString, AnalysisItem> made;
        const auto add = [&](const QString &name, quint64 size) {
            Fixture::makeDir(folder + QLatin1Char('/') + name);
            made.insert(name,
                        item(name, size, grouped ? std::optional<QString>(QStringLiteral("g")) : std::nullopt, folder));
            analysis.addItem(made[name]);
        };
        for (const char *name : {"A", "B", "C", "D"})
            add(QLatin1String(name), 100 - 10 * analysis.items().size());
        ShownList list(analysis);
        auto *view = qobject_cast<ResultsListView *>(list.view.listView());
        QVERIFY(view);
        ResultsModel &model = *list.view.model();
        const auto current = [&] {
            const AnalysisItem *shown = model.item(view->currentRow());
            return shown ? shown->displayName : QString();
        };
        view->setCurrent(model.indexOfItem(made["C"].id).row(), ItemRow::Button::trash);
        QCOMPARE(current(), QStringLiteral("C"));

        // A row above goes (the Trash), comes (a run), comes back (Undo),
        // and the rows that came are shown.
        list.view.trashItem(made["A"].path);
        QCOMPARE(current(), QStringLiteral("C"));
        add(QStringLiteral("Big"), 1000);
        QCOMPARE(current(), QStringLiteral("C"));
        QVERIFY(analysis.restoreTrashedItem(made["A"]));
        QCOMPARE(current(), QStringLiteral("C"));
        model.refresh();
        QCOMPARE(model.rowCount(), grouped ? 6 : 5);
        QCOMPARE(current(), QStringLiteral("C"));
        QVERIFY(!view->currentIndex().isValid());
        QVERIFY(!view->selectionModel()->hasSelection());

        // A press on the current row's button takes that very item.
        QVERIFY(view->press(view->currentRow(), view->currentButton()));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/C")));
        for (const char *name : {"B", "D", "Big"})
            QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name)));
        // Its neighbour took its place; a click there takes it, as shown.
        QCOMPARE(current(), QStringLiteral("D"));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.view.trashButtonRect(model.index(view->currentRow())).center());
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/D")));
        // A group keeps the order items came in until it is sorted.
        QCOMPARE(rows(model), grouped ? (QStringList{"# g", "A", "B", "Big"}) : (QStringList{"Big", "A", "B"}));
    }

    // When the lists shrink (a new run empties them) the rows go at once:
    // drawing right then shows only items still in the lists.
    void drawingRightAfterListsShrank_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("flat") << false;
        QTest::newRow("grouped") << true;
    }
    void drawingRightAfterListsShrank()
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
        QCOMPARE(model.rowCount(), grouped ? 1 + int(analysis.groupedItems().front().items.size()) : 1);
        list.viewport()->repaint();
        QSet<QUuid> live;
        for (const auto &shown : analysis.items())
            live.insert(shown.id);
        for (const auto &group : analysis.groupedItems())
            for (const auto &shown : group.items)
                live.insert(shown.id);
        for (int row = 0; row < model.rowCount(); ++row) {
            if (const AnalysisItem *shown = model.item(row))
                QVERIFY(live.contains(shown->id));
            else
                QVERIFY(grouped && row == 0);
        }
        QCOMPARE(shownRows(model), analysisRows(analysis));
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
        QCOMPARE(rows(*list.view.model()), (QStringList{"# Shop", "# Tiny", "Tiny-def"}));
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
        const QPoint at =
            list.viewport()->mapTo(list.view.window(), list.view.trashButtonRect(list.view.model()->index(0)).center());

        if (how == QLatin1String("double")) {
            // Through the window system, which makes the double-click event.
            QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        } else {
            const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
            const auto send = [&](QEvent::Type type, quint64 time) {
                QMouseEvent event(
                    type, QPointF(list.viewport()->mapFrom(list.view.window(), at)),
                    list.viewport()->mapToGlobal(QPointF(list.viewport()->mapFrom(list.view.window(), at))),
                    Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
                event.setTimestamp(time);
                QApplication::sendEvent(list.viewport(), &event);
            };
            const quint64 start = 1'000'000;
            send(QEvent::MouseButtonPress, start);
            send(QEvent::MouseButtonRelease, start + 5);
            QCoreApplication::processEvents();
            const quint64 second =
                how == QLatin1String("quick") ? start + 5 + quint64(interval) / 2 : start + 5 + quint64(interval) + 1;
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
        QTest::newRow("folder with trailing slash")
            << QStringLiteral("Devices/A1B2/") << QStringLiteral("Devices/A1B2");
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

    // A build folder's name ("Project-" and 28 lowercase letters) loses its
    // hash first, from the end; the project's name is cut in the middle only
    // when it does not fit alone. Every other name is cut in the middle.
    // `room` is the text whose width is the width given; `expected` starts
    // with "middle:" for Qt's middle elision of the rest at that width.
    void buildFolderNamesLoseTheirHashFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("expected");
        const QString hash = QStringLiteral("abcdefghijklmnopqrstuvwxyzab");
        const QString project = QStringLiteral("MyVeryLongProjectName");
        const QString name = project + QLatin1Char('-') + hash;
        QTest::newRow("short name, whole")
            << QStringLiteral("App-") + hash << QStringLiteral("App-") + hash << QStringLiteral("App-") + hash;
        QTest::newRow("long project, part of the hash")
            << name << project + QStringLiteral("-abcd…") << project + QStringLiteral("-abcd…");
        QTest::newRow("long project, one letter of the hash")
            << name << project + QStringLiteral("-a…") << project + QStringLiteral("-a…");
        QTest::newRow("long project, none of the hash")
            << name << project + QStringLiteral("-…") << project + QStringLiteral("-…");
        QTest::newRow("project cut in the middle")
            << name << QStringLiteral("MyVeryLong") << QStringLiteral("middle:") + project;
        QTest::newRow("long because of the hash only")
            << QStringLiteral("App-") + hash << QStringLiteral("App-abcdefgh…") << QStringLiteral("App-abcdefgh…");
        QTest::newRow("several dashes: the last one parts the hash")
            << QStringLiteral("My-App-Name-") + hash << QStringLiteral("My-App-Name-ab…")
            << QStringLiteral("My-App-Name-ab…");
        for (const QString &suffix : {hash.toUpper(), hash.left(27), hash.left(26) + QStringLiteral("12"),
                                      hash + QStringLiteral("c"), hash + QStringLiteral("-copy")}) {
            QTest::addRow("not a hash: %s", qPrintable(suffix))
                << project + QLatin1Char('-') + suffix << project + QStringLiteral("-abcd…")
                << QStringLiteral("middle:") + project + QLatin1Char('-') + suffix;
        }
        QTest::newRow("no project") << QLatin1Char('-') + hash << QStringLiteral("-abcdefgh…")
                                    << QStringLiteral("middle:-") + hash;
    }
    void buildFolderNamesLoseTheirHashFirst()
    {
        QFETCH(QString, name);
        QFETCH(QString, room);
        QFETCH(QString, expected);
        const QFontMetrics metrics(QApplication::font());
        const int width = metrics.horizontalAdvance(room);
        if (expected.startsWith(QLatin1String("middle:")))
            expected = metrics.elidedText(expected.mid(7), Qt::ElideMiddle, width);
        const QString cut = elidedName(metrics, name, width);
        QCOMPARE(cut, expected);
        QVERIFY(metrics.horizontalAdvance(cut) <= width);
    }

    // A row cuts a build folder's hash before its project's name: the
    // project's name is drawn as it is when drawn alone.
    void rowsKeepTheProjectName()
    {
        const QString project = QStringLiteral("MyVeryLongProjectName");
        const QString name = project + QStringLiteral("-abcdefghijklmnopqrstuvwxyzab");
        Analysis cut(AnalysisGroup::derivedData);
        cut.addItem(item(name, 1));
        Analysis whole(AnalysisGroup::derivedData);
        whole.addItem(item(project, 1));
        // Too narrow for the whole name, wide enough for the project's.
        ShownList cutList(cut, {400, 300}), wholeList(whole, {400, 300});
        const QRect row = cutList.view.listView()->visualRect(cutList.view.model()->index(0));
        const QRect projectArea(row.topLeft() + QPoint(ItemRow::kPadding, 0),
                                QSize(QFontMetrics(QApplication::font()).horizontalAdvance(project), row.height()));
        QCOMPARE(cutList.viewport()->grab(projectArea).toImage(), wholeList.viewport()->grab(projectArea).toImage());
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
