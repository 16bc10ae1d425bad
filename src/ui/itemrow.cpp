#include "ui/itemrow.h"

#include "ui/elidedlabel.h"
#include "ui/resultsmodel.h"
#include "ui/uistyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QSvgRenderer>

// The icons live in this static library: register them before the first use.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

// The icons are never smaller than this, and grow with the text.
constexpr int kMinimumIconSize = 16;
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
    for (const int side : {16, 22, 32, 48, 64, 96}) {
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

// The desktop's icon for the first of `names` its theme has; the bundled
// drawing (a mask, tinted when drawn) when it has none.
ItemRow::Icon themedIcon(std::initializer_list<const char *> names, const QString &fallback)
{
    for (const char *name : names) {
        if (QIcon::hasThemeIcon(QLatin1String(name)))
            return {QIcon::fromTheme(QLatin1String(name)), false};
    }
    return {makeIcon(fallback), true};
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
    : QStyledItemDelegate(parent)
    , m_nameFont(nameFont())
    , m_dateFont(dateFont())
    , m_headerFont(headerFont())
{}

// Made once and never destroyed: a pixmap must not outlive the application
// object, which static destructors would make it do.
const ItemRow::Icon &ItemRow::revealIcon()
{
    static const Icon *icon =
        new Icon(themedIcon({"folder-open", "system-search"}, QStringLiteral(":/icons/reveal.svg")));
    return *icon;
}

const ItemRow::Icon &ItemRow::trashIcon()
{
    static const Icon *icon = new Icon(themedIcon({"user-trash"}, QStringLiteral(":/icons/trash.svg")));
    return *icon;
}

QSize ItemRow::iconSize() const
{
    // As tall as a line of the row's text: larger fonts get larger icons.
    const int side = std::max(kMinimumIconSize, QFontMetrics(m_nameFont).height());
    return {side, side};
}

QStyleOptionToolButton ItemRow::buttonOption(const QStyleOptionViewItem &option) const
{
    // A flat tool button, as toolbars have: no frame until the pointer is on it.
    QStyleOptionToolButton button;
    button.initFrom(option.widget);
    button.iconSize = iconSize();
    button.icon = revealIcon().icon;
    button.toolButtonStyle = Qt::ToolButtonIconOnly;
    button.subControls = QStyle::SC_ToolButton;
    button.features = QStyleOptionToolButton::None;
    button.state = QStyle::State_Enabled | QStyle::State_AutoRaise;
    return button;
}

QSize ItemRow::buttonSize(const QStyleOptionViewItem &option) const
{
    const QStyleOptionToolButton button = buttonOption(option);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const QSize size = style->sizeFromContents(QStyle::CT_ToolButton, &button, button.iconSize, option.widget);
    // Square, as the platform's icon buttons are.
    const int side = std::max(size.width(), size.height());
    return {side, side};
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

void ItemRow::paintButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect, const QUuid &item,
                          Button button) const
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
        QStyleOptionToolButton opt = buttonOption(option);
        opt.palette = option.palette;
        opt.rect = QRect(QPoint(0, 0), rect.size());
        const Icon &icon = button == Button::reveal ? revealIcon() : trashIcon();
        // The bundled drawing in the button text colour of the palette drawn
        // with, light or dark; the theme's icons as they are.
        opt.icon =
            icon.isMask ? tinted(icon.icon, option.palette.color(QPalette::Active, QPalette::ButtonText)) : icon.icon;
        // Held down means under the pointer: a flat button shows its frame then.
        if (pressed)
            opt.state |= QStyle::State_Sunken | QStyle::State_MouseOver;
        if (hovered || pressed)
            opt.state |= QStyle::State_MouseOver | QStyle::State_Raised;
        // The style's own focus look, where it has one for keyboard focus ...
        if (focused)
            opt.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        {
            QPainter pixmapPainter(&pixmap);
            const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
            style->drawComplexControl(QStyle::CC_ToolButton, &opt, &pixmapPainter, option.widget);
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
        const QString label =
            QFontMetrics(m_headerFont).elidedText(model->headerLabel(index.row()), Qt::ElideMiddle, content.width());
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
        // Cut in the middle: what tells long names apart (a version, a
        // system in brackets) is mostly at their end; a build folder's hash
        // goes first.
        const QString name = elidedName(nameMetrics, item->displayName, nameRect.width());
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
