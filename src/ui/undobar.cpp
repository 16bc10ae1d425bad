#include "ui/undobar.h"

#include "platform/localized.h"
#include "ui/accessibility.h"
#include "ui/elidedlabel.h"
#include "ui/itemrow.h"
#include "ui/uistyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

UndoBar::UndoBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("undoBar"));
    setAutoFillBackground(true);

    // A name may be long; the message keeps to one line, cutting the name
    // first (a build folder's hash before its project's name).
    m_label = new ElidedLabel(Qt::ElideMiddle, this);
    m_label->setObjectName(QStringLiteral("undoMessage"));
    m_label->setFont(UiStyle::font(UiStyle::TextStyle::footnote));
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_undo = new QPushButton(localized(QStringLiteral("undo.button")), this);
    m_undo->setObjectName(QStringLiteral("undoButton"));
    // Only from the keyboard's Tab: a click on it must not take the focus
    // from the list the user works in.
    m_undo->setFocusPolicy(Qt::TabFocus);
    connect(m_undo, &QPushButton::clicked, this, &UndoBar::undoRequested);
    m_undo->installEventFilter(this);
    // The bar keeps its height whether the button shows or not.
    QSizePolicy policy = m_undo->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_undo->setSizePolicy(policy);

    m_details = new QPushButton(localized(QStringLiteral("undo.details")), this);
    m_details->setObjectName(QStringLiteral("undoDetailsButton"));
    m_details->setFocusPolicy(Qt::TabFocus);
    connect(m_details, &QPushButton::clicked, this, &UndoBar::detailsRequested);
    m_details->installEventFilter(this);
    m_details->hide();

    // The window's bottom bar draws the hairline above it and holds it
    // beside the Clean Up button.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ItemRow::kPadding, 4, ItemRow::kPadding, 4);
    row->addWidget(m_label, 1);
    row->addWidget(m_details);
    row->addWidget(m_undo);

    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(defaultDurationMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &UndoBar::hideUnlessHeld);
    hide();
}

QString UndoBar::text() const
{
    return m_label->fullText();
}

void UndoBar::showMoved(const QString &text, const QString &name)
{
    present(text, name, true);
}

void UndoBar::showMessage(const QString &text, const QString &name, bool offerDetails)
{
    present(text, name, false, offerDetails);
}

void UndoBar::present(const QString &text, const QString &name, bool offerUndo, bool offerDetails)
{
    m_label->setFullText(text, name);
    m_undo->setVisible(offerUndo);
    m_details->setVisible(offerDetails);
    show();
    m_hideTimer.start();
    Accessibility::announce(this, text);
}

bool UndoBar::isHeld() const
{
    return m_pointerInside || m_undo->hasFocus() || m_details->hasFocus();
}

void UndoBar::hideUnlessHeld()
{
    // Hiding under the user's hand would throw the focus into the list.
    if (!isHeld())
        hide();
}

void UndoBar::released()
{
    if (isVisible() && !isHeld())
        m_hideTimer.start();
}

void UndoBar::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_pointerInside = true;
}

void UndoBar::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_pointerInside = false;
    released();
}

bool UndoBar::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_undo || watched == m_details) && event->type() == QEvent::FocusOut)
        released();
    return QWidget::eventFilter(watched, event);
}
