// The main window: sidebar rows and their highlight, the selection rules,
// the detail pane, and the shell window's frame.

#include "model/appdata.h"
#include "model/developerfolderaccess.h"
#include "platform/bookmark.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "support/fakedialogs.h"
#include "support/fixture.h"
#include "support/palettes.h"
#include "support/temporaryhome.h"
#include "ui/analysisview.h"
#include "ui/buttonmodifier.h"
#include "ui/cleanupsheet.h"
#include "ui/itemrow.h"
#include "ui/mainwindow.h"
#include "ui/mainwindowview.h"
#include "ui/resultslistview.h"
#include "ui/resultsmodel.h"
#include "ui/resultstableview.h"
#include "ui/sidebar.h"
#include "ui/sidebarrow.h"
#include "ui/uistyle.h"
#include "ui/undobar.h"
#include "ui/welcomeview.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Runs the deferred refreshes: views follow the model on the next turns.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<AppData> m_data;
    FakeFolderChooser m_chooser;
    FakeAlertPresenter m_alerts;
    std::unique_ptr<DeveloperFolderAccess> m_folderAccess;
    std::unique_ptr<MainWindowView> m_view;

    [[nodiscard]] QString storePath() const
    {
        return m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".json"));
    }

    // 0 is the welcome row, 1...6 the categories in sidebar order.
    [[nodiscard]] SidebarRow *row(int index) const
    {
        return index == 0 ? m_view->sidebar()->welcomeRow() : m_view->sidebar()->categoryRows().at(index - 1);
    }
    [[nodiscard]] Analysis *analysisOfRow(int index) const
    {
        return index == 0 ? nullptr : m_data->categoryRoots().at(index - 1).analysis;
    }
    [[nodiscard]] QList<int> highlightedRows() const
    {
        QList<int> rows;
        for (int i = 0; i <= 6; ++i) {
            if (row(i)->isHighlighted())
                rows.append(i);
        }
        return rows;
    }
    void clickRow(int index, const QPoint &pos)
    {
        QTest::mouseClick(row(index), Qt::LeftButton, {}, pos);
        settle();
    }
    void showView(int detailWidth = 500)
    {
        m_view = std::make_unique<MainWindowView>(*m_data, *m_folderAccess, detailWidth);
        m_view->setAlertPresenter(&m_alerts);
        m_view->resize(900, 560);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        settle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        installTranslations(QLocale(QLocale::English));
    }

    void init()
    {
        m_defaults = std::make_unique<Defaults>(storePath());
        m_data = std::make_unique<AppData>(*m_defaults);
        m_folderAccess = std::make_unique<DeveloperFolderAccess>(*m_data, m_chooser, m_alerts, Bookmarks::system());
        showView();
    }

    void cleanup()
    {
        m_view.reset();
        m_folderAccess.reset();
        m_data.reset();
        m_defaults.reset();
        m_alerts.clear();
    }

    void launchShowsTheWelcomePage()
    {
        Sidebar *sidebar = m_view->sidebar();
        QCOMPARE(sidebar->width(), 200);

        // Welcome row first, then every category in scan order, each with its own row content.
        const auto roots = m_data->categoryRoots();
        QCOMPARE(sidebar->categoryRows().size(), roots.size());
        for (qsizetype i = 0; i < roots.size(); ++i) {
            SidebarRow *categoryRow = sidebar->categoryRows().at(i);
            QCOMPARE(sidebar->analysisOf(categoryRow), roots.at(i).analysis);
            auto *content = qobject_cast<AnalysisView *>(categoryRow->content());
            QVERIFY(content);
            QCOMPARE(&content->analysis(), roots.at(i).analysis);
            QVERIFY(categoryRow->y() > sidebar->welcomeRow()->y());
            if (i > 0)
                QVERIFY(categoryRow->y() > sidebar->categoryRows().at(i - 1)->y());
        }

        QCOMPARE(highlightedRows(), QList<int>{0});
        QVERIFY(m_view->welcomeView()->isVisible());
        QVERIFY(!m_view->categoryPage()->isVisible());
        QVERIFY(!m_view->resultsView());
        QCOMPARE(m_view->navigationTitle(), localized(QStringLiteral("Brushwick")));
    }

    // The highlight is the pink tint over the sidebar, with rounded corners.
    void highlightIsRoundedPinkTint()
    {
        const QImage image = m_view->grab().toImage();
        const auto pixelIn = [&](int index, const QPoint &pos) {
            return image.pixelColor(row(index)->mapTo(m_view.get(), pos) * image.devicePixelRatio());
        };
        const int y = row(0)->height() / 2;
        const QColor plain = pixelIn(1, QPoint(2, y)); // an empty part of a row without highlight
        const QColor highlighted = pixelIn(0, QPoint(2, y));
        const QColor tint = UiStyle::selectionTint();
        const auto blend = [&](int under, int over) { return under + (over - under) * tint.alphaF(); };
        QVERIFY2(qAbs(highlighted.red() - blend(plain.red(), tint.red())) <= 2, qPrintable(highlighted.name()));
        QVERIFY2(qAbs(highlighted.green() - blend(plain.green(), tint.green())) <= 2, qPrintable(highlighted.name()));
        QVERIFY2(qAbs(highlighted.blue() - blend(plain.blue(), tint.blue())) <= 2, qPrintable(highlighted.name()));
        // The very corner lies outside the rounded rectangle.
        const QColor corner = pixelIn(0, QPoint(0, 0));
        QVERIFY2(qAbs(corner.green() - plain.green()) < qAbs(highlighted.green() - plain.green()) / 2,
                 qPrintable(corner.name()));
    }

    void clickAnywhereInARowSelectsIt_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("where");
        for (const int index : {0, 1, 3, 6}) {
            for (const char *where : {"centre", "left padding", "empty right part", "top left inside"})
                QTest::addRow("row %d, %s", index, where) << index << QString::fromLatin1(where);
        }
    }

    void clickAnywhereInARowSelectsIt()
    {
        QFETCH(int, index);
        QFETCH(QString, where);
        // Start from another selection, so that every click changes it.
        m_view->selectCategory(analysisOfRow(index == 3 ? 5 : 3));
        settle();

        const QRect r = row(index)->rect();
        const QPoint pos = where == QLatin1String("centre")             ? r.center()
                           : where == QLatin1String("left padding")     ? QPoint(3, r.height() / 2)
                           : where == QLatin1String("empty right part") ? QPoint(r.width() - 3, r.height() / 2)
                                                                        : QPoint(1, 1);
        clickRow(index, pos);

        QCOMPARE(m_data->selectedGroup(), analysisOfRow(index));
        QCOMPARE(highlightedRows(), QList<int>{index});
        if (index == 0) {
            QVERIFY(m_view->welcomeView()->isVisible());
            QVERIFY(!m_view->categoryPage()->isVisible());
            QVERIFY(!m_view->resultsView());
            QCOMPARE(m_view->navigationTitle(), localized(QStringLiteral("Brushwick")));
        } else {
            Analysis *analysis = analysisOfRow(index);
            QVERIFY(!m_view->welcomeView()->isVisible());
            QVERIFY(m_view->categoryPage()->isVisible());
            auto *summary = m_view->categoryPage()->findChild<QLabel *>(QStringLiteral("summaryLabel"));
            QVERIFY(summary);
            QCOMPARE(summary->text(), localized(titleAndSummaryKey(analysis->group()).summaryKey));
            QCOMPARE(summary->textFormat(), Qt::PlainText);
            QVERIFY(m_view->categoryPage()->findChild<QWidget *>(QStringLiteral("divider"))->isVisible());
            QVERIFY(m_view->resultsView());
            QVERIFY(m_view->resultsView()->isVisible());
            QCOMPARE(&m_view->resultsView()->analysis(), analysis);
            QVERIFY(m_view->navigationTitle().isEmpty());
        }
    }

    // Choosing the selected category again announces nothing; the welcome row always sets none.
    void selectionAnnouncements()
    {
        QSignalSpy changes(m_data.get(), &AppData::changed);
        const QPoint centre = row(3)->rect().center();

        clickRow(3, centre);
        QCOMPARE(changes.count(), 1);
        clickRow(3, centre);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_data->selectedGroup(), m_data->previews());

        clickRow(0, row(0)->rect().center());
        QCOMPARE(changes.count(), 2);
        clickRow(0, row(0)->rect().center());
        QCOMPARE(changes.count(), 3);
        QVERIFY(!m_data->selectedGroup());
        QCOMPARE(highlightedRows(), QList<int>{0});
    }

    void detailPaneLeastWidths_data()
    {
        QTest::addColumn<int>("detailWidth");
        QTest::newRow("500") << 500;
        QTest::newRow("700") << 700;
    }

    void detailPaneLeastWidths()
    {
        QFETCH(int, detailWidth);
        showView(detailWidth);
        auto *pane = m_view->findChild<QWidget *>(QStringLiteral("detailPane"));
        QVERIFY(pane);
        QVERIFY(pane->minimumSizeHint().width() >= MainWindowView::welcomeMinimumWidth);

        m_view->selectCategory(m_data->archives());
        settle();
        QVERIFY(pane->minimumSizeHint().width() >= detailWidth);
    }

    // The window opens at its own starting size with every sidebar row in
    // full view: no scroll bar narrows the rows or cuts off the last one.
    void firstLaunchShowsTheWholeSidebar_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("de") << QStringLiteral("de");
    }
    void firstLaunchShowsTheWholeSidebar()
    {
        QFETCH(QString, language);
        m_view.reset();
        installTranslations(QLocale(language));
        const auto english = qScopeGuard([] { installTranslations(QLocale(QLocale::English)); });
        Defaults defaults(storePath());
        MainWindow window(defaults);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        Sidebar *sidebar = window.view()->sidebar();
        QVERIFY(!sidebar->verticalScrollBar()->isVisible());
        const SidebarRow *last = sidebar->categoryRows().constLast();
        const QRect lastInViewport(last->mapTo(sidebar->viewport(), QPoint()), last->size());
        QVERIFY2(sidebar->viewport()->rect().contains(lastInViewport), qPrintable(language));
        QCOMPARE(sidebar->welcomeRow()->width(), last->width());
    }

    // At its least size the window holds the whole sidebar whatever the
    // font's size, also when the rows grow after the window is laid out (a
    // font that changes while it is open): no scroll bar shows when there is
    // nothing to scroll.
    void leastSizeHoldsTheSidebar_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("afterShowing");
        QTest::newRow("1x") << 1.0 << false;
        QTest::newRow("1.5x") << 1.5 << false;
        QTest::newRow("2x") << 2.0 << false;
        QTest::newRow("1.5x once shown") << 1.5 << true;
        QTest::newRow("2x once shown") << 2.0 << true;
    }
    void leastSizeHoldsTheSidebar()
    {
        QFETCH(double, scale);
        QFETCH(bool, afterShowing);
        m_view.reset();
        const QFont original = QApplication::font();
        const auto restore = qScopeGuard([&] { QApplication::setFont(original); });
        QFont larger = original;
        larger.setPointSizeF(original.pointSizeF() * scale);
        if (!afterShowing)
            QApplication::setFont(larger);
        Defaults defaults(storePath());
        MainWindow window(defaults);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(1, 1);
        settle();
        Sidebar *sidebar = window.view()->sidebar();
        if (afterShowing) {
            for (QLabel *label : sidebar->widget()->findChildren<QLabel *>()) {
                QFont font = label->font();
                font.setPointSizeF(font.pointSizeF() * scale);
                label->setFont(font);
            }
            settle();
            window.resize(1, 1);
            settle();
        }
        QCOMPARE(window.size(), window.minimumSize());
        QVERIFY(!sidebar->verticalScrollBar()->isVisible());
        QCOMPARE(sidebar->verticalScrollBar()->maximum(), 0);
        const SidebarRow *last = sidebar->categoryRows().constLast();
        const QRect lastInViewport(last->mapTo(sidebar->viewport(), QPoint()), last->size());
        QVERIFY(sidebar->viewport()->rect().contains(lastInViewport));
    }

    // A switch between light and dark while the window is open recolours
    // everything derived from the palette: secondary text stays readable
    // (contrast of at least 4.5), the list keeps its under-page colour, and
    // the row icons take the buttons' text colour.
    // Every text of the window against everything it is drawn on, computed
    // from the palette: labels on the window, on the selected sidebar row
    // and on the capsule buttons (in each of their looks), the rows of the
    // results list on the under-page grey; and the keyboard's ring on a
    // capsule and every other focus ring on what it is drawn on. Each text
    // reads at a contrast ratio of 4.5 or more; a ring, a shape, at 3 or more.
    void everyTextColourReads_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void everyTextColourReads()
    {
        QFETCH(QString, palette);
        m_view.reset();
        const QPalette original = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
        const QPalette colours = Palettes::named(palette);
        QApplication::setPalette(colours);
        m_data->setSelectedDeveloperPath(QStringLiteral("/home/u/Library/Developer"));
        m_data->setIsAnalyzed(true);
        m_data->archives()->addItem(AnalysisItem::make(QStringLiteral("/d/a"), QStringLiteral("a"), 4096,
                                                       QDateTime::currentDateTime(), std::nullopt));
        showView();
        m_view->selectCategory(m_data->archives());
        settle();
        m_view->selectWelcome();
        settle();

        const auto check = [](const QColor &text, const QColor &background, double least, const QString &what) {
            const double ratio = UiStyle::contrastRatio(text, background);
            QVERIFY2(ratio >= least, qPrintable(QStringLiteral("%1: %2 on %3 is %4 : 1")
                                                    .arg(what, text.name(), background.name())
                                                    .arg(ratio, 0, 'f', 2)));
        };
        const QList<QLabel *> labels = m_view->findChildren<QLabel *>();
        QVERIFY(labels.size() >= 10);
        for (const QLabel *label : labels) {
            if (label->text().isEmpty())
                continue;
            const QString what = label->objectName() + QLatin1Char(' ') + label->text().left(20);
            const QColor text = label->palette().color(QPalette::WindowText);
            QList<QColor> backgrounds;
            if (ButtonModifier::of(label)) {
                for (const auto look :
                     {UiStyle::ButtonLook::normal, UiStyle::ButtonLook::hovered, UiStyle::ButtonLook::pressed})
                    backgrounds.append(UiStyle::capsuleColor(look));
            } else {
                const QWidget *filled = label->parentWidget();
                while (filled && !filled->autoFillBackground() && !qobject_cast<const SidebarRow *>(filled))
                    filled = filled->parentWidget();
                backgrounds.append(filled && filled->autoFillBackground() ? filled->palette().color(QPalette::Window)
                                                                          : colours.color(QPalette::Window));
                // A sidebar row's texts also sit on its selection highlight.
                if (qobject_cast<const SidebarRow *>(filled))
                    backgrounds.append(UiStyle::selectedRowBackground(colours));
            }
            for (const QColor &background : std::as_const(backgrounds))
                check(text, background, 4.5, what);
        }

        m_view->selectCategory(m_data->archives());
        settle();
        const QPalette list = m_view->resultsView()->listView()->palette();
        const QColor underPage = list.color(QPalette::Window);
        check(list.color(QPalette::Text), underPage, 4.5, QStringLiteral("row name and size"));
        check(UiStyle::secondaryTextColor(list), underPage, 4.5, QStringLiteral("row date and section header"));
        for (const auto look :
             {UiStyle::ButtonLook::normal, UiStyle::ButtonLook::hovered, UiStyle::ButtonLook::pressed})
            check(UiStyle::capsuleTextColor(), UiStyle::capsuleColor(look), 3.0,
                  QStringLiteral("focus ring on a capsule"));

        // Every other keyboard focus ring as it is drawn, against what it is
        // drawn on: the ring runs along the top edge of its shape, two pixels
        // wide, so its colour is read halfway along the top.
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        const auto ringColour = [](const QImage &image, const QRect &shape) {
            return image.pixelColor(shape.center().x(), shape.top() + 1);
        };
        ResultsListView *results = qobject_cast<ResultsListView *>(m_view->resultsView()->listView());
        const QImage plainRows = results->viewport()->grab().toImage();
        results->setFocus(Qt::TabFocusReason);
        settle();
        QVERIFY(results->showsFocus());
        const QImage rows = results->viewport()->grab().toImage();
        const QModelIndex first = m_view->resultsView()->model()->index(0, 0);
        int ringed = 0;
        for (const QRect &button :
             {m_view->resultsView()->revealButtonRect(first), m_view->resultsView()->trashButtonRect(first)}) {
            // Only the focused button wears it.
            if (ringColour(rows, button) == ringColour(plainRows, button))
                continue;
            ++ringed;
            check(ringColour(rows, button), underPage, 3.0, QStringLiteral("focus ring on a row button"));
        }
        QCOMPARE(ringed, 1);

        // A sidebar row's ring, on the row as it is and on the selection
        // highlight (the row's own colour read beside the ring).
        const QList<SidebarRow *> &sidebarRows = m_view->sidebar()->rows();
        const auto selected = std::ranges::find_if(sidebarRows, &SidebarRow::isHighlighted);
        QVERIFY(selected != sidebarRows.end() && *selected != row(0));
        for (SidebarRow *sidebarRow : {row(0), *selected}) {
            sidebarRow->setShowsFocus(true);
            const QImage image = sidebarRow->grab().toImage();
            sidebarRow->setShowsFocus(false);
            const QColor beside = image.pixelColor(SidebarRow::horizontalPadding / 2, image.height() / 2);
            check(ringColour(image, image.rect()), beside, 3.0,
                  QStringLiteral("focus ring on sidebar row %1").arg(sidebarRow->objectName()));
        }

        // The location link shows before a run.
        m_data->setIsAnalyzed(false);
        m_view->selectWelcome();
        settle();
        auto *location = m_view->findChild<QWidget *>(QStringLiteral("locationBlock"));
        QVERIFY(location && location->isVisible());
        location->setFocus(Qt::TabFocusReason);
        settle();
        const QImage link = location->grab().toImage();
        check(ringColour(link, link.rect()), colours.color(QPalette::Window), 3.0,
              QStringLiteral("focus ring on the location link"));
    }

    void paletteChangesRecolour()
    {
        m_view.reset();
        const QPalette original = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
        Defaults defaults(storePath());
        defaults.setString(QStringLiteral("selectedDeveloperPath"), QStringLiteral("/home/u/Library/Developer"));
        MainWindow window(defaults);
        window.resize(900, 560);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Analysis *category = window.appData().archives();
        category->addItem(AnalysisItem::make(QStringLiteral("/d/a"), QStringLiteral("a"), 4096,
                                             QDateTime::currentDateTime(), std::nullopt));
        MainWindowView *view = window.view();

        for (const QString &name : {QStringLiteral("dark"), QStringLiteral("light")}) {
            const QPalette palette = Palettes::named(name);
            QApplication::setPalette(palette);
            view->selectWelcome();
            settle();
            const QColor window = palette.color(QPalette::Window);
            for (const char *label : {"hintLabel", "selectedPathLabel"}) {
                const QColor text =
                    view->findChild<QLabel *>(QString::fromLatin1(label))->palette().color(QPalette::WindowText);
                QVERIFY2(UiStyle::contrastRatio(text, window) >= 4.5, qPrintable(name + QLatin1Char(' ') + label));
            }

            view->selectCategory(category);
            settle();
            const QColor summary =
                view->findChild<QLabel *>(QStringLiteral("summaryLabel"))->palette().color(QPalette::WindowText);
            QVERIFY2(UiStyle::contrastRatio(summary, window) >= 4.5, qPrintable(name));
            QWidget *list = view->resultsView()->listView();
            const QColor underPage = list->palette().color(QPalette::Window);
            QCOMPARE(underPage, UiStyle::underPageBackground(palette));
            QVERIFY(UiStyle::contrastRatio(UiStyle::secondaryTextColor(list->palette()), underPage) >= 4.5);

            // The trash icon is drawn in the buttons' text colour.
            const QModelIndex first = view->resultsView()->model()->index(0, 0);
            const QRect button = view->resultsView()->trashButtonRect(first);
            const QImage image = view->resultsView()->listView()->viewport()->grab(button).toImage();
            const QColor ink = palette.color(QPalette::ButtonText);
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    inked += UiStyle::contrastRatio(image.pixelColor(x, y), ink) < 1.2;
            QVERIFY2(inked >= 10, qPrintable(name));
        }
    }

    // Sizes and totals are in the body font's family with digits of equal
    // width; no text is smaller than the platform's small font.
    void textIsReadable()
    {
        m_data->setSelectedDeveloperPath(QStringLiteral("/home/u/Library/Developer"));
        m_data->setIsAnalyzed(true);
        settle();
        const QFont body = QApplication::font();
        const qreal smallest = std::min(body.pointSizeF(), QApplication::font("QSmallFont").pointSizeF());
        for (const QLabel *label : m_view->findChildren<QLabel *>())
            QVERIFY2(label->font().pointSizeF() >= smallest, qPrintable(label->objectName()));

        QList<const QLabel *> figures{m_view->findChild<QLabel *>(QStringLiteral("totalLabel"))};
        for (const SidebarRow *row : m_view->sidebar()->categoryRows())
            figures.append(qobject_cast<AnalysisView *>(row->content())->sizeLabel());
        for (const QLabel *label : figures) {
            QVERIFY(label);
            QCOMPARE(QFontInfo(label->font()).family(), QFontInfo(body).family());
            const QFontMetricsF metrics(label->font());
            for (char digit = '1'; digit <= '9'; ++digit)
                QCOMPARE(metrics.horizontalAdvance(QLatin1Char(digit)), metrics.horizontalAdvance(QLatin1Char('0')));
        }
    }

    // Switching pages never resizes the window, even when the window is as
    // small as the page shown allows.
    void switchingPagesKeepsTheWindowSize_data()
    {
        QTest::addColumn<bool>("startOnCategory");
        QTest::newRow("from a category") << true;
        QTest::newRow("from the welcome page") << false;
    }
    void switchingPagesKeepsTheWindowSize()
    {
        QFETCH(bool, startOnCategory);
        m_view.reset();
        Defaults defaults(storePath());
        MainWindow window(defaults);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MainWindowView *view = window.view();
        Analysis *category = window.appData().archives();
        const auto showPage = [&](bool onCategory) {
            if (onCategory)
                view->selectCategory(category);
            else
                view->selectWelcome();
            settle();
        };
        showPage(startOnCategory);
        window.resize(1, 1);
        settle();
        const QSize least = window.size();
        QVERIFY(least.width() > 1 && least.height() > 1);
        for (const bool onCategory : {!startOnCategory, startOnCategory, !startOnCategory}) {
            showPage(onCategory);
            QCOMPARE(window.size(), least);
        }
    }

    // A new list follows each selected category; the old one goes.
    void resultsListFollowsTheSelection()
    {
        m_view->selectCategory(m_data->derivedData());
        settle();
        QPointer<ResultsTableView> first = m_view->resultsView();
        QVERIFY(first);
        m_view->selectCategory(m_data->archives());
        settle();
        QCOMPARE(&m_view->resultsView()->analysis(), m_data->archives());
        QVERIFY(!first);
        m_view->selectWelcome();
        settle();
        QVERIFY(!m_view->resultsView());
    }

    // Undo puts moved items back, most recent first, with the bar's button
    // or the platform's Undo key: on disk as they were, and in their list,
    // group and totals. A place taken since refuses, and nothing changes.
    void undoPutsMovesBack()
    {
        const QString folder = m_dir.filePath(QStringLiteral("undo/DerivedData"));
        Analysis *analysis = m_data->derivedData();
        for (const auto &[name, label] : {std::pair{"Shop-abc", "Shop"}, std::pair{"Tiny-def", "Tiny"}}) {
            const QString path = folder + QLatin1Char('/') + QLatin1String(name);
            Fixture::makeDir(path + QStringLiteral("/Build"));
            Fixture::writeFile(path + QStringLiteral("/Build/out.o"), QByteArray("object ") + name);
            AnalysisItem item = AnalysisItem::make(path, QLatin1String(name), 100 + qstrlen(name),
                                                   QDateTime::currentDateTime(), QString::fromLatin1(label));
            item.identity = Fixture::identityOf(path);
            item.developerFolder = folder;
            analysis->addItem(item);
        }
        analysis->sortGroups();
        const QList<AnalysisItem> items = analysis->items();
        const QList<AnalysisItemGroup> groups = analysis->groupedItems();
        const quint64 total = analysis->totalSize();
        const auto pathsOf = [](const QList<AnalysisItem> &list) {
            QStringList paths;
            for (const AnalysisItem &item : list)
                paths << item.path;
            return paths;
        };

        m_view->selectCategory(analysis);
        settle();
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        UndoBar *bar = m_view->undoBar();
        QVERIFY(!bar->isVisible());
        QVERIFY(!m_view->undoAction()->isEnabled());
        for (const AnalysisItem &item : items) {
            QVERIFY(m_view->resultsView()->trashItem(item));
            QVERIFY(!QFileInfo::exists(item.path));
            QVERIFY(bar->isVisible());
            // The bar names the category, as Undo may act from another page.
            QCOMPARE(bar->text(),
                     QStringLiteral("Moved \u201C%1\u201D from DerivedData to the Trash").arg(item.displayName));
            QVERIFY(bar->undoButton()->isVisible());
        }
        QVERIFY(analysis->items().isEmpty());
        QVERIFY(m_view->undoAction()->isEnabled());

        // The bar's button: the most recent move comes back first.
        bar->undoButton()->click();
        QCOMPARE(bar->text(), QStringLiteral("Put \u201C%1\u201D back in DerivedData").arg(items.last().displayName));
        QVERIFY(!bar->undoButton()->isVisible());
        QCOMPARE(contents(items.last().path + QStringLiteral("/Build/out.o")),
                 QByteArray("object ") + items.last().displayName.toLatin1());
        QCOMPARE(pathsOf(analysis->items()), QStringList{items.last().path});

        // The first one's place is taken meanwhile: refused, nothing moves.
        const QString blocker = items.first().path + QStringLiteral("/mine.txt");
        Fixture::makeDir(items.first().path);
        Fixture::writeFile(blocker, QByteArray("new"));
        QTest::keySequence(m_view.get(), QKeySequence::Undo);
        QCOMPARE(bar->text(),
                 QStringLiteral("\u201C%1\u201D couldn\u2019t be put back: something else is at its place now.")
                     .arg(items.first().displayName));
        QCOMPARE(contents(blocker), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(items.first().path + QStringLiteral("/Build")));
        QCOMPARE(pathsOf(analysis->items()), QStringList{items.last().path});
        QVERIFY(m_view->undoAction()->isEnabled());

        // Freed again, the key puts it back, and all is as before the moves.
        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir().rmdir(items.first().path));
        QTest::keySequence(m_view.get(), QKeySequence::Undo);
        QCOMPARE(bar->text(), QStringLiteral("Put \u201C%1\u201D back in DerivedData").arg(items.first().displayName));
        QCOMPARE(Fixture::identityOf(items.first().path), items.first().identity);
        QCOMPARE(pathsOf(analysis->items()), pathsOf(items));
        QCOMPARE(analysis->totalSize(), total);
        QCOMPARE(analysis->groupedItems().size(), groups.size());
        for (qsizetype i = 0; i < groups.size(); ++i) {
            QCOMPARE(analysis->groupedItems().at(i).group, groups.at(i).group);
            QCOMPARE(analysis->groupedItems().at(i).totalSize, groups.at(i).totalSize);
            QCOMPARE(pathsOf(analysis->groupedItems().at(i).items), pathsOf(groups.at(i).items));
        }
        QVERIFY(!m_view->undoAction()->isEnabled());

        // The bar goes by itself.
        bar->setDuration(10);
        QVERIFY(m_view->resultsView()->trashItem(analysis->items().first()));
        QVERIFY(bar->isVisible());
        QTRY_VERIFY(!bar->isVisible());
        // On the welcome page too: the bar, shown under that page while it
        // has a message, says where the item goes back.
        m_view->selectWelcome();
        settle();
        QVERIFY(!m_view->bottomBar()->isVisible());
        QVERIFY(m_view->undoAction()->isEnabled());
        QTest::keySequence(m_view.get(), QKeySequence::Undo);
        QVERIFY(m_view->bottomBar()->isVisible());
        QVERIFY(!m_view->cleanUpButton()->isVisible());
        QCOMPARE(bar->text(), QStringLiteral("Put \u201C%1\u201D back in DerivedData").arg(items.first().displayName));
        QCOMPARE(pathsOf(analysis->items()), pathsOf(items));
        QTRY_VERIFY(!m_view->bottomBar()->isVisible());
        m_view->selectCategory(analysis);
        settle();
        QVERIFY(m_view->resultsView()->trashItem(analysis->items().first()));
        QVERIFY(m_view->undoAction()->isEnabled());
        // A new run forgets the moves.
        // A run that starts and ends before the window looks again.
        m_data->setSelectedDeveloperPath(m_dir.filePath(QStringLiteral("undo/none")));
        m_data->analyze();
        QVERIFY(!m_data->isAnalyzing());
        settle();
        QVERIFY(!m_view->trashService().canUndo());
        QVERIFY(!m_view->undoAction()->isEnabled());
    }

    // Clean Up is offered on every category page, in the bar under the list
    // that shows even without a message, and on the welcome page once a run
    // found something; never while a run is under way or for an empty scope.
    void cleanUpIsOfferedWhereItHasItems()
    {
        QAction *action = m_view->cleanUpAction();
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
        QVERIFY(!action->isEnabled());
        QVERIFY(!m_view->welcomeCleanUpButton()->isVisible());
        QVERIFY(!m_view->bottomBar()->isVisible());

        Analysis *analysis = m_data->archives();
        m_view->selectCategory(analysis);
        settle();
        QVERIFY(m_view->bottomBar()->isVisible());
        QVERIFY(!m_view->undoBar()->isVisible());
        QVERIFY(m_view->cleanUpButton()->isVisible());
        QVERIFY(m_view->cleanUpButton()->focusPolicy() & Qt::TabFocus);
        QVERIFY(!m_view->cleanUpButton()->isEnabled());
        m_view->cleanUpButton()->click();
        QVERIFY(!m_view->cleanUpSheet());

        analysis->addItem(AnalysisItem::make(m_dir.filePath(QStringLiteral("offered/A")), QStringLiteral("A"), 10,
                                             QDateTime::currentDateTime(), std::nullopt));
        settle();
        QVERIFY(action->isEnabled());
        QVERIFY(m_view->cleanUpButton()->isEnabled());
        m_data->setIsAnalyzing(true);
        settle();
        QVERIFY(!action->isEnabled());
        QVERIFY(!m_view->cleanUpButton()->isEnabled());
        m_data->setIsAnalyzing(false);
        m_data->setIsAnalyzed(true);
        m_view->selectWelcome();
        settle();
        QVERIFY(action->isEnabled());
        QVERIFY(m_view->welcomeCleanUpButton()->isVisible());
        QVERIFY(!m_view->welcomeCleanUpButton()->accessibleName().isEmpty());
        QVERIFY(!m_view->bottomBar()->isVisible());

        // Every category on the welcome page; the button opens the sheet.
        m_view->welcomeCleanUpButton()->click();
        QVERIFY(m_view->cleanUpSheet());
        QCOMPARE(m_view->cleanUpSheet()->selection().rows().size(), 1);
        m_view->cleanUpSheet()->reject();
        settle();
        QVERIFY(!m_view->cleanUpSheet());
    }

    // A move whose volume is unmounted for a moment waits for it: the bar
    // says the volume cannot be reached now and Undo stays on; mounted
    // again, the same Undo puts the item back into its list.
    void undoWaitsForAnUnmountedVolume()
    {
        Fixture::LoopVolume volume(m_dir.filePath(QStringLiteral("unplugged")));
        if (!volume.whyNot().isEmpty())
            QSKIP(qPrintable(volume.whyNot()));
        const QString folder = volume.mountPoint() + QStringLiteral("/DerivedData");
        const QString path = folder + QStringLiteral("/Shop-abc");
        Fixture::writeFile(path + QStringLiteral("/Build/out.o"), QByteArray("object"));
        Analysis *analysis = m_data->derivedData();
        AnalysisItem item = AnalysisItem::make(path, QStringLiteral("Shop-abc"), 6, QDateTime::currentDateTime(),
                                               QStringLiteral("Shop"));
        item.identity = Fixture::identityOf(path);
        item.developerFolder = folder;
        analysis->addItem(item);
        m_view->selectCategory(analysis);
        settle();
        QVERIFY(m_view->resultsView()->trashItem(item));
        QVERIFY(analysis->items().isEmpty());

        QVERIFY(volume.unmount());
        m_view->undoAction()->trigger();
        QCOMPARE(m_view->undoBar()->text(),
                 QStringLiteral(
                     "\u201CShop-abc\u201D couldn\u2019t be put back: the volume it is on cannot be reached now."));
        QVERIFY(analysis->items().isEmpty());
        QVERIFY(m_view->undoAction()->isEnabled());

        QVERIFY(volume.mount());
        m_view->undoAction()->trigger();
        QCOMPARE(m_view->undoBar()->text(), QStringLiteral("Put \u201CShop-abc\u201D back in DerivedData"));
        QCOMPARE(contents(path + QStringLiteral("/Build/out.o")), QByteArray("object"));
        QCOMPARE(analysis->items().size(), 1);
        QVERIFY(!m_view->undoAction()->isEnabled());
    }

    // The undo bar cuts a build folder's hash before its project's name and
    // keeps the words around the name whole.
    void undoBarKeepsTheProjectName()
    {
        const QString project = QStringLiteral("MyVeryLongProjectName");
        const QString name = project + QStringLiteral("-abcdefghijklmnopqrstuvwxyzab");
        const QString message = localized(QStringLiteral("undo.moved_from")).arg(name, QStringLiteral("DerivedData"));
        // Room for the name and 100 pixels, besides the words around it.
        const QFontMetrics metrics(UiStyle::font(UiStyle::TextStyle::footnote));
        const int words = metrics.horizontalAdvance(message) - metrics.horizontalAdvance(name)
                          - metrics.horizontalAdvance(QStringLiteral("Moved \u201C\u201D to the Trash"));
        UndoBar bar;
        bar.resize(metrics.horizontalAdvance(name) + 100 + words, 40);
        bar.show();
        bar.showMoved(message, name);
        QCoreApplication::processEvents();
        const QString shown = bar.findChild<QLabel *>(QStringLiteral("undoMessage"))->text();
        const qsizetype at = message.indexOf(name);
        QVERIFY(at >= 0);
        QVERIFY2(shown.startsWith(message.left(at) + project + QStringLiteral("-a")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("…") + message.mid(at + name.size())), qPrintable(shown));
        QCOMPARE(bar.text(), message);
    }

    // At a large font the sidebar keeps its width and its inset on both
    // sides: titles that no longer fit are cut, not pushed past the edge.
    void largeFontKeepsTheSidebarInset()
    {
        m_view.reset();
        const QFont original = QApplication::font();
        const auto restore = qScopeGuard([&] { QApplication::setFont(original); });
        QFont large = original;
        large.setPointSizeF(16);
        QApplication::setFont(large);
        showView();
        m_view->resize(m_view->minimumSizeHint());
        settle();
        const Sidebar *sidebar = m_view->sidebar();
        QCOMPARE(sidebar->width(), Sidebar::fixedWidth);
        const QWidget *list = sidebar->widget();
        QVERIFY(list->width() <= sidebar->viewport()->width());
        bool cut = false;
        for (const SidebarRow *shown : sidebar->rows()) {
            QVERIFY2(shown->geometry().left() >= 8, qPrintable(shown->objectName()));
            QVERIFY2(shown->geometry().right() <= list->width() - 1 - 8, qPrintable(shown->objectName()));
            if (const auto *category = qobject_cast<const AnalysisView *>(shown->content())) {
                const ElidedLabel *title = category->titleLabel();
                QVERIFY(title->geometry().right() < shown->width());
                cut = cut || title->text() != title->fullText();
            }
        }
        // "Device Support" and "SwiftUI Previews" no longer fit at 16 points.
        QVERIFY(cut);
    }

    // The category summary, the section headers and the rows' names start
    // at one inset from the page's edge.
    void pageHasOneInset()
    {
        m_data->deviceSupport()->addItem(AnalysisItem::make(QStringLiteral("/d/17.0"), QStringLiteral("17.0"), 1,
                                                            QDateTime::currentDateTime(), QStringLiteral("iOS")));
        m_view->selectCategory(m_data->deviceSupport());
        settle();
        QWidget *page = m_view->categoryPage();
        const auto *summary = m_view->findChild<QLabel *>(QStringLiteral("summaryLabel"));
        const int summaryX = summary->mapTo(page, summary->contentsRect().topLeft()).x();
        QListView *list = m_view->resultsView()->listView();
        for (int row : {0, 1}) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            QCOMPARE(list->viewport()->mapTo(page, rect.topLeft()).x() + ItemRow::kPadding, summaryX);
        }
    }

    void firstLaunchIsCentred()
    {
        m_view.reset();
        Defaults defaults(m_dir.filePath(QStringLiteral("firstLaunch.json")));
        MainWindow window(defaults);
        QCOMPARE(window.windowTitle(), localized(QStringLiteral("Brushwick")));
        QCOMPARE(window.size(), QSize(480, 300).expandedTo(window.minimumSizeHint()));
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY(qAbs(window.geometry().center().x() - screenCentre.x()) <= 1);
        QVERIFY(qAbs(window.geometry().center().y() - screenCentre.y()) <= 1);
        QVERIFY(!window.appData().selectedGroup());
    }

    void frameIsRestoredFromTheStore_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("window closed") << true;
        QTest::newRow("window destroyed") << false;
    }

    void frameIsRestoredFromTheStore()
    {
        QFETCH(bool, closeFirst);
        m_view.reset();
        const QString path = storePath();
        QRect frame;
        {
            Defaults defaults(path);
            MainWindow window(defaults);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QSize least = window.minimumSizeHint();
            // Well below the screen's top, where a restored title bar is left alone.
            frame = QRect(QPoint(7, 40), least + QSize(13, 11));
            window.setGeometry(frame);
            settle();
            QCOMPARE(window.geometry(), frame);
            if (closeFirst)
                window.close();
        }
        Defaults reloaded(path);
        QVERIFY(reloaded.contains(MainWindow::frameKey()));
        MainWindow again(reloaded);
        QCOMPARE(again.geometry(), frame);
    }

    // A damaged or unreadable defaults file is named in one alert once the
    // window is shown, and is never overwritten; a sound one gives none.
    void damagedDefaultsAreReportedOnce_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("not JSON") << QByteArray("{\"bm2:/a\": ") << true;
        QTest::newRow("not an object") << QByteArray("[1, 2]") << true;
        QTest::newRow("sound") << QByteArray("{}") << false;
    }
    void damagedDefaultsAreReportedOnce()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, damaged);
        m_view.reset();
        const QString path = storePath();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        Defaults defaults(path);
        FakeAlertPresenter alerts;
        MainWindow window(defaults);
        window.setAlertPresenter(&alerts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        window.hide();
        window.show();
        settle();
        window.saveFrame();

        QCOMPARE(alerts.alerts().size(), damaged ? 1 : 0);
        if (damaged) {
            const auto &alert = alerts.alerts().first();
            QCOMPARE(alert.messageText, localized(QStringLiteral("settings.damaged_title")));
            QVERIFY2(alert.informativeText.contains(path), qPrintable(alert.informativeText));
            QCOMPARE(alert.buttonTitles.size(), 1);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
    }

    // Last: closing the only window ends the application, however it is
    // closed: by the window manager, or with the platform's Close or Quit
    // keys (Quit from the folder chooser too, which is a window of its own).
    void closingTheWindowQuits_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("window manager") << "close";
        QTest::newRow("Close key") << "Ctrl+W";
        QTest::newRow("Quit key") << "Ctrl+Q";
        QTest::newRow("Quit key in another window") << "Ctrl+Q elsewhere";
    }
    void closingTheWindowQuits()
    {
        QFETCH(QString, how);
        m_view.reset();
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        Defaults defaults(storePath());
        MainWindow window(defaults);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget other(&window, Qt::Dialog);
        if (how.endsWith(QLatin1String("elsewhere"))) {
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other));
        }
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        QTimer::singleShot(0, &window, [&] {
            if (how == QLatin1String("close")) {
                window.close();
                return;
            }
            QWidget *target = other.isVisible() ? &other : &window;
            target->activateWindow();
            QTest::keySequence(target, QKeySequence(how.section(QLatin1Char(' '), 0, 0)));
        });
        // Only a guard against hanging: the close above ends the loop at once.
        QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(lastClosed.count(), 1);
        QVERIFY(!window.isVisible());
        QVERIFY(!other.isVisible());
    }
};

int main(int argc, char *argv[])
{
    // Undo's tests really trash: into a home of the test's own.
    const TemporaryHome home;
    if (!home.isValid())
        return 2;
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
