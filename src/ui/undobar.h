#pragma once

#include <QTimer>
#include <QWidget>

class ElidedLabel;
class QPushButton;

// The strip at the bottom of a category page that tells what a move to the
// Trash did and offers to undo it: "Moved “name” to the Trash" and an Undo
// button, or afterwards what putting it back came to. It hides by itself
// after a few seconds; a new message replaces the one shown.
class UndoBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int defaultDurationMs = 8000;

    explicit UndoBar(QWidget *parent = nullptr);

    // After a move: the item's name, and the Undo button.
    void showMoved(const QString &name);
    // Any other news, without a button; `name`, the item's name in `text`,
    // is what is cut first when the bar is narrow.
    void showMessage(const QString &text, const QString &name = QString());

    [[nodiscard]] QString text() const;
    [[nodiscard]] QPushButton *undoButton() const { return m_undo; }
    // How long a message stays; tests shorten it.
    void setDuration(int milliseconds) { m_hideTimer.setInterval(milliseconds); }

Q_SIGNALS:
    void undoRequested();

private:
    void present(const QString &text, const QString &name, bool offerUndo);

    ElidedLabel *m_label;
    QPushButton *m_undo;
    QTimer m_hideTimer;
};
