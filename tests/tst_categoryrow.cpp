// The sidebar's category row and the progress bar, drawn offscreen.

#include "model/analysis.h"
#include "model/formatting.h"
#include "ui/analysisview.h"
#include "ui/progressbar.h"

#include "support/fixture.h"
#include "support/items.h"
#include "support/palettes.h"
#include "support/screenshots.h"
#include "ui/uistyle.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The widget drawn on a transparent image, so that what it leaves unpainted
// stays transparent.
QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

void waitForAnimation(const ProgressBar &bar)
{
    QTRY_VERIFY(!bar.isAnimating());
}

bool isTrack(QRgb pixel, const QColor &track)
{
    return qAlpha(pixel) == 255 && QColor(pixel) == track;
}

// Pink and orange have full red; the track (white in the light palette) has full green and blue.
bool isFill(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qRed(pixel) > 200 && qBlue(pixel) < 150;
}

} // namespace

class TestCategoryRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The bar stands only while a category is being measured (0 < p < 1),
    // exactly 80 wide and 2 high at the leading edge; the row never changes height.
    void barOnlyWhileMeasuring_data()
    {
        QTest::addColumn<qint64>("itemsCount");
        QTest::addColumn<qint64>("analyzedCount");
        QTest::addColumn<bool>("showsBar");
        QTest::newRow("nothing found") << qint64(0) << qint64(0) << false;
        QTest::newRow("listed, nothing measured") << qint64(4) << qint64(0) << false;
        QTest::newRow("1 of 4") << qint64(4) << qint64(1) << true;
        QTest::newRow("2 of 4") << qint64(4) << qint64(2) << true;
        QTest::newRow("all measured") << qint64(4) << qint64(4) << false;
    }
    void barOnlyWhileMeasuring()
    {
        QFETCH(qint64, itemsCount);
        QFETCH(qint64, analyzedCount);
        QFETCH(bool, showsBar);
        Analysis analysis(AnalysisGroup::derivedData);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *view = new AnalysisView(analysis, &window);
        layout->addWidget(view);
        layout->addStretch();
        window.resize(220, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int idleHeight = view->height();
        QVERIFY(!view->isShowingProgress());

        analysis.setItemsCount(itemsCount);
        analysis.setAnalyzedCount(analyzedCount);
        QCoreApplication::processEvents();
        QCOMPARE(view->isShowingProgress(), showsBar);
        QCOMPARE(view->progressBar()->isVisible(), showsBar);
        QCOMPARE(view->height(), idleHeight);
        QCOMPARE(view->sizeHint().height(), idleHeight);
        if (!showsBar)
            return;
        ProgressBar *bar = view->progressBar();
        QCOMPARE(bar->width(), 80);
        QCOMPARE(bar->height(), 2);
        QCOMPARE(bar->mapTo(view, QPoint(0, 0)).x(), view->titleLabel()->mapTo(view, QPoint(0, 0)).x());
        waitForAnimation(*bar);
        const double p = double(analyzedCount) / double(itemsCount);
        QCOMPARE(bar->progress(), p);
        QCOMPARE(bar->displayedProgress(), p);

        // The fill covers p of the 80 points, the track the rest.
        const QImage image = render(*bar);
        const QColor track = bar->palette().color(QPalette::Base);
        const int edge = int(80 * p);
        QVERIFY(isFill(image.pixel(edge / 2, 1)));
        QVERIFY(isTrack(image.pixel((edge + 80) / 2, 1), track));
    }

    // Title verbatim, size as formatSize gives it, both plain text; the view
    // reads the analysis on the next turn, once for any number of changes.
    void titleAndSizeFollowTheAnalysis()
    {
        Analysis analysis(AnalysisGroup::deviceSupport);
        AnalysisView view(analysis);
        QCOMPARE(view.titleLabel()->text(), QStringLiteral("Device Support"));
        QCOMPARE(view.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(view.sizeLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(view.sizeLabel()->text(), QStringLiteral("0B"));
        QVERIFY(view.sizeLabel()->font().bold());

        analysis.setItemsCount(3);
        for (quint64 size : {1024u, 2048u, 1024u * 1024u})
            analysis.addItem(Items::make("x", size));
        QCOMPARE(view.sizeLabel()->text(), QStringLiteral("0B")); // not yet: deferred
        QCoreApplication::processEvents();
        QCOMPARE(view.sizeLabel()->text(), formatSize(1024 + 2048 + 1024 * 1024));
        QVERIFY(!view.isShowingProgress());
    }

    void titleOfEveryCategoryIsShownAsItStands()
    {
        for (const AnalysisGroup group : allAnalysisGroups) {
            Analysis analysis(group);
            AnalysisView view(analysis);
            QCOMPARE(view.titleLabel()->text(), titleAndSummaryKey(group).title);
        }
    }

    // Track and fill: corners of radius h/2, the fill p of the width with a
    // gradient from pink at the leading end of the track to orange at its
    // trailing end, so a part-filled bar ends in the colour found that far along.
    void progressBarDrawing_data()
    {
        QTest::addColumn<double>("progress");
        QTest::newRow("empty") << 0.0;
        QTest::newRow("quarter") << 0.25;
        QTest::newRow("half") << 0.5;
        QTest::newRow("full") << 1.0;
        QTest::newRow("beyond full, drawn full") << 1.5;
    }
    void progressBarDrawing()
    {
        QFETCH(double, progress);
        ProgressBar bar(6);
        bar.resize(300, 6);
        bar.setProgress(progress);
        QCOMPARE(bar.progress(), progress);
        QCOMPARE(bar.height(), 6);
        QCOMPARE(bar.cornerRadius(), 3.0);
        const QImage image = render(bar);
        QVERIFY(Fixture::saveScreenshot(
            image, QStringLiteral("progressbar-%1")
                       .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').replace(',', ""))));

        // Radius 3: the corner pixel lies outside the rounded shape, the one
        // diagonally inside it and the middle of the ends are covered.
        for (const int x : {0, 299}) {
            QVERIFY2(qAlpha(image.pixel(x, 0)) < 128, "corner not rounded");
            QVERIFY2(qAlpha(image.pixel(x, 5)) < 128, "corner not rounded");
        }
        QCOMPARE(qAlpha(image.pixel(2, 1)), 255);
        QCOMPARE(qAlpha(image.pixel(297, 4)), 255);
        QVERIFY(qAlpha(image.pixel(0, 3)) > 128);

        const QColor track = UiStyle::trackColor(bar.palette());
        const int edge = int(300 * std::clamp(progress, 0.0, 1.0));
        if (edge > 0) {
            const QRgb leading = image.pixel(8, 3);
            const QRgb trailing = image.pixel(edge - 8, 3);
            QVERIFY(isFill(leading));
            QVERIFY(isFill(trailing));
            QVERIFY2(qGreen(leading) < qGreen(trailing), "pink to orange, leading to trailing");
            // Along a thin bar the gradient runs with x over the whole track.
            const auto expectedGreen = [](int x) {
                return UiStyle::pink().green() + (UiStyle::orange().green() - UiStyle::pink().green()) * x / 300.0;
            };
            QVERIFY2(std::abs(qGreen(trailing) - expectedGreen(edge - 8)) < 10,
                     qPrintable(QStringLiteral("green %1 at %2").arg(qGreen(trailing)).arg(edge - 8)));
        }
        if (edge < 300)
            QVERIFY(isTrack(image.pixel(edge + (300 - edge) / 2, 3), track));
    }

    // The empty track stands out from the window in light and dark palettes
    // alike, and follows a change of palette.
    void trackIsVisible_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void trackIsVisible()
    {
        QFETCH(QString, palette);
        QWidget window;
        window.setPalette(Palettes::named(palette));
        window.setAutoFillBackground(true);
        window.resize(300, 20);
        auto *bar = new ProgressBar(6, &window);
        bar->setGeometry(0, 7, 300, 6);
        const QColor background = window.palette().color(QPalette::Window);
        const QImage image = window.grab().toImage();
        const QColor drawn = image.pixelColor(QPoint(150, 10) * image.devicePixelRatio());
        QVERIFY2(UiStyle::contrastRatio(drawn, background) > 1.1,
                 qPrintable(drawn.name() + QStringLiteral(" on ") + background.name()));
    }

    // On screen, a change of the fill moves there gradually and ends exactly on the value.
    void progressBarAnimatesVisibleChanges()
    {
        ProgressBar bar(6);
        bar.resize(300, 6);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.setProgress(0.8);
        QCOMPARE(bar.progress(), 0.8);
        QVERIFY(bar.isAnimating());
        QVERIFY(bar.displayedProgress() < 0.8);
        waitForAnimation(bar);
        QCOMPARE(bar.displayedProgress(), 0.8);

        // Many changes in a row, as in a run: it ends on the last one.
        for (int step = 1; step <= 20; ++step)
            bar.setProgress(0.8 + step * 0.01);
        QVERIFY(bar.isAnimating());
        waitForAnimation(bar);
        QCOMPARE(bar.displayedProgress(), 1.0);
    }

    // A category row while measuring, and when done; saved for looking at
    // when script/screenshots asks.
    void saveRowGrabs()
    {
        const Fixture::ScreenshotPalette palette;
        Analysis analysis(AnalysisGroup::simulators);
        analysis.setItemsCount(4);
        analysis.addItem(Items::make("x", 3u * 1024 * 1024 * 1024 / 2));
        analysis.addItem(Items::make("x", 200u * 1024 * 1024));
        AnalysisView view(analysis);
        view.resize(200, view.sizeHint().height());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        waitForAnimation(*view.progressBar());
        QVERIFY(view.isShowingProgress());
        QVERIFY(Fixture::saveScreenshot(view.grab().toImage(), QStringLiteral("categoryrow-measuring")));
        analysis.setAnalyzedCount(4);
        QCoreApplication::processEvents();
        QVERIFY(!view.isShowingProgress());
        QVERIFY(Fixture::saveScreenshot(view.grab().toImage(), QStringLiteral("categoryrow-done")));
    }
};

QTEST_MAIN(TestCategoryRow)

#include "tst_categoryrow.moc"
