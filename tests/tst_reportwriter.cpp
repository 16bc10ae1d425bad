// The report's writers on their own: names printed on a terminal; sizes read
// from the command line.

#include "cli/reportwriter.h"
#include "cli/selection.h"
#include "platform/pathcodec.h"

#include <QTest>

class TestReportWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Exact to the byte at the edges of 64 bits and of binary fractions.
    void sizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<quint64>>("bytes");
        const std::optional<quint64> refused;
        const quint64 gib = quint64(1) << 30;
        QTest::newRow("bytes") << "4096" << std::optional<quint64>(4096);
        QTest::newRow("largest 64-bit") << "18446744073709551615" << std::optional(std::numeric_limits<quint64>::max());
        QTest::newRow("beyond 64 bits") << "18446744073709551616" << refused;
        QTest::newRow("units, either case, optional B") << "2gB" << std::optional(2 * gib);
        QTest::newRow("fraction") << "1.5K" << std::optional<quint64>(1536);
        QTest::newRow("fraction rounded down") << "0.001K" << std::optional<quint64>(1);
        QTest::newRow("fraction just under a whole") << "1.99999999999999999999T" << std::optional((quint64(2) << 40) - 1);
        QTest::newRow("largest in T") << "16777215T" << std::optional(quint64(16777215) << 40);
        QTest::newRow("beyond 64 bits in T") << "16777216T" << refused;
        QTest::newRow("fraction of a byte") << "0.5" << refused;
        QTest::newRow("negative") << "-1K" << refused;
        QTest::newRow("exponent") << "1e9" << refused;
        QTest::newRow("space") << "1 K" << refused;
        QTest::newRow("other unit") << "1P" << refused;
        QTest::newRow("empty") << "" << refused;
    }
    void sizes()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<quint64>, bytes);
        QCOMPARE(Selection::parseSize(text), bytes);
    }

    void printableEscapes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("printed");
        QTest::newRow("plain text") << QStringLiteral("Caf\u00E9 \U0001F4C1 <b>") << QStringLiteral("Caf\u00E9 \U0001F4C1 <b>");
        QTest::newRow("escape character") << QStringLiteral("a\x1b[31mb") << QStringLiteral("a\\x1b[31mb");
        QTest::newRow("backslash") << QStringLiteral("a\\x1b") << QStringLiteral("a\\\\x1b");
        QTest::newRow("newline and tab") << QStringLiteral("a\nb\tc\rd") << QStringLiteral("a\\nb\\tc\\x0dd");
        QTest::newRow("C1 control") << QStringLiteral("a\u0085b\u009b") << QStringLiteral("a\\u0085b\\u009b");
        QTest::newRow("byte not UTF-8") << PathCodec::decode(QByteArray("a\x85\xff")) << QStringLiteral("a\\x85\\xff");
        QTest::newRow("right-to-left override") << QStringLiteral("abc\u202Etxt.exe") << QStringLiteral("abc\\u202etxt.exe");
        QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069") << QStringLiteral("\\u2066a\\u2067b\\u2068c\\u2069");
        QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\\u2028b\\u2029c");
        QTest::newRow("byte-order mark and zero width") << QStringLiteral("\uFEFFProj\u200B") << QStringLiteral("\\ufeffProj\\u200b");
        QTest::newRow("format character above U+FFFF") << QStringLiteral("a\U000E0001b") << QStringLiteral("a\\U000e0001b");
    }
    void printableEscapes()
    {
        QFETCH(QString, name);
        QFETCH(QString, printed);
        QCOMPARE(ReportWriter::printable(name), printed);
    }

    void jsonStringEscapes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain") << QStringLiteral("Caf\u00E9 \U0001F4C1") << QByteArray("\"Caf\xC3\xA9 \xF0\x9F\x93\x81\"");
        QTest::newRow("quotes and controls") << QStringLiteral("\"\\\n\x1b") << QByteArray("\"\\\"\\\\\\n\\u001b\"");
        QTest::newRow("byte not UTF-8") << PathCodec::decode(QByteArray("a\xff")) << QByteArray("\"a\\udcff\"");
        // Some readers drop a byte-order mark at the start of a string.
        QTest::newRow("leading byte-order mark") << QStringLiteral("\uFEFFProj") << QByteArray("\"\\ufeffProj\"");
    }
    void jsonStringEscapes()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, json);
        QCOMPARE(ReportWriter::jsonString(value), json);
    }
};

QTEST_GUILESS_MAIN(TestReportWriter)
#include "tst_reportwriter.moc"
