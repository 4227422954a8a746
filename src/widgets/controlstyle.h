#pragma once

#include <QProxyStyle>

namespace pelko {

// The platform style with the looks of the program's own controls on top:
// - buttons and drop-down lists paint their face in the flat colour of their palette's Button
//   role, inside the style's own frame and focus cue, pressed or open as well;
// - an open drop-down list is a plain list in the colours of the closed one (field Base, text
//   Text), not a menu in the menu colours;
// - a check box's square fits the height of the box, drawn on whole device pixels so that its
//   four edges show at every scale.
class ControlStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // The style every widget given to useControlStyle() shares; it lives as long as the
    // application.
    static ControlStyle *instance();

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

private:
    explicit ControlStyle(QStyle *base);

    void drawCheckBoxIndicator(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
};

// Gives the widget (a button, a drop-down list or a check box) the program's control style.
void useControlStyle(QWidget *widget);

} // namespace pelko
