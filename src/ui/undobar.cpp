#include "ui/undobar.h"

#include "platform/localized.h"
#include "ui/elidedlabel.h"
#include "ui/itemrow.h"
#include "ui/uistyle.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPushButton>

UndoBar::UndoBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("undoBar"));
    setAutoFillBackground(true);

    // A name may be long; the message keeps to one line and shows its ends.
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
    // The bar keeps its height whether the button shows or not.
    QSizePolicy policy = m_undo->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_undo->setSizePolicy(policy);

    m_details = new QPushButton(localized(QStringLiteral("undo.details")), this);
    m_details->setObjectName(QStringLiteral("undoDetailsButton"));
    m_details->setFocusPolicy(Qt::TabFocus);
    connect(m_details, &QPushButton::clicked, this, &UndoBar::detailsRequested);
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
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

QString UndoBar::text() const
{
    return m_label->fullText();
}

void UndoBar::showMoved(const QString &text)
{
    present(text, true);
}

void UndoBar::showMessage(const QString &text, bool offerDetails)
{
    present(text, false, offerDetails);
}

void UndoBar::present(const QString &text, bool offerUndo, bool offerDetails)
{
    m_label->setFullText(text);
    m_undo->setVisible(offerUndo);
    m_details->setVisible(offerDetails);
    show();
    m_hideTimer.start();
    // Screen readers announce it, as they do a notification.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(m_label, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}
