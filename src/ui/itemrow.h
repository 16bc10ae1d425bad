#pragma once

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QStyledItemDelegate>
#include <QUuid>

// Paints the rows of the results list and lays out their two buttons.
//
// An item row, left to right: the name (one line, elided), flexible space, the
// size, the date (secondary colour, tabular digits), the reveal button and the
// trash button, with 5 points of padding all round. A header row shows its
// group's label in the secondary colour. Rows have no selection, focus or
// hover look; only the two buttons, flat as toolbar buttons, show being
// hovered, pressed and, for the keyboard, focused.
class ItemRow : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Button { none, reveal, trash };

    explicit ItemRow(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a button of an item row lies, given the row's rectangle, in the
    // same coordinates (the view's viewport).
    [[nodiscard]] QRect buttonRect(const QStyleOptionViewItem &option, Button button) const;
    // The button of an item row under `pos`, if any.
    [[nodiscard]] Button buttonAt(const QStyleOptionViewItem &option, const QPoint &pos) const;

    // The button the pointer is over, the one held down and the one with the
    // keyboard focus (ringed), by the identity of the row's item; all drawn
    // accordingly. Each returns whether anything changed (and needs drawing).
    bool setHovered(const QUuid &item, Button button) { return update(m_hovered, {item, button}); }
    bool setPressed(const QUuid &item, Button button) { return update(m_pressed, {item, button}); }
    bool setFocused(const QUuid &item, Button button) { return update(m_focused, {item, button}); }

    // The two icons, made on first use and shared by every row of the
    // process: the desktop's icon theme's ("folder-open" or "system-search",
    // and "user-trash"), else the bundled drawings, masks drawn in the button
    // text colour of the palette at hand.
    struct Icon {
        QIcon icon;
        bool isMask = false;
    };
    [[nodiscard]] static const Icon &revealIcon();
    [[nodiscard]] static const Icon &trashIcon();
    // The icons' size: a line of the row's text, 16 pixels at least.
    [[nodiscard]] QSize iconSize() const;

    static constexpr int kPadding = 5;

private:
    struct ButtonState {
        QUuid item;
        Button button = Button::none;
        bool operator==(const ButtonState &) const = default;
    };
    static bool update(ButtonState &state, const ButtonState &value)
    {
        if (state == value)
            return false;
        state = value;
        return true;
    }

    [[nodiscard]] QStyleOptionToolButton buttonOption(const QStyleOptionViewItem &option) const;
    [[nodiscard]] QSize buttonSize(const QStyleOptionViewItem &option) const;
    [[nodiscard]] int spacing(const QStyleOptionViewItem &option) const;
    void paintButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect, const QUuid &item,
                     Button button) const;

    const QFont m_nameFont;
    const QFont m_dateFont;
    const QFont m_headerFont;
    ButtonState m_hovered;
    ButtonState m_pressed;
    ButtonState m_focused;
    // Every row's buttons look alike: each look is drawn once by the style
    // and copied from then on. Keyed by button, state, size, scale and palette.
    mutable QHash<QString, QPixmap> m_buttonLooks;
};
