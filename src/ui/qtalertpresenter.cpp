#include "ui/qtalertpresenter.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// About one sentence of the alerts' texts, in English and German.
constexpr int kCharactersPerLine = 70;

} // namespace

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
    // The headline stands out, as alerts do on every desktop.
    if (auto *headline = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = headline->font();
        bold.setBold(true);
        headline->setFont(bold);
    }
    if (auto *details = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        // The informative label guesses the format by itself whatever the box says.
        details->setTextFormat(Qt::PlainText);
        // Wide enough for a sentence per line, not a narrow column of words;
        // a short text keeps the box small.
        const QFontMetrics metrics(details->font());
        int widest = 0;
        for (const QString &line : alert.informativeText.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        int limit = metrics.averageCharWidth() * kCharactersPerLine;
        if (const QScreen *screen = m_parent ? m_parent->screen() : QGuiApplication::primaryScreen())
            limit = std::min(limit, screen->availableGeometry().width() * 2 / 3);
        details->setMinimumWidth(std::min(widest, limit));
    }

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
