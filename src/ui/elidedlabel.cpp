#include "ui/elidedlabel.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace {

// The hash that a build folder's name ends in.
constexpr qsizetype kHashLength = 28;

// Where the hash of a build folder's name starts, or -1 for any other name.
qsizetype hashStart(const QString &name)
{
    const qsizetype start = name.size() - kHashLength;
    if (start < 2 || name.at(start - 1) != u'-')
        return -1;
    const bool letters =
        std::all_of(name.cbegin() + start, name.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; });
    return letters ? start : -1;
}

} // namespace

QString elidedName(const QFontMetrics &metrics, const QString &name, int width)
{
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    const qsizetype hash = hashStart(name);
    if (hash < 0)
        return metrics.elidedText(name, Qt::ElideMiddle, width);
    const QString ellipsis = QStringLiteral("…");
    // As much of the hash as fits, down to none: "Project-…".
    for (qsizetype kept = kHashLength - 1; kept >= 0; --kept) {
        const QString cut = name.left(hash + kept) + ellipsis;
        if (metrics.horizontalAdvance(cut) <= width)
            return cut;
    }
    const QString project = name.left(hash - 1);
    if (const QString cut = project + ellipsis; metrics.horizontalAdvance(cut) <= width)
        return cut;
    // Cut for certain, so that it never looks like the whole name.
    return metrics.elidedText(project, Qt::ElideMiddle, std::min(width, metrics.horizontalAdvance(project) - 1));
}

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent) : QLabel(parent), m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setFullText(const QString &text, const QString &name)
{
    if (text == m_fullText && name == m_name && !this->text().isEmpty())
        return;
    m_fullText = text;
    m_name = name;
    setAccessibleName(text);
    if (m_showsToolTip)
        setToolTip(QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>"));
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // The label's own height keeps descenders such as "_" inside it.
    return {fontMetrics().horizontalAdvance(m_fullText) + m.left() + m.right() + 2, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4 + m.left() + m.right(), sizeHint().height()};
}

void ElidedLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide()
{
    // Until it is laid out and shown, its width says nothing: whole.
    if (!isVisible()) {
        setText(m_fullText);
        return;
    }
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width();
    if (const qsizetype at = m_name.isEmpty() ? -1 : m_fullText.indexOf(m_name); at >= 0) {
        const QString before = m_fullText.left(at);
        const QString after = m_fullText.mid(at + m_name.size());
        const int room = width - metrics.horizontalAdvance(before + after);
        if (room > 0) {
            const QString cut = before + elidedName(metrics, m_name, room) + after;
            // Kerning across the joins may take a point more than the parts did.
            if (metrics.horizontalAdvance(cut) <= width) {
                setText(cut);
                return;
            }
        }
    }
    setText(metrics.elidedText(m_fullText, m_mode, width));
}
