// The tab strip as the screen shows it, in device pixels; CTest runs it at 100 %, 125 %,
// 150 % and 200 % (QT_SCALE_FACTOR).
#include "widgets/ctabstrip.h"
#include "widgets/surfacewidget.h"

#include <QMouseEvent>
#include <QTest>
#include <map>

using namespace pelko;

namespace {

const QColor Face(0xC0, 0xC8, 0xD0);
const QColor Text(0x10, 0x20, 0x30);
const QColor Dark(0x80, 0x70, 0x60);
const QColor Light(0xF8, 0xF0, 0xE8);
const QColor Shadow(0x40, 0x30, 0x20);

QPalette testPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Button, Face);
    palette.setColor(QPalette::ButtonText, Text);
    palette.setColor(QPalette::Dark, Dark);
    palette.setColor(QPalette::Light, Light);
    palette.setColor(QPalette::Shadow, Shadow);
    return palette;
}

bool isLineColour(QRgb rgb)
{
    return rgb == Dark.rgb() || rgb == Light.rgb() || rgb == Shadow.rgb();
}

// Runs of one line colour across the picture, along rows (horizontal) or columns: a run
// shorter than three of the strip's pixels is where the run crosses a line drawn the
// other way, so its length is that line's width. The lengths found, with where each was
// first seen.
void crossings(const QImage &image, bool alongRows, int longest, std::map<int, QString> &widths)
{
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    for (int line = 0; line < lines; ++line) {
        int start = 0;
        for (int i = 1; i <= length; ++i) {
            const auto at = [&](int k) { return alongRows ? image.pixel(k, line) : image.pixel(line, k); };
            if (i < length && at(i) == at(start))
                continue;
            const int run = i - start;
            if (isLineColour(at(start)) && run < longest && !widths.count(run))
                widths[run] = alongRows ? QStringLiteral("(%1,%2)").arg(start).arg(line)
                                        : QStringLiteral("(%1,%2)").arg(line).arg(start);
            start = i;
        }
    }
}

} // namespace

class TestTabStripLines : public QObject
{
    Q_OBJECT

private slots:
    void linesAreEquallyWide_data();
    void linesAreEquallyWide();
    void clickSelectsTheTabUnderThePointer_data();
    void clickSelectsTheTabUnderThePointer();
};

void TestTabStripLines::linesAreEquallyWide_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("selected");
    // Sizes of both parities, so that lines fall on every phase of a fractional scale.
    for (const QSize size : {QSize(241, 217), QSize(258, 160)}) {
        for (int selected = 0; selected < 3; ++selected) {
            QTest::addRow("%dx%d, tab %d selected", size.width(), size.height(), selected)
                << size << selected;
        }
    }
}

void TestTabStripLines::linesAreEquallyWide()
{
    // Every one-pixel line of the strip, frame and tabs alike, is the same number of device
    // pixels wide: the screen's scale rounded to a whole number.
    QFETCH(QSize, size);
    QFETCH(int, selected);
    SurfaceWidget widget;
    widget.setPalette(testPalette());
    widget.resize(size);
    cTabStrip strip;
    strip.setPicture(&widget.surface());
    for (const QString &caption :
         {QStringLiteral("一般"), QStringLiteral("引用符"), QStringLiteral("上下罫線")})
        strip.Add(caption);
    strip.setSelectedIndex(qint16(selected));

    const qreal ratio = widget.devicePixelRatioF();
    const int expected = qMax(1, qRound(ratio));
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!shown.isNull());
    std::map<int, QString> widths;
    crossings(shown, true, 3 * expected, widths);
    crossings(shown, false, 3 * expected, widths);

    QStringList found;
    for (const auto &[width, where] : widths)
        found << QStringLiteral("%1 at %2").arg(width).arg(where);
    const QString message = QStringLiteral("scale %1: lines %2 device pixels wide")
                                .arg(ratio)
                                .arg(found.join(QStringLiteral(", ")));
    QVERIFY2(widths.size() == 1 && widths.begin()->first == expected, qPrintable(message));

    // The strip still fills the widget: the frame's dark bottom line lies on the last pixel
    // row that fits, less than one of the strip's pixels above the widget's lower edge.
    const int bottom = int(std::floor(size.height() * ratio + 1e-6)) / expected * expected - 1;
    QCOMPARE(shown.pixel(shown.width() / 2, bottom), Shadow.rgb());
    QVERIFY2(shown.height() - 1 - bottom <= expected,
             qPrintable(QStringLiteral("bottom line at %1 of %2 rows").arg(bottom).arg(shown.height())));
}

void TestTabStripLines::clickSelectsTheTabUnderThePointer_data()
{
    QTest::addColumn<int>("target");
    QTest::newRow("first tab") << 0;
    QTest::newRow("middle tab") << 1;
    QTest::newRow("last tab") << 2;
}

void TestTabStripLines::clickSelectsTheTabUnderThePointer()
{
    // A click lands on the tab drawn under it at every scale, near either end of the tab.
    QFETCH(int, target);
    SurfaceWidget widget;
    widget.setPalette(testPalette());
    widget.resize(241, 217);
    cTabStrip strip;
    strip.setPicture(&widget.surface());
    QObject::connect(
        &widget, &SurfaceWidget::mouseDown, &widget,
        [&](qint16 button, qint16 shift, float x, float y) { strip.MouseDown(button, shift, x, y); });
    for (const QString &caption :
         {QStringLiteral("一般"), QStringLiteral("引用符"), QStringLiteral("上下罫線")})
        strip.Add(caption);
    const qreal perPixel = widget.surface().logicalPixelsPerPixel();
    const cTabStrip::TabItem &tab = strip.tab(qint16(target));
    const qreal y = (tab.Top + tab.Height / 2.0) * perPixel;
    for (const int x : {tab.Left + 1, tab.Left + tab.Width - 1}) {
        strip.setSelectedIndex(qint16(target == 0 ? 1 : 0));
        const QPointF at(x * perPixel, y);
        QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &press);
        QCOMPARE(int(strip.SelectedIndex()), target);
    }
}

QTEST_MAIN(TestTabStripLines)
#include "tst_tabstriplines.moc"
