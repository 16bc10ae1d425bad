#include "ui/welcomeview.h"

#include "files/filehelper.h"
#include "model/appdata.h"
#include "model/developerfolderaccess.h"
#include "model/formatting.h"
#include "platform/alertpresenter.h"
#include "platform/localized.h"
#include "ui/accessibility.h"
#include "ui/accessiblebutton.h"
#include "ui/buttonmodifier.h"
#include "ui/elidedlabel.h"
#include "ui/progressbar.h"
#include "ui/qtalertpresenter.h"
#include "ui/uistyle.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

// Resources of a static library are only linked in when something asks for them.
static void initApplicationResources()
{
    Q_INIT_RESOURCE(app);
}

namespace {

constexpr int kIconSize = 128;
constexpr int kActionAreaHeight = 140;
constexpr int kActionBoxMinimumHeight = 40;
constexpr double kWelcomeBarHeight = 6.0;
constexpr double kFocusRadius = 6.0;
// The ring's two points and as much again between it and the text inside.
constexpr int kFocusRoom = 4;

QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setText(text);
    return label;
}

// The application icon, drawn from its vector source whenever it is
// painted: sharp at any scale, also after a move to a screen of another density.
class IconView : public QWidget
{
public:
    IconView()
    {
        initApplicationResources();
        m_renderer.load(QStringLiteral(":/icon512"));
        setFixedSize(kIconSize, kIconSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_renderer.render(&painter, QRectF(rect()));
    }

private:
    QSvgRenderer m_renderer;
};

// A rectangle that is one click target as a whole, the gaps between its
// children included; with the keyboard, a Tab stop that Space or Return
// presses, ringed while it has keyboard focus.
class TapArea : public QWidget
{
public:
    explicit TapArea(std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        AccessibleButton::mark(this);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            m_onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        m_showsFocus = UiStyle::isKeyboardFocus(event->reason());
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        m_showsFocus = false;
        update();
        QWidget::focusOutEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!m_showsFocus || !hasFocus())
            return;
        QPainter painter(this);
        UiStyle::drawFocusRing(painter, rect(), kFocusRadius, palette());
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_pressed = true;
            event->accept();
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !m_pressed)
            return;
        m_pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
    bool m_showsFocus = false;
};

AlertPresenter::Alert alertFor(const AppError &error)
{
    // The label of the platform's standard cancel button, in Qt's own translation.
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    AlertPresenter::Alert alert;
    alert.style = AlertPresenter::Style::Warning;
    switch (error.kind()) {
    case AppError::Kind::analyzeError:
        alert.messageText = localized(QStringLiteral("Error"));
        alert.informativeText = error.message();
        alert.buttonTitles = {cancel};
        break;
    case AppError::Kind::invalidDeveloperPath:
        alert.messageText = localized(QStringLiteral("xcode_not_found_title"));
        alert.informativeText = localized(QStringLiteral("xcode_not_found_body"));
        alert.buttonTitles = {localized(QStringLiteral("welcome.button_change_location")), cancel};
        break;
    }
    return alert;
}

} // namespace

WelcomeView::WelcomeView(AppData &appData, DeveloperFolderAccess &folderAccess, QWidget *parent)
    : QWidget(parent)
    , m_appData(appData)
    , m_folderAccess(folderAccess)
{
    setObjectName(QStringLiteral("welcomeView"));

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(40, 25, 40, 25);

    auto *icon = new IconView;
    icon->setObjectName(QStringLiteral("appIcon"));

    auto *title = plainLabel(localized(QStringLiteral("Brushwick")), UiStyle::font(UiStyle::TextStyle::largeTitle));
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAlignment(Qt::AlignCenter);

    auto *hint =
        plainLabel(localized(QStringLiteral("welcome.need_authorize")), UiStyle::font(UiStyle::TextStyle::footnote));
    hint->setObjectName(QStringLiteral("hintLabel"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    UiStyle::useSecondaryText(hint);

    // Start form: Analyze, and the developer folder in use with the way to change it.
    m_startForm = new QWidget;
    m_startForm->setObjectName(QStringLiteral("startForm"));
    m_startForm->setFixedHeight(kActionAreaHeight);
    auto *start = new QVBoxLayout(m_startForm);
    start->setContentsMargins(0, 0, 0, 0);
    m_analyzeButton = plainLabel(localized(QStringLiteral("welcome.button_analyze")), font());
    m_analyzeButton->setObjectName(QStringLiteral("analyzeButton"));
    connect(ButtonModifier::apply(m_analyzeButton), &ButtonModifier::tapped, this, &WelcomeView::runAnalysisAction);

    m_locationBlock = new TapArea([this] { runChangeLocationAction(); });
    m_locationBlock->setObjectName(QStringLiteral("locationBlock"));
    auto *location = new QVBoxLayout(m_locationBlock);
    // Room for the focus ring, drawn just inside the block, clear of the text.
    location->setContentsMargins(kFocusRoom, kFocusRoom, kFocusRoom, kFocusRoom);
    location->setSpacing(10);
    auto *pathLabel = new ElidedLabel(Qt::ElideMiddle);
    pathLabel->setShowsToolTip(true);
    m_selectedPathLabel = pathLabel;
    pathLabel->setObjectName(QStringLiteral("selectedPathLabel"));
    pathLabel->setFont(UiStyle::font(UiStyle::TextStyle::caption));
    pathLabel->setAlignment(Qt::AlignCenter);
    UiStyle::useSecondaryText(pathLabel);
    auto *changeLink = plainLabel(localized(QStringLiteral("welcome.button_change_location")), font());
    changeLink->setObjectName(QStringLiteral("changeLocationLink"));
    m_locationBlock->setAccessibleName(changeLink->text());
    changeLink->setAlignment(Qt::AlignCenter);
    UiStyle::followPalette(changeLink, QPalette::WindowText, &UiStyle::pinkText);
    location->addWidget(pathLabel, 0, Qt::AlignHCenter);
    location->addWidget(changeLink, 0, Qt::AlignHCenter);
    // The labels take no clicks, so the block's rectangle is the target.
    pathLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    changeLink->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *locationSpacer = new QWidget;
    locationSpacer->setObjectName(QStringLiteral("locationSpacer"));
    locationSpacer->setFixedHeight(20);
    start->addStretch(1);
    start->addWidget(m_analyzeButton, 0, Qt::AlignHCenter);
    start->addWidget(locationSpacer);
    start->addWidget(m_locationBlock, 0, Qt::AlignHCenter);
    start->addStretch(1);
    // The space above the block comes and goes with it.
    m_locationSpacer = locationSpacer;

    // Progress form: the overall total, then the bar or Analyze again.
    m_progressForm = new QWidget;
    m_progressForm->setObjectName(QStringLiteral("progressForm"));
    m_progressForm->setMinimumHeight(kActionAreaHeight);
    m_progressForm->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *progress = new QVBoxLayout(m_progressForm);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(10);
    QFont totalFont = UiStyle::withTabularDigits(UiStyle::font(UiStyle::TextStyle::largeTitle));
    totalFont.setBold(true);
    m_totalLabel = plainLabel(formatSize(0), totalFont);
    m_totalLabel->setObjectName(QStringLiteral("totalLabel"));
    m_totalLabel->setAlignment(Qt::AlignCenter);
    UiStyle::followPalette(m_totalLabel, QPalette::WindowText, &UiStyle::pinkText);

    m_barBox = new QWidget;
    m_barBox->setObjectName(QStringLiteral("progressBarBox"));
    m_barBox->setMinimumHeight(kActionBoxMinimumHeight);
    auto *barLayout = new QVBoxLayout(m_barBox);
    barLayout->setContentsMargins(0, 0, 0, 0);
    m_progressBar = new ProgressBar(kWelcomeBarHeight);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setAccessibleName(localized(QStringLiteral("welcome.progress_name")));
    barLayout->addWidget(m_progressBar, 0, Qt::AlignVCenter);

    m_againBox = new QWidget;
    m_againBox->setObjectName(QStringLiteral("analyzeAgainBox"));
    m_againBox->setMinimumHeight(kActionBoxMinimumHeight);
    auto *againLayout = new QVBoxLayout(m_againBox);
    againLayout->setContentsMargins(0, 0, 0, 0);
    m_analyzeAgainButton = plainLabel(localized(QStringLiteral("welcome.button_analyze_again")), font());
    m_analyzeAgainButton->setObjectName(QStringLiteral("analyzeAgainButton"));
    connect(ButtonModifier::apply(m_analyzeAgainButton), &ButtonModifier::tapped, this,
            &WelcomeView::runAnalysisAction);
    againLayout->addWidget(m_analyzeAgainButton, 0, Qt::AlignCenter);

    progress->addStretch(1);
    progress->addWidget(m_totalLabel);
    progress->addWidget(m_barBox);
    progress->addWidget(m_againBox);
    progress->addStretch(1);

    page->addStretch(1);
    page->addWidget(icon, 0, Qt::AlignHCenter);
    page->addStretch(1);
    page->addWidget(title);
    page->addSpacing(5);
    page->addWidget(hint);
    page->addStretch(1);
    page->addWidget(m_startForm);
    page->addWidget(m_progressForm);

    connect(&m_appData, &AppData::changed, this, &WelcomeView::scheduleRefresh);
    connect(&m_appData, &AppData::analysisEnded, this, &WelcomeView::announceRunEnd);
    for (const auto &root : m_appData.categoryRoots())
        connect(root.analysis, &Analysis::changed, this, &WelcomeView::scheduleRefresh);

    refresh();
}

WelcomeView::~WelcomeView() = default;

void WelcomeView::setAlertPresenter(AlertPresenter *presenter)
{
    m_alertPresenter = presenter;
}

double WelcomeView::overallProgress() const
{
    const qint64 items = m_appData.itemsCount();
    if (items == 0)
        return 0.0;
    return double(m_appData.analyzedCount()) / double(items);
}

void WelcomeView::runAnalysisAction()
{
    // A click that was already queued when the run started must not start another.
    if (m_appData.isAnalyzing())
        return;
    std::optional<QString> path = m_appData.selectedDeveloperPath();
    if (!path || path->isEmpty())
        path = FileHelper::defaultDeveloperFolder();
    m_folderAccess.requestDeveloperFolder(path);
}

void WelcomeView::runChangeLocationAction()
{
    m_folderAccess.requestDeveloperFolder(std::nullopt);
}

void WelcomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An error that came while the page was hidden is shown now.
    scheduleRefresh();
}

void WelcomeView::scheduleRefresh()
{
    m_refresh.schedule();
}

void WelcomeView::announceRunStart()
{
    if (m_appData.runGeneration() == m_announcedRun)
        return;
    m_announcedRun = m_appData.runGeneration();
    Accessibility::announce(this, localized(QStringLiteral("welcome.analysis_started")));
}

void WelcomeView::announceRunEnd()
{
    // A short run may end before the page looked: its start comes first.
    announceRunStart();
    Accessibility::announce(this,
                            localized(QStringLiteral("welcome.analysis_finished"), formatSize(m_appData.totalSize())));
}

void WelcomeView::refresh()
{
    announceRunStart();
    const bool showsProgress = m_appData.isAnalyzed() || m_appData.isAnalyzing();
    const bool analyzing = m_appData.isAnalyzing();
    const auto &path = m_appData.selectedDeveloperPath();
    m_totalLabel->setText(formatSize(m_appData.totalSize()));
    // The value first: a bar that was hidden takes it without gliding there
    // from where the last run left it.
    m_progressBar->setProgress(overallProgress());

    const std::array<std::pair<QWidget *, bool>, 6> parts{{
        {m_startForm, !showsProgress},
        {m_locationSpacer, path.has_value()},
        {m_locationBlock, path.has_value()},
        {m_progressForm, showsProgress},
        {m_barBox, analyzing},
        {m_againBox, !analyzing},
    }};
    // Keyboard focus on an action that goes (Analyze once the run starts,
    // the bar once it ends) moves to what takes its place, not on along the
    // window's tab chain to another pane. While the run goes on the bar
    // holds it. The new parts show first, so that it never leaves the page.
    QWidget *focused = window()->focusWidget();
    const bool focusGoes = focused && isAncestorOf(focused) && std::ranges::any_of(parts, [focused](const auto &part) {
                               return !part.second && (part.first == focused || part.first->isAncestorOf(focused));
                           });
    for (const auto &[part, shown] : parts) {
        if (shown)
            part->setVisible(true);
    }
    if (focusGoes) {
        QWidget *successor = !showsProgress ? static_cast<QWidget *>(m_analyzeButton)
                             : analyzing    ? static_cast<QWidget *>(m_progressBar)
                                            : static_cast<QWidget *>(m_analyzeAgainButton);
        // Only the keyboard focuses these: the successor wears the ring.
        successor->setFocus(Qt::TabFocusReason);
    }
    for (const auto &[part, shown] : parts) {
        if (!shown)
            part->setVisible(false);
    }

    if (path) {
        const QString selected = localized(QStringLiteral("Selected %@"), *path);
        m_selectedPathLabel->setFullText(selected);
        // Read out as the link's text, then the whole path the line may cut short.
        m_locationBlock->setAccessibleDescription(selected);
    }

    presentPendingError();
}

void WelcomeView::presentPendingError()
{
    if (m_presentingAlert || !isVisible() || !m_appData.lastError())
        return;
    const AppError shown = *m_appData.lastError();

    AlertPresenter *presenter = m_alertPresenter;
    if (!presenter) {
        if (!m_defaultAlertPresenter)
            m_defaultAlertPresenter = std::make_unique<QtAlertPresenter>(this);
        presenter = m_defaultAlertPresenter.get();
    }

    // The alert runs a modal loop: this page, or the window with it, may be gone afterwards.
    const QPointer<WelcomeView> self(this);
    const QPointer<AppData> data(&m_appData);
    m_presentingAlert = true;
    const int pressed = presenter->runModal(alertFor(shown));
    if (!self || !data)
        return;
    m_presentingAlert = false;

    const auto &current = m_appData.lastError();
    if (!current)
        return;
    if (current->id() != shown.id()) {
        // Another error replaced this one while it was shown: present that one instead.
        scheduleRefresh();
        return;
    }
    m_appData.setLastError(std::nullopt);
    if (shown.kind() == AppError::Kind::invalidDeveloperPath && pressed == 0)
        runChangeLocationAction();
}
