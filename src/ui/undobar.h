#pragma once

#include <QTimer>
#include <QWidget>

class ElidedLabel;
class QPushButton;

// The strip under the detail pane that tells what a move to the Trash did
// and offers to undo it: "Moved “name” from Archives to the Trash" and an
// Undo button, or afterwards what putting it back came to, with Details…
// when more than one item could not come back. It hides by itself after a
// few seconds; a new message replaces the one shown.
class UndoBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int defaultDurationMs = 8000;

    explicit UndoBar(QWidget *parent = nullptr);

    // After a move: what moved from where, and the Undo button.
    void showMoved(const QString &text);
    // Any other news, without Undo; with Details… when `offerDetails`.
    void showMessage(const QString &text, bool offerDetails = false);

    [[nodiscard]] QString text() const;
    [[nodiscard]] QPushButton *undoButton() const { return m_undo; }
    [[nodiscard]] QPushButton *detailsButton() const { return m_details; }
    // How long a message stays; tests shorten it.
    void setDuration(int milliseconds) { m_hideTimer.setInterval(milliseconds); }

Q_SIGNALS:
    void undoRequested();
    void detailsRequested();

private:
    void present(const QString &text, bool offerUndo, bool offerDetails = false);

    ElidedLabel *m_label;
    QPushButton *m_undo;
    QPushButton *m_details;
    QTimer m_hideTimer;
};
