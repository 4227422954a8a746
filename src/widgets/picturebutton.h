#pragma once

#include <QPixmap>
#include <QPushButton>

namespace pelko {

// A button showing a pixel-art picture instead of a caption, sharp on every screen.
class PictureButton : public QPushButton
{
    Q_OBJECT

public:
    explicit PictureButton(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    QPixmap picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QPixmap m_scaled;
    qreal m_scaledFor = 0;
};

} // namespace pelko
