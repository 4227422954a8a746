#include "widgets/controlstyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

namespace pelko {

namespace {

// Between a check box's square and its caption; the platform style's 6 pixels would cut the
// end of a caption that just fits its box.
constexpr int CheckBoxLabelSpacing = 4;

} // namespace

ControlStyle::ControlStyle(QStyle *base)
    : QProxyStyle(base)
{}

ControlStyle *ControlStyle::instance()
{
    static QPointer<ControlStyle> style;
    if (!style) {
        // A style of its own as the base: the proxy takes ownership of it, which it must not
        // take of the application's style.
        style = new ControlStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

int ControlStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    if (!qobject_cast<const QCheckBox *>(widget))
        return base;
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        // The square fits the box: the layout's check boxes are 12 pixels high.
        return qMax(1, qMin(base, widget->height()));
    case PM_CheckBoxLabelSpacing:
        return qMin(base, CheckBoxLabelSpacing);
    default:
        return base;
    }
}

int ControlStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returnData) const
{
    // A menu-like popup takes the menu's palette; a plain list takes the drop-down's.
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    switch (element) {
    case PE_IndicatorCheckBox:
        drawCheckBoxIndicator(option, painter, widget);
        return;
    case PE_PanelButtonCommand:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // The face inside the frame and its inner line, which carry the focus cue, in the flat
        // colour instead of the style's gradient; pressed, and for a drop-down while its list is
        // open, too: the frame shows the press, the face keeps the colour the layout gives it.
        painter->fillRect(option->rect.adjusted(2, 2, -2, -2), option->palette.button());
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
}

void ControlStyle::drawCheckBoxIndicator(const QStyleOption *option, QPainter *painter,
                                         const QWidget *widget) const
{
    const QTransform world = painter->worldTransform();
    if (world.type() > QTransform::TxTranslate || !painter->device()) {
        QProxyStyle::drawPrimitive(PE_IndicatorCheckBox, option, painter, widget);
        return;
    }
    // In device pixels: lines of one logical pixel drawn at 125 % or 150 % fall between device
    // pixels and fade into the background, so the square and its edges are laid on whole ones.
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QPointF origin = world.map(QPointF(0, 0));
    painter->save();
    painter->setWorldTransform(QTransform(1 / ratio, 0, 0, 1 / ratio, origin.x(), origin.y()));

    const QRectF logical(option->rect);
    const int left = qRound(logical.left() * ratio), top = qRound(logical.top() * ratio);
    const int width = qRound(logical.right() * ratio) - left;
    const int height = qRound(logical.bottom() * ratio) - top;
    const int side = qMin(width, height);
    const QRect square(left + (width - side) / 2, top + (height - side) / 2, side, side);
    const int line = qMax(1, int(ratio));

    const QPalette &palette = option->palette;
    const bool enabled = option->state & State_Enabled;
    QColor fill = enabled ? palette.color(QPalette::Base) : palette.color(QPalette::Window);
    if (option->state & State_Sunken)
        fill = fill.darker(110);
    QColor frame = palette.color(QPalette::Dark);
    if (!enabled)
        frame = palette.color(QPalette::Mid);
    else if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
        frame = palette.color(QPalette::Highlight);
    painter->fillRect(square, fill);
    painter->fillRect(QRect(square.left(), square.top(), side, line), frame);
    painter->fillRect(QRect(square.left(), square.bottom() - line + 1, side, line), frame);
    painter->fillRect(QRect(square.left(), square.top(), line, side), frame);
    painter->fillRect(QRect(square.right() - line + 1, square.top(), line, side), frame);

    const QColor mark = enabled ? palette.color(QPalette::Text) : palette.color(QPalette::Mid);
    const qreal pen = qMax(1.5, side / 7.0);
    const qreal inset = 2 * line + pen / 2;
    const QRectF inside = QRectF(square).adjusted(inset, inset, -inset, -inset);
    if (option->state & State_NoChange) {
        painter->fillRect(inside, mark);
    } else if (option->state & State_On) {
        QPainterPath tick;
        tick.moveTo(inside.left(), inside.top() + inside.height() * 0.55);
        tick.lineTo(inside.left() + inside.width() * 0.4, inside.bottom());
        tick.lineTo(inside.right(), inside.top());
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(mark, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    }
    painter->restore();
}

void useControlStyle(QWidget *widget)
{
    widget->setStyle(ControlStyle::instance());
}

} // namespace pelko
