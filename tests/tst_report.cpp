// The headless report, run as a separate process the way a user runs it.

#include "model/formatting.h"
#include "platform/pathcodec.h"

#include "support/developerfolder.h"
#include "support/fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Result {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QJsonObject category(const QJsonObject &report, const QString &group)
{
    for (const auto &value : report.value("categories").toArray()) {
        if (value.toObject().value("group").toString() == group)
            return value.toObject();
    }
    return {};
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_developer;
    QString m_report;

    // Runs the report; with `unprivilegedReport`, that copy of it as the
    // unprivileged user.
    Result run(const QStringList &arguments, const QString &home, const QString &unprivilegedReport = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        process.setProcessEnvironment(env);
        if (!unprivilegedReport.isEmpty()) {
            process.setWorkingDirectory(home);
            process.setChildProcessModifier([] {
                const gid_t gid = Fixture::kUnprivilegedId;
                if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(Fixture::kUnprivilegedId) != 0)
                    ::_exit(126);
            });
        }
        process.start(unprivilegedReport.isEmpty() ? m_report : unprivilegedReport, arguments);
        if (!process.waitForFinished(60000))
            return {-1, {}, process.errorString().toUtf8()};
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    QString freshHome()
    {
        static int n = 0;
        const QString home = m_dir.filePath(QStringLiteral("home%1").arg(++n));
        Fixture::makeDir(home);
        return home;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_report = qEnvironmentVariable("BRUSHWICK_REPORT");
        if (m_report.isEmpty())
            QSKIP("BRUSHWICK_REPORT names the report executable; run this test through CTest");
        m_developer = m_dir.filePath("Developer");
        DeveloperFolder::build(m_developer);
    }

    void jsonReport()
    {
        const Result r = run({"--json", m_developer}, freshHome());
        QCOMPARE(r.exitCode, 0);
        QJsonParseError error{};
        const QJsonObject report = QJsonDocument::fromJson(r.out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

        QCOMPARE(report.value("developerFolder").toString(), m_developer);
        QVERIFY(report.value("error").isNull());
        const QJsonArray categories = report.value("categories").toArray();
        QStringList groups;
        QStringList titles;
        qint64 total = 0;
        for (const auto &value : categories) {
            const QJsonObject c = value.toObject();
            groups << c.value("group").toString();
            titles << c.value("title").toString();
            QCOMPARE(c.value("skipped").toBool(), false);
            qint64 sum = 0;
            qint64 previous = std::numeric_limits<qint64>::max();
            for (const auto &itemValue : c.value("items").toArray()) {
                const QJsonObject item = itemValue.toObject();
                const qint64 size = item.value("totalSize").toInteger();
                QVERIFY(size <= previous);
                previous = size;
                sum += size;
                QCOMPARE(quint64(size), DeveloperFolder::referenceSize(item.value("path").toString()));
                QVERIFY(QDateTime::fromString(item.value("modifyDate").toString(), Qt::ISODate).isValid());
                QVERIFY(item.value("modifyDate").toString().endsWith('Z'));
            }
            QCOMPARE(c.value("totalSize").toInteger(), sum);
            QCOMPARE(c.value("analyzedCount").toInteger(), c.value("itemsCount").toInteger());
            total += sum;
        }
        QCOMPARE(groups, (QStringList{"deviceSupport", "simulators", "previews", "derivedData", "archives",
                                      "coreSimulatorCaches"}));
        QCOMPARE(titles, (QStringList{"Device Support", "Simulators", "SwiftUI Previews", "DerivedData", "Archives",
                                      "Caches"}));
        QCOMPARE(report.value("totalSize").toInteger(), total);
        QCOMPARE(report.value("itemsCount").toInteger(), 12);
        QCOMPARE(report.value("analyzedCount").toInteger(), 12);

        const QJsonObject caches = category(report, "coreSimulatorCaches");
        const QJsonArray cacheGroups = caches.value("groups").toArray();
        QCOMPARE(cacheGroups.size(), 1);
        QCOMPARE(cacheGroups[0].toObject().value("group").toString(), QStringLiteral("22E238"));
        QCOMPARE(cacheGroups[0].toObject().value("paths").toArray().size(), 2);
        QCOMPARE(caches.value("items").toArray()[0].toObject().value("groupLabel").toString(),
                 QStringLiteral("22E238"));
        const QJsonObject derived = category(report, "derivedData");
        QVERIFY(derived.value("items").toArray()[0].toObject().value("groupLabel").isNull());
        QVERIFY(derived.value("groups").toArray().isEmpty());
    }

    void textReport()
    {
        const Result r = run({m_developer}, freshHome());
        QCOMPARE(r.exitCode, 0);
        const QString text = QString::fromUtf8(r.out);
        for (const char *title : {"Device Support", "Simulators", "SwiftUI Previews", "DerivedData", "Archives", "Caches"})
            QVERIFY2(text.contains(title), title);
        QVERIFY(text.contains("Phone Twelve (iOS 16.4)"));
        QVERIFY(text.contains("[iOS DeviceSupport]"));
        QVERIFY(text.contains(formatSize(DeveloperFolder::referenceSize(m_developer + "/CoreSimulator/Devices/A1B2"))));
        QVERIFY(r.err.isEmpty()); // not a terminal: no progress line
    }

    void notADeveloperFolder()
    {
        QTemporaryDir other;
        const Result r = run({"--json", other.path()}, freshHome());
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.err.contains(other.path().toUtf8()));
    }

    void folderComesFromDefaultsThenHome()
    {
        // The stored folder is used, and the store is left as it was.
        const QString home = freshHome();
        const QString store = home + "/.config/Brushwick/defaults.json";
        Fixture::writeFile(store, QJsonDocument(QJsonObject{{"selectedDeveloperPath", m_developer}}).toJson());
        const QByteArray before = [&] { QFile f(store); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        Result r = run({"--json"}, home);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(r.out).object().value("developerFolder").toString(), m_developer);
        QFile f(store);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);

        // Nothing stored: the home's developer folder; nothing is written.
        const QString bare = freshHome();
        Fixture::makeDir(bare + "/Library/Developer/Xcode/DerivedData/P-1");
        r = run({"--json"}, bare);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(r.out).object().value("developerFolder").toString(),
                 bare + "/Library/Developer/");
        QVERIFY(!QFile::exists(bare + "/.config/Brushwick/defaults.json"));
    }

    void missingCategoriesAreSkipped()
    {
        QTemporaryDir dir;
        Fixture::makeDir(dir.filePath("Xcode/DerivedData/P-1"));
        const Result r = run({"--json", dir.path()}, freshHome());
        QCOMPARE(r.exitCode, 0);
        const QJsonObject report = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(category(report, "simulators").value("skipped").toBool(), true);
        QCOMPARE(category(report, "coreSimulatorCaches").value("skipped").toBool(), true);
        QCOMPARE(category(report, "derivedData").value("skipped").toBool(), false);
        QCOMPARE(category(report, "deviceSupport").value("skipped").toBool(), false);
    }

    // A category folder that cannot be listed is the run's error; an item
    // that cannot be measured is left out. As root the report runs as the
    // unprivileged user, whom the modes below keep out; otherwise the modes
    // keep out the owner too.
    void unreadableFolders()
    {
        // Everything the unprivileged user opens lies here: the build folder
        // and the temporary folder may be private.
        Fixture::SharedTempDir dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.errorString()));
        const QString developer = dir.filePath("Dev");
        Fixture::writeFile(developer + "/Xcode/DerivedData/P-1/f", 10);
        Fixture::writeFile(developer + "/Xcode/Archives/A-1/f", 10);
        // A device whose contents cannot be examined: its entries can be listed
        // but not stat'ed, so its measurement fails.
        Fixture::writeFile(developer + "/CoreSimulator/Devices/OK/f", 20);
        Fixture::writeFile(developer + "/CoreSimulator/Devices/LOCKED/inner/f", 20);
        QVERIFY(QFile::setPermissions(developer + "/CoreSimulator/Devices/LOCKED/inner",
                                      QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadOther |
                                          QFileDevice::ReadGroup));
        QVERIFY(QFile::setPermissions(developer + "/Xcode/DerivedData", QFileDevice::Permissions()));
        const QString home = dir.filePath("home");
        Fixture::makeDir(home);

        QString unprivilegedReport;
        if (Fixture::canDropPrivileges()) {
            // The report is linked against system libraries only, so a copy
            // runs from anywhere.
            unprivilegedReport = dir.filePath("brushwick-report");
            QVERIFY(QFile::copy(m_report, unprivilegedReport));
            QVERIFY(QFile::setPermissions(unprivilegedReport, QFileDevice::Permissions(0x7555)));
        } else if (::access(QFile::encodeName(developer + "/Xcode/DerivedData").constData(), R_OK) == 0) {
            QSKIP("folder permissions do not hold for this user");
        }
        const Result r = run({"--json", developer}, home, unprivilegedReport);
        QVERIFY2(r.exitCode == 1, qPrintable(QStringLiteral("exit status %1: %2").arg(r.exitCode).arg(QString::fromUtf8(r.err))));
        const QJsonObject report = QJsonDocument::fromJson(r.out).object();
        const QString error = report.value("error").toString();
        QVERIFY2(error.contains(developer + "/Xcode/DerivedData"), qPrintable(error));
        QVERIFY2(error.contains("ermission denied"), qPrintable(error));
        QCOMPARE(category(report, "archives").value("items").toArray().size(), 1);

        const QJsonObject simulators = category(report, "simulators");
        QCOMPARE(simulators.value("itemsCount").toInteger(), 2);
        QCOMPARE(simulators.value("analyzedCount").toInteger(), 2);
        const QJsonArray items = simulators.value("items").toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].toObject().value("displayName").toString(), QStringLiteral("OK"));
        QCOMPARE(report.value("analyzedCount").toInteger(), report.value("itemsCount").toInteger());
    }

    void oddNamesPassThrough()
    {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path() + "/Xcode/DerivedData/");
        Fixture::makeDir(dir.filePath("Xcode/DerivedData"));
        QVERIFY(::mkdir((base + "<b>x&amp;<i>\nline \xc3\xa9").constData(), 0755) == 0);
        QVERIFY(::mkdir((base + "bad\xff").constData(), 0755) == 0);
        const Result r = run({"--json", dir.path()}, freshHome());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("\"<b>x&amp;<i>\\nline \xc3\xa9\""), r.out.constData());
        // The byte that is not UTF-8 is kept as an escape, never replaced.
        QVERIFY2(r.out.contains("\"bad\\udcff\""), r.out.constData());
        QVERIFY(!r.out.contains("\xef\xbf\xbd"));

        const Result text = run({dir.path()}, freshHome());
        QVERIFY(text.out.contains("<b>x&amp;<i>\\nline"));
        QVERIFY(text.out.contains("bad\\xff"));
        // QTemporaryDir cannot remove a name that is not UTF-8.
        QVERIFY(::rmdir((base + "bad\xff").constData()) == 0);
    }

    // A folder named on the command line, or a home, whose bytes are not
    // UTF-8 is found as it is. QProcess would re-encode such arguments, so
    // a shell hands the bytes on.
    void pathsThatAreNotUtf8_data()
    {
        QTest::addColumn<bool>("viaHome");
        QTest::newRow("folder argument") << false;
        QTest::newRow("home folder") << true;
    }
    void pathsThatAreNotUtf8()
    {
        QFETCH(bool, viaHome);
        // Removed by bytes, names that are not UTF-8 included.
        Fixture::SharedTempDir dir;
        QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
        const QByteArray root = QFile::encodeName(dir.path()) + "/D\xe9v";
        const QByteArray developer = viaHome ? root + "/Library/Developer" : root;
        // Made by bytes: Qt's own file names cannot spell these.
        QByteArray folder = root;
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        for (const QByteArray &part : (viaHome ? QByteArrayList{"Library", "Developer"} : QByteArrayList{})
                 + QByteArrayList{"Xcode", "DerivedData", "P1"}) {
            folder += '/' + part;
            QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        }
        const int fd = ::open((folder + "/f").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, QByteArray(1000, 'x').constData(), 1000), ssize_t(1000));
        ::close(fd);

        QString octal;
        for (const char c : root)
            octal += QString::asprintf("\\%03o", unsigned(uchar(c)));
        const QString script = viaHome ? QStringLiteral("HOME=$(printf '%1') exec \"$0\" --json").arg(octal)
                                       : QStringLiteral("exec \"$0\" --json \"$(printf '%1')\"").arg(octal);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", freshHome() + "/.config");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, m_report});
        QVERIFY(process.waitForFinished(60000));
        const QByteArray out = process.readAllStandardOutput();
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        const QJsonObject report = QJsonDocument::fromJson(out).object();
        // The escape for the byte 0xE9 comes back as the same lone surrogate.
        QCOMPARE(report.value("developerFolder").toString(),
                 PathCodec::decode(viaHome ? developer + '/' : developer));
        QCOMPARE(report.value("totalSize").toInteger(), 1000);
    }

    void usage()
    {
        Result r = run({"--help"}, freshHome());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("--json"));
        QVERIFY(r.out.contains("Exit status"));
        r = run({"--bogus"}, freshHome());
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
