#pragma once

#include <QLabel>

// A one-line label that shows as much of its text as fits, cut at the end
// or in the middle, so that a long text neither widens its column nor runs
// out of it. The whole text stays its accessible name and, when asked for,
// its tooltip.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    [[nodiscard]] const QString &fullText() const { return m_fullText; }
    // Shows the whole text as a tooltip (as plain text).
    void setShowsToolTip(bool shows) { m_showsToolTip = shows; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    Qt::TextElideMode m_mode;
    QString m_fullText;
    bool m_showsToolTip = false;
};
