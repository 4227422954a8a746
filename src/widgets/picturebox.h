#pragma once

#include <QPixmap>
#include <QWidget>

namespace pelko {

// A pixel-art picture in a box of its own, sharp on every screen; it passes mouse events
// to the widget below.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    QPixmap picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};

} // namespace pelko
