#include "ui/qtalertpresenter.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

int QtAlertPresenter::runModal(const Alert &alert)
{
    QMessageBox box(m_parent);
    switch (alert.style) {
    case Style::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Style::Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case Style::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    // Alert texts carry data (paths, error descriptions): never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    // The informative label guesses the format by itself whatever the box says.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);

    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < alert.buttonTitles.size(); ++i) {
        // "&" in a button title would be a mnemonic marker.
        QString title = alert.buttonTitles.at(i);
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        buttons.append(box.addButton(title, i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));

    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}
