/*
 * Runs the dialog in which items are picked by rule or by hand and then moved to the trash. Rule
 * controls, check boxes and pins all write into one CleanUpSelection, which the table model reads
 * directly; selectionChanged() then brings the summary and the Move button up to date. Moving
 * hands the checked requests to a TrashBatchRun and locks the choosing page until finishMoving()
 * drops the moved rows, emits itemsMoved and turns to the result page. m_run stays set once a run
 * has begun, so a sheet makes one run at most.
 */
#include "ui/cleanupsheet.h"

#include "model/analysis.h"
#include "model/formatting.h"
#include "model/pins.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "ui/accessibility.h"
#include "ui/uistyle.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <cerrno>
#include <functional>

namespace {

// The cast comes before the shift, so products with these units are worked out in 64 bits; 5 GiB
// would not fit in 32.
constexpr quint64 kMiB = quint64(1) << 20;
constexpr quint64 kGiB = quint64(1) << 30;
constexpr int kNameWidth = 200;
// Room for the columns and a stale folder's note with its path.
constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 500;
// Used with the name and note widths for the list's minimum width: 200 + 140 + 240 = 580.
constexpr int kGroupWidth = 140;
constexpr int kNoteWidth = 240;
// The path of a stale build folder's project, for the note's drawing.
constexpr int kProjectPathRole = Qt::UserRole + 1;

// Read from the defaults once, when the sheet is built; later changes reach the selection through
// CleanUpSheet::setPinned().
QSet<QString> currentPins(Defaults &defaults)
{
    return Pins::matchSet(Pins::current(defaults).pins);
}

// Why a move was skipped, as the end of a sentence.
QString skipReason(const TrashError &error)
{
    // The code is read as an errno value: a missing path counts as gone, one that runs into a
    // non-directory or too many symbolic links as replaced, and the rest as changed.
    switch (error.code) {
    case ENOENT:
        return localized(QStringLiteral("cleanup.skipped.gone"));
    case ENOTDIR:
    case ELOOP:
        return localized(QStringLiteral("cleanup.skipped.replaced"));
    default:
        return localized(QStringLiteral("cleanup.skipped.changed"));
    }
}

QLabel *plainLabel(const QString &text)
{
    auto *label = new QLabel(text);
    // A QLabel guesses its format by default, so text that happens to contain tags would be drawn
    // as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Draws the note of a stale build folder with its project's path cut in the
// middle, so that "Stale:" and "no longer exists" stay readable.
class NoteDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills in the text and font first; the text is then replaced only if it is a
    // stale note too wide for its cell.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant path = index.data(kProjectPathRole);
        // The model gives a path only for rows that show the stale note, so other notes keep the
        // view's ordinary eliding.
        if (!path.isValid())
            return;
        const QFontMetrics metrics(option->font);
        // The style's text margins on both sides, as the view draws the cell.
        const int room = option->rect.width()
                         - 2
                               * (option->widget ? option->widget->style() : QApplication::style())
                                     ->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget)
                         - 2;
        // A cell 240 wide with a style margin of 2 has room for 240 - 2 * 2 - 2 = 234. A note that
        // fits stays whole.
        if (metrics.horizontalAdvance(option->text) <= room)
            return;
        // The sentence is measured with an empty path, and the path gets the rest: with room for
        // 234 and words taking 150, it is cut to 84. In a column narrower than the words the
        // path's share is 0, not negative.
        const int frame = metrics.horizontalAdvance(localized(QStringLiteral("cleanup.row.stale"), QString()));
        option->text = localized(QStringLiteral("cleanup.row.stale"),
                                 metrics.elidedText(path.toString(), Qt::ElideMiddle, std::max(0, room - frame)));
    }
};

// Check boxes whose edge reads on a dark window too: the toolkit's style
// draws it a shade darker than the window, which vanishes there.
class CheckEdgeStyle : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // The toolkit draws the box and its tick first, and the edge goes on top. Windows of
        // lightness 128 or more keep the toolkit's drawing alone.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if ((element != PE_IndicatorCheckBox && element != PE_IndicatorItemViewItemCheck)
            || option->palette.color(QPalette::Window).lightness() >= 128)
            return;
        // The same painter goes on to draw other parts of the row or widget, so its pen, brush and
        // hints have to be put back.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(UiStyle::secondaryTextColor(option->palette), 1.0));
        painter->setBrush(Qt::NoBrush);
        // A pen 1 wide is centred on its line; moving the line in by 0.5 keeps the whole stroke
        // inside the box's rectangle.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2.0, 2.0);
        painter->restore();
    }
};

} // namespace

// The sheet's rows over its CleanUpSelection: a check box on the name (what
// moves), the pin as a check box of its own, and a note on why a row is as it is.
class CleanUpItemsModel : public QAbstractTableModel
{
public:
    // headerData() indexes its keys by these values, so the two lists must keep the same order.
    // kColumns stays last, as the number of columns.
    enum Column { name, size, date, group, pin, note, kColumns };

    // The selection is held by reference: whoever changes it outside the model must call
    // refreshAll() or refreshChecks() afterwards. Pins go out through a callback because storing
    // one can fail, and the sheet has to show that.
    CleanUpItemsModel(CleanUpSelection &selection, std::function<void(int, bool)> onPin, QObject *parent)
        : QAbstractTableModel(parent)
        , m_selection(selection)
        , m_onPin(std::move(onPin))
    {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The table is flat. A tree view also asks for the children of each row, and must be told
        // that there are none.
        return parent.isValid() ? 0 : int(m_selection.rows().size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : kColumns; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char *const keys[] = {"cleanup.column.name",  "cleanup.column.size", "cleanup.column.date",
                                           "cleanup.column.group", "cleanup.column.pin",  "cleanup.column.note"};
        return section >= 0 && section < kColumns ? localized(QString::fromLatin1(keys[section])) : QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const CleanUpSelection::Row &row = m_selection.rows().at(index.row());
        // A pinned or unmovable item keeps its row (the keyboard reaches its
        // pin) but offers no check box that could change.
        if (index.column() == name && row.movable && !row.pinned)
            flags |= Qt::ItemIsUserCheckable;
        // A pin is stored by relative path, so an item that has none gets no pin box, neither here
        // nor in data().
        if (index.column() == pin && Pins::relativePath(row.item))
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const CleanUpSelection::Row &row = m_selection.rows().at(index.row());
        const AnalysisItem &item = row.item;
        switch (index.column()) {
        case name:
            switch (role) {
            case Qt::DisplayRole:
                return item.displayName;
            case Qt::CheckStateRole:
                // A box is drawn whenever this role has a value; whether a click can change it is
                // decided in flags(). A pinned item therefore still shows its state.
                return row.checked() ? Qt::Checked : Qt::Unchecked;
            case Qt::AccessibleTextRole:
                return localized(QStringLiteral("cleanup.row.name"), item.displayName);
            case Qt::AccessibleDescriptionRole:
                return noteOf(row);
            default:
                return {};
            }
        case size:
            if (role == Qt::DisplayRole)
                return formatSize(item.totalSize);
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(Qt::AlignTrailing | Qt::AlignVCenter);
            return {};
        case date:
            return role == Qt::DisplayRole ? QVariant(formatDate(item.modifyDate)) : QVariant();
        case group:
            // An item with no group label of its own is listed under its category's title.
            return role == Qt::DisplayRole ? QVariant(item.groupLabel.value_or(titleAndSummaryKey(row.category).title))
                                           : QVariant();
        case pin:
            switch (role) {
            case Qt::DisplayRole:
                // A mark and a word: not told by colour or an icon alone.
                return row.pinned ? localized(QStringLiteral("cleanup.row.pinned")) : QString();
            case Qt::CheckStateRole:
                return Pins::relativePath(item) ? QVariant(row.pinned ? Qt::Checked : Qt::Unchecked) : QVariant();
            case Qt::AccessibleTextRole:
                return localized(QStringLiteral("cleanup.row.pin"), item.displayName);
            default:
                return {};
            }
        case note:
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return noteOf(row);
            // This repeats the tests of noteOf(), and the two must stay in step: a path given out
            // for a row with another note would make the delegate put the stale sentence in its
            // place.
            if (role == kProjectPathRole && row.movable && row.item.stale.value_or(false) && row.item.workspacePath)
                return *row.item.workspacePath;
            return {};
        default:
            return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        const bool on = value.value<Qt::CheckState>() == Qt::Checked;
        if (index.column() == pin) {
            // No dataChanged is sent here: once the pin is stored, the sheet's setPinned() updates
            // the selection and has the rows redrawn itself.
            m_onPin(index.row(), on);
            return true;
        }
        // The selection decides whether the check is accepted. When it returns false no signal
        // goes out and the summary is left alone.
        if (index.column() != name || !m_selection.setChecked(index.row(), on))
            return false;
        Q_EMIT dataChanged(index, index.siblingAtColumn(note));
        if (m_onCheck)
            m_onCheck();
        return true;
    }

    void setOnCheck(std::function<void()> onCheck) { m_onCheck = std::move(onCheck); }

    // The rules, a pin or a move changed rows anywhere.
    void refreshAll()
    {
        beginResetModel();
        endResetModel();
    }
    // Announces new values in rows that stay where they are, so the view keeps its current row,
    // which a reset would lose. An empty table has no last index to name, so nothing is sent.
    void refreshChecks()
    {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
    }

private:
    // Being unmovable comes first, so a stale item that cannot be moved shows that reason. A stale
    // item without a workspace path gets no note, since the sentence needs the path.
    static QString noteOf(const CleanUpSelection::Row &row)
    {
        if (!row.movable)
            return localized(QStringLiteral("cleanup.row.unmovable"));
        if (row.item.stale.value_or(false) && row.item.workspacePath)
            return localized(QStringLiteral("cleanup.row.stale"), *row.item.workspacePath);
        return {};
    }

    CleanUpSelection &m_selection;
    // Called with the row and the wanted state when a pin box is toggled. It is not tested before
    // the call, so the constructor must be given one.
    std::function<void(int, bool)> m_onPin;
    // Called after a check box has changed the selection; it may stay unset.
    std::function<void()> m_onCheck;
};

// Builds both pages and the buttons, then fills the controls from the saved rules. The refreshing
// calls come at the end because they write to widgets made along the way.
CleanUpSheet::CleanUpSheet(const QList<Analysis *> &scope, TrashService &trash, Defaults &defaults, QWidget *parent)
    : QDialog(parent)
    , m_trash(trash)
    , m_defaults(defaults)
    , m_rules(CleanUpRules::load(defaults))
    , m_selection(scope, currentPins(defaults), QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("cleanUpSheet"));
    setWindowTitle(localized(QStringLiteral("cleanup.title")));
    // Shared by the list and the rule check boxes, so it must exist before buildRulesArea().
    // QWidget::setStyle() does not take ownership, hence the sheet as its parent.
    m_checkStyle = new CheckEdgeStyle;
    m_checkStyle->setParent(this);
    // The rules go in before the model is made, so the first drawing already shows what they
    // check.
    m_selection.setRules(m_rules);

    // One such category in the scope is enough to offer the rule. Otherwise its check box is still
    // made, but hidden, so the code that reads it needs no special case.
    bool showsStaleRule = false;
    for (const Analysis *analysis : scope)
        showsStaleRule = showsStaleRule || analysis->group() == AnalysisGroup::derivedData;

    m_pages = new QStackedWidget;

    // The choosing page: rules, items, what would go.
    auto *choose = new QWidget;
    auto *chooseLayout = new QVBoxLayout(choose);
    chooseLayout->setContentsMargins(0, 0, 0, 0);
    buildRulesArea(choose, showsStaleRule);
    chooseLayout->addWidget(m_rulesArea);

    // A pin box in the list and the pin button both end in setPinned(), so storing and error
    // display happen in one place.
    m_model = new CleanUpItemsModel(m_selection, [this](int row, bool pinned) { setPinned(row, pinned); }, this);
    m_model->setOnCheck([this] { selectionChanged(); });
    m_view = new QTreeView;
    m_view->setObjectName(QStringLiteral("cleanUpItems"));
    m_view->setAccessibleName(localized(QStringLiteral("cleanup.items.name")));
    m_view->setModel(m_model);
    // The tree view serves as a flat table, so there are no branches to draw or expand.
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    // Row numbers of the view are used directly as indexes into m_selection.rows(); sorting in
    // between would make them point at other items.
    m_view->setSortingEnabled(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // This turns off text editors only. The delegate still toggles check boxes on a click or with
    // Space.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTextElideMode(Qt::ElideMiddle);
    m_view->setItemDelegateForColumn(CleanUpItemsModel::note, new NoteDelegate(m_view));
    m_view->setStyle(m_checkStyle);
    m_view->header()->setSectionsClickable(false);
    m_view->header()->setStretchLastSection(false);
    // The name is the one column the user can drag. The four after it fit their contents, and the
    // note takes the width that is left.
    m_view->header()->setSectionResizeMode(CleanUpItemsModel::name, QHeaderView::Interactive);
    m_view->header()->setSectionResizeMode(CleanUpItemsModel::size, QHeaderView::ResizeToContents);
    m_view->header()->setSectionResizeMode(CleanUpItemsModel::date, QHeaderView::ResizeToContents);
    m_view->header()->setSectionResizeMode(CleanUpItemsModel::group, QHeaderView::ResizeToContents);
    m_view->header()->setSectionResizeMode(CleanUpItemsModel::pin, QHeaderView::ResizeToContents);
    m_view->header()->setSectionResizeMode(CleanUpItemsModel::note, QHeaderView::Stretch);
    m_view->header()->resizeSection(CleanUpItemsModel::name, kNameWidth);
    m_view->header()->setMinimumSectionSize(40);
    m_view->setMinimumWidth(kNameWidth + kGroupWidth + kNoteWidth);
    chooseLayout->addWidget(m_view, 1);
    // setModel() gives the view a new selection model, so connecting earlier would attach to the
    // wrong one or to none.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &CleanUpSheet::updatePinButton);

    auto *pinRow = new QHBoxLayout;
    m_pinButton = new QPushButton(localized(QStringLiteral("cleanup.button_pin")));
    m_pinButton->setObjectName(QStringLiteral("pinButton"));
    // Push buttons in a dialog are auto-default, so with the focus on this one Return would press
    // it instead of the default button.
    m_pinButton->setAutoDefault(false);
    connect(m_pinButton, &QPushButton::clicked, this, [this] {
        const int row = m_view->currentIndex().row();
        // With no current row the index is invalid and its row is -1; the click then does nothing.
        if (row >= 0 && row < m_selection.rows().size())
            setPinned(row, !m_selection.rows().at(row).pinned);
    });
    m_pinError = plainLabel({});
    m_pinError->setObjectName(QStringLiteral("pinError"));
    m_pinError->setWordWrap(true);
    m_pinError->hide();
    pinRow->addWidget(m_pinButton, 0, Qt::AlignLeading);
    pinRow->addWidget(m_pinError, 1);
    chooseLayout->addLayout(pinRow);

    m_summary = plainLabel({});
    m_summary->setObjectName(QStringLiteral("cleanUpSummary"));
    m_summary->setWordWrap(true);
    chooseLayout->addWidget(m_summary);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("cleanUpProgress"));
    m_progress->setAccessibleName(localized(QStringLiteral("cleanup.progress.name")));
    m_progress->setFormat(localized(QStringLiteral("cleanup.progress")));
    m_progress->setTextVisible(true);
    m_progress->hide();
    chooseLayout->addWidget(m_progress);

    // The result page: what moved, what did not and why.
    auto *result = new QWidget;
    auto *resultLayout = new QVBoxLayout(result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    m_resultLabel = plainLabel({});
    m_resultLabel->setObjectName(QStringLiteral("cleanUpResult"));
    m_resultLabel->setWordWrap(true);
    m_resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_problems = new QListWidget;
    m_problems->setObjectName(QStringLiteral("cleanUpProblems"));
    m_problems->setAccessibleName(localized(QStringLiteral("cleanup.result.problems.name")));
    m_problems->setWordWrap(true);
    m_problems->setTextElideMode(Qt::ElideMiddle);
    m_problems->setSelectionMode(QAbstractItemView::NoSelection);
    resultLayout->addWidget(m_resultLabel);
    resultLayout->addWidget(m_problems, 1);

    // The order matters: isShowingResult() and finishMoving() take index 1 to be the result page.
    m_pages->addWidget(choose);
    m_pages->addWidget(result);

    m_buttons = new QDialogButtonBox;
    m_moveButton = m_buttons->addButton(localized(QStringLiteral("cleanup.button_move")), QDialogButtonBox::AcceptRole);
    m_moveButton->setObjectName(QStringLiteral("moveButton"));
    m_cancelButton = m_buttons->addButton(QDialogButtonBox::Cancel);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setText(localized(QStringLiteral("cleanup.button_cancel")));
    m_doneButton = m_buttons->addButton(localized(QStringLiteral("cleanup.button_done")), QDialogButtonBox::AcceptRole);
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    m_doneButton->hide();
    // Move and Done share the accept role but do different things, and Move must not close the
    // sheet. So each is connected by its own click, not through the box's accepted() signal.
    connect(m_moveButton, &QPushButton::clicked, this, &CleanUpSheet::startMoving);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        // Stop shows what came of the moves so far; Cancel closes.
        if (isMoving())
            m_run->stop();
        else
            reject();
    });
    connect(m_doneButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_buttons);

    // A batch that ends within the delay stops this timer in finishMoving(), so the bar does not
    // flash up for a short run.
    m_progressDelay.setSingleShot(true);
    m_progressDelay.setInterval(progressDelayMs);
    connect(&m_progressDelay, &QTimer::timeout, this, &CleanUpSheet::showProgress);

    loadRulesIntoControls();
    selectionChanged();
    updatePinButton();
    resize(sizeHint().expandedTo(QSize(kDefaultWidth, kDefaultHeight)));
}

CleanUpSheet::~CleanUpSheet() = default;

// Each control reports to rulesEdited(), which reads them all again. A new rule therefore needs a
// control here, a line in loadRulesIntoControls() and another in rulesEdited().
void CleanUpSheet::buildRulesArea(QWidget *page, bool showsStaleRule)
{
    m_rulesArea = new QWidget(page);
    m_rulesArea->setObjectName(QStringLiteral("cleanUpRules"));
    auto *grid = new QGridLayout(m_rulesArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(3, 1);

    const auto check = [this](const char *key, const char *object) {
        auto *box = new QCheckBox(localized(QString::fromLatin1(key)));
        box->setObjectName(QString::fromLatin1(object));
        box->setStyle(m_checkStyle);
        connect(box, &QCheckBox::toggled, this, &CleanUpSheet::rulesEdited);
        return box;
    };
    const auto spin = [this](const char *nameKey, const char *object, int minimum, int maximum) {
        auto *box = new QSpinBox;
        box->setObjectName(QString::fromLatin1(object));
        box->setAccessibleName(localized(QString::fromLatin1(nameKey)));
        // Setting the range can lift the value from 0 to the minimum and signal that. The
        // connection is made afterwards, so rulesEdited() does not run while other controls are
        // still missing.
        box->setRange(minimum, maximum);
        box->setAccelerated(true);
        connect(box, &QSpinBox::valueChanged, this, &CleanUpSheet::rulesEdited);
        return box;
    };

    m_staleCheck = check("cleanup.rule.stale", "staleRule");
    m_staleCheck->setVisible(showsStaleRule);
    grid->addWidget(m_staleCheck, 0, 0, 1, 4);

    m_olderCheck = check("cleanup.rule.older", "olderRule");
    m_olderDays =
        spin("cleanup.rule.older.name", "olderDays", int(CleanUpRules::kMinDays), int(CleanUpRules::kMaxDays));
    auto *days = plainLabel(localized(QStringLiteral("cleanup.rule.older.unit")));
    days->setBuddy(m_olderDays);
    grid->addWidget(m_olderCheck, 1, 0);
    grid->addWidget(m_olderDays, 1, 1);
    grid->addWidget(days, 1, 2, 1, 2);

    m_largerCheck = check("cleanup.rule.larger", "largerRule");
    m_largerAmount = spin("cleanup.rule.larger.name", "largerAmount", 1, int(CleanUpRules::kMaxSize / kMiB));
    m_largerUnit = new QComboBox;
    m_largerUnit->setObjectName(QStringLiteral("largerUnit"));
    m_largerUnit->setAccessibleName(localized(QStringLiteral("cleanup.rule.larger.unit_name")));
    m_largerUnit->addItem(localized(QStringLiteral("cleanup.unit.mb")));
    m_largerUnit->addItem(localized(QStringLiteral("cleanup.unit.gb")));
    // Connected after the items are in, because the first addItem() already moves the index from
    // -1 to 0 and signals it.
    connect(m_largerUnit, &QComboBox::currentIndexChanged, this, [this] {
        const bool gigabytes = m_largerUnit->currentIndex() == 1;
        // The limit is one size in bytes, so its number depends on the unit: 10 GiB would be 10 in
        // one and 10240 in the other. A switch keeps the number, not the size: 500 MB turns into
        // 500 GB, or into the maximum if that is lower.
        m_largerAmount->setMaximum(int(CleanUpRules::kMaxSize / (gigabytes ? kGiB : kMiB)));
        rulesEdited();
    });
    grid->addWidget(m_largerCheck, 2, 0);
    grid->addWidget(m_largerAmount, 2, 1);
    grid->addWidget(m_largerUnit, 2, 2);

    m_newestCheck = check("cleanup.rule.newest", "newestRule");
    m_newestCount =
        spin("cleanup.rule.newest.name", "newestCount", int(CleanUpRules::kMinKeep), int(CleanUpRules::kMaxKeep));
    auto *perGroup = plainLabel(localized(QStringLiteral("cleanup.rule.newest.unit")));
    perGroup->setBuddy(m_newestCount);
    grid->addWidget(m_newestCheck, 3, 0);
    grid->addWidget(m_newestCount, 3, 1);
    grid->addWidget(perGroup, 3, 2, 1, 2);
}

void CleanUpSheet::loadRulesIntoControls()
{
    // Setting the controls fires their signals. Without this flag the first one would make
    // rulesEdited() read half-filled controls and save them over the stored rules.
    m_loadingRules = true;
    m_staleCheck->setChecked(m_rules.staleOnly);
    m_olderCheck->setChecked(m_rules.olderThanOn);
    m_olderDays->setValue(int(m_rules.olderThanDays));
    m_largerCheck->setChecked(m_rules.largerThanOn);
    // Whole gigabytes show as such; anything else in megabytes.
    const bool gigabytes = m_rules.largerThan % kGiB == 0;
    m_largerUnit->setCurrentIndex(gigabytes ? 1 : 0);
    // The maximum has to come before the value, because a spin box cuts a value to its present
    // range.
    m_largerAmount->setMaximum(int(CleanUpRules::kMaxSize / (gigabytes ? kGiB : kMiB)));
    // 5 GiB divides evenly and shows as 5 in gigabytes; 1536 MiB leaves a remainder and shows as
    // 1536 in megabytes.
    m_largerAmount->setValue(int(m_rules.largerThan / (gigabytes ? kGiB : kMiB)));
    m_newestCheck->setChecked(m_rules.keepNewestOn);
    m_newestCount->setValue(int(m_rules.keepNewest));
    m_loadingRules = false;
    // rulesEdited() returned early during loading, so the number fields are enabled or disabled
    // here instead.
    m_olderDays->setEnabled(m_rules.olderThanOn);
    m_largerAmount->setEnabled(m_rules.largerThanOn);
    m_largerUnit->setEnabled(m_rules.largerThanOn);
    m_newestCount->setEnabled(m_rules.keepNewestOn);
}

void CleanUpSheet::rulesEdited()
{
    if (m_loadingRules)
        return;
    // A number stays enabled only while its rule is on.
    m_olderDays->setEnabled(m_olderCheck->isChecked());
    m_largerAmount->setEnabled(m_largerCheck->isChecked());
    m_largerUnit->setEnabled(m_largerCheck->isChecked());
    m_newestCount->setEnabled(m_newestCheck->isChecked());

    // Starting from a copy keeps the value of any rule that has no control here.
    CleanUpRules rules = m_rules;
    rules.staleOnly = m_staleCheck->isChecked();
    rules.olderThanOn = m_olderCheck->isChecked();
    rules.olderThanDays = m_olderDays->value();
    rules.largerThanOn = m_largerCheck->isChecked();
    // The amount is widened before the product: 3 GB gives 3221225472, more than an int holds. The
    // clamp keeps the result within the rules' own limits.
    rules.largerThan = std::clamp(quint64(m_largerAmount->value()) * (m_largerUnit->currentIndex() == 1 ? kGiB : kMiB),
                                  CleanUpRules::kMinSize, CleanUpRules::kMaxSize);
    rules.keepNewestOn = m_newestCheck->isChecked();
    rules.keepNewest = m_newestCount->value();
    // One action can lead here twice, as when a new unit also cuts the amount; the second call
    // finds nothing changed and does not save again.
    if (rules == m_rules)
        return;
    m_rules = rules;
    m_rules.save(m_defaults);
    // The selection must have the new rules before the model and the summary read it again.
    m_selection.setRules(m_rules);
    m_model->refreshChecks();
    selectionChanged();
}

QString CleanUpSheet::summaryText() const
{
    const auto count = int(m_selection.checkedCount());
    if (count == 0)
        return localized(QStringLiteral("cleanup.summary.none"));
    // When some checked items have no known size the sum is only a lower bound, so the wording
    // changes to "at least".
    const char *key = m_selection.checkedUnknownSize() > 0 ? "cleanup.summary.at_least" : "cleanup.summary";
    // The count picks the plural form of the translation; the size fills the remaining
    // placeholder.
    return qtTrId(key, count).arg(formatSize(m_selection.checkedSize()));
}

void CleanUpSheet::selectionChanged()
{
    m_summary->setText(summaryText());
    // m_run counts even after it has ended, so the button cannot start a second batch.
    const bool any = m_selection.checkedCount() > 0 && !m_run;
    m_moveButton->setEnabled(any);
    m_moveButton->setDefault(any);
}

void CleanUpSheet::updatePinButton()
{
    const int row = m_view->currentIndex().row();
    const bool valid = row >= 0 && row < m_selection.rows().size();
    const bool pinned = valid && m_selection.rows().at(row).pinned;
    m_pinButton->setText(
        localized(pinned ? QStringLiteral("cleanup.button_unpin") : QStringLiteral("cleanup.button_pin")));
    // The order of the tests matters: at(row) may be reached only once the row is known to exist.
    m_pinButton->setEnabled(valid && !m_run && Pins::relativePath(m_selection.rows().at(row).item));
    if (valid)
        m_pinButton->setAccessibleDescription(m_selection.rows().at(row).item.displayName);
}

// Stores the pin in the defaults first and changes the selection only if that worked. Rows out of
// range, items without a relative path and calls made after a run has begun are ignored.
void CleanUpSheet::setPinned(int row, bool pinned)
{
    if (row < 0 || row >= m_selection.rows().size() || m_run)
        return;
    const std::optional<QString> relative = Pins::relativePath(m_selection.rows().at(row).item);
    if (!relative)
        return;
    const std::expected<bool, QString> stored =
        pinned ? Pins::pin(m_defaults, *relative) : Pins::unpin(m_defaults, *relative);
    if (!stored) {
        // Nothing changes in the list: it shows what the defaults hold.
        m_pinError->setText(localized(QStringLiteral("cleanup.pin_failed"), stored.error()));
        m_pinError->show();
        return;
    }
    // A success clears the message left by an earlier failure.
    m_pinError->hide();
    m_selection.setPinned(row, pinned);
    m_model->refreshChecks();
    selectionChanged();
    // The button has to switch between pin and unpin, since the current row may be the one just
    // changed.
    updatePinButton();
}

// False before a run and again once it has ended, whereas m_run alone tells that a run was ever
// started.
bool CleanUpSheet::isMoving() const
{
    return m_run && m_run->isRunning();
}

bool CleanUpSheet::isShowingResult() const
{
    return m_pages->currentIndex() == 1;
}

QString CleanUpSheet::resultText() const
{
    return m_resultLabel->text();
}

QStringList CleanUpSheet::problemLines() const
{
    QStringList lines;
    for (int i = 0; i < m_problems->count(); ++i)
        lines << m_problems->item(i)->text();
    return lines;
}

// Does nothing without checked items or when a run already exists.
void CleanUpSheet::startMoving()
{
    if (m_run || m_selection.checkedCount() == 0)
        return;
    // The checked rows become requests once, at this moment. The progress bar counts these
    // requests, not their bytes.
    m_requests = m_selection.checkedRequests();
    m_run = new TrashBatchRun(m_trash, m_requests, this);
    // Without a slice set on the sheet, the run keeps its own default.
    if (m_slice)
        m_run->setTimeSlice(*m_slice);
    m_progress->setRange(0, int(m_requests.size()));
    m_progress->setValue(0);
    connect(m_run, &TrashBatchRun::progressed, this,
            [this](qsizetype done, qsizetype) { m_progress->setValue(int(done)); });
    connect(m_run, &TrashBatchRun::finished, this, &CleanUpSheet::finishMoving);

    // Nothing can change what is being moved.
    m_rulesArea->setEnabled(false);
    m_view->setEnabled(false);
    m_pinButton->setEnabled(false);
    m_moveButton->setEnabled(false);
    m_moveButton->setDefault(false);
    m_cancelButton->setText(localized(QStringLiteral("cleanup.button_stop")));
    // The controls just disabled cannot hold the keyboard focus, so it goes to the one button that
    // still works, now labelled Stop.
    m_cancelButton->setFocus();
    m_progressDelay.start();
    // Started last, with the signals connected and the page locked, so that no report from the run
    // can be missed.
    m_run->start();
}

void CleanUpSheet::showProgress()
{
    if (isMoving())
        m_progress->show();
}

// Runs when the batch ends, whether it went through or was stopped. The moved rows are dropped and
// itemsMoved is sent before the early return below, so listeners hear of finished moves even if
// the sheet closes at once.
void CleanUpSheet::finishMoving()
{
    m_progressDelay.stop();
    m_progress->hide();
    const MoveOutcomes &result = m_run->result();
    const MoveTotals &totals = result.totals;

    QList<MovedItem> moved;
    QList<QUuid> movedIds;
    for (const MoveOutcome &outcome : result.outcomes) {
        // Every request comes from a row, and so from a category's analysis.
        if (!outcome.isMoved() || !outcome.category)
            continue;
        moved.append({*outcome.category, outcome.item});
        movedIds.append(outcome.item.id);
    }
    m_selection.removeRows(movedIds);
    m_model->refreshAll();
    if (!moved.isEmpty())
        Q_EMIT itemsMoved(moved);

    if (m_closeWhenStopped) {
        // The base class is called outright, so closing does not pass through this class's test
        // for a running batch again.
        QDialog::reject();
        return;
    }

    QStringList headline;
    // With 3 items moved and 2 not tried after a stop, the headline has three lines: the moved
    // count with its size, the remark on space, and the count not tried.
    if (totals.moved > 0) {
        headline << qtTrId("cleanup.result.moved", int(totals.moved)).arg(formatSize(totals.movedSize));
        headline << localized(QStringLiteral("cleanup.result.space"));
    } else {
        headline << localized(QStringLiteral("cleanup.result.none"));
    }
    if (result.notTried > 0)
        headline << qtTrId("cleanup.result.not_tried", int(result.notTried));
    m_resultLabel->setText(headline.join(QLatin1Char('\n')));
    // Both values go into one arg() call. In two chained calls, a file name containing "%2" would
    // be taken for the second placeholder.
    for (const MoveOutcome &outcome : result.ofKind(MoveOutcome::Kind::skipped))
        m_problems->addItem(localized(QStringLiteral("cleanup.result.skipped"))
                                .arg(outcome.item.displayName, skipReason(outcome.reason)));
    // A failure shows the description its error carries, while a skip is worded by skipReason()
    // from the code.
    for (const MoveOutcome &outcome : result.ofKind(MoveOutcome::Kind::failed))
        m_problems->addItem(localized(QStringLiteral("cleanup.result.failed"))
                                .arg(outcome.item.displayName, outcome.reason.description));
    m_problems->setVisible(m_problems->count() > 0);
    // Heard as well as seen: the headline, and how many items stayed where they were.
    QString announcement = headline.join(QLatin1Char(' '));
    if (m_problems->count() > 0)
        announcement += QLatin1Char(' ') + qtTrId("cleanup.result.problems_count", m_problems->count());
    Accessibility::announce(this, announcement);

    m_pages->setCurrentIndex(1);
    m_moveButton->hide();
    m_cancelButton->hide();
    m_doneButton->show();
    m_doneButton->setDefault(true);
    // startMoving() gave the focus to the cancel button, which is hidden now, so Done takes over
    // the focus as well as Return.
    m_doneButton->setFocus();
}

void CleanUpSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The button box makes its first accept button the default as it shows;
    // Move to Trash is the default only while something is checked.
    if (!m_run)
        selectionChanged();
}

// Escape and the window's close button come through here as well as Cancel. The Stop button calls
// stop() without setting m_closeWhenStopped, and so leads to the result page instead of closing.
void CleanUpSheet::reject()
{
    // Mid-batch: the move under way ends, the rest stay, then the sheet closes.
    if (isMoving()) {
        m_closeWhenStopped = true;
        m_run->stop();
        return;
    }
    QDialog::reject();
}
