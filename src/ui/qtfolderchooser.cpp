#include "ui/qtfolderchooser.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>

namespace {

// Qt's file dialog has no place for a message: put one above everything else
// by moving the dialog's own rows one down.
void addMessage(QFileDialog *dialog, const QString &message)
{
    auto *label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("brushwick_chooser_message"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(message);

    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    if (!grid) {
        if (dialog->layout())
            dialog->layout()->addWidget(label);
        return;
    }
    struct Placed {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    while (grid->count() > 0) {
        Placed p{};
        grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(0);
        placed.append(p);
    }
    grid->addWidget(label, 0, 0, 1, -1);
    for (const Placed &p : placed)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
}

// Only folders can be chosen, so the file-type row says nothing; the type
// column says "Folder" on every line; and the date column is cut short
// unless it is as wide as its dates.
void tidyForFolders(QFileDialog *dialog)
{
    for (const char *name : {"fileTypeLabel", "fileTypeCombo"}) {
        if (auto *widget = dialog->findChild<QWidget *>(QLatin1String(name)))
            widget->hide();
    }
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree || !tree->header())
        return;
    QHeaderView *header = tree->header();
    // Name, Size, Type, Date Modified.
    constexpr int kSize = 1, kType = 2, kDate = 3;
    if (header->count() <= kDate)
        return;
    header->setSectionHidden(kSize, true);
    header->setSectionHidden(kType, true);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(kDate, QHeaderView::ResizeToContents);
}

} // namespace

void QtFolderChooser::begin(const Options &options, Completion completion)
{
    auto *dialog = new QFileDialog(m_parent);
    // The platform's own dialogs ignore the hidden-files filter and the message.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);

    // The settings in their given order. Multiple selection, folders and files
    // together make the file mode; Qt chooses folders one at a time.
    if (options.canChooseFiles)
        dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    else
        dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, options.canChooseDirectories && !options.canChooseFiles);
    // A read-only dialog offers no "New Folder" (nor renaming or deleting).
    dialog->setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
    if (!options.message.isEmpty())
        addMessage(dialog, options.message);
    if (options.showsHiddenFiles)
        dialog->setFilter(dialog->filter() | QDir::Hidden);
    if (!options.directory.isEmpty())
        dialog->setDirectory(options.directory);
    tidyForFolders(dialog);

    dialog->setModal(false);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion = std::move(completion)](int result) {
        dialog->deleteLater();
        if (!completion)
            return;
        if (result == QDialog::Accepted)
            completion(Response::OK, dialog->selectedFiles());
        else
            completion(Response::Cancel, {});
    });
    m_open = dialog;
    bringToFront();
}

void QtFolderChooser::bringToFront()
{
    if (!m_open)
        return;
    m_open->show();
    m_open->raise();
    m_open->activateWindow();
}
