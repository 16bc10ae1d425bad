/*
 * Pins down the texts that formatSize gives for byte counts and formatDate for a moment in time.
 * Qt Test runs each slot once per row of the table filled by its _data partner. Both tests change
 * process-wide state, the C locale or the TZ variable, and put it back before they compare the
 * text made under it.
 */
#include "model/formatting.h"

#include <QTest>

#include <clocale>
#include <cstdlib>
#include <string>

class TestFormatting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatSize_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint64(0) << "0B";
        QTest::newRow("largest bytes") << quint64(1022) << "1022B";
        // 1023 bytes already count in K, and the whole part of 1023 / 1024 is 0.
        QTest::newRow("switch at 1023") << quint64(1023) << "0K";
        QTest::newRow("one KiB") << quint64(1024) << "1K";
        QTest::newRow("truncated K") << quint64(2047) << "1K";
        QTest::newRow("largest K") << quint64(1047551) << "1022K";
        // 1047552 is 1023 * 1024, just under one MiB, yet it shows as 1M: M is not truncated the
        // way K is.
        QTest::newRow("first M") << quint64(1047552) << "1M";
        QTest::newRow("one MiB") << quint64(1048576) << "1M";
        QTest::newRow("largest M") << quint64(1072693247) << "1023M";
        QTest::newRow("first G") << quint64(1072693248) << "1.0G";
        QTest::newRow("one GiB") << quint64(1073741824) << "1.0G";
        QTest::newRow("1.5 GiB") << quint64(1610612736) << "1.5G";
        // 1342177280 / 1073741824 is exactly 1.25, halfway between 1.2 and 1.3; the even digit
        // wins.
        QTest::newRow("tie rounds to even") << quint64(1342177280) << "1.2G";
        QTest::newRow("10 TiB") << quint64(10995116277760ull) << "10240.0G";
        QTest::newRow("largest value") << quint64(18446744073709551615ull) << "17179869184.0G";
    }

    void formatSize()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        // The leading :: reaches the free function, which this slot's own name hides.
        QCOMPARE(::formatSize(bytes), text);

        // The same text under a locale whose decimal separator is a comma, as
        // the C library has it once Qt's start-up has read the environment.
        const std::string saved = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            QSKIP("the de_DE.UTF-8 locale is not installed (script/bootstrap generates it)");
        const QString german = ::formatSize(bytes);
        // Restored first, because a failing QCOMPARE returns from the slot at once.
        std::setlocale(LC_ALL, saved.c_str());
        QCOMPARE(german, text);
    }

    void formatDateUsesLocalDay_data()
    {
        QTest::addColumn<QByteArray>("timeZone");
        QTest::addColumn<QString>("day");
        QTest::newRow("UTC") << QByteArray("UTC") << "1970-01-01";
        // POSIX zone strings: they need no time-zone database on the machine.
        QTest::newRow("east of UTC") << QByteArray("JST-9") << "1970-01-01";
        // Five hours behind UTC, second 0 is 19:00 on the day before.
        QTest::newRow("west of UTC") << QByteArray("EST5EDT") << "1969-12-31";
    }

    void formatDateUsesLocalDay()
    {
        QFETCH(QByteArray, timeZone);
        QFETCH(QString, day);
        // A null result means TZ was unset, so it is later unset again rather than left empty.
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", timeZone);
        tzset();
        const QString text = ::formatDate(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
        if (saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved);
        tzset();
        QCOMPARE(text, day);
    }
};

QTEST_GUILESS_MAIN(TestFormatting)
#include "tst_formatting.moc"
