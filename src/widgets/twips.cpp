#include "widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace pelko {

Twips::Twips(qreal logicalDpi)
    : m_dpi(logicalDpi > 0 ? logicalDpi : 96)
{}

Twips Twips::of(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return Twips(screen ? screen->logicalDotsPerInch() : 96);
}

int Twips::toPixels(qreal twips) const
{
    return int(std::lround(twips * m_dpi / 1440.0));
}

float Twips::fromPixels(int pixels) const
{
    return float(std::round(pixels * 1440.0 / m_dpi));
}

QRect Twips::rect(int left, int top, int width, int height) const
{
    const int x = toPixels(left), y = toPixels(top);
    return QRect(x, y, toPixels(left + width) - x, toPixels(top + height) - y);
}

} // namespace pelko
