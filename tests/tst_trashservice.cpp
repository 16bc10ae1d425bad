// The model's trash service: batches of moves to the real Trash (in a home
// of the test's own) and their Undo, and what the analyses then hold. Needs
// no window and knows nothing of the Trash's layout, so the portable flavour
// runs it too; the freedesktop Trash's own cases are tst_trash's.

#include "files/filehelper.h"
#include "model/analysis.h"
#include "model/trashservice.h"
#include "platform/trashtesting.h"
#include "support/fixture.h"
#include "support/items.h"
#include "support/temporaryhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

using Fixture::bytesOf;
using Fixture::treeOf;
using Items::names;

using Items::Snapshot;

// What happens to the item named "a" at a moment of its move.
enum class Change {
    none,
    exchangedBeforeInfo,   // exchanged with the folder "other" after the first check
    exchangedBeforeRename, // the same, after the last check
    replacedBeforeRename,  // renamed away after the last check, a new folder made in its place
    modifiedBeforeRename,  // its modification time changed after the last check
    exchangedThenRetaken,  // exchanged after the last check, a new folder made in its place after the rename
};

bool exists(const QString &path)
{
    struct stat st{};
    return ::lstat(bytesOf(path).constData(), &st) == 0;
}

// Sets the entry's own modification time (seconds since the epoch).
bool setModified(const QString &path, qint64 seconds)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), 0}};
    return ::utimensat(AT_FDCWD, bytesOf(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

QStringList namesOf(const QList<MoveOutcome> &outcomes)
{
    QStringList out;
    for (const auto &outcome : outcomes)
        out << outcome.item.displayName;
    return out;
}

QStringList namesOf(const QList<TrashService::UndoOutcome> &outcomes)
{
    QStringList out;
    for (const auto &outcome : outcomes)
        out << outcome.item.displayName;
    return out;
}

// Which of the outcomes were refused (or, undone, not put back), by name.
bool refused(const MoveOutcome &outcome)
{
    return !outcome.isMoved();
}
bool refused(const TrashService::UndoOutcome &outcome)
{
    return !outcome.result;
}
template <typename Outcome>
QStringList failedOf(const QList<Outcome> &outcomes)
{
    QStringList out;
    for (const auto &outcome : outcomes) {
        if (refused(outcome))
            out << outcome.item.displayName;
    }
    return out;
}

} // namespace

class TestTrashService : public QObject
{
    Q_OBJECT

    QString m_developer;
    int m_run = 0;

    // Folders a, b, c, d (sizes 40 .. 10, groups x and y) in a developer
    // folder of the row's own, listed in `analysis` as a run finds them,
    // with their modification times as the analysis read them.
    void makeItems(Analysis &analysis)
    {
        const QList<std::pair<QString, QString>> made{{"a", "x"}, {"b", "y"}, {"c", "x"}, {"d", "y"}};
        analysis.setItemsCount(made.size() + 1);
        quint64 size = 40;
        for (const auto &[name, label] : made) {
            const QString path = m_developer + QLatin1Char('/') + name;
            Fixture::writeFile(path + QStringLiteral("/f"), name.toLatin1());
            QVERIFY(setModified(path, 1600000000));
            const auto modified = FileHelper::itemModifyDate(path);
            QVERIFY(modified);
            analysis.addItem(Items::onDisk(path, size, label, m_developer, *modified));
            size -= 10;
        }
        analysis.countFailedItem();
    }

    [[nodiscard]] QString pathOf(const QString &name) const { return m_developer + QLatin1Char('/') + name; }

    // Requests for the items named, in that order, as the analysis holds them.
    static QList<TrashService::Request> requestsFor(Analysis &analysis, const QStringList &wanted,
                                                    bool checkModifyDate = false)
    {
        QList<TrashService::Request> requests;
        for (const QString &name : wanted) {
            for (const AnalysisItem &item : analysis.items()) {
                if (item.displayName == name)
                    requests.append({&analysis, item, checkModifyDate});
            }
        }
        return requests;
    }

private Q_SLOTS:
    void init()
    {
        m_developer = qEnvironmentVariable("HOME") + QStringLiteral("/Developer-%1").arg(++m_run);
        Fixture::makeDir(m_developer);
    }

    // A batch of three moves in the order asked, leaves the analysis as one
    // change each, and is one Undo: put back most recently moved first,
    // which leaves every list, group and total exactly as before.
    void batchIsMovedAndPutBackTogether()
    {
        Analysis analysis(AnalysisGroup::derivedData);
        makeItems(analysis);
        const Snapshot before(analysis);
        const QList<QByteArray> tree = treeOf(bytesOf(m_developer));
        TrashService trash;
        QSignalSpy changes(&trash, &TrashService::changed);
        QList<std::pair<qsizetype, qsizetype>> progress;

        const auto moved = trash.moveBatch(requestsFor(analysis, {"b", "a", "d"}), {},
                                           [&](qsizetype index, qsizetype count) { progress.append({index, count}); });
        QCOMPARE(namesOf(moved), (QStringList{"b", "a", "d"}));
        QCOMPARE(failedOf(moved), QStringList());
        QCOMPARE(progress, (QList<std::pair<qsizetype, qsizetype>>{{0, 3}, {1, 3}, {2, 3}}));
        for (const char *name : {"a", "b", "d"})
            QVERIFY(!exists(pathOf(QLatin1String(name))));
        QCOMPARE(names(analysis.items()), QStringList{"c"});
        QCOMPARE(Items::describeGroups(analysis), (QStringList{"x 20: c", "y 0: "}));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(trash.batchCount(), 1);
        QCOMPARE(names(trash.lastBatch()), (QStringList{"b", "a", "d"}));

        const auto undone = trash.undoLastBatch();
        QVERIFY(undone);
        QCOMPARE(namesOf(*undone), (QStringList{"d", "a", "b"}));
        QCOMPARE(failedOf(*undone), QStringList());
        QCOMPARE(treeOf(bytesOf(m_developer)), tree);
        QVERIFY(Snapshot(analysis) == before);
        QVERIFY(!trash.canUndo());
        QCOMPARE(changes.count(), 2);
        QVERIFY(!trash.undoLastBatch());
        QCOMPARE(changes.count(), 2);
    }

    // A move that cannot be done (the item changed since it was looked at)
    // leaves that item where and as it was, listed; the others still move,
    // and the batch holds only what moved. With the date check, a change of
    // the entry's own modification time alone is such a change; the same
    // time moves.
    void failedMoveLeavesItsItemAndTheRestGoOn_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("checkModifyDate");
        QTest::addColumn<QString>("reason"); // empty: b moves too
        QTest::newRow("nothing changed, date checked") << QStringLiteral("none") << true << QString();
        QTest::newRow("replaced") << QStringLiteral("replaced") << false
                                  << QStringLiteral("changed since it was analysed");
        QTest::newRow("modified, date checked")
            << QStringLiteral("modified") << true << QStringLiteral("modified since it was planned");
        QTest::newRow("modified, date not checked") << QStringLiteral("modified") << false << QString();
    }
    void failedMoveLeavesItsItemAndTheRestGoOn()
    {
        QFETCH(QString, change);
        QFETCH(bool, checkModifyDate);
        QFETCH(QString, reason);
        Analysis analysis(AnalysisGroup::derivedData);
        makeItems(analysis);
        const QString b = pathOf(QStringLiteral("b"));
        if (change == QLatin1String("replaced")) {
            QVERIFY(QDir().rename(b, b + QStringLiteral(".old")));
            Fixture::writeFile(b + QStringLiteral("/f"), QByteArray("new"));
            QVERIFY(setModified(b, 1600000000));
        } else if (change == QLatin1String("modified")) {
            Fixture::writeFile(b + QStringLiteral("/g"), QByteArray("added"));
            QVERIFY(setModified(b, 1600000001));
        }
        const QList<QByteArray> bTree = treeOf(bytesOf(b));
        const AnalysisItem bItem = analysis.items().at(1);
        TrashService trash;

        const auto moved = trash.moveBatch(requestsFor(analysis, {"a", "b", "c"}, checkModifyDate));
        QCOMPARE(namesOf(moved), (QStringList{"a", "b", "c"}));
        QVERIFY(!exists(pathOf(QStringLiteral("a"))));
        QVERIFY(!exists(pathOf(QStringLiteral("c"))));
        if (reason.isEmpty()) {
            QCOMPARE(failedOf(moved), QStringList());
            QVERIFY(!exists(b));
            QCOMPARE(names(trash.lastBatch()), (QStringList{"a", "b", "c"}));
            return;
        }
        QCOMPARE(failedOf(moved), QStringList{"b"});
        const TrashError &error = moved.at(1).reason;
        QVERIFY2(error.description.startsWith(
                     QStringLiteral("The item \u201C%1\u201D couldn\u2019t be moved to the Trash: ").arg(b)),
                 qPrintable(error.description));
        QVERIFY2(error.description.contains(reason), qPrintable(error.description));
        QCOMPARE(treeOf(bytesOf(b)), bTree);
        QCOMPARE(names(analysis.items()), (QStringList{"b", "d"}));
        QCOMPARE(analysis.items().at(0), bItem);
        QCOMPARE(names(trash.lastBatch()), (QStringList{"a", "c"}));

        const auto undone = trash.undoLastBatch();
        QVERIFY(undone);
        QCOMPARE(namesOf(*undone), (QStringList{"c", "a"}));
        QCOMPARE(failedOf(*undone), QStringList());
        QCOMPARE(names(analysis.items()), (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(treeOf(bytesOf(b)), bTree);
    }

    // A stop asked for during a move ends the batch after it: that move
    // completes and is kept for Undo, the rest are not tried.
    void stopEndsTheBatchBetweenMoves()
    {
        Analysis analysis(AnalysisGroup::derivedData);
        makeItems(analysis);
        const QList<QByteArray> cTree = treeOf(bytesOf(pathOf(QStringLiteral("c"))));
        TrashService trash;
        bool stopAsked = false;
        QList<qsizetype> started;
        QList<qsizetype> finished;

        const auto moved = trash.moveBatch(
            requestsFor(analysis, {"a", "b", "c", "d"}), [&] { return stopAsked; },
            [&](qsizetype index, qsizetype) {
                started.append(index);
                // As a signal arriving while the second move runs.
                stopAsked = index == 1;
            },
            [&](qsizetype index, const MoveOutcome &) { finished.append(index); });
        QCOMPARE(namesOf(moved), (QStringList{"a", "b"}));
        QCOMPARE(failedOf(moved), QStringList());
        QCOMPARE(started, (QList<qsizetype>{0, 1}));
        QCOMPARE(finished, (QList<qsizetype>{0, 1}));
        QVERIFY(!exists(pathOf(QStringLiteral("a"))));
        QVERIFY(!exists(pathOf(QStringLiteral("b"))));
        QCOMPARE(treeOf(bytesOf(pathOf(QStringLiteral("c")))), cTree);
        QVERIFY(exists(pathOf(QStringLiteral("d"))));
        QCOMPARE(names(analysis.items()), (QStringList{"c", "d"}));
        QCOMPARE(names(trash.lastBatch()), (QStringList{"a", "b"}));

        // A stop before the first move moves nothing and makes no batch.
        QSignalSpy changes(&trash, &TrashService::changed);
        QVERIFY(trash.moveBatch(requestsFor(analysis, {"c"}), [] { return true; }).isEmpty());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(trash.batchCount(), 1);
        QVERIFY(exists(pathOf(QStringLiteral("c"))));
    }

    // A batch opened once and moved in three calls is one batch, which one
    // Undo puts back whole; a batch of one moved between two of the calls
    // stays apart and, being more recent, is undone first. An opened batch
    // is no batch until something moves. After the Undo the old id forms a
    // new batch, which the next call with it joins.
    void batchMovedInSeveralCallsIsOneUndo()
    {
        Analysis analysis(AnalysisGroup::derivedData);
        makeItems(analysis);
        const Snapshot before(analysis);
        const QList<QByteArray> tree = treeOf(bytesOf(m_developer));
        TrashService trash;
        const quint64 batch = trash.beginBatch();
        QVERIFY(!trash.canUndo());
        QCOMPARE(failedOf(trash.moveIntoBatch(batch, requestsFor(analysis, {"a"}))), QStringList());
        QCOMPARE(failedOf(trash.moveIntoBatch(batch, requestsFor(analysis, {"b"}))), QStringList());
        QVERIFY(trash.moveItem(analysis, requestsFor(analysis, {"d"}).constFirst().item));
        QCOMPARE(failedOf(trash.moveIntoBatch(batch, requestsFor(analysis, {"c"}))), QStringList());
        QCOMPARE(trash.batchCount(), 2);
        QCOMPARE(names(trash.lastBatch()), QStringList{"d"});
        QVERIFY(trash.undoLastBatch());
        QCOMPARE(names(trash.lastBatch()), (QStringList{"a", "b", "c"}));

        const auto undone = trash.undoLastBatch();
        QVERIFY(undone);
        QCOMPARE(namesOf(*undone), (QStringList{"c", "b", "a"}));
        QCOMPARE(failedOf(*undone), QStringList());
        QVERIFY(!trash.canUndo());
        QCOMPARE(treeOf(bytesOf(m_developer)), tree);
        QVERIFY(Snapshot(analysis) == before);

        QCOMPARE(failedOf(trash.moveIntoBatch(batch, requestsFor(analysis, {"a"}))), QStringList());
        QCOMPARE(failedOf(trash.moveIntoBatch(batch, requestsFor(analysis, {"b"}))), QStringList());
        QCOMPARE(trash.batchCount(), 1);
        QCOMPARE(names(trash.lastBatch()), (QStringList{"a", "b"}));
        QVERIFY(trash.undoLastBatch());
        QVERIFY(!trash.canUndo());
        QCOMPARE(treeOf(bytesOf(m_developer)), tree);
    }

    // Undo takes the batches most recent first, each whole.
    void undoTakesTheNewerBatchFirst()
    {
        Analysis analysis(AnalysisGroup::derivedData);
        makeItems(analysis);
        const Snapshot before(analysis);
        TrashService trash;
        QCOMPARE(failedOf(trash.moveBatch(requestsFor(analysis, {"a", "c"}))), QStringList());
        QVERIFY(trash.moveItem(analysis, analysis.items().at(0))); // b
        QCOMPARE(trash.batchCount(), 2);
        QCOMPARE(names(trash.lastBatch()), QStringList{"b"});

        auto undone = trash.undoLastBatch();
        QVERIFY(undone);
        QCOMPARE(namesOf(*undone), QStringList{"b"});
        QCOMPARE(names(analysis.items()), (QStringList{"b", "d"}));
        QVERIFY(exists(pathOf(QStringLiteral("b"))));
        QVERIFY(!exists(pathOf(QStringLiteral("a"))));
        QCOMPARE(names(trash.lastBatch()), (QStringList{"a", "c"}));

        undone = trash.undoLastBatch();
        QVERIFY(undone);
        QCOMPARE(namesOf(*undone), (QStringList{"c", "a"}));
        QCOMPARE(failedOf(*undone), QStringList());
        QVERIFY(Snapshot(analysis) == before);
        QVERIFY(!trash.canUndo());
    }

    // An item whose place is taken stays in its batch for a later Undo; the
    // others come back. Once the place is free, the same Undo brings it.
    void takenPlaceStaysForALaterUndo()
    {
        Analysis analysis(AnalysisGroup::derivedData);
        makeItems(analysis);
        const Snapshot before(analysis);
        const QList<QByteArray> tree = treeOf(bytesOf(m_developer));
        TrashService trash;
        QCOMPARE(failedOf(trash.moveBatch(requestsFor(analysis, {"a", "b", "c"}))), QStringList());
        const QString b = pathOf(QStringLiteral("b"));
        Fixture::writeFile(b, QByteArray("someone else's"));
        QSignalSpy changes(&trash, &TrashService::changed);

        const auto undone = trash.undoLastBatch();
        QVERIFY(undone);
        QCOMPARE(namesOf(*undone), (QStringList{"c", "b", "a"}));
        QCOMPARE(failedOf(*undone), QStringList{"b"});
        QCOMPARE(undone->at(1).result.error().kind, RestoreError::Kind::taken);
        QCOMPARE(Fixture::readBytes(bytesOf(b)), QByteArray("someone else's"));
        QCOMPARE(names(analysis.items()), (QStringList{"a", "c", "d"}));
        QCOMPARE(changes.count(), 1);
        QVERIFY(trash.canUndo());
        QCOMPARE(names(trash.lastBatch()), QStringList{"b"});

        QVERIFY(QFile::remove(b));
        const auto retried = trash.undoLastBatch();
        QVERIFY(retried);
        QCOMPARE(namesOf(*retried), QStringList{"b"});
        QCOMPARE(failedOf(*retried), QStringList());
        QCOMPARE(treeOf(bytesOf(m_developer)), tree);
        QVERIFY(Snapshot(analysis) == before);
        QVERIFY(!trash.canUndo());
    }

    // An item requested with no analysis (from a plan) moves and comes back
    // on disk only: no list changes. One moved from an analysis that no
    // longer exists is not touched on disk by Undo, and leaves its batch.
    void itemsOfNoAnalysisChangeOnlyTheDisk()
    {
        auto analysis = std::make_unique<Analysis>(AnalysisGroup::derivedData);
        makeItems(*analysis);
        const Snapshot before(*analysis);
        const QList<QByteArray> tree = treeOf(bytesOf(m_developer));
        QList<TrashService::Request> requests = requestsFor(*analysis, {"b", "a"});
        requests[1].analysis = nullptr;
        TrashService trash;

        const auto moved = trash.moveBatch(requests);
        QCOMPARE(failedOf(moved), QStringList());
        QVERIFY(!exists(pathOf(QStringLiteral("a"))));
        QVERIFY(!exists(pathOf(QStringLiteral("b"))));
        QCOMPARE(names(analysis->items()), (QStringList{"a", "c", "d"}));
        const auto undone = trash.undoLastBatch();
        QVERIFY(undone);
        QCOMPARE(namesOf(*undone), (QStringList{"a", "b"}));
        QCOMPARE(failedOf(*undone), QStringList());
        QCOMPARE(treeOf(bytesOf(m_developer)), tree);
        QVERIFY(Snapshot(*analysis) == before);

        // Again, and the analysis goes before the Undo.
        QCOMPARE(failedOf(trash.moveBatch(requests)), QStringList());
        analysis.reset();
        const auto orphaned = trash.undoLastBatch();
        QVERIFY(orphaned);
        QCOMPARE(namesOf(*orphaned), (QStringList{"a", "b"}));
        QCOMPARE(failedOf(*orphaned), QStringList{"b"});
        QCOMPARE(orphaned->at(1).result.error().kind, RestoreError::Kind::other);
        QVERIFY(exists(pathOf(QStringLiteral("a"))));
        QVERIFY(!exists(pathOf(QStringLiteral("b"))));
        QVERIFY(!trash.canUndo());
    }

    // A move takes only the object it checked, whatever takes the item's
    // name while the move is under way (a build tool replacing a folder in
    // place): checked last, just before the rename, and again in the Trash
    // after it; what turns out to be another object goes back where it
    // was, and the item is skipped as changed. Only when its name was taken
    // once more does it stay in the Trash, restorable, the failure saying
    // where. Made certain by the Trash's hook, never by timing.
    void moveTakesOnlyTheObjectChecked_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("planned");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        const int moved = int(MoveOutcome::Kind::moved);
        const int skipped = int(MoveOutcome::Kind::skipped);
        const QString changed = QStringLiteral("it changed since it was analysed.");
        QTest::newRow("nothing changes") << int(Change::none) << true << moved << QString();
        QTest::newRow("exchanged as its info is written")
            << int(Change::exchangedBeforeInfo) << false << skipped << changed;
        QTest::newRow("exchanged just before the rename")
            << int(Change::exchangedBeforeRename) << false << skipped << changed;
        QTest::newRow("replaced just before the rename")
            << int(Change::replacedBeforeRename) << false << skipped << changed;
        QTest::newRow("planned, modified just before the rename")
            << int(Change::modifiedBeforeRename) << true << skipped
            << QStringLiteral("it was modified since it was planned.");
        QTest::newRow("analysed, modified just before the rename: it still moves")
            << int(Change::modifiedBeforeRename) << false << moved << QString();
        QTest::newRow("exchanged, its name taken again after the rename")
            << int(Change::exchangedThenRetaken) << false << int(MoveOutcome::Kind::failed)
            << QStringLiteral("it cannot be put back (something new stands at its place): it is in the Trash as ");
    }
    void moveTakesOnlyTheObjectChecked()
    {
        QFETCH(int, change);
        QFETCH(bool, planned);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        const QString item = pathOf(QStringLiteral("a"));
        const QString other = pathOf(QStringLiteral("other"));
        Analysis analysis(AnalysisGroup::derivedData);
        makeItems(analysis);
        Fixture::writeFile(other + QStringLiteral("/f"), QByteArray("other"));
        // Three renames: as an exchange, on every system.
        const auto exchange = [&] {
            const QString spare = pathOf(QStringLiteral("spare"));
            return QDir().rename(item, spare) && QDir().rename(other, item) && QDir().rename(spare, other);
        };
        const auto hook = [&](TrashTesting::Moment moment, const QString &path, const QString &) {
            if (path != item)
                return;
            bool done = true;
            switch (Change(change)) {
            case Change::none:
                break;
            case Change::exchangedBeforeInfo:
                if (moment == TrashTesting::Moment::beforeInfo)
                    done = exchange();
                break;
            case Change::exchangedBeforeRename:
            case Change::exchangedThenRetaken:
                if (moment == TrashTesting::Moment::beforeRename)
                    done = exchange();
                else if (moment == TrashTesting::Moment::afterRename && Change(change) == Change::exchangedThenRetaken)
                    Fixture::writeFile(item + QStringLiteral("/f"), QByteArray("after"));
                break;
            case Change::replacedBeforeRename:
                if (moment == TrashTesting::Moment::beforeRename) {
                    done = QDir().rename(item, other + QStringLiteral("-a"));
                    Fixture::writeFile(item + QStringLiteral("/f"), QByteArray("new"));
                }
                break;
            case Change::modifiedBeforeRename:
                if (moment == TrashTesting::Moment::beforeRename)
                    done = setModified(item, 1700000000);
                break;
            }
            if (!done)
                qFatal("the change could not be made");
        };
        // A Trash of the row's own, so only this row's moves are in it.
        const QString data = qEnvironmentVariable("HOME") + QStringLiteral("/data-%1").arg(m_run);
        Fixture::makeDir(data);
        qputenv("XDG_DATA_HOME", bytesOf(data));
        TrashTesting::setHook(hook);
        const auto restore = qScopeGuard([] {
            TrashTesting::setHook({});
            qunsetenv("XDG_DATA_HOME");
        });

        TrashService trash;
        const QList<MoveOutcome> outcomes = trash.moveBatch(requestsFor(analysis, {"a"}, planned));
        TrashTesting::setHook({});
        QCOMPARE(outcomes.size(), 1);
        const MoveOutcome &outcome = outcomes.constFirst();
        QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(outcome.category, std::optional(AnalysisGroup::derivedData));

        const QString trashFiles = data + QStringLiteral("/Trash/files");
        const QString trashInfo = data + QStringLiteral("/Trash/info");
        const auto inTrash = [&](const QByteArray &marker) {
            const QDir files(trashFiles);
            for (const QString &name : files.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (Fixture::readBytes(bytesOf(files.filePath(name) + QStringLiteral("/f"))) == marker)
                    return files.filePath(name);
            }
            return QString();
        };
        const auto markerAt = [](const QString &folder) { return Fixture::readBytes(bytesOf(folder + "/f")); };
        switch (MoveOutcome::Kind(kind)) {
        case MoveOutcome::Kind::moved:
            QVERIFY(!exists(item));
            QVERIFY(!inTrash("a").isEmpty());
            QCOMPARE(markerAt(other), QByteArray("other"));
            QVERIFY(trash.canUndo());
            return;
        case MoveOutcome::Kind::skipped:
            QVERIFY2(outcome.reason.description.endsWith(reason), qPrintable(outcome.reason.description));
            QVERIFY(outcome.reason.description.contains(item));
            // Nothing in the Trash, and everything where the change left it.
            QVERIFY(inTrash("a").isEmpty());
            QVERIFY(inTrash("other").isEmpty());
            QVERIFY(inTrash("new").isEmpty());
            if (Change(change) == Change::replacedBeforeRename) {
                QCOMPARE(markerAt(item), QByteArray("new"));
                QCOMPARE(markerAt(other + QStringLiteral("-a")), QByteArray("a"));
            } else if (Change(change) == Change::modifiedBeforeRename) {
                QCOMPARE(markerAt(item), QByteArray("a"));
            } else {
                QCOMPARE(markerAt(item), QByteArray("other"));
                QCOMPARE(markerAt(other), QByteArray("a"));
            }
#ifndef BRUSHWICK_PORTABLE
            QCOMPARE(QDir(trashInfo).entryList(QDir::Files), QStringList());
#endif
            break;
        case MoveOutcome::Kind::failed: {
            // The other object stays in the Trash, restorable, and the
            // reason names exactly where.
            const QString left = inTrash("other");
            QVERIFY(!left.isEmpty());
            QVERIFY2(outcome.reason.description.contains(reason + QStringLiteral("\u201C%1\u201D").arg(left)),
                     qPrintable(outcome.reason.description));
            QCOMPARE(markerAt(item), QByteArray("after"));
            QCOMPARE(markerAt(other), QByteArray("a"));
#ifndef BRUSHWICK_PORTABLE
            QCOMPARE(QDir(trashInfo).entryList(QDir::Files),
                     QStringList{QFileInfo(left).fileName() + QStringLiteral(".trashinfo")});
#endif
            break;
        }
        }
        Q_UNUSED(trashInfo);
        QVERIFY(!trash.canUndo());
        QCOMPARE(names(analysis.items()), (QStringList{"a", "b", "c", "d"}));
    }
};

int main(int argc, char *argv[])
{
    // The user's real Trash is never touched here.
    const TemporaryHome home(TemporaryHome::Data::withDataFolder);
    if (!home.isValid())
        return 2;
    QCoreApplication app(argc, argv);
    TestTrashService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trashservice.moc"
