#pragma once

#include <QColor>
#include <QWidget>

namespace pelko {

// A drawn shape of the window: a filled rectangle, a rounded one, or a horizontal line
// across the widget's top row. It takes no input.
class Shape : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Rectangle, RoundedRectangle, Line };

    Shape(Kind kind, QColor fill, QColor border, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    QColor m_fill, m_border;
};

} // namespace pelko
