// The report's options as its --help lists them are each described in its
// manual page and in the README, so that a new option is not forgotten in
// either.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

QString sourceFile(const QString &relative)
{
    return qEnvironmentVariable("BRUSHWICK_SOURCE_DIR") + QLatin1Char('/') + relative;
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The options a text names: "-h", "--older-than", each once, in order.
QStringList optionsIn(const QString &text)
{
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[a-z][a-z0-9]*(?:-[a-z0-9]+)*"));
    QStringList found;
    for (const auto &match : option.globalMatch(text)) {
        if (!found.contains(match.captured()))
            found << match.captured();
    }
    return found;
}

// A manual page's source as the reader sees it: "\-" is a hyphen, and
// font changes ("\fB…\fR") and the no-break marker "\%" are not text.
QString manualText(QString source)
{
    source.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    source.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    source.remove(QStringLiteral("\\%"));
    return source;
}

} // namespace

class TestDocumentation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportOptionsAreDocumented()
    {
        const QString report = qEnvironmentVariable("BRUSHWICK_REPORT");
        if (report.isEmpty() || qEnvironmentVariable("BRUSHWICK_SOURCE_DIR").isEmpty())
            QSKIP("run through CTest, which names the report and the source folder");
        QProcess help;
        help.start(report, {QStringLiteral("--help")});
        QVERIFY(help.waitForFinished(60000));
        QCOMPARE(help.exitCode(), 0);
        // The options it defines: its lines that start with one, not those
        // of its examples, which name other programs' options too.
        QString defined;
        for (const QString &line : QString::fromUtf8(help.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("  -")))
                defined += line.section(QStringLiteral("  "), 1, 1) + QLatin1Char('\n');
        }
        const QStringList options = optionsIn(defined);
        // The help names the options that guard a move; a change that hid
        // them from this reading would leave nothing to compare.
        QVERIFY2(options.contains(QStringLiteral("--trash")) && options.contains(QStringLiteral("--help")),
                 qPrintable(options.join(QLatin1Char(' '))));

        const QString manual = manualText(readText(sourceFile(QStringLiteral("dist/man/brushwick-report.1.in"))));
        const QString readme = readText(sourceFile(QStringLiteral("README.md")));
        QVERIFY(!manual.isEmpty() && !readme.isEmpty());
        const QStringList inManual = optionsIn(manual);
        const QStringList inReadme = optionsIn(readme);
        QStringList missing;
        for (const QString &option : options) {
            if (!inManual.contains(option))
                missing << option + QStringLiteral(" (manual page)");
            if (!inReadme.contains(option))
                missing << option + QStringLiteral(" (README)");
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }
};

QTEST_GUILESS_MAIN(TestDocumentation)
#include "tst_documentation.moc"
