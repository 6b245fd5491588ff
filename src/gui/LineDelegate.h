#pragma once

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

class QStyle;
class QTextLayout;

// The delegate of the list boxes: every line has the same height in pixels, whatever its font would
// ask for. A line of plain text (no icon, check box, wrapping, editor or focus frame) is painted as the
// style paints an item, but its text is laid out once and kept: the style lays a line's text out three
// times at every paint (for its size, its elision and its drawing), which is most of what a screen of
// lines costs. The style still paints the rest of the line (its background or selection) and places the
// text; the kept layout is drawn where the style would draw its own.
//
// What is kept is keyed by the text, and belongs to one width of line, one font, one style and the
// alignment and elision of the view: when any of these changes, or the view's style or font changes
// (a new style sheet keeps the style object), everything kept is dropped.
class LineDelegate : public QStyledItemDelegate
{
public:
    LineDelegate(int height, QObject* parent);
    ~LineDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Drops what is kept when the style or font of `view` changes; setLineHeight watches its view.
    void watch(QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A line's text as it is drawn: its layout (elided where the style elides it) and where it goes,
    // from the top left of the line. `styled` when the style paints the line itself.
    struct Shaped
    {
        bool styled = false;
        QPointF position;
        std::shared_ptr<QTextLayout> layout;
    };
    // What every kept layout was made for.
    struct Context
    {
        const QStyle* style = nullptr;
        QFont font;
        QSize size;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        Qt::TextElideMode elideMode = Qt::ElideRight;
        // Whether a style sheet styles items of the view (their padding, colours or text), which the
        // style then paints itself.
        bool itemsStyled = false;
        int textMargin = 0;
        // Where the style puts a line's text, from the line's top left, when it puts every text there
        // (the style gives an empty text the same place as the first text kept); otherwise it is asked
        // for each text.
        std::optional<QRect> textRect;
    };

    const Shaped& shaped(const QStyleOptionViewItem& option, QStyle* style) const;
    bool contextFits(const QStyleOptionViewItem& option, const QStyle* style) const;
    void forget() const;

    int m_height;
    QWidget* m_view = nullptr;
    mutable bool m_hasContext = false;
    mutable Context m_context;
    mutable QHash<QString, Shaped> m_shaped;
};
