// brushwick-clean, the program the scheduled clean-up runs, made from its
// template with a stand-in for brushwick-report that records each run's
// arguments: every rule line is one run, in order; words reach the report
// exactly as written, never through a shell; a wrong line does not stop the
// others; the exit status is the highest a run gave; the user's rules win
// over the shipped ones, and only a regular file is read.

#include "support/fixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using Runs = QList<QStringList>;

namespace {

QString sourceFile(const QString &relative)
{
    return qEnvironmentVariable("BRUSHWICK_SOURCE_DIR") + QLatin1Char('/') + relative;
}

// Records its arguments, one run a line, words separated by tabs (a rule
// line cannot hold one). A word "exit=N" makes it exit with N, "exit=TERM"
// die by SIGTERM. It reads standard input to its end, so a program that
// left it on the rules file would lose the lines after.
const char kStandIn[] = R"(#!/bin/sh
status=0
for word; do
    case $word in
    exit=TERM) kill -TERM $$ ;;
    exit=*) status=${word#exit=} ;;
    esac
done
cat >/dev/null
printf '%s\t' "$@" >>"$BRUSHWICK_TEST_LOG"
printf '\n' >>"$BRUSHWICK_TEST_LOG"
exit "$status"
)";

// Long enough for a slow machine; a program that reads a FIFO or an endless
// file never ends, and fails the test rather than hanging it.
constexpr int kRunTimeoutMs = 20000;

} // namespace

class TestClean : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // The program as installed, naming the stand-in and `defaults`.
    QString makeProgram(const QString &defaults)
    {
        QFile source(sourceFile(QStringLiteral("dist/systemd/brushwick-clean.in")));
        if (!source.open(QIODevice::ReadOnly))
            return {};
        QByteArray text = source.readAll();
        text.replace("@BRUSHWICK_CLEAN_REPORT@", Fixture::bytesOf(path(QStringLiteral("bin/brushwick-report"))));
        text.replace("@BRUSHWICK_CLEAN_DEFAULTS@", Fixture::bytesOf(defaults));
        if (text.contains("@BRUSHWICK_"))
            return {};
        const QString program = path(QStringLiteral("libexec/brushwick-clean"));
        Fixture::writeFile(program, text);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return program;
    }

    struct Result {
        int exitCode = -1;
        Runs runs;
        QByteArray output;
    };

    // Runs the program in a working folder with files in it, so that a
    // word globbed would change, and with `environment` on top of ours.
    Result run(const QString &program, const QStringList &environment, const QStringList &unset = {})
    {
        const QString log = path(QStringLiteral("runs.log"));
        QFile::remove(log);
        Fixture::writeFile(log, QByteArray());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("BRUSHWICK_TEST_LOG"), log);
        for (const QString &setting : environment)
            env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        for (const QString &name : unset)
            env.remove(name);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(path(QStringLiteral("work")));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {});
        process.closeWriteChannel();
        Result result;
        if (!process.waitForFinished(kRunTimeoutMs)) {
            process.kill();
            process.waitForFinished();
            result.output = process.readAll() + "\n(did not end within the time allowed)";
            return result;
        }
        result.output = process.readAll();
        if (process.exitStatus() != QProcess::NormalExit)
            return result;
        result.exitCode = process.exitCode();
        const QString recorded = QString::fromUtf8(Fixture::readBytes(Fixture::bytesOf(log)));
        for (const QString &line : recorded.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList words = line.split(QLatin1Char('\t'));
            words.removeLast(); // after the last word's tab
            result.runs << words;
        }
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariable("BRUSHWICK_SOURCE_DIR").isEmpty())
            QSKIP("run through CTest, which names the source folder");
        QVERIFY(m_dir.isValid());
        Fixture::writeFile(path(QStringLiteral("bin/brushwick-report")), QByteArray(kStandIn));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("bin/brushwick-report")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        Fixture::makeDir(path(QStringLiteral("home")));
        Fixture::writeFile(path(QStringLiteral("work/a")), QByteArray("a"));
        Fixture::writeFile(path(QStringLiteral("work/b")), QByteArray("b"));
    }

    void runsEachRuleLine_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<Runs>("runs");
        QTest::addColumn<int>("exitCode");

        const QString t = QStringLiteral("--trash");
        QTest::newRow("in order, blanks and comments skipped")
            << QByteArray("# what follows\n\n \t \n--stale\n   # indented\n--older-than 90\t/dev/x\n"
                          "--larger-than 1G")
            << Runs{{t, QStringLiteral("--stale")},
                    {t, QStringLiteral("--older-than"), QStringLiteral("90"), QStringLiteral("/dev/x")},
                    {t, QStringLiteral("--larger-than"), QStringLiteral("1G")}}
            << 0;
        QTest::newRow("lines from a DOS editor")
            << QByteArray("--stale\r\n\r\n--older-than 7\r\n")
            << Runs{{t, QStringLiteral("--stale")}, {t, QStringLiteral("--older-than"), QStringLiteral("7")}} << 0;
        QTest::newRow("no rule lines") << QByteArray("# nothing to do\n") << Runs{} << 0;
        // A wrong line (2) neither stops the lines after it nor hides a
        // failed move (3) before it.
        QTest::newRow("the highest status of all runs")
            << QByteArray("--stale exit=3\n--older-than x exit=2\n--stale exit=1\n--older-than 9\n")
            << Runs{{t, QStringLiteral("--stale"), QStringLiteral("exit=3")},
                    {t, QStringLiteral("--older-than"), QStringLiteral("x"), QStringLiteral("exit=2")},
                    {t, QStringLiteral("--stale"), QStringLiteral("exit=1")},
                    {t, QStringLiteral("--older-than"), QStringLiteral("9")}}
            << 3;
        QTest::newRow("refused options") << QByteArray(
            "--stale --print0\n--apply=plan.json --stale\n--pin /x\n--unpin\n--plan p\n--older-than 3\n")
                                         << Runs{{t, QStringLiteral("--older-than"), QStringLiteral("3")}} << 2;
        QTest::newRow("words as written, never through a shell")
            << QByteArray("--category * ~ $HOME 'a b' \"c\" a\\b $(touch${IFS}pwned) `touch${IFS}pwned` ;x|y&&z\n")
            << Runs{{t, QStringLiteral("--category"), QStringLiteral("*"), QStringLiteral("~"), QStringLiteral("$HOME"),
                     QStringLiteral("'a"), QStringLiteral("b'"), QStringLiteral("\"c\""), QStringLiteral("a\\b"),
                     QStringLiteral("$(touch${IFS}pwned)"), QStringLiteral("`touch${IFS}pwned`"),
                     QStringLiteral(";x|y&&z")}}
            << 0;
        QTest::newRow("a run ended by a signal ends it") << QByteArray("--stale\n--older-than 1 exit=TERM\n--stale\n")
                                                         << Runs{{t, QStringLiteral("--stale")}} << 128 + 15;
    }

    void runsEachRuleLine()
    {
        QFETCH(QByteArray, rules);
        QFETCH(Runs, runs);
        QFETCH(int, exitCode);
        const QString defaults = path(QStringLiteral("share/clean.conf"));
        Fixture::writeFile(defaults, rules);
        const QString program = makeProgram(defaults);
        QVERIFY(!program.isEmpty());

        const Result result = run(program, {});
        QCOMPARE(result.runs, runs);
        QVERIFY2(result.exitCode == exitCode, result.output.constData());
        QVERIFY(!QFile::exists(path(QStringLiteral("work/pwned"))));
    }

    // Which file the rules come from: the user's, named by XDG_CONFIG_HOME
    // when that is an absolute path, else in ~/.config; the shipped one when
    // the user has none. Each file holds a rule of its own.
    void readsTheUserRulesFirst_data()
    {
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("exitCode");

        const QString xdg = QStringLiteral("xdg/Brushwick/clean.conf");
        const QString home = QStringLiteral("home/.config/Brushwick/clean.conf");
        const QString shipped = QStringLiteral("share/clean.conf");
        QTest::newRow("XDG_CONFIG_HOME") << QStringLiteral("xdg") << QStringList{xdg, home, shipped} << xdg << 0;
        QTest::newRow("~/.config") << QString() << QStringList{xdg, home, shipped} << home << 0;
        QTest::newRow("a relative XDG_CONFIG_HOME is ignored")
            << QStringLiteral("relative") << QStringList{xdg, home, shipped} << home << 0;
        QTest::newRow("none of the user's, none in XDG_CONFIG_HOME")
            << QStringLiteral("xdg") << QStringList{home, shipped} << shipped << 0;
        QTest::newRow("none of the user's") << QString() << QStringList{shipped} << shipped << 0;
        QTest::newRow("no rules at all") << QString() << QStringList{} << QString() << 2;
    }

    void readsTheUserRulesFirst()
    {
        QFETCH(QString, configHome);
        QFETCH(QStringList, files);
        QFETCH(QString, rule);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &file : files)
            Fixture::writeFile(dir.filePath(file), QByteArray("# its path:\n--older-than ") + file.toUtf8() + '\n');
        const QString program = makeProgram(dir.filePath(QStringLiteral("share/clean.conf")));
        QVERIFY(!program.isEmpty());

        QStringList environment{QStringLiteral("HOME=") + dir.filePath(QStringLiteral("home"))};
        if (configHome == QStringLiteral("relative"))
            environment << QStringLiteral("XDG_CONFIG_HOME=xdg");
        else if (!configHome.isEmpty())
            environment << QStringLiteral("XDG_CONFIG_HOME=") + dir.filePath(configHome);
        const Result result = run(program, environment);
        QVERIFY2(result.exitCode == exitCode, result.output.constData());
        const Runs expected =
            rule.isEmpty() ? Runs{} : Runs{{QStringLiteral("--trash"), QStringLiteral("--older-than"), rule}};
        QCOMPARE(result.runs, expected);
    }

    // The user's rules file as something that is not a file to read: a
    // FIFO would leave the program waiting for a writer, a device reading
    // forever. It says so and runs nothing, neither the user's rules nor the
    // shipped ones in their place.
    void readsOnlyARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a link to /dev/zero") << QStringLiteral("/dev/zero");
        QTest::newRow("a link to a FIFO") << QStringLiteral("link to fifo");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("a link to nowhere") << QStringLiteral("nowhere");
    }

    void readsOnlyARegularFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString rules = dir.filePath(QStringLiteral("home/.config/Brushwick/clean.conf"));
        Fixture::makeDir(dir.filePath(QStringLiteral("home/.config/Brushwick")));
        const QByteArray fifo = Fixture::bytesOf(dir.filePath(QStringLiteral("fifo")));
        if (kind == QStringLiteral("fifo")) {
            QCOMPARE(::mkfifo(Fixture::bytesOf(rules).constData(), 0600), 0);
        } else if (kind == QStringLiteral("link to fifo")) {
            QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
            QVERIFY(QFile::link(QString::fromUtf8(fifo), rules));
        } else if (kind == QStringLiteral("folder")) {
            Fixture::makeDir(rules);
        } else if (kind == QStringLiteral("nowhere")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), rules));
        } else {
            QVERIFY(QFile::link(kind, rules));
        }
        const QString defaults = path(QStringLiteral("share/clean.conf"));
        Fixture::writeFile(defaults, QByteArray("--stale\n"));
        const QString program = makeProgram(defaults);
        QVERIFY(!program.isEmpty());

        const Result result = run(program, {QStringLiteral("HOME=") + dir.filePath(QStringLiteral("home"))});
        QVERIFY2(result.exitCode == 2, result.output.constData());
        QCOMPARE(result.runs, Runs{});
        QVERIFY2(result.output.contains("cannot read the rules in " + Fixture::bytesOf(rules)),
                 result.output.constData());
    }

    // The rules shipped: what the README and the manual page promise, each
    // line one run, the comments around them none.
    void shippedRules()
    {
        const QString program = makeProgram(sourceFile(QStringLiteral("dist/systemd/clean.conf")));
        QVERIFY(!program.isEmpty());
        const Result result = run(program, {});
        const QString t = QStringLiteral("--trash");
        QCOMPARE(result.runs, (Runs{{t, QStringLiteral("--stale")},
                                    {t, QStringLiteral("--older-than"), QStringLiteral("90")},
                                    {t, QStringLiteral("--category"), QStringLiteral("deviceSupport"),
                                     QStringLiteral("--keep-newest"), QStringLiteral("2")}}));
        QVERIFY2(result.exitCode == 0, result.output.constData());
    }
};

QTEST_GUILESS_MAIN(TestClean)
#include "tst_clean.moc"
