// Keyboard and screen-reader access: the sidebar as a list the arrows walk,
// the results list's buttons reached and pressed from the keyboard and from
// their accessible actions, the focus rings, and the alert's buttons; the
// window's roles, names and values, its announcements, and the undo bar
// staying under the user's hand. What reaches a screen reader over the real
// accessibility bus is checked by tests/atspi/check.py.

#include "model/analysis.h"
#include "model/analysisgroup.h"
#include "model/appdata.h"
#include "model/developerfolderaccess.h"
#include "model/formatting.h"
#include "platform/bookmark.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "support/developerfolder.h"
#include "support/fakedialogs.h"
#include "support/fixture.h"
#include "support/revealrecorder.h"
#include "support/screenshots.h"
#include "support/temporaryhome.h"
#include "ui/accessibility.h"
#include "ui/mainwindow.h"
#include "ui/mainwindowview.h"
#include "ui/progressbar.h"
#include "ui/qtalertpresenter.h"
#include "ui/resultslistview.h"
#include "ui/resultsmodel.h"
#include "ui/resultstableview.h"
#include "ui/reveal.h"
#include "ui/sidebar.h"
#include "ui/sidebarrow.h"
#include "ui/undobar.h"
#include "ui/welcomeview.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString nameOf(const QAccessibleInterface *iface)
{
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

QRect globalRect(const QWidget *widget, const QRect &rect)
{
    return {widget->mapToGlobal(rect.topLeft()), rect.size()};
}

// Shows the window and waits until the platform has made it active (focus
// goes only to an active window); the platform's own activation, so that no
// activation change is left pending to take the focus away later.
bool showWindow(QWidget &window)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    settle();
    return true;
}

// A main window's view over fresh data, shown and active.
struct Window {
    explicit Window(const QString &store)
        : defaults(store)
        , data(defaults)
        , folderAccess(data, chooser, alerts, Bookmarks::system())
        , view(data, folderAccess, 500)
    {
        view.resize(900, 560);
    }
    [[nodiscard]] Analysis *category(int index) const { return data.categoryRoots().at(index).analysis; }
    Defaults defaults;
    AppData data;
    FakeFolderChooser chooser;
    FakeAlertPresenter alerts;
    DeveloperFolderAccess folderAccess;
    MainWindowView view;
};

// A shown, active results list. With `grouped`: "# G1", A, B, "# G2", C;
// otherwise A, B, C. Items are real folders in `folder`, so the Trash takes them.
struct ShownList {
    ShownList(const QString &folder, bool grouped) : analysis(AnalysisGroup::deviceSupport), view(analysis)
    {
        const auto add = [&](const QString &name, quint64 size, const QString &group) {
            Fixture::makeDir(folder + QLatin1Char('/') + name);
            AnalysisItem item = AnalysisItem::make(folder + QLatin1Char('/') + name, name, size,
                                                   QDateTime(QDate(2024, 3, 9), QTime(12, 0)),
                                                   grouped ? std::optional<QString>(group) : std::nullopt);
            item.identity = Fixture::identityOf(item.path);
            item.developerFolder = folder;
            analysis.addItem(item);
        };
        add(QStringLiteral("A"), 30'000, QStringLiteral("G1"));
        add(QStringLiteral("B"), 20'000, QStringLiteral("G1"));
        add(QStringLiteral("C"), 10'000, QStringLiteral("G2"));
        view.model()->refresh();
        view.resize(560, 300);
    }
    [[nodiscard]] ResultsListView *list() const { return qobject_cast<ResultsListView *>(view.listView()); }
    [[nodiscard]] ResultsModel *model() const { return view.model(); }
    [[nodiscard]] QString currentName() const
    {
        const AnalysisItem *shown = model()->item(list()->currentRow());
        return shown ? shown->displayName : QString();
    }
    [[nodiscard]] int rowOf(const QString &name) const
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (const AnalysisItem *shown = model()->item(row); shown && shown->displayName == name)
                return row;
        }
        return -1;
    }
    // What the reveal button of the item's row looks like now.
    [[nodiscard]] QImage revealButtonLook(const QString &name) const
    {
        return list()->viewport()->grab(view.revealButtonRect(model()->index(rowOf(name)))).toImage();
    }
    // Tab from the page into the list. The list is the page's only tab stop,
    // so an active window has already handed it the focus: take that away first.
    [[nodiscard]] bool tabIn() const
    {
        list()->clearFocus();
        QTest::keyClick(const_cast<ResultsTableView *>(&view), Qt::Key_Tab);
        return list()->hasFocus();
    }
    Analysis analysis;
    ResultsTableView view;
};

// What the window has announced to screen readers and still keeps: the
// names of its notifications, oldest first. Each is a Notification, shown.
QStringList announced(const QWidget &window)
{
    QStringList texts;
    const auto notices =
        window.findChildren<QWidget *>(QStringLiteral("accessibleAnnouncement"), Qt::FindDirectChildrenOnly);
    for (QWidget *notice : notices) {
        QAccessibleInterface *iface = accessible(notice);
        if (iface->role() != QAccessible::Notification || !notice->isVisible())
            return {QStringLiteral("<not a shown notification>")};
        texts.append(nameOf(iface));
    }
    return texts;
}

QTestEventList keys(std::initializer_list<Qt::Key> sequence)
{
    QTestEventList events;
    for (const Qt::Key key : sequence)
        events.addKeyClick(key);
    return events;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    [[nodiscard]] QString store() const
    {
        return m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".json"));
    }
    // A fresh folder for one test row's items.
    [[nodiscard]] QString itemFolder() const
    {
        QString name = QString::fromLatin1(QTest::currentTestFunction());
        if (const char *tag = QTest::currentDataTag())
            name += QLatin1Char('-') + QString::fromLatin1(tag).replace(QLatin1Char(' '), QLatin1Char('_'));
        return m_dir.filePath(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        installTranslations(QLocale(QLocale::English));
        // Failing loudly beats opening windows on the desktop of whoever runs this.
        Reveal::setOpener([](const QUrl &url) { QFAIL(qPrintable("unexpected reveal of " + url.toString())); });
    }
    void cleanup() { installTranslations(QLocale(QLocale::English)); }

    // The sidebar reads as a list of seven items named as they are shown,
    // the highlighted one selected; names follow a growing size.
    void sidebarIsAListOfNamedRows()
    {
        Window window(store());
        window.view.show();
        settle();
        Sidebar *sidebar = window.view.sidebar();
        QAccessibleInterface *list = accessible(sidebar);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 1 + window.data.categoryRoots().size());
        QCOMPARE(nameOf(list->child(0)), localized(QStringLiteral("sidebar.welcome")));
        QVERIFY(nameOf(list->child(0)) != QStringLiteral("sidebar.welcome"));

        const auto expectedName = [&](int row) {
            const Analysis *analysis = window.category(row - 1);
            return titleAndSummaryKey(analysis->group()).title + QStringLiteral(", ")
                   + formatSize(analysis->totalSize());
        };
        for (int row = 0; row < list->childCount(); ++row) {
            QAccessibleInterface *item = list->child(row);
            QCOMPARE(item->object(), sidebar->rows().at(row));
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->parent(), list);
            QCOMPARE(list->indexOfChild(item), row);
            QCOMPARE(item->childCount(), 0);
            QCOMPARE(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
            QCOMPARE(item->state().selected, row == 0);
            QVERIFY(item->state().selectable);
            if (row > 0)
                QCOMPARE(nameOf(item), expectedName(row));
        }

        // Sizes grow during a run: the name says what the row shows now.
        Analysis *third = window.category(2);
        const QString before = nameOf(list->child(3));
        third->addItem(
            AnalysisItem::make(QStringLiteral("/dev/none/x"), QStringLiteral("x"), 3'400'000'000ull, {}, {}));
        QTRY_COMPARE(nameOf(list->child(3)), expectedName(3));
        QVERIFY(nameOf(list->child(3)) != before);

        window.data.setSelectedGroup(third);
        settle();
        QVERIFY(list->child(3)->state().selected);
        QVERIFY(!list->child(0)->state().selected);

        // Its Press action chooses the row as a click does.
        QSignalSpy chosen(sidebar, &Sidebar::welcomeChosen);
        list->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(chosen.count(), 1);
        settle();
        QCOMPARE(window.data.selectedGroup(), nullptr);
    }

    // Tab enters the sidebar at the highlighted row; the arrows move, Space
    // and Return choose as a click does. The window starts on the third category.
    void sidebarKeyboard_data()
    {
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<int>("chosenRow"); // 0 is the welcome row
        QTest::newRow("Down, Return") << keys({Qt::Key_Down, Qt::Key_Return}) << 4;
        QTest::newRow("Up thrice, Space: welcome") << keys({Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Space}) << 0;
        QTest::newRow("no wrap at the top") << keys({Qt::Key_Home, Qt::Key_Up, Qt::Key_Enter}) << 0;
        QTest::newRow("End, Return") << keys({Qt::Key_End, Qt::Key_Return}) << 6;
        QTest::newRow("no wrap at the bottom") << keys({Qt::Key_End, Qt::Key_Down, Qt::Key_Return}) << 6;
        QTest::newRow("moving alone chooses nothing") << keys({Qt::Key_Down, Qt::Key_Down}) << 3;
    }
    void sidebarKeyboard()
    {
        QFETCH(QTestEventList, events);
        QFETCH(int, chosenRow);
        Window window(store());
        window.data.setSelectedGroup(window.category(2));
        QVERIFY(showWindow(window.view));
        Sidebar *sidebar = window.view.sidebar();

        // The window hands the sidebar the focus on activation, without a
        // ring; Tab goes round the window and back into it.
        QVERIFY(sidebar->hasFocus());
        QVERIFY(!sidebar->showsFocus());
        int tabs = 0;
        do {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } while (!sidebar->hasFocus() && ++tabs < 20);
        QVERIFY(sidebar->hasFocus());
        QVERIFY(tabs > 0);
        QCOMPARE(sidebar->currentRow(), sidebar->rows().at(3));
        QVERIFY(sidebar->showsFocus());
        QCOMPARE(accessible(sidebar)->focusChild(), accessible(sidebar->rows().at(3)));

        events.simulate(sidebar);
        settle();
        QCOMPARE(window.data.selectedGroup(), chosenRow == 0 ? nullptr : window.category(chosenRow - 1));
        QVERIFY(sidebar->rows().at(chosenRow)->isHighlighted());
        // The ring stays with the keyboard's row, and only there.
        for (SidebarRow *row : sidebar->rows())
            QCOMPARE(row->showsFocus(), row == sidebar->currentRow());
        QVERIFY(accessible(sidebar->currentRow())->state().focused);
    }

    // The ring is drawn for the keyboard only: not after a click, not for
    // the focus a window hands back, and never left behind.
    void sidebarRingOnlyForTheKeyboard()
    {
        const Fixture::ScreenshotPalette palette;
        Window window(store());
        QVERIFY(showWindow(window.view));
        Sidebar *sidebar = window.view.sidebar();
        SidebarRow *second = sidebar->rows().at(2);
        const QImage plain = second->grab().toImage();

        sidebar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sidebar, Qt::Key_Down);
        QTest::keyClick(sidebar, Qt::Key_Down);
        QCOMPARE(sidebar->currentRow(), second);
        QVERIFY(second->grab().toImage() != plain);
        QVERIFY(Fixture::saveScreenshot(sidebar->grab().toImage(), QStringLiteral("sidebar-keyboard-focus")));

        // A click chooses as ever, takes the row along and draws no ring.
        QTest::mouseClick(sidebar->rows().at(4), Qt::LeftButton, {}, QPoint(4, 4));
        settle();
        QCOMPARE(window.data.selectedGroup(), window.category(3));
        QVERIFY(sidebar->hasFocus());
        QVERIFY(!sidebar->showsFocus());
        QCOMPARE(sidebar->currentRow(), sidebar->rows().at(4));
        for (SidebarRow *row : sidebar->rows())
            QVERIFY(!row->showsFocus());
        QCOMPARE(second->grab().toImage(), plain);

        // Focus given back on activation: no ring, and Return first shows it
        // rather than choosing a row nobody sees is current.
        sidebar->clearFocus();
        sidebar->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(!sidebar->showsFocus());
        QTest::keyClick(sidebar, Qt::Key_Up);
        QVERIFY(sidebar->showsFocus());
        QTest::keyClick(sidebar, Qt::Key_Return);
        settle();
        QCOMPARE(window.data.selectedGroup(), window.category(2));

        sidebar->clearFocus();
        for (SidebarRow *row : sidebar->rows())
            QVERIFY(!row->showsFocus());
    }

    // Every row of the list is a child of it: headers named by their label,
    // items by their name and described by the texts the row shows, with
    // the two buttons as children where they are drawn.
    void resultsListTree_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("grouped") << true;
        QTest::newRow("flat") << false;
    }
    void resultsListTree()
    {
        QFETCH(bool, grouped);
        ShownList shown(itemFolder(), grouped);
        // A name that looks like markup is data too.
        shown.analysis.addItem(
            AnalysisItem::make(QStringLiteral("/dev/none/x"), QStringLiteral("<b>x</b> & y"), 5,
                               QDateTime(QDate(2023, 12, 31), QTime(8, 0)),
                               grouped ? std::optional<QString>(QStringLiteral("<i>G3</i>")) : std::nullopt));
        shown.model()->refresh();
        shown.view.show();
        settle();
        ResultsModel *model = shown.model();
        QAccessibleInterface *list = accessible(shown.list());
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), model->rowCount());
        int headers = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            QAccessibleInterface *child = list->child(row);
            QVERIFY(child);
            QCOMPARE(child->role(), QAccessible::ListItem);
            QCOMPARE(child->parent(), list);
            QCOMPARE(list->indexOfChild(child), row);
            QCOMPARE(child->rect(), globalRect(shown.list()->viewport(), shown.list()->visualRect(model->index(row))));
            const AnalysisItem *item = model->item(row);
            if (!item) {
                ++headers;
                QCOMPARE(nameOf(child), model->headerLabel(row));
                QCOMPARE(child->childCount(), 0);
                continue;
            }
            QCOMPARE(nameOf(child), item->displayName);
            QCOMPARE(child->text(QAccessible::Description), item->displayName + QStringLiteral(", ")
                                                                + formatSize(item->totalSize) + QStringLiteral(", ")
                                                                + formatDate(item->modifyDate));
            QCOMPARE(child->childCount(), 2);
            // Each button names its row's item, as plain text.
            const QList<std::pair<ItemRow::Button, QString>> buttons{
                {ItemRow::Button::reveal, QStringLiteral("Show \u201C%1\u201D in Folder").arg(item->displayName)},
                {ItemRow::Button::trash, QStringLiteral("Move \u201C%1\u201D to the Trash").arg(item->displayName)}};
            for (int i = 0; i < 2; ++i) {
                QAccessibleInterface *button = child->child(i);
                QCOMPARE(button->role(), QAccessible::Button);
                QCOMPARE(nameOf(button), buttons[i].second);
                QCOMPARE(button->parent(), child);
                QCOMPARE(child->indexOfChild(button), i);
                const QRect drawn =
                    globalRect(shown.list()->viewport(), shown.view.buttonRect(model->index(row), buttons[i].first));
                QCOMPARE(button->rect(), drawn);
                QCOMPARE(list->childAt(drawn.center().x(), drawn.center().y()), child);
                QCOMPARE(child->childAt(drawn.center().x(), drawn.center().y()), button);
                QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            }
        }
        QCOMPARE(headers, grouped ? 3 : 0);
        QCOMPARE(nameOf(list->child(shown.rowOf(QStringLiteral("<b>x</b> & y")))), QStringLiteral("<b>x</b> & y"));
    }

    void buttonNamesFollowTheLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("reveal");
        QTest::addColumn<QString>("trash");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << QStringLiteral("Show \u201CA\u201D in Folder")
                                 << QStringLiteral("Move \u201CA\u201D to the Trash");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << QStringLiteral("\u201EA\u201C im Ordner zeigen")
                                << QStringLiteral("\u201EA\u201C in den Papierkorb legen");
    }
    void buttonNamesFollowTheLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, reveal);
        QFETCH(QString, trash);
        installTranslations(locale);
        ShownList shown(itemFolder(), false);
        shown.view.show();
        settle();
        QAccessibleInterface *row = accessible(shown.list())->child(0);
        QCOMPARE(nameOf(row->child(0)), reveal);
        QCOMPARE(nameOf(row->child(1)), trash);
        // What else offers to move or show an item says it the same way.
        QCOMPARE(Accessibility::revealButtonName(QStringLiteral("A")), reveal);
        QCOMPARE(Accessibility::trashButtonName(QStringLiteral("A")), trash);
    }

    // A button's Press action does what a click on it does, to its own row's item.
    void pressingAButtonByItsAction_data()
    {
        QTest::addColumn<int>("button"); // 0 reveal, 1 trash
        QTest::newRow("reveal") << 0;
        QTest::newRow("trash") << 1;
    }
    void pressingAButtonByItsAction()
    {
        QFETCH(int, button);
        const QString folder = itemFolder();
        ShownList shown(folder, true);
        shown.view.show();
        settle();
        RevealRecorder reveals;
        const int row = shown.rowOf(QStringLiteral("B"));
        accessible(shown.list())
            ->child(row)
            ->child(button)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        const QString path = folder + QStringLiteral("/B");
        const QString trashed = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/.local/share/Trash/files/B");
        if (button == 0) {
            QCOMPARE(reveals.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
            QVERIFY(QFileInfo::exists(path));
            QCOMPARE(shown.analysis.groupedItems().front().items.size(), 2);
        } else {
            QVERIFY(reveals.urls.isEmpty());
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(QFileInfo::exists(trashed));
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/A")));
            QCOMPARE(shown.analysis.groupedItems().front().items.size(), 1);
            QCOMPARE(shown.analysis.groupedItems().front().items.front().displayName, QStringLiteral("A"));
        }
    }

    // Row interfaces belong to one layout: once rows come or go the old ones
    // are gone, and the row describes the item it shows now.
    void accessibleRowsFollowTheLayout()
    {
        ShownList shown(itemFolder(), false);
        shown.view.show();
        settle();
        QAccessibleInterface *list = accessible(shown.list());
        const QAccessible::Id first = QAccessible::uniqueId(list->child(0));
        QCOMPARE(nameOf(list->child(0)), QStringLiteral("A"));
        QSignalSpy inserted(shown.model(), &QAbstractItemModel::rowsInserted);
        shown.analysis.addItem(
            AnalysisItem::make(QStringLiteral("/dev/none/Big"), QStringLiteral("Big"), 1'000'000, {}, {}));
        QVERIFY(inserted.wait());
        const QAccessibleInterface *old = QAccessible::accessibleInterface(first);
        QVERIFY(!old || !old->isValid());
        QCOMPARE(nameOf(list->child(0)), QStringLiteral("Big"));
        QCOMPARE(nameOf(list->child(1)), QStringLiteral("A"));
        QCOMPARE(list->childCount(), shown.model()->rowCount());
    }

    // Tab enters the list on its first item's reveal button; Up and Down go
    // over the items, headers skipped, Left and Right between the buttons,
    // and Space or Return presses as a click does.
    void listKeyboard_data()
    {
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<QString>("revealed");
        QTest::newRow("Space") << keys({Qt::Key_Space}) << "A";
        QTest::newRow("Down, Return") << keys({Qt::Key_Down, Qt::Key_Return}) << "B";
        QTest::newRow("header skipped") << keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}) << "C";
        QTest::newRow("stays on the last") << keys({Qt::Key_End, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}) << "C";
        QTest::newRow("stays on the first") << keys({Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Enter}) << "A";
        QTest::newRow("End, Home") << keys({Qt::Key_End, Qt::Key_Home, Qt::Key_Space}) << "A";
        QTest::newRow("Right, Left") << keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Left, Qt::Key_Space})
                                     << "C";
        QTest::newRow("page down") << keys({Qt::Key_PageDown, Qt::Key_Space}) << "C";
    }
    void listKeyboard()
    {
        QFETCH(QTestEventList, events);
        QFETCH(QString, revealed);
        const QString folder = itemFolder();
        ShownList shown(folder, true);
        QVERIFY(showWindow(shown.view));
        RevealRecorder reveals;
        QVERIFY(shown.tabIn());
        QCOMPARE(shown.currentName(), QStringLiteral("A"));
        QCOMPARE(shown.list()->currentButton(), ItemRow::Button::reveal);
        QVERIFY(shown.list()->showsFocus());

        events.simulate(shown.list());
        QCOMPARE(reveals.urls, QList<QUrl>{QUrl::fromLocalFile(folder + QLatin1Char('/') + revealed)});
        QCOMPARE(shown.analysis.groupedItems().front().items.size() + shown.analysis.groupedItems().back().items.size(),
                 3);
        // Screen readers hear where the keyboard is.
        QAccessibleInterface *focused = accessible(shown.list())->focusChild();
        QCOMPARE(nameOf(focused), QStringLiteral("Show \u201C%1\u201D in Folder").arg(revealed));
        QCOMPARE(nameOf(focused->parent()), revealed);
        QVERIFY(focused->state().focused);
        // The view's own current index and selection stay unused.
        QVERIFY(!shown.list()->currentIndex().isValid());
    }

    // Trashing from the keyboard leaves the focus on a neighbour: the next
    // item, or the one before when the last went.
    void trashFromTheKeyboardKeepsFocusNearby_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<QString>("trashed");
        QTest::addColumn<QString>("neighbour");
        QTest::newRow("grouped, to the next group")
            << true << keys({Qt::Key_Down, Qt::Key_Right, Qt::Key_Space}) << "B" << "C";
        QTest::newRow("grouped, the last") << true << keys({Qt::Key_End, Qt::Key_Right, Qt::Key_Space}) << "C" << "B";
        QTest::newRow("flat, the first") << false << keys({Qt::Key_Right, Qt::Key_Space}) << "A" << "B";
        QTest::newRow("flat, the last") << false << keys({Qt::Key_End, Qt::Key_Right, Qt::Key_Return}) << "C" << "B";
    }
    void trashFromTheKeyboardKeepsFocusNearby()
    {
        QFETCH(bool, grouped);
        QFETCH(QTestEventList, events);
        QFETCH(QString, trashed);
        QFETCH(QString, neighbour);
        const QString folder = itemFolder();
        ShownList shown(folder, grouped);
        QVERIFY(showWindow(shown.view));
        QVERIFY(shown.tabIn());
        QSignalSpy removed(shown.model(), &QAbstractItemModel::rowsRemoved);
        events.simulate(shown.list());
        QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + trashed));
        // At once: the row leaves with its item.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(shown.rowOf(trashed), -1);
        QVERIFY(shown.list()->hasFocus());
        QVERIFY(shown.list()->showsFocus());
        QCOMPARE(shown.currentName(), neighbour);
        QCOMPARE(shown.list()->currentButton(), ItemRow::Button::trash);
        QCOMPARE(nameOf(accessible(shown.list())->focusChild()->parent()), neighbour);
        // Nothing else went.
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            if (name != trashed)
                QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + name));
        }
    }

    // The focused button is ringed while the list has keyboard focus, and at
    // no other time: a click never focuses the list, focus handed back on
    // activation shows none, and Space then only brings the ring back.
    // Holding Space presses once.
    void listRingOnlyForTheKeyboard()
    {
        const Fixture::ScreenshotPalette palette;
        const QString folder = itemFolder();
        ShownList shown(folder, false);
        QVERIFY(showWindow(shown.view));
        RevealRecorder reveals;
        ResultsListView *list = shown.list();
        list->clearFocus();
        const QImage plain = shown.revealButtonLook(QStringLiteral("A"));

        const QRect reveal = shown.view.revealButtonRect(shown.model()->index(shown.rowOf(QStringLiteral("A"))));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, reveal.center());
        QCOMPARE(reveals.urls.size(), 1);
        QVERIFY(!list->hasFocus());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(list->viewport(), &leave);
        QCOMPARE(shown.revealButtonLook(QStringLiteral("A")), plain);

        QVERIFY(shown.tabIn());
        QVERIFY2(list->showsFocus(), list->isActiveWindow() ? "no ring after Tab" : "the window lost activation");
        QVERIFY(shown.revealButtonLook(QStringLiteral("A")) != plain);
        QVERIFY(Fixture::saveScreenshot(shown.view.grab().toImage(), QStringLiteral("resultslist-keyboard-focus")));
        list->clearFocus();
        QCOMPARE(shown.revealButtonLook(QStringLiteral("A")), plain);

        list->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(!list->showsFocus());
        QCOMPARE(shown.revealButtonLook(QStringLiteral("A")), plain);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(reveals.urls.size(), 1);
        QVERIFY(list->showsFocus());
        QVERIFY(shown.revealButtonLook(QStringLiteral("A")) != plain);

        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QCoreApplication::sendEvent(list, &repeated);
        QCOMPARE(reveals.urls.size(), 1);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(reveals.urls.size(), 2);
    }

    // The keyboard's row is scrolled into view.
    void currentRowIsKeptInView()
    {
        Analysis analysis(AnalysisGroup::derivedData);
        for (int i = 0; i < 200; ++i)
            analysis.addItem(AnalysisItem::make(QStringLiteral("/dev/none/p%1").arg(i), QStringLiteral("p%1").arg(i),
                                                quint64(1000 + i), {}, {}));
        ResultsTableView view(analysis);
        view.resize(400, 200);
        QVERIFY(showWindow(view));
        auto *list = qobject_cast<ResultsListView *>(view.listView());
        list->clearFocus();
        QTest::keyClick(&view, Qt::Key_Tab);
        QVERIFY(list->hasFocus());
        const auto currentIsShown = [&] {
            return list->viewport()->rect().contains(list->visualRect(view.model()->index(list->currentRow())));
        };
        const int rowsBefore = list->currentRow();
        QTest::keyClick(list, Qt::Key_PageDown);
        QVERIFY(list->currentRow() > rowsBefore + 1);
        QVERIFY(currentIsShown());
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentRow(), view.model()->rowCount() - 1);
        QVERIFY(list->verticalScrollBar()->value() > 0);
        QVERIFY(currentIsShown());
        QTest::keyClick(list, Qt::Key_PageUp);
        QVERIFY(currentIsShown());
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->verticalScrollBar()->value(), 0);
    }

    // The window is a window, not a filler; both lists and the progress bar
    // have names, in the user's language.
    void windowPartsHaveRolesAndNames_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("sidebarName");
        QTest::addColumn<QString>("progressName");
        QTest::newRow("English") << QLocale(QLocale::English) << "Categories" << "Analysis progress";
        QTest::newRow("German") << QLocale(QLocale::German) << "Kategorien" << "Fortschritt der Analyse";
    }
    void windowPartsHaveRolesAndNames()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, sidebarName);
        QFETCH(QString, progressName);
        installTranslations(locale);
        Defaults defaults(store());
        FakeFolderChooser chooser;
        FakeAlertPresenter alerts;
        MainWindow window(defaults, &chooser, &alerts);
        QAccessibleInterface *frame = accessible(&window);
        QCOMPARE(frame->role(), QAccessible::Window);
        QCOMPARE(nameOf(frame), window.windowTitle());

        MainWindowView *view = window.view();
        QCOMPARE(nameOf(accessible(view->sidebar())), sidebarName);
        auto *bar = view->welcomeView()->findChild<ProgressBar *>(QStringLiteral("progressBar"));
        QVERIFY(bar);
        QAccessibleInterface *progress = accessible(bar);
        QCOMPARE(progress->role(), QAccessible::ProgressBar);
        QCOMPARE(nameOf(progress), progressName);
        QVERIFY(progress->state().readOnly);

        // The results list is named by its category, which is never translated.
        Analysis *category = window.appData().categoryRoots().at(0).analysis;
        view->selectCategory(category);
        settle();
        QVERIFY(view->resultsView());
        QCOMPARE(nameOf(accessible(view->resultsView()->listView())), titleAndSummaryKey(category->group()).title);
    }

    // The progress bar's value is the fill in whole percent, 0 to 100.
    void progressBarValue_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("percent");
        QTest::newRow("empty") << 0.0 << 0;
        QTest::newRow("part") << 0.426 << 43;
        QTest::newRow("full") << 1.0 << 100;
        QTest::newRow("above") << 1.7 << 100;
        QTest::newRow("below") << -0.2 << 0;
    }
    void progressBarValue()
    {
        QFETCH(double, progress);
        QFETCH(int, percent);
        ProgressBar bar(4.0);
        bar.setProgress(progress);
        QAccessibleValueInterface *value = accessible(&bar)->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), percent);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 100);
        // Only a run moves it.
        value->setCurrentValue(7);
        QCOMPARE(bar.progress(), progress);
    }

    // A run's start and end, and what the undo bar says, are announced as
    // notifications, each with its own text; a window keeps only the last few.
    void announcements()
    {
        const QString developer = itemFolder();
        DeveloperFolder::build(developer);
        Window window(store());
        QVERIFY(showWindow(window.view));
        QSignalSpy ended(&window.data, &AppData::analysisEnded);
        window.data.setSelectedDeveloperPath(developer);
        window.data.analyze();
        QVERIFY(ended.wait(30'000));
        settle();
        const QString finished =
            QStringLiteral("Analysis finished, %1 in total").arg(formatSize(window.data.totalSize()));
        QCOMPARE(announced(window.view), (QStringList{QStringLiteral("Analysis started"), finished}));

        window.view.selectCategory(window.category(0));
        settle();
        const QString moved = QStringLiteral("Moved \u201C<b>17.0</b> (21A329)\u201D from Device Support to the Trash");
        window.view.undoBar()->showMoved(moved, QStringLiteral("<b>17.0</b> (21A329)"));
        window.view.undoBar()->showMessage(QStringLiteral("Put it back"));
        QCOMPARE(announced(window.view).mid(2), (QStringList{moved, QStringLiteral("Put it back")}));

        // Kept for a reader that asks late, but not forever; none takes the
        // focus or the pointer.
        for (int i = 0; i < 6; ++i)
            Accessibility::announce(window.view.sidebar(), QString::number(i));
        QCOMPARE(announced(window.view), (QStringList{"2", "3", "4", "5"}));
        for (const QWidget *notice : window.view.findChildren<QWidget *>(QStringLiteral("accessibleAnnouncement"))) {
            QCOMPARE(notice->focusPolicy(), Qt::NoFocus);
            QVERIFY(notice->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
    }

    // The undo bar stays while its button has the keyboard focus or the
    // pointer is over it, and its time starts again once both have left.
    void undoBarStaysWhileHeld_data()
    {
        QTest::addColumn<bool>("byFocus");
        QTest::addColumn<bool>("byPointer");
        QTest::newRow("focus") << true << false;
        QTest::newRow("pointer") << false << true;
        QTest::newRow("both") << true << true;
    }
    void undoBarStaysWhileHeld()
    {
        QFETCH(bool, byFocus);
        QFETCH(bool, byPointer);
        QWidget page;
        auto *other = new QPushButton(QStringLiteral("Other"), &page);
        auto *bar = new UndoBar(&page);
        auto *layout = new QVBoxLayout(&page);
        layout->addWidget(other);
        layout->addWidget(bar);
        QVERIFY(showWindow(page));
        bar->setDuration(0);
        // A timer of no time has run once a later one has.
        const auto timerRan = [] {
            bool ran = false;
            QTimer::singleShot(0, [&ran] { ran = true; });
            return QTest::qWaitFor([&ran] { return ran; });
        };

        bar->showMoved(QStringLiteral("X"));
        if (byFocus) {
            bar->undoButton()->setFocus(Qt::TabFocusReason);
            QVERIFY(bar->undoButton()->hasFocus());
        }
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        if (byPointer)
            QCoreApplication::sendEvent(bar, &enter);
        QVERIFY(timerRan());
        QVERIFY(bar->isHeld());
        QVERIFY(bar->isVisible());

        QEvent leave(QEvent::Leave);
        if (byPointer) {
            QCoreApplication::sendEvent(bar, &leave);
            QVERIFY(timerRan());
            // The focus still holds it.
            QCOMPARE(bar->isVisible(), byFocus);
        }
        if (byFocus) {
            other->setFocus(Qt::TabFocusReason);
            QVERIFY(timerRan());
        }
        QVERIFY(!bar->isHeld());
        QVERIFY(!bar->isVisible());
    }

    // An alert's buttons: Tab reaches the other button, Space presses it.
    void alertButtonsByKeyboard()
    {
        QtAlertPresenter presenter;
        AlertPresenter::Alert alert;
        alert.messageText = QStringLiteral("Headline");
        alert.buttonTitles = {QStringLiteral("First"), QStringLiteral("Second")};
        QString pressedTitle;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (QTest::qWaitForWindowActive(box)) {
                auto *start = qobject_cast<QPushButton *>(QApplication::focusWidget());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                auto *other = qobject_cast<QPushButton *>(QApplication::focusWidget());
                if (start && other && other != start) {
                    pressedTitle = other->text();
                    QTest::keyClick(other, Qt::Key_Space);
                }
            }
            // Never leave the test waiting on the box.
            if (box->isVisible())
                box->reject();
        });
        const int pressed = presenter.runModal(alert);
        QVERIFY2(!pressedTitle.isEmpty(), "Tab did not move between the alert's buttons");
        QCOMPARE(pressed, alert.buttonTitles.indexOf(pressedTitle));
    }
};

int main(int argc, char *argv[])
{
    // The trash button really trashes: into a home of the test's own.
    const TemporaryHome home;
    if (!home.isValid())
        return 2;
    QApplication app(argc, argv);
    TestAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
