#pragma once

#include <QTimer>
#include <QWidget>

class ElidedLabel;
class QPushButton;

// The strip under the detail pane that tells what a move to the Trash did
// and offers to undo it: "Moved “name” from Archives to the Trash" and an
// Undo button, or afterwards what putting it back came to, with Details…
// when more than one item could not come back. It hides by itself after a
// few seconds, but not while one of its buttons has the keyboard focus or
// the pointer is over it: the time starts again once both have left. A new
// message replaces the one shown; screen readers announce each one.
class UndoBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int defaultDurationMs = 8000;

    explicit UndoBar(QWidget *parent = nullptr);

    // After a move: what moved from where, and the Undo button; `name`, an
    // item's name in `text`, is what is cut first when the bar is narrow.
    void showMoved(const QString &text, const QString &name = QString());
    // Any other news, without Undo; with Details… when `offerDetails`.
    void showMessage(const QString &text, const QString &name = QString(), bool offerDetails = false);

    [[nodiscard]] QString text() const;
    [[nodiscard]] QPushButton *undoButton() const { return m_undo; }
    [[nodiscard]] QPushButton *detailsButton() const { return m_details; }
    // The focus or the pointer keeps the bar from hiding.
    [[nodiscard]] bool isHeld() const;
    // How long a message stays; tests shorten it.
    void setDuration(int milliseconds) { m_hideTimer.setInterval(milliseconds); }

Q_SIGNALS:
    void undoRequested();
    void detailsRequested();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void present(const QString &text, const QString &name, bool offerUndo, bool offerDetails = false);
    void hideUnlessHeld();
    // Starts the time again once nothing holds the bar any more.
    void released();

    ElidedLabel *m_label;
    QPushButton *m_undo;
    QPushButton *m_details;
    QTimer m_hideTimer;
    bool m_pointerInside = false;
};
