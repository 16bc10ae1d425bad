#include "ui/itemrow.h"

#include "ui/resultsmodel.h"
#include "ui/uistyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSvgRenderer>

// The icons live in this static library: register them before the first use.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

constexpr int kIconSize = 16;
// Room on both sides of the size text.
constexpr int kSizePadding = 8;
// The corners of the keyboard focus ring around a button.
constexpr double kFocusRadius = 5.0;

// The icon as a mask drawn from its SVG: the SVG's dark parts are kept, its
// light parts are cut out, like a symbol image. It is tinted when drawn, so
// it follows the palette.
QIcon makeIcon(const QString &resource)
{
    initIconResources();
    QSvgRenderer renderer(resource);
    QIcon icon;
    for (const int side : {kIconSize, kIconSize * 2, kIconSize * 3}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
        }
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < side; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < side; ++x) {
                const QRgb pixel = line[x];
                line[x] = qRgba(0, 0, 0, qAlpha(pixel) * (255 - qGray(pixel)) / 255);
            }
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// The mask in `color`, at every size the mask has.
QIcon tinted(const QIcon &mask, const QColor &color)
{
    QIcon icon;
    for (const QSize &size : mask.availableSizes()) {
        QPixmap pixmap = mask.pixmap(size);
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QFont nameFont()
{
    return UiStyle::font(UiStyle::TextStyle::subheadline);
}

QFont dateFont()
{
    return UiStyle::withTabularDigits(UiStyle::font(UiStyle::TextStyle::subheadline));
}

QFont headerFont()
{
    QFont font = UiStyle::font(UiStyle::TextStyle::subheadline);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

ItemRow::ItemRow(QObject *parent)
    : QStyledItemDelegate(parent), m_nameFont(nameFont()), m_dateFont(dateFont()), m_headerFont(headerFont())
{
}

// Made once and never destroyed: a pixmap must not outlive the application
// object, which static destructors would make it do.
const QIcon &ItemRow::revealIcon()
{
    static const QIcon *icon = new QIcon(makeIcon(QStringLiteral(":/icons/reveal.svg")));
    return *icon;
}

const QIcon &ItemRow::trashIcon()
{
    static const QIcon *icon = new QIcon(makeIcon(QStringLiteral(":/icons/trash.svg")));
    return *icon;
}

QSize ItemRow::buttonSize(const QStyleOptionViewItem &option) const
{
    QStyleOptionButton button;
    button.initFrom(option.widget);
    button.iconSize = QSize(kIconSize, kIconSize);
    button.icon = revealIcon();
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_PushButton, &button, button.iconSize, option.widget);
}

int ItemRow::spacing(const QStyleOptionViewItem &option) const
{
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const int spacing = style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, option.widget);
    return spacing >= 0 ? spacing : 6;
}

QSize ItemRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // One height for every row, header or item: the view need not measure rows.
    const int text = std::max(QFontMetrics(m_nameFont).height(), QFontMetrics(m_dateFont).height());
    const int content = std::max(text, buttonSize(option).height());
    return {200, content + 2 * kPadding};
}

QRect ItemRow::buttonRect(const QStyleOptionViewItem &option, Button button) const
{
    if (button == Button::none)
        return {};
    const QRect content = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QSize size = buttonSize(option);
    const int top = content.top() + (content.height() - size.height()) / 2;
    QRect rect(content.right() + 1 - size.width(), top, size.width(), size.height());
    if (button == Button::reveal)
        rect.translate(-(size.width() + spacing(option)), 0);
    return QStyle::visualRect(option.direction, option.rect, rect);
}

ItemRow::Button ItemRow::buttonAt(const QStyleOptionViewItem &option, const QPoint &pos) const
{
    for (const Button button : {Button::reveal, Button::trash}) {
        if (buttonRect(option, button).contains(pos))
            return button;
    }
    return Button::none;
}

void ItemRow::paintButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                          const QUuid &item, Button button) const
{
    const bool pressed = m_pressed.item == item && m_pressed.button == button;
    const bool hovered = m_hovered.item == item && m_hovered.button == button;
    const bool focused = m_focused.item == item && m_focused.button == button;
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1 %2 %3 %4x%5 %6 %7")
                            .arg(int(button))
                            .arg(int(focused) * 4 + int(pressed) * 2 + int(hovered))
                            .arg(option.palette.cacheKey())
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(scale)
                            .arg(quintptr(option.widget ? option.widget->style() : nullptr));
    auto look = m_buttonLooks.constFind(key);
    if (look == m_buttonLooks.cend()) {
        QPixmap pixmap(rect.size() * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QStyleOptionButton opt;
        opt.initFrom(option.widget);
        opt.palette = option.palette;
        opt.rect = QRect(QPoint(0, 0), rect.size());
        // In the button text colour of the palette drawn with, light or dark.
        opt.icon = tinted(button == Button::reveal ? revealIcon() : trashIcon(),
                          option.palette.color(QPalette::Active, QPalette::ButtonText));
        opt.iconSize = QSize(kIconSize, kIconSize);
        opt.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
        if (hovered)
            opt.state |= QStyle::State_MouseOver;
        // The style's own focus look, where it has one for keyboard focus ...
        if (focused)
            opt.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        {
            QPainter pixmapPainter(&pixmap);
            const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
            style->drawControl(QStyle::CE_PushButton, &opt, &pixmapPainter, option.widget);
            // ... and the program's ring, as on its other buttons: some styles
            // draw their focus outside the button, where this pixmap ends.
            if (focused)
                UiStyle::drawFocusRing(pixmapPainter, opt.rect, kFocusRadius, option.palette);
        }
        // A handful of looks at most; start again if palettes or sizes keep changing.
        if (m_buttonLooks.size() > 64)
            m_buttonLooks.clear();
        look = m_buttonLooks.insert(key, pixmap);
    }
    painter->drawPixmap(rect.topLeft(), *look);
}

void ItemRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ResultsModel *>(index.model());
    if (!model)
        return;
    painter->save();
    const QRect content = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QColor primary = option.palette.color(QPalette::Text);
    const QColor secondary = UiStyle::secondaryTextColor(option.palette);

    const AnalysisItem *item = model->item(index.row());
    if (!item) {
        // A section header: the group's label as it stands.
        painter->setFont(m_headerFont);
        painter->setPen(secondary);
        const QString label = QFontMetrics(m_headerFont).elidedText(model->headerLabel(index.row()), Qt::ElideRight,
                                                                    content.width());
        painter->drawText(content, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, label);
        painter->restore();
        return;
    }

    const int gap = spacing(option);
    const QRect reveal = buttonRect(option, Button::reveal);
    const QRect trash = buttonRect(option, Button::trash);
    // Everything right of the flexible space, laid out from the buttons leftwards
    // (mirrored for right-to-left layouts).
    const bool rtl = option.direction == Qt::RightToLeft;
    const int buttonsEdge = rtl ? reveal.right() + 1 : reveal.left();

    const QString dateText = model->data(index, ResultsModel::DateTextRole).toString();
    const QFontMetrics dateMetrics(m_dateFont);
    const int dateWidth = dateMetrics.horizontalAdvance(dateText);
    QRect dateRect(0, content.top(), dateWidth, content.height());
    if (rtl)
        dateRect.moveLeft(buttonsEdge + gap);
    else
        dateRect.moveRight(buttonsEdge - gap - 1);

    const QString sizeText = model->data(index, ResultsModel::SizeTextRole).toString();
    const QFontMetrics nameMetrics(m_nameFont);
    const int sizeWidth = nameMetrics.horizontalAdvance(sizeText);
    QRect sizeRect(0, content.top(), sizeWidth, content.height());
    if (rtl)
        sizeRect.moveLeft(dateRect.right() + 1 + gap + kSizePadding);
    else
        sizeRect.moveRight(dateRect.left() - gap - kSizePadding - 1);

    QRect nameRect = content;
    if (rtl)
        nameRect.setLeft(sizeRect.right() + 1 + kSizePadding + gap);
    else
        nameRect.setRight(sizeRect.left() - kSizePadding - gap - 1);

    painter->setPen(primary);
    painter->setFont(m_nameFont);
    if (nameRect.width() > 0) {
        const QString name = nameMetrics.elidedText(item->displayName, Qt::ElideRight, nameRect.width());
        painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, name);
    }
    painter->drawText(sizeRect, Qt::AlignVCenter | Qt::AlignTrailing | Qt::TextSingleLine, sizeText);
    painter->setFont(m_dateFont);
    painter->setPen(secondary);
    painter->drawText(dateRect, Qt::AlignVCenter | Qt::AlignTrailing | Qt::TextSingleLine, dateText);

    paintButton(painter, option, reveal, item->id, Button::reveal);
    paintButton(painter, option, trash, item->id, Button::trash);
    painter->restore();
}
