#include "widgets/surfacewidget.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <set>
#include <utility>

using namespace pelko;

namespace {

using Points = QList<QPoint>;

// Distinct red, green and blue bytes, so that a swapped byte order shows.
const QColor Face(0xC0, 0xC8, 0xD0);
const QColor Dark(0x80, 0x70, 0x60);
const QColor Text(0x10, 0x20, 0x30);
const QColor Light(0xF8, 0xF0, 0xE8);
const QColor Shadow(0x40, 0x30, 0x20);
const QColor Midlight(0xE0, 0xE0, 0xE0);

constexpr ColorValue FaceValue = 0x00D0C8C0;
constexpr ColorValue Red = 0x000000FF;
constexpr ColorValue Blue = 0x00FF0000;

QPalette testPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Button, Face);
    palette.setColor(QPalette::Dark, Dark);
    palette.setColor(QPalette::ButtonText, Text);
    palette.setColor(QPalette::Light, Light);
    palette.setColor(QPalette::Shadow, Shadow);
    palette.setColor(QPalette::Midlight, Midlight);
    return palette;
}

QString describe(const std::set<std::pair<int, int>> &points)
{
    QStringList parts;
    for (const auto &[x, y] : points)
        parts << QStringLiteral("(%1,%2)").arg(x).arg(y);
    return parts.join(u' ');
}

// A borderless surface of 16 x 10 pixels; every test runs at the screen's scale as well.
class Canvas
{
public:
    explicit Canvas(QSize size = QSize(16, 10))
    {
        widget.setPalette(testPalette());
        widget.setBorderStyle(SurfaceWidget::BorderStyle::None);
        widget.resize(size);
        surface().clear();
    }

    ImageSurface &surface() { return widget.surface(); }

    // The logical pixel, after checking that all its device pixels agree.
    ColorValue at(int x, int y)
    {
        const QImage &image = surface().image();
        const int scale = surface().deviceScale();
        const QRgb first = image.pixel(x * scale, y * scale);
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                if (image.pixel(x * scale + dx, y * scale + dy) != first)
                    return 0xFFFFFFFF;
        return surface().pixel(x, y);
    }

    // Every pixel that is not the background colour.
    std::set<std::pair<int, int>> painted()
    {
        std::set<std::pair<int, int>> result;
        for (int y = 0; y < surface().height(); ++y)
            for (int x = 0; x < surface().width(); ++x)
                if (at(x, y) != FaceValue)
                    result.insert({x, y});
        return result;
    }

    SurfaceWidget widget;
};

bool samePoints(Canvas &canvas, const Points &expected, QString *message)
{
    std::set<std::pair<int, int>> want;
    for (const QPoint &p : expected)
        want.insert({p.x(), p.y()});
    const auto got = canvas.painted();
    std::set<std::pair<int, int>> missing, extra;
    for (const auto &p : want)
        if (!got.count(p))
            missing.insert(p);
    for (const auto &p : got)
        if (!want.count(p))
            extra.insert(p);
    *message = QStringLiteral("missing: %1; extra: %2").arg(describe(missing), describe(extra));
    return missing.empty() && extra.empty();
}

Points span(QPoint from, QPoint to)
{
    Points points;
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    const int sx = (to.x() > from.x()) - (to.x() < from.x()), sy = (to.y() > from.y()) - (to.y() < from.y());
    for (int k = 0; k <= steps; ++k)
        points << QPoint(from.x() + sx * k, from.y() + sy * k);
    return points;
}

} // namespace

class TestImageSurface : public QObject
{
    Q_OBJECT

private slots:
    void lineExcludesItsEndPoint_data();
    void lineExcludesItsEndPoint();
    void currentPointMoves();
    void clipping_data();
    void clipping();
    void rectangleOutline_data();
    void rectangleOutline();
    void setPixel();
    void systemColors_data();
    void systemColors();
    void clearFillsWithBackground();
    void textLeavesBackgroundBetweenGlyphs();
    void textMetrics();
    void borderAndContainerUnits();
    void widgetShowsTheImage();
    void imageFollowsTheDevicePixelRatio();
    void forwardsKeysAndModifiers_data();
    void forwardsKeysAndModifiers();
    void forwardsMousePresses_data();
    void forwardsMousePresses();
    void forwardsFocus();
};

void TestImageSurface::lineExcludesItsEndPoint_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<Points>("expected");

    QTest::newRow("right") << QPoint(2, 3) << QPoint(6, 3) << span({2, 3}, {5, 3});
    QTest::newRow("left") << QPoint(6, 3) << QPoint(2, 3) << span({6, 3}, {3, 3});
    QTest::newRow("down") << QPoint(4, 1) << QPoint(4, 5) << span({4, 1}, {4, 4});
    QTest::newRow("up") << QPoint(4, 5) << QPoint(4, 1) << span({4, 5}, {4, 2});
    QTest::newRow("diagonal down right") << QPoint(1, 1) << QPoint(5, 5) << span({1, 1}, {4, 4});
    QTest::newRow("diagonal up left") << QPoint(5, 5) << QPoint(1, 1) << span({5, 5}, {2, 2});
    QTest::newRow("diagonal up right") << QPoint(2, 6) << QPoint(5, 3) << span({2, 6}, {4, 4});
    QTest::newRow("one pixel") << QPoint(3, 3) << QPoint(4, 3) << Points{{3, 3}};
    QTest::newRow("to the current point") << QPoint(3, 3) << QPoint(3, 3) << Points{};
    QTest::newRow("shallow") << QPoint(0, 0) << QPoint(6, 2)
                             << Points{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}};
    QTest::newRow("steep") << QPoint(1, 0) << QPoint(3, 6)
                           << Points{{1, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 5}};
}

void TestImageSurface::lineExcludesItsEndPoint()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(Points, expected);

    Canvas canvas;
    canvas.surface().setDrawingColor(Red);
    canvas.surface().moveTo(from.x(), from.y());
    canvas.surface().lineTo(to.x(), to.y());

    QString message;
    QVERIFY2(samePoints(canvas, expected, &message), qPrintable(message));
    for (const QPoint &p : expected)
        QCOMPARE(canvas.at(p.x(), p.y()), Red);
    QCOMPARE(canvas.surface().currentPoint(), to);
}

void TestImageSurface::currentPointMoves()
{
    // A closed run of lines draws every corner once: each line starts where the last ended.
    Canvas canvas;
    ImageSurface &surface = canvas.surface();
    surface.setDrawingColor(Red);
    surface.moveTo(1, 1);
    surface.lineTo(5, 1);
    surface.lineTo(5, 4);
    surface.setDrawingColor(Blue);
    surface.lineTo(1, 4);
    surface.lineTo(1, 1);

    QString message;
    QVERIFY2(
        samePoints(canvas,
                   span({1, 1}, {5, 1}) + span({5, 2}, {5, 4}) + span({4, 4}, {1, 4}) + span({1, 3}, {1, 2}),
                   &message),
        qPrintable(message));
    // (5, 1) belongs to the second line, (5, 4) to the third, (1, 1) to the first.
    QCOMPARE(canvas.at(5, 1), Red);
    QCOMPARE(canvas.at(5, 4), Blue);
    QCOMPARE(canvas.at(1, 1), Red);
    QCOMPARE(surface.currentPoint(), QPoint(1, 1));

    // Moving draws nothing.
    surface.moveTo(10, 8);
    surface.lineTo(10, 8);
    QVERIFY(canvas.at(10, 8) == FaceValue);
}

void TestImageSurface::clipping_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<Points>("expected");

    QTest::newRow("across the width") << QPoint(-5, 3) << QPoint(30, 3) << span({0, 3}, {15, 3});
    QTest::newRow("across the height") << QPoint(2, 20) << QPoint(2, -4) << span({2, 9}, {2, 0});
    QTest::newRow("to the right edge") << QPoint(10, 0) << QPoint(16, 0) << span({10, 0}, {15, 0});
    QTest::newRow("along the last row") << QPoint(0, 9) << QPoint(16, 9) << span({0, 9}, {15, 9});
    QTest::newRow("beyond the last row") << QPoint(0, 10) << QPoint(16, 10) << Points{};
    QTest::newRow("diagonal in from outside") << QPoint(-3, -3) << QPoint(4, 4) << span({0, 0}, {3, 3});
    QTest::newRow("outside") << QPoint(-10, -10) << QPoint(-1, -5) << Points{};
    QTest::newRow("far away ends") << QPoint(-1000000, 5) << QPoint(1000000, 5) << span({0, 5}, {15, 5});
    QTest::newRow("far away diagonal")
        << QPoint(-2000000000, -2000000000) << QPoint(2000000000, 2000000000) << span({0, 0}, {9, 9});
    QTest::newRow("far away shallow")
        << QPoint(-2000000000, 2) << QPoint(2000000000, 6) << span({0, 4}, {15, 4});
}

void TestImageSurface::clipping()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(Points, expected);

    Canvas canvas;
    canvas.surface().setDrawingColor(Red);
    canvas.surface().moveTo(from.x(), from.y());
    canvas.surface().lineTo(to.x(), to.y());

    QString message;
    QVERIFY2(samePoints(canvas, expected, &message), qPrintable(message));
    QCOMPARE(canvas.surface().currentPoint(), to);
}

void TestImageSurface::rectangleOutline_data()
{
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("second");
    QTest::addColumn<Points>("expected");

    const Points box =
        span({2, 3}, {6, 3}) + span({2, 8}, {6, 8}) + span({2, 4}, {2, 7}) + span({6, 4}, {6, 7});
    QTest::newRow("top left to bottom right") << QPoint(2, 3) << QPoint(6, 8) << box;
    QTest::newRow("bottom right to top left") << QPoint(6, 8) << QPoint(2, 3) << box;
    QTest::newRow("top right to bottom left") << QPoint(6, 3) << QPoint(2, 8) << box;
    QTest::newRow("one pixel") << QPoint(4, 4) << QPoint(4, 4) << Points{{4, 4}};
    QTest::newRow("one row") << QPoint(1, 2) << QPoint(4, 2) << span({1, 2}, {4, 2});
    QTest::newRow("partly outside") << QPoint(-2, -2) << QPoint(4, 3)
                                    << span({0, 3}, {4, 3}) + span({4, 0}, {4, 2});
    QTest::newRow("around the surface") << QPoint(-1, -1) << QPoint(16, 10) << Points{};
}

void TestImageSurface::rectangleOutline()
{
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    QFETCH(Points, expected);

    Canvas canvas;
    canvas.surface().moveTo(9, 9);
    canvas.surface().setDrawingColor(Blue);
    canvas.surface().drawRectOutline(first.x(), first.y(), second.x(), second.y(), Red);

    QString message;
    QVERIFY2(samePoints(canvas, expected, &message), qPrintable(message));
    for (const QPoint &p : expected)
        QCOMPARE(canvas.at(p.x(), p.y()), Red);
    QCOMPARE(canvas.surface().currentPoint(), QPoint(9, 9));
}

void TestImageSurface::setPixel()
{
    Canvas canvas;
    ImageSurface &surface = canvas.surface();
    surface.setPixel(0, 0, Red);
    surface.setPixel(15, 9, Blue);
    surface.setPixel(7, 4, systemColorReference(DrawingSurface::DarkShadow));
    for (const QPoint p : {QPoint(-1, 0), QPoint(0, -1), QPoint(16, 0), QPoint(0, 10)})
        surface.setPixel(p.x(), p.y(), Red);

    QString message;
    QVERIFY2(samePoints(canvas, {{0, 0}, {15, 9}, {7, 4}}, &message), qPrintable(message));
    QCOMPARE(canvas.at(0, 0), Red);
    QCOMPARE(canvas.at(15, 9), Blue);
    QCOMPARE(canvas.at(7, 4), ColorValue(0x00203040));
}

void TestImageSurface::systemColors_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<ColorValue>("expected");

    QTest::newRow("15 button face") << 15 << ColorValue(0x00D0C8C0);
    QTest::newRow("16 button shadow") << 16 << ColorValue(0x00607080);
    QTest::newRow("18 button text") << 18 << ColorValue(0x00302010);
    QTest::newRow("20 button highlight") << 20 << ColorValue(0x00E8F0F8);
    QTest::newRow("21 dark shadow") << 21 << ColorValue(0x00203040);
    QTest::newRow("no such colour") << 99 << ColorValue(0);
}

void TestImageSurface::systemColors()
{
    QFETCH(int, index);
    QFETCH(ColorValue, expected);

    Canvas canvas;
    QCOMPARE(canvas.surface().systemColor(index), expected);

    // A reference draws in the same colour, also after the scheme changes.
    canvas.surface().setDrawingColor(systemColorReference(index));
    canvas.surface().moveTo(0, 0);
    canvas.surface().lineTo(3, 0);
    QCOMPARE(canvas.at(0, 0), expected);

    QPalette changed = testPalette();
    changed.setColor(QPalette::Button, Qt::black);
    changed.setColor(QPalette::Dark, Qt::black);
    changed.setColor(QPalette::ButtonText, Qt::black);
    changed.setColor(QPalette::Light, Qt::black);
    changed.setColor(QPalette::Shadow, Qt::black);
    canvas.widget.setPalette(changed);
    QCOMPARE(canvas.surface().systemColor(index), ColorValue(0));
    canvas.surface().lineTo(6, 0);
    QCOMPARE(canvas.at(4, 0), ColorValue(0));
    QCOMPARE(canvas.at(0, 0), expected);
}

void TestImageSurface::clearFillsWithBackground()
{
    Canvas canvas;
    ImageSurface &surface = canvas.surface();
    surface.setDrawingColor(Red);
    surface.moveTo(0, 0);
    surface.lineTo(16, 10);
    surface.clear();
    QVERIFY(canvas.painted().empty());

    surface.setBackColor(Blue);
    surface.clear();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(canvas.at(x, y), Blue);
}

void TestImageSurface::textLeavesBackgroundBetweenGlyphs()
{
    Canvas canvas(QSize(80, 40));
    ImageSurface &surface = canvas.surface();
    const QString text = QStringLiteral("|i|");
    const int width = int(std::ceil(surface.textWidth(text)));
    const int height = int(std::ceil(surface.textHeight(text)));
    QVERIFY(width > 0 && height > 0);

    // A box of blue under the text, with a margin around it left alone.
    const int x0 = 10, y0 = 8;
    surface.setDrawingColor(Blue);
    for (int y = y0; y < y0 + height; ++y) {
        surface.moveTo(x0, y);
        surface.lineTo(x0 + width, y);
    }
    surface.setDrawingColor(Red);
    surface.drawText(x0, y0, text);

    int blue = 0, changed = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const ColorValue pixel = surface.pixel(x, y);
            const bool inBox = x >= x0 && x < x0 + width && y >= y0 && y < y0 + height;
            if (inBox && pixel == Blue)
                ++blue;
            if (inBox && pixel != Blue)
                ++changed;
            // Glyphs may overhang their advance by a pixel, no more.
            if (!inBox && pixel != FaceValue)
                QVERIFY2(x >= x0 - 1 && x <= x0 + width && y >= y0 && y < y0 + height,
                         qPrintable(QStringLiteral("text outside its box at (%1,%2)").arg(x).arg(y)));
        }
    }
    QVERIFY2(changed > 0, "no glyph was drawn");
    QVERIFY2(blue > 0, "the text was drawn on an opaque background");
}

void TestImageSurface::textMetrics()
{
    Canvas canvas;
    ImageSurface &surface = canvas.surface();
    const QFontMetricsF metrics(canvas.widget.font(), &canvas.widget);
    QCOMPARE(surface.textHeight(QStringLiteral("|")), metrics.height());
    QCOMPARE(surface.textHeight(QStringLiteral("上下罫線")), metrics.height());
    QCOMPARE(surface.textHeight(QStringLiteral("a\nb")), 2 * metrics.height());
    QCOMPARE(surface.textWidth(QString()), 0.0);
    QVERIFY(surface.textWidth(QStringLiteral("WW")) > surface.textWidth(QStringLiteral("W")));
}

void TestImageSurface::borderAndContainerUnits()
{
    QWidget container;
    SurfaceWidget widget(&container);
    widget.setGeometry(8, 16, 40, 30);
    QCOMPARE(widget.borderStyle(), SurfaceWidget::BorderStyle::FixedSingle);
    QCOMPARE(widget.surface().width(), 36);
    QCOMPARE(widget.surface().height(), 26);

    widget.surface().setBorderless();
    QCOMPARE(widget.borderStyle(), SurfaceWidget::BorderStyle::None);
    QCOMPARE(widget.surface().width(), 40);
    QCOMPARE(widget.surface().height(), 30);

    const double tpx = widget.surface().twipsPerPixelX(), tpy = widget.surface().twipsPerPixelY();
    QCOMPARE(tpx, 1440.0 / widget.screen()->logicalDotsPerInchX());
    QCOMPARE(tpy, 1440.0 / widget.screen()->logicalDotsPerInchY());
    QCOMPARE(widget.surface().outerGeometry(), QRectF(8 * tpx, 16 * tpy, 40 * tpx, 30 * tpy));
}

void TestImageSurface::widgetShowsTheImage()
{
    // With a border the image starts inside it.
    SurfaceWidget widget;
    widget.setPalette(testPalette());
    widget.resize(24, 14);
    ImageSurface &surface = widget.surface();
    surface.setPersistentDrawing(true);
    surface.clear();
    surface.setDrawingColor(Red);
    surface.moveTo(0, 0);
    surface.lineTo(20, 10);
    surface.setPixel(19, 0, Blue);
    surface.setPersistentDrawing(false);

    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int scale = surface.deviceScale();
    QCOMPARE(shown.size(), QSize(24, 14) * scale);
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            QCOMPARE(shown.pixel((x + 2) * scale, (y + 2) * scale),
                     surface.image().pixel(x * scale, y * scale));
    QCOMPARE(shown.pixel((19 + 2) * scale, 2 * scale), qRgb(0, 0, 0xFF));
    // The border's outer corner is in the shadow colour.
    QCOMPARE(shown.pixel(0, 0), Dark.rgb());
}

void TestImageSurface::imageFollowsTheDevicePixelRatio()
{
    Canvas canvas(QSize(12, 8));
    const int scale = canvas.surface().deviceScale();
    QCOMPARE(scale, std::max(1, qRound(canvas.widget.devicePixelRatioF())));
    // The run on a scaled screen says which scale it set up.
    if (qEnvironmentVariableIsSet("PELKO_EXPECTED_DEVICE_SCALE"))
        QCOMPARE(scale, qEnvironmentVariableIntValue("PELKO_EXPECTED_DEVICE_SCALE"));
    QCOMPARE(canvas.surface().image().size(), QSize(12, 8) * scale);

    // A resize keeps what was drawn and extends the image with the background.
    canvas.surface().setPixel(11, 7, Red);
    canvas.widget.resize(14, 9);
    canvas.surface().setPixel(13, 8, Blue);
    QCOMPARE(canvas.surface().image().size(), QSize(14, 9) * scale);
    QCOMPARE(canvas.at(11, 7), Red);
    QCOMPARE(canvas.at(13, 8), Blue);
    QCOMPARE(canvas.at(12, 7), FaceValue);
}

void TestImageSurface::forwardsKeysAndModifiers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("shift");

    QTest::newRow("left") << int(Qt::Key_Left) << int(Qt::NoModifier) << 37 << 0;
    QTest::newRow("right with shift") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 39 << 1;
    QTest::newRow("up with control") << int(Qt::Key_Up) << int(Qt::ControlModifier) << 38 << 2;
    QTest::newRow("down with alt") << int(Qt::Key_Down) << int(Qt::AltModifier) << 40 << 4;
    QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::ShiftModifier | Qt::ControlModifier) << 65 << 3;
    QTest::newRow("digit") << int(Qt::Key_7) << int(Qt::NoModifier) << 55 << 0;
    QTest::newRow("F12") << int(Qt::Key_F12) << int(Qt::NoModifier) << 123 << 0;
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 32 << 0;
}

void TestImageSurface::forwardsKeysAndModifiers()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, keyCode);
    QFETCH(int, shift);

    SurfaceWidget widget;
    QSignalSpy spy(&widget, &SurfaceWidget::keyDown);
    QTest::keyClick(&widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The modifier keys are reported as they go down, before the key itself.
    QCOMPARE(spy.count(), 1 + qPopulationCount(uint(modifiers)));
    QCOMPARE(spy.last().at(0).value<qint16>(), qint16(keyCode));
    QCOMPARE(spy.last().at(1).value<qint16>(), qint16(shift));
}

void TestImageSurface::forwardsMousePresses_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expectedButton");
    QTest::addColumn<int>("shift");

    QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::NoModifier) << 1 << 0;
    QTest::newRow("right") << int(Qt::RightButton) << int(Qt::NoModifier) << 2 << 0;
    QTest::newRow("middle") << int(Qt::MiddleButton) << int(Qt::NoModifier) << 4 << 0;
    QTest::newRow("left with control") << int(Qt::LeftButton) << int(Qt::ControlModifier) << 1 << 2;
}

void TestImageSurface::forwardsMousePresses()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(int, expectedButton);
    QFETCH(int, shift);

    SurfaceWidget widget;
    widget.resize(40, 30);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy spy(&widget, &SurfaceWidget::mouseDown);
    QTest::mousePress(&widget, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), QPoint(12, 7));
    QTest::mouseRelease(&widget, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), QPoint(12, 7));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<qint16>(), qint16(expectedButton));
    QCOMPARE(spy.at(0).at(1).value<qint16>(), qint16(shift));
    // Positions are in the drawing area, inside the two-pixel border.
    QCOMPARE(spy.at(0).at(2).toFloat(), 10.0f);
    QCOMPARE(spy.at(0).at(3).toFloat(), 5.0f);

    widget.setBorderStyle(SurfaceWidget::BorderStyle::None);
    QTest::mousePress(&widget, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), QPoint(12, 7));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(2).toFloat(), 12.0f);
    QCOMPARE(spy.at(1).at(3).toFloat(), 7.0f);
}

void TestImageSurface::forwardsFocus()
{
    QWidget window;
    auto *surfaceWidget = new SurfaceWidget(&window);
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    surfaceWidget->setGeometry(0, 0, 40, 30);
    other->setGeometry(50, 0, 40, 30);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();

    QSignalSpy got(surfaceWidget, &SurfaceWidget::gotFocus);
    QSignalSpy lost(surfaceWidget, &SurfaceWidget::lostFocus);
    surfaceWidget->setFocus();
    QCOMPARE(got.count(), 1);
    QCOMPARE(lost.count(), 0);
    other->setFocus();
    QCOMPARE(lost.count(), 1);

    // A click gives the focus before the press is reported.
    QList<QString> order;
    connect(surfaceWidget, &SurfaceWidget::gotFocus, [&] { order << QStringLiteral("focus"); });
    connect(surfaceWidget, &SurfaceWidget::mouseDown, [&] { order << QStringLiteral("press"); });
    QTest::mouseClick(surfaceWidget, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(order, (QList<QString>{QStringLiteral("focus"), QStringLiteral("press")}));
}

QTEST_MAIN(TestImageSurface)
#include "tst_imagesurface.moc"
