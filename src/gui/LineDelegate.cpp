#include "gui/LineDelegate.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

namespace {

// Lines of text kept before all are dropped (a few screens of every order of a list).
constexpr qsizetype MostKept = 4096;

// Text the kept layout would draw otherwise than the style: line breaks, and the separator of the
// length variants that eliding picks from.
bool breaksOrVaries(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x9c || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

// Whether a style sheet of the application or of the view or its windows has rules for the items of a
// view or their text.
bool styleSheetStylesItems(const QWidget* view)
{
    const auto styles = [](const QString& sheet) {
        return sheet.contains(QLatin1String("::item"), Qt::CaseInsensitive) ||
               sheet.contains(QLatin1String("::text"), Qt::CaseInsensitive);
    };
    if (qApp && styles(qApp->styleSheet()))
        return true;
    for (const QWidget* widget = view; widget; widget = widget->parentWidget()) {
        if (styles(widget->styleSheet()))
            return true;
    }
    return false;
}

// Lays the text out on lines of `width`, as the style lays out an item's text.
void layOut(QTextLayout& layout, int width)
{
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
}

std::shared_ptr<QTextLayout> laidOut(const QString& text, const QFont& font, const QTextOption& option,
                                     int width)
{
    auto layout = std::make_shared<QTextLayout>(text, font);
    layout->setTextOption(option);
    layOut(*layout, width);
    return layout;
}

} // namespace

LineDelegate::LineDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}

LineDelegate::~LineDelegate() = default;

QSize LineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_height);
}

void LineDelegate::watch(QWidget* view)
{
    if (m_view)
        m_view->removeEventFilter(this);
    m_view = view;
    if (m_view)
        m_view->installEventFilter(this);
    forget();
}

bool LineDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view)
        return QStyledItemDelegate::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
        forget();
        break;
    default:
        break;
    }
    return false;
}

void LineDelegate::forget() const
{
    m_hasContext = false;
    m_shaped.clear();
}

bool LineDelegate::contextFits(const QStyleOptionViewItem& option, const QStyle* style) const
{
    return m_hasContext && m_context.style == style && m_context.size == option.rect.size() &&
           m_context.alignment == option.displayAlignment && m_context.direction == option.direction &&
           m_context.elideMode == option.textElideMode && m_context.font == option.font;
}

const LineDelegate::Shaped& LineDelegate::shaped(const QStyleOptionViewItem& option, QStyle* style) const
{
    if (!contextFits(option, style)) {
        m_shaped.clear();
        m_context = Context{style,
                            option.font,
                            option.rect.size(),
                            option.displayAlignment,
                            option.direction,
                            option.textElideMode,
                            styleSheetStylesItems(option.widget),
                            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1,
                            std::nullopt};
        m_hasContext = true;
        QStyleOptionViewItem empty = option;
        empty.text.clear();
        const QRect forText = style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
        if (forText == style->subElementRect(QStyle::SE_ItemViewItemText, &empty, option.widget))
            m_context.textRect = forText.translated(-option.rect.topLeft());
    }
    const auto kept = m_shaped.constFind(option.text);
    if (kept != m_shaped.cend())
        return *kept;
    if (m_shaped.size() >= MostKept)
        m_shaped.clear();

    Shaped line;
    if (m_context.itemsStyled || breaksOrVaries(option.text)) {
        line.styled = true;
        return *m_shaped.insert(option.text, line);
    }
    // Where the style puts the text, less its margins; the line's vertical place from the height of
    // its layout, and the elided text laid out again, as the style does it.
    const QRect textRect =
        (m_context.textRect ? m_context.textRect->translated(option.rect.topLeft())
                            : style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget))
            .adjusted(m_context.textMargin, 0, -m_context.textMargin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    line.layout = laidOut(option.text, option.font, textOption, textRect.width());
    const QRect layoutRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                                 line.layout->boundingRect().size().toSize(), textRect);
    line.position = QPointF(textRect.x(), layoutRect.top()) - QPointF(option.rect.topLeft());
    if (line.layout->lineCount() != 1) {
        line.styled = true;
        line.layout.reset();
    } else if (line.layout->lineAt(0).naturalTextWidth() > textRect.width()) {
        const QString elided =
            QFontMetrics(option.font).elidedText(option.text, option.textElideMode, textRect.width());
        line.layout = laidOut(elided, option.font, textOption, textRect.width());
    }
    return *m_shaped.insert(option.text, line);
}

void LineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const
{
    QStyleOptionViewItem option = given;
    initStyleOption(&option, index);
    QStyle* style = option.widget ? option.widget->style() : nullptr;
    // The line with the focus frame is the style's: the frame is drawn over the text. So is a selected
    // line whose highlight covers only its text.
    const bool plain =
        style && (option.features & ~QStyleOptionViewItem::Alternate) == QStyleOptionViewItem::HasDisplay &&
        !option.text.isEmpty() && !(option.state & (QStyle::State_Editing | QStyle::State_HasFocus)) &&
        (option.showDecorationSelected || !(option.state & QStyle::State_Selected));
    const Shaped* line = plain ? &shaped(option, style) : nullptr;
    if (!line || line->styled) {
        QStyledItemDelegate::paint(painter, given, index);
        return;
    }

    // The style paints the line without its text: its background or selection.
    option.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);

    QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->setPen(option.palette.color(
        group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    line->layout->draw(painter, QPointF(option.rect.topLeft()) + line->position);
    painter->restore();
}
