#include "ui/accessiblebutton.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

namespace {

class Interface : public QAccessibleWidget
{
public:
    explicit Interface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            if (const auto *label = qobject_cast<const QLabel *>(widget()))
                return label->text();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &name) override
    {
        if (name != pressAction() || !widget()->isEnabled())
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
    }
};

} // namespace

namespace AccessibleButton {

void mark(QWidget *widget)
{
    // Registered for the widget before anyone asks for it: a factory would
    // come too late for a QLabel, which Qt's own factory answers first. The
    // interface goes when the widget does.
    QAccessible::registerAccessibleInterface(new Interface(widget));
}

} // namespace AccessibleButton
