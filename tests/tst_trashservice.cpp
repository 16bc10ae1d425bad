// The model's trash service: batches of moves to the real Trash (in a home
// of the test's own) and their Undo, and what the analyses then hold. Needs
// no window and knows nothing of the Trash's layout, so the portable flavour
// runs it too; the freedesktop Trash's own cases are tst_trash's.

#include "files/filehelper.h"
#include "model/analysis.h"
#include "model/trashservice.h"
#include "support/fixture.h"
#include "support/items.h"
#include "support/temporaryhome.h"

#include <QCoreApplication>
#include <QDir>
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

QStringList namesOf(const QList<TrashService::MoveOutcome> &outcomes)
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

// Which of the outcomes failed, by name.
template <typename Outcome>
QStringList failedOf(const QList<Outcome> &outcomes)
{
    QStringList out;
    for (const auto &outcome : outcomes) {
        if (!outcome.result)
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
        const TrashError &error = moved.at(1).result.error();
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
            [&](qsizetype index, const TrashService::MoveOutcome &) { finished.append(index); });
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
