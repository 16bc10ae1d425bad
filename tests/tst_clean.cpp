// brushwick-clean, the program the scheduled clean-up runs, made from its
// template with a stand-in for brushwick-report that records each run's
// arguments: every rule line is one run, in order; words reach the report
// exactly as written, never through a shell; a wrong line does not stop the
// others; the exit status is the worst a run gave; the user's rules win
// over the shipped ones, and only a regular file is read. What it logs: a
// short line per rule, the report's errors, with priorities for the
// journal; and a stop lets the run under way end and be logged.

#include "support/fixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using Runs = QList<QStringList>;

namespace {

QString sourceFile(const QString &relative)
{
    return qEnvironmentVariable("BRUSHWICK_SOURCE_DIR") + QLatin1Char('/') + relative;
}

// Records its arguments, one run a line, words separated by tabs (a rule
// line cannot hold one). It reads standard input to its end, so a program
// that left it on the rules file would lose the lines after. It prints a
// listing on standard output and, on standard error, what the words ask for,
// as the report words it: "moved=N" items moved, "skip" one skipped,
// "fail" one that failed, "error" a wrong argument, then "summary" its
// summary or "nothing" the one of a run that selected nothing. "exit=N"
// makes it exit with N, "exit=TERM" die by SIGTERM. "stop" makes it wait for
// SIGHUP, SIGINT or SIGTERM, then move one more item, print its summary and
// end by that signal, as the report does when stopped in the middle.
const char kStandIn[] = R"(#!/bin/sh
status=0
moved=0
skipped=0
failed=0
cat >/dev/null
printf '%s\t' "$@" >>"$BRUSHWICK_TEST_LOG"
printf '\n' >>"$BRUSHWICK_TEST_LOG"
echo "Developer folder: /dev/x"
for word; do
    case $word in
    moved=*)
        while [ "$moved" -lt "${word#moved=}" ]; do
            moved=$((moved + 1))
            echo "brushwick-report: moved to the Trash: /dev/x/Xcode/DerivedData/P$moved" >&2
        done ;;
    skip)
        skipped=$((skipped + 1))
        echo "brushwick-report: skipped, no longer as analysed: The item “/dev/x/Xcode/Archives/A” changed since it was analysed." >&2 ;;
    fail)
        failed=$((failed + 1))
        echo "brushwick-report: The item “/dev/x/Xcode/Archives/B” couldn’t be moved to the Trash: Permission denied." >&2 ;;
    error) echo 'brushwick-report: unknown category "x"' >&2 ;;
    summary) echo "brushwick-report: summary: moved $moved items (${moved}K), skipped $skipped, failed $failed" >&2 ;;
    nothing) echo "brushwick-report: summary: nothing selected, nothing moved" >&2 ;;
    stop)
        for signal in HUP INT TERM; do
            trap "stopped=$signal" $signal
        done
        : >"$BRUSHWICK_TEST_LOG.waiting"
        while [ -z "${stopped-}" ]; do
            sleep 10 >/dev/null 2>&1 &
            wait $!
        done
        kill $! 2>/dev/null
        echo "brushwick-report: moved to the Trash: /dev/x/Xcode/DerivedData/Last" >&2
        echo "brushwick-report: summary: moved 1 item (1K), skipped 0, failed 0" >&2
        trap - $stopped
        kill -s $stopped $$ ;;
    exit=TERM) kill -TERM $$ ;;
    exit=*) status=${word#exit=} ;;
    esac
done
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

    // The program with the shipped rules being `rules`.
    QString makeProgramWithRules(const QByteArray &rules)
    {
        const QString defaults = path(QStringLiteral("share/clean.conf"));
        Fixture::writeFile(defaults, rules);
        return makeProgram(defaults);
    }

    struct Result {
        int exitCode = -1;
        Runs runs;
        QByteArray output;
    };

    // What the output goes to, as journald's stream would be named to the
    // program in JOURNAL_STREAM: "device:inode".
    static QByteArray streamName(const QString &file)
    {
        struct stat status{};
        if (::stat(Fixture::bytesOf(file).constData(), &status) != 0)
            return {};
        return QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino));
    }

    enum class Stream { none, journal, other };

    // Starts the program in a working folder with files in it, so that a
    // word globbed would change, with `environment` on top of ours, in a
    // process group of its own (as a service's cgroup is stopped as one),
    // both outputs to one file. With Stream::journal that file is named as
    // the journal's stream; with Stream::other another file is.
    void start(QProcess &process, const QString &program, const QStringList &environment, Stream stream = Stream::none)
    {
        const QString log = path(QStringLiteral("runs.log"));
        QFile::remove(log);
        QFile::remove(log + QStringLiteral(".waiting"));
        Fixture::writeFile(log, QByteArray());
        const QString output = path(QStringLiteral("output.log"));
        Fixture::writeFile(output, QByteArray());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("JOURNAL_STREAM"));
        env.insert(QStringLiteral("BRUSHWICK_TEST_LOG"), log);
        if (stream != Stream::none)
            env.insert(QStringLiteral("JOURNAL_STREAM"),
                       QString::fromLatin1(streamName(stream == Stream::journal ? output : log)));
        for (const QString &setting : environment)
            env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(path(QStringLiteral("work")));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(output);
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start(program, {});
    }

    Result finish(QProcess &process)
    {
        Result result;
        const bool ended = process.waitForFinished(kRunTimeoutMs);
        if (!ended) {
            ::kill(-pid_t(process.processId()), SIGKILL);
            process.waitForFinished();
        }
        result.output = Fixture::readBytes(Fixture::bytesOf(path(QStringLiteral("output.log"))));
        if (!ended) {
            result.output += "\n(did not end within the time allowed)";
            return result;
        }
        if (process.exitStatus() != QProcess::NormalExit)
            return result;
        result.exitCode = process.exitCode();
        const QString recorded =
            QString::fromUtf8(Fixture::readBytes(Fixture::bytesOf(path(QStringLiteral("runs.log")))));
        for (const QString &line : recorded.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList words = line.split(QLatin1Char('\t'));
            words.removeLast(); // after the last word's tab
            result.runs << words;
        }
        return result;
    }

    Result run(const QString &program, const QStringList &environment, Stream stream = Stream::none)
    {
        QProcess process;
        start(process, program, environment, stream);
        return finish(process);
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
        // Items skipped because they changed (5) rank below every failure,
        // before or after it, and above a clean run.
        QTest::newRow("skipped items below a failure after them")
            << QByteArray("--stale exit=5\n--stale exit=1\n")
            << Runs{{t, QStringLiteral("--stale"), QStringLiteral("exit=5")},
                    {t, QStringLiteral("--stale"), QStringLiteral("exit=1")}}
            << 1;
        QTest::newRow("skipped items below a failure before them")
            << QByteArray("--stale exit=4\n--stale exit=5\n")
            << Runs{{t, QStringLiteral("--stale"), QStringLiteral("exit=4")},
                    {t, QStringLiteral("--stale"), QStringLiteral("exit=5")}}
            << 4;
        QTest::newRow("skipped items above clean runs")
            << QByteArray("--stale\n--stale exit=5\n--stale\n")
            << Runs{{t, QStringLiteral("--stale")},
                    {t, QStringLiteral("--stale"), QStringLiteral("exit=5")},
                    {t, QStringLiteral("--stale")}}
            << 5;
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
        QTest::newRow("a run ended by a signal ends it")
            << QByteArray("--stale\n--older-than 1 exit=TERM\n--stale\n")
            << Runs{{t, QStringLiteral("--stale")},
                    {t, QStringLiteral("--older-than"), QStringLiteral("1"), QStringLiteral("exit=TERM")}}
            << 128 + 15;
    }

    void runsEachRuleLine()
    {
        QFETCH(QByteArray, rules);
        QFETCH(Runs, runs);
        QFETCH(int, exitCode);
        const QString program = makeProgramWithRules(rules);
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
        const QString program = makeProgramWithRules("--stale\n");
        QVERIFY(!program.isEmpty());

        const Result result = run(program, {QStringLiteral("HOME=") + dir.filePath(QStringLiteral("home"))});
        QVERIFY2(result.exitCode == 2, result.output.constData());
        QCOMPARE(result.runs, Runs{});
        QVERIFY2(result.output.contains("cannot read the rules in " + Fixture::bytesOf(rules)),
                 result.output.constData());
    }

    // Per rule line, one short line: the report's summary after the line's
    // number and words, never its listing nor the items it moved; its other
    // lines before it with the line's number, and its status when not 0.
    // Each line with its priority, as journald reads it.
    void logsEachRuleInShort_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QByteArrayList>("log");

        QTest::newRow("moved items counted in the summary")
            << QByteArray("--stale moved=3 summary")
            << QByteArrayList{"<6>line 1 (--stale moved=3 summary): moved 3 items (3K), skipped 0, failed 0"};
        // More than a pipe holds at once, all of it read.
        QTest::newRow("many moved items")
            << QByteArray("--stale moved=20000 summary")
            << QByteArrayList{
                   "<6>line 1 (--stale moved=20000 summary): moved 20000 items (20000K), skipped 0, failed 0"};
        QTest::newRow("nothing selected")
            << QByteArray("--category archives nothing")
            << QByteArrayList{"<6>line 1 (--category archives nothing): nothing selected, nothing moved"};
        QTest::newRow("a skip a notice, a failure a warning")
            << QByteArray("--stale moved=1 skip fail summary exit=3")
            << QByteArrayList{"<5>line 1: skipped, no longer as analysed: The item “/dev/x/Xcode/Archives/A” changed "
                              "since it was analysed.",
                              "<4>line 1: The item “/dev/x/Xcode/Archives/B” couldn’t be moved to the Trash: "
                              "Permission denied.",
                              "<4>line 1 (--stale moved=1 skip fail summary exit=3): moved 1 items (1K), skipped 1, "
                              "failed 1",
                              "<4>line 1 (--stale moved=1 skip fail summary exit=3): brushwick-report exited with "
                              "status 3"};
        QTest::newRow("skipped items a notice")
            << QByteArray("--stale moved=2 skip summary exit=5")
            << QByteArrayList{
                   "<5>line 1: skipped, no longer as analysed: The item “/dev/x/Xcode/Archives/A” changed "
                   "since it was analysed.",
                   "<6>line 1 (--stale moved=2 skip summary exit=5): moved 2 items (2K), skipped 1, failed 0",
                   "<5>line 1 (--stale moved=2 skip summary exit=5): brushwick-report exited with status 5 "
                   "(items skipped)"};
        QTest::newRow("an error before anything was selected")
            << QByteArray("--category x error exit=2")
            << QByteArrayList{"<4>line 1: unknown category \"x\"",
                              "<4>line 1 (--category x error exit=2): brushwick-report exited with status 2"};
        // A report killed in the middle still moved what it printed.
        QTest::newRow("a report that ended without its summary")
            << QByteArray("--stale moved=2 exit=TERM")
            << QByteArrayList{"<6>line 1 (--stale moved=2 exit=TERM): moved 2 items; no summary from brushwick-report",
                              "<4>line 1 (--stale moved=2 exit=TERM): brushwick-report exited with status 143",
                              "<4>stopped by a signal"};
        QTest::newRow("a refused line") << QByteArray(
            "--pin x") << QByteArrayList{"<4>line 1: --pin is not for a scheduled clean-up; line skipped"};
    }

    void logsEachRuleInShort()
    {
        QFETCH(QByteArray, rule);
        QFETCH(QByteArrayList, log);
        const QString program = makeProgramWithRules(rule + '\n');
        QVERIFY(!program.isEmpty());

        const Result result = run(program, {}, Stream::journal);
        QByteArrayList expected{"<6>rules from " + Fixture::bytesOf(path(QStringLiteral("share/clean.conf")))};
        expected += log;
        QCOMPARE(result.output.split('\n'), expected << QByteArray());
    }

    // Priorities only when the output is the journal's stream: a shell
    // started by a service inherits JOURNAL_STREAM, and writes elsewhere.
    void prioritiesOnlyForTheJournal_data()
    {
        QTest::addColumn<Stream>("stream");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("the journal") << Stream::journal << QByteArray("<6>line 1 (--stale nothing): nothing selected");
        QTest::newRow("no journal") << Stream::none
                                    << QByteArray("brushwick-clean: line 1 (--stale nothing): nothing selected");
        QTest::newRow("the journal named, output elsewhere")
            << Stream::other << QByteArray("brushwick-clean: line 1 (--stale nothing): nothing selected");
    }

    void prioritiesOnlyForTheJournal()
    {
        QFETCH(Stream, stream);
        QFETCH(QByteArray, line);
        const QString program = makeProgramWithRules("--stale nothing\n");
        QVERIFY(!program.isEmpty());
        const Result result = run(program, {}, stream);
        QVERIFY2(result.exitCode == 0, result.output.constData());
        QVERIFY2(result.output.contains('\n' + line), result.output.constData());
    }

    // Stopped as a service is, by a signal to every process of it: the
    // report finishes the move under way, prints, and ends by the signal.
    // The program outlives it, logs those last lines, starts no other run,
    // and ends with that run's status.
    void stopsAfterTheRunUnderWay_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void stopsAfterTheRunUnderWay()
    {
        QFETCH(int, signal);
        const QString program = makeProgramWithRules("--stale stop\n--older-than 9\n");
        QVERIFY(!program.isEmpty());

        QProcess process;
        start(process, program, {}, Stream::journal);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path(QStringLiteral("runs.log.waiting"))), kRunTimeoutMs);
        QCOMPARE(::kill(-pid_t(process.processId()), signal), 0);
        const Result result = finish(process);
        QVERIFY2(result.exitCode == 128 + signal, result.output.constData());
        QCOMPARE(result.runs, (Runs{{QStringLiteral("--trash"), QStringLiteral("--stale"), QStringLiteral("stop")}}));
        QVERIFY2(result.output.endsWith("<6>line 1 (--stale stop): moved 1 item (1K), skipped 0, failed 0\n<4>line 1 "
                                        "(--stale stop): brushwick-report exited with status "
                                        + QByteArray::number(128 + signal) + "\n<4>stopped by a signal\n"),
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
