#pragma once

#include <QLabel>

class QFontMetrics;

// `name` cut to `width` in the middle, except a build folder's name: the
// project's name, "-" and a hash of 28 lowercase letters. There the hash is
// cut first, from its end ("MyProject-abcd…"), as it tells people nothing;
// the project's name is cut in the middle only when it does not fit alone.
[[nodiscard]] QString elidedName(const QFontMetrics &metrics, const QString &name, int width);

// A one-line label that shows as much of its text as fits, cut at the end
// or in the middle, so that a long text neither widens its column nor runs
// out of it. The whole text stays its accessible name and, when asked for,
// its tooltip.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);

    // Where `name` occurs in `text`, the name is cut first, as elidedName()
    // cuts it, and the words around it stay whole while they fit.
    void setFullText(const QString &text, const QString &name = QString());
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
    QString m_name;
    bool m_showsToolTip = false;
};
