/*
 * Tests a tab strip by driving it on a recording surface and comparing the result with a picture
 * built separately from the tab geometry. The strip draws through a fake surface that logs each
 * picture-changing call and passes the drawing on to a real image surface, so a test can check
 * both the call sequence and the pixels. Text gets fixed sizes there, which makes the layout
 * independent of installed fonts; one final test uses the real font. Tests that start from a ready
 * strip clear the log after setup, so what they check comes from the action under test alone.
 */
#include "widgets/ctabstrip.h"
#include "widgets/surfacewidget.h"

#include <QTest>
#include <cmath>
#include <optional>

using namespace pelko;

namespace {

// Distinct red, green and blue bytes, so that a swapped byte order shows.
constexpr ColorValue Face = 0x00D0C8C0;       // 15
constexpr ColorValue Shadow = 0x00607080;     // 16
constexpr ColorValue Text = 0x00302010;       // 18
constexpr ColorValue Highlight = 0x00E8F0F8;  // 20
constexpr ColorValue DarkShadow = 0x00203040; // 21

// A ColorValue keeps red in its lowest byte and blue in its third, the reverse of QRgb. Face,
// 0x00D0C8C0, becomes red 192, green 200, blue 208.
QColor toQColor(ColorValue value)
{
    return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}

QPalette testPalette()
{
    // QPalette::setColor with a role and a colour sets it for the active, inactive and disabled
    // groups alike, so the expected colours don't depend on whether the widget's window is active.
    QPalette palette;
    palette.setColor(QPalette::Button, toQColor(Face));
    palette.setColor(QPalette::Dark, toQColor(Shadow));
    palette.setColor(QPalette::ButtonText, toQColor(Text));
    palette.setColor(QPalette::Light, toQColor(Highlight));
    palette.setColor(QPalette::Shadow, toQColor(DarkShadow));
    return palette;
}

// The image surface with a fixed text metric: every text measures as given (40 x 12
// unless told) and is drawn as a solid block of that size, so that captions can be
// compared to the pixel. It logs every call that can change the picture.
class FakeSurface : public DrawingSurface
{
public:
    // Keeps only a reference, so the inner surface must outlive this object.
    explicit FakeSurface(ImageSurface &inner)
        : m_inner(inner)
    {}

    // Sizes are looked up by the exact caption text and must be inserted before the strip measures
    // that caption. An unlisted caption measures as defaultTextSize.
    QHash<QString, QSizeF> textSizes;
    QSizeF defaultTextSize{40, 12};
    // While geometry and size are unset, the calls fall through to the inner surface. Setting them
    // changes only what the strip is told, not the image behind it.
    std::optional<QRectF> geometry;
    std::optional<QSize> size;
    double tpx = 15, tpy = 15;
    // Holds one entry per call in call order, without arguments. Measuring text and reading sizes,
    // scales or system colours leaves no entry, so an empty list means nothing was drawn, not that
    // nothing was asked.
    QStringList calls;

    QSizeF textSize(const QString &text) const { return textSizes.value(text, defaultTextSize); }

    void setBorderless() override
    {
        calls << QStringLiteral("borderless");
        m_inner.setBorderless();
    }
    void setPixelUnits() override
    {
        calls << QStringLiteral("pixel units");
        m_inner.setPixelUnits();
    }
    double textWidth(const QString &text) const override { return textSize(text).width(); }
    double textHeight(const QString &text) const override { return textSize(text).height(); }
    void setPersistentDrawing(bool on) override
    {
        calls << (on ? QStringLiteral("persistent on") : QStringLiteral("persistent off"));
        m_inner.setPersistentDrawing(on);
    }
    void clear() override
    {
        calls << QStringLiteral("clear");
        m_inner.clear();
    }
    void setDrawingColor(ColorValue color) override
    {
        calls << QStringLiteral("color");
        m_inner.setDrawingColor(color);
    }
    void moveTo(int x, int y) override
    {
        calls << QStringLiteral("move");
        m_inner.moveTo(x, y);
    }
    void lineTo(int x, int y) override
    {
        calls << QStringLiteral("line");
        m_inner.lineTo(x, y);
    }
    void setPixel(int x, int y, ColorValue color) override
    {
        calls << QStringLiteral("pixel");
        m_inner.setPixel(x, y, color);
    }
    void drawRectOutline(int x1, int y1, int x2, int y2, ColorValue color) override
    {
        calls << QStringLiteral("rectangle");
        m_inner.drawRectOutline(x1, y1, x2, y2, color);
    }
    void drawText(int x, int y, const QString &text) override
    {
        calls << QStringLiteral("text");
        const QSizeF extent = textSize(text);
        // Writes to the inner surface directly, so a caption logs one "text" entry and no "pixel"
        // entries. The block takes whatever drawing colour was set last, so a caption drawn before
        // its colour is set shows up as wrong pixels.
        for (int dy = 0; dy < qRound(extent.height()); ++dy)
            for (int dx = 0; dx < qRound(extent.width()); ++dx)
                m_inner.setPixel(x + dx, y + dy, m_inner.drawingColor());
    }
    void refresh() override
    {
        calls << QStringLiteral("refresh");
        m_inner.refresh();
    }
    int width() const override { return size ? size->width() : m_inner.width(); }
    int height() const override { return size ? size->height() : m_inner.height(); }
    QRectF outerGeometry() const override { return geometry ? *geometry : m_inner.outerGeometry(); }
    double twipsPerPixelX() const override { return tpx; }
    double twipsPerPixelY() const override { return tpy; }
    ColorValue systemColor(int index) const override { return m_inner.systemColor(index); }

private:
    ImageSurface &m_inner;
};

// A strip on a 241 x 217 surface, the size the settings dialog gives it.
struct StripFixture
{
    // The number of widths sets the number of tabs. All captions are 12 high, and the first tab
    // ends up selected without a focus outline.
    explicit StripFixture(const QList<double> &captionWidths = {40, 40, 40})
    {
        widget.setPalette(testPalette());
        widget.resize(241, 217);
        strip.setPicture(&surface);
        for (int i = 0; i < captionWidths.size(); ++i) {
            const QString caption = QStringLiteral("tab %1").arg(i);
            // The size has to be known before Add, because the tab is laid out and drawn during
            // that call.
            surface.textSizes.insert(caption, QSizeF(captionWidths.at(i), 12));
            strip.Add(caption);
        }
        // Drops the entries from setPicture and the Add calls, so tests can check the log by
        // position from its first entry.
        surface.calls.clear();
    }

    ImageSurface &image() { return widget.surface(); }

    // The order of these members matters: surface is initialised from widget, and destruction runs
    // in reverse, so the strip goes before the surface it points to, and the surface before the
    // widget.
    SurfaceWidget widget;
    FakeSurface surface{widget.surface()};
    cTabStrip strip;
};

struct TabBox
{
    // R is Left + Width and B is Top + Height, and both still count as part of the tab. A 40 x 12
    // caption gives a width of 40 + 16 = 56 and a height of 12 + 5 = 17, hence 2, 2, 58, 19; the
    // next tab starts at 59.
    int L, T, R, B;
};

// The tabs of three 40 x 12 captions, and of captions 28, 40 and 52 pixels wide.
const QList<TabBox> EqualTabs{{2, 2, 58, 19}, {59, 2, 115, 19}, {116, 2, 172, 19}};
const QList<TabBox> MixedTabs{{2, 2, 46, 19}, {47, 2, 103, 19}, {104, 2, 172, 19}};

// The picture drawn independently from the geometry: runs of pixels, both ends included,
// straight or at 45 degrees, later runs over earlier ones.
class Picture
{
public:
    Picture(int width, int height)
        : m_image(width, height, QImage::Format_RGB32)
    {
        m_image.fill(toQColor(Face));
    }

    // The longer of the two distances gives the number of steps, and each step moves by the sign
    // of dx and dy. Equal ends give zero steps and one dot. A slope other than straight or 45
    // degrees would miss its end point.
    void run(ColorValue color, QPoint from, QPoint to)
    {
        const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
        const int sx = (to.x() > from.x()) - (to.x() < from.x());
        const int sy = (to.y() > from.y()) - (to.y() < from.y());
        for (int k = 0; k <= steps; ++k)
            dot(color, from.x() + sx * k, from.y() + sy * k);
    }

    // Points outside the image are dropped, so callers need no clipping of their own.
    void dot(ColorValue color, int x, int y)
    {
        if (m_image.rect().contains(x, y))
            m_image.setPixelColor(x, y, toQColor(color));
    }

    void block(ColorValue color, int x, int y, int width, int height)
    {
        for (int dy = 0; dy < height; ++dy)
            for (int dx = 0; dx < width; ++dx)
                dot(color, x + dx, y + dy);
    }

    const QImage &image() const { return m_image; }

private:
    QImage m_image;
};

// Expects at least one tab and s as a valid index into tabs, since last() and at(s) are read
// unconditionally. The order of painting is part of the result, because the frame covers some ends
// of the tab edges.
QImage expectedPicture(const QList<TabBox> &tabs, int s, bool focused, int SW = 241, int SH = 217)
{
    Picture picture(SW, SH);
    for (int i = 0; i < tabs.size(); ++i) {
        const auto [L, T, R, B] = tabs.at(i);
        int captionTop = 5;
        if (i == s) {
            // Raised: edges two pixels further out, no base, the top at y = 0.
            picture.run(Highlight, {L - 2, B + 1}, {L - 2, T});
            picture.dot(Highlight, L - 1, T - 1);
            picture.run(Highlight, {L, 0}, {R, 0});
            picture.run(DarkShadow, {R + 2, B + 1}, {R + 2, T});
            picture.dot(DarkShadow, R + 1, T - 1);
            picture.run(Shadow, {R + 1, B + 1}, {R + 1, T});
            captionTop = 3;
        } else {
            // The raised tab takes over the edge columns of its neighbours. With tab 1 of
            // EqualTabs selected, its left edge stands at x = 57 and its right edges at 116 and
            // 117, so tab 0 leaves out its edges at 57 and 58 and tab 2 its edge at 116.
            const bool rightOfSelected = i == s + 1, leftOfSelected = i == s - 1;
            // The base, shortened where the selected tab stands beside it.
            picture.run(Highlight, {rightOfSelected ? L + 2 : L - 2, B + 1},
                        {leftOfSelected ? R - 1 : R + 1, B + 1});
            if (!rightOfSelected) {
                picture.run(Highlight, {L, B}, {L, T + 2});
                picture.dot(Highlight, L + 1, T + 1);
            }
            picture.run(Highlight, {L + 2, T}, {R - 2, T});
            if (!leftOfSelected) {
                picture.run(DarkShadow, {R, B}, {R, T + 2});
                picture.dot(DarkShadow, R - 1, T + 1);
                picture.run(Shadow, {R - 1, B}, {R - 1, T + 2});
            }
        }
        // The caption sits 8 pixels in from either side, so its width is recovered from the box:
        // 58 - 2 - 16 = 40. A raised caption moves up two rows, from 5 to 3, together with its
        // tab.
        picture.block(Text, L + 8, captionTop, R - L - 16, 12);
    }

    // The frame: base line from the last tab's right edge, lit left edge below the selected
    // tab, two-pixel shadow right and below.
    const TabBox last = tabs.last(), selected = tabs.at(s);
    // When the last tab is selected, this line also covers the lowest pixels of its two right
    // edges, so it has to come after the tabs.
    picture.run(Highlight, {last.R, last.B + 1}, {SW - 1, last.B + 1});
    picture.run(Highlight, {0, selected.B + 1}, {0, SH - 1});
    picture.run(DarkShadow, {0, SH - 1}, {SW - 1, SH - 1});
    // Starts on the base line's own row and so turns that line's last pixel dark. The lighter
    // shadow column next to it starts one row lower and leaves the highlight in place there.
    picture.run(DarkShadow, {SW - 1, selected.B + 1}, {SW - 1, SH - 2});
    picture.run(Shadow, {1, SH - 2}, {SW - 2, SH - 2});
    picture.run(Shadow, {SW - 2, selected.B + 2}, {SW - 2, SH - 2});

    // Every second pixel of a rectangle just inside the selected tab. For the box 2, 2, 58, 19 the
    // rows are y = 2 and 17 with x = 4, 6 to 56, and the columns are x = 3 and 57 with y = 2, 4 to
    // 16. It touches neither the edges nor the caption, so it can be removed without redrawing
    // them.
    if (focused) {
        for (int x = selected.L + 2; x <= selected.R - 2; x += 2) {
            picture.dot(Text, x, selected.T);
            picture.dot(Text, x, selected.B - 2);
        }
        for (int y = selected.T; y <= selected.B - 2; y += 2) {
            picture.dot(Text, selected.L + 1, y);
            picture.dot(Text, selected.R - 1, y);
        }
    }
    return picture.image();
}

// The first few differing pixels, or an empty text.
QString differences(ImageSurface &surface, const QImage &expected)
{
    // Checked first, so that the loops below read no pixel outside the surface.
    if (surface.width() != expected.width() || surface.height() != expected.height())
        return QStringLiteral("size %1 x %2").arg(surface.width()).arg(surface.height());
    QStringList found;
    int count = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb want = expected.pixel(x, y);
            const ColorValue got = surface.pixel(x, y);
            if (toQColor(got).rgb() != want) {
                // The two colours are printed in different byte orders: the actual one as a
                // ColorValue with blue first, the expected one as a name with red first. Face
                // reads d0c8c0 on the left and #c0c8d0 on the right.
                if (++count <= 12)
                    found << QStringLiteral("(%1,%2) %3 not %4")
                                 .arg(x)
                                 .arg(y)
                                 .arg(got, 6, 16, QLatin1Char('0'))
                                 .arg(QColor(want).name());
            }
        }
    }
    if (count > 12)
        found << QStringLiteral("... %1 pixels in all").arg(count);
    return found.join(QStringLiteral("; "));
}

// A macro rather than a function because QVERIFY2 leaves the enclosing function with a return on
// failure. Expanded in a test it ends that test, and the failure is reported at the line that used
// it.
#define COMPARE_PICTURE(surface, expected)                                                                   \
    do {                                                                                                     \
        const QString diff = differences(surface, expected);                                                 \
        QVERIFY2(diff.isEmpty(), qPrintable(diff));                                                          \
    } while (false)

} // namespace

// Qt Test runs each private slot as a test, except that a slot named with a trailing _data
// supplies the rows for the test of the same name, which then runs once per row.
class TestTabStrip : public QObject
{
    Q_OBJECT

private slots:
    void pictureOnlyPreparesTheSurface();
    void layout_data();
    void layout();
    void addRedrawsWithoutFocus();
    void pictures_data();
    void pictures();
    void keys_data();
    void keys();
    void mouse_data();
    void mouse();
    void selectedIndex_data();
    void selectedIndex();
    void stripWithoutTabsIgnoresInput();
    void pageArea_data();
    void pageArea();
    void pageAreaFitsTheFrameOnTheRealSurface();
};

void TestTabStrip::pictureOnlyPreparesTheSurface()
{
    SurfaceWidget widget;
    widget.resize(100, 60);
    FakeSurface surface(widget.surface());
    cTabStrip strip;
    strip.setPicture(&surface);
    // The exact list also proves that attaching a surface draws nothing. The inner parentheses
    // keep the commas of the initialiser from being read as further macro arguments.
    QCOMPARE(surface.calls, (QStringList{QStringLiteral("borderless"), QStringLiteral("pixel units")}));
    QCOMPARE(widget.borderStyle(), SurfaceWidget::BorderStyle::None);
    QCOMPARE(strip.Count(), qint16(0));
    QCOMPARE(strip.SelectedIndex(), qint16(0));
}

void TestTabStrip::layout_data()
{
    QTest::addColumn<QList<QSizeF>>("captions");
    QTest::addColumn<QList<int>>("lefts");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("heights");

    QTest::newRow("40 x 12 captions") << QList<QSizeF>{{40, 12}, {40, 12}, {40, 12}} << QList<int>{2, 59, 116}
                                      << QList<int>{56, 56, 56} << QList<int>{17, 17, 17};
    QTest::newRow("each starts one past the last right edge")
        << QList<QSizeF>{{10, 12}, {100, 12}, {1, 12}, {33, 12}} << QList<int>{2, 29, 146, 164}
        << QList<int>{26, 116, 17, 49} << QList<int>{17, 17, 17, 17};
    // The padding is added before rounding, and the heights show it: 12.5 + 5 = 17.5 gives 18,
    // whereas rounding 12.5 to 12 first would give 17. For the widths, 56.5 goes down to 56 and
    // 57.5 goes up to 58.
    QTest::newRow("halves round to even")
        << QList<QSizeF>{{40.5, 12.5}, {41.5, 13.5}, {0.5, 0.5}} << QList<int>{2, 59, 118}
        << QList<int>{56, 58, 16} << QList<int>{18, 18, 6};
    QTest::newRow("other fractions round to nearest")
        << QList<QSizeF>{{40.4, 11.6}, {40.6, 12.4}} << QList<int>{2, 59} << QList<int>{56, 57}
        << QList<int>{17, 17};
    QTest::newRow("two-line caption")
        << QList<QSizeF>{{40, 24}} << QList<int>{2} << QList<int>{56} << QList<int>{29};
}

void TestTabStrip::layout()
{
    QFETCH(QList<QSizeF>, captions);
    QFETCH(QList<int>, lefts);
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, heights);

    SurfaceWidget widget;
    widget.resize(400, 100);
    FakeSurface surface(widget.surface());
    cTabStrip strip;
    strip.setPicture(&surface);
    for (int i = 0; i < captions.size(); ++i) {
        const QString caption = QStringLiteral("tab %1").arg(i);
        // Each caption must be unique, because its text is the key to its size.
        surface.textSizes.insert(caption, captions.at(i));
        strip.Add(caption);
    }

    QCOMPARE(strip.Count(), qint16(captions.size()));
    for (int i = 0; i < captions.size(); ++i) {
        const cTabStrip::TabItem &tab = strip.tab(qint16(i));
        QCOMPARE(tab.Caption, QStringLiteral("tab %1").arg(i));
        QCOMPARE(int(tab.Left), lefts.at(i));
        QCOMPARE(int(tab.Top), 2);
        QCOMPARE(int(tab.Width), widths.at(i));
        QCOMPARE(int(tab.Height), heights.at(i));
        // The first tab added becomes the selected one, and later additions leave that unchanged.
        QCOMPARE(tab.Selected, i == 0);
    }
}

void TestTabStrip::addRedrawsWithoutFocus()
{
    // Every Add draws the whole strip as it stands, without focus and without refreshing.
    StripFixture fixture({28, 40});
    // A later tab never moves an earlier one, so the first two boxes of MixedTabs serve here as
    // they are. Only the base line differs, as it starts at the right edge of the last tab, x =
    // 103 instead of 172.
    COMPARE_PICTURE(fixture.image(), expectedPicture(MixedTabs.mid(0, 2), 0, false));

    fixture.surface.textSizes.insert(QStringLiteral("third"), QSizeF(52, 12));
    fixture.strip.Add(QStringLiteral("third"));
    COMPARE_PICTURE(fixture.image(), expectedPicture(MixedTabs, 0, false));
    QCOMPARE(fixture.surface.calls.first(), QStringLiteral("persistent on"));
    QCOMPARE(fixture.surface.calls.at(1), QStringLiteral("clear"));
    QCOMPARE(fixture.surface.calls.last(), QStringLiteral("persistent off"));
    QVERIFY(!fixture.surface.calls.contains(QStringLiteral("refresh")));
    // Captions log no "pixel" entry on the fake surface, so one found here would come from the
    // strip setting single pixels itself.
    QVERIFY(!fixture.surface.calls.contains(QStringLiteral("pixel")));
}

enum class Focus { None, Focused, Lost };

void TestTabStrip::pictures_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<Focus>("focus");

    // Selecting index 0 again changes nothing, so this row checks the picture exactly as the Add
    // calls left it.
    QTest::newRow("first, as added") << 0 << Focus::None;
    for (int s = 0; s < 3; ++s) {
        QTest::addRow("tab %d selected, focused", s) << s << Focus::Focused;
        QTest::addRow("tab %d selected, focus lost", s) << s << Focus::Lost;
    }
}

void TestTabStrip::pictures()
{
    QFETCH(int, selected);
    QFETCH(Focus, focus);

    StripFixture fixture({28, 40, 52});
    fixture.strip.setSelectedIndex(qint16(selected));
    if (focus != Focus::None)
        fixture.strip.GotFocus();
    if (focus == Focus::Lost) {
        // Leaves only the calls made by LostFocus for the comparison below.
        fixture.surface.calls.clear();
        fixture.strip.LostFocus();
        // Erasing touches only the dotted outline, then shows the picture.
        QCOMPARE(fixture.surface.calls,
                 (QStringList{QStringLiteral("persistent on"), QStringLiteral("rectangle"),
                              QStringLiteral("persistent off"), QStringLiteral("refresh")}));
    }
    // After losing focus the picture must equal the one without an outline in full, so an erase
    // that damaged an edge or a caption would show.
    COMPARE_PICTURE(fixture.image(), expectedPicture(MixedTabs, selected, focus == Focus::Focused));
}

void TestTabStrip::keys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("expected");

    QTest::newRow("right from the first") << 0 << 39 << 0 << 1;
    QTest::newRow("right to the last") << 1 << 39 << 0 << 2;
    QTest::newRow("left from the last") << 2 << 37 << 0 << 1;
    QTest::newRow("left to the first") << 1 << 37 << 0 << 0;
    QTest::newRow("shift is ignored") << 0 << 39 << 1 << 1;
    QTest::newRow("left on the first does not wrap") << 0 << 37 << 0 << 0;
    QTest::newRow("right on the last does not wrap") << 2 << 39 << 0 << 2;
    QTest::newRow("up arrow") << 1 << 38 << 0 << 1;
    QTest::newRow("down arrow") << 1 << 40 << 0 << 1;
    QTest::newRow("tab") << 1 << 9 << 0 << 1;
    QTest::newRow("no key") << 1 << 0 << 0 << 1;
}

void TestTabStrip::keys()
{
    QFETCH(int, start);
    QFETCH(int, keyCode);
    QFETCH(int, shift);
    QFETCH(int, expected);

    StripFixture fixture;
    fixture.strip.setSelectedIndex(qint16(start));
    fixture.surface.calls.clear();
    const QImage before = fixture.image().image();

    fixture.strip.KeyDown(qint16(keyCode), qint16(shift));
    QCOMPARE(fixture.strip.SelectedIndex(), qint16(expected));
    // A key that moves nothing must not draw at all, not even the same picture again. The log
    // catches a redraw that the image comparison could not see.
    if (expected == start) {
        QCOMPARE(fixture.surface.calls, QStringList());
        QCOMPARE(fixture.image().image(), before);
    } else {
        // The outline is expected although GotFocus was never called, because moving the selection
        // by key draws it as well.
        COMPARE_PICTURE(fixture.image(), expectedPicture(EqualTabs, expected, true));
        QCOMPARE(fixture.surface.calls.last(), QStringLiteral("refresh"));
    }
}

enum class Response { Nothing, Redraw };

void TestTabStrip::mouse_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("button");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<int>("expected");
    QTest::addColumn<Response>("response");

    // Tabs 0, 1, 2 span x 2-58, 59-115, 116-172 and y 2-19.
    QTest::newRow("top-left corner of tab 1") << 0 << 1 << QPointF(59, 2) << 1 << Response::Redraw;
    QTest::newRow("bottom-right corner of tab 1") << 0 << 1 << QPointF(115, 19) << 1 << Response::Redraw;
    QTest::newRow("left edge of tab 0") << 2 << 1 << QPointF(2, 10) << 0 << Response::Redraw;
    QTest::newRow("bottom edge of tab 2") << 0 << 1 << QPointF(150, 19) << 2 << Response::Redraw;
    QTest::newRow("shared edge goes to the left tab") << 2 << 1 << QPointF(58, 10) << 0 << Response::Redraw;
    // Tab 0 ends at 58 and tab 1 starts at 59, both included, so 58.5 belongs to neither. A left
    // click that hits no tab keeps the selection but still redraws the strip with the focus
    // outline.
    QTest::newRow("between two tabs") << 0 << 1 << QPointF(58.5, 10) << 0 << Response::Redraw;
    QTest::newRow("just above a tab") << 0 << 1 << QPointF(80, 1.5) << 0 << Response::Redraw;
    QTest::newRow("just below a tab") << 0 << 1 << QPointF(80, 19.5) << 0 << Response::Redraw;
    // The selected tab is drawn up to y = 0, but hits are tested against its stored box, which
    // starts at y = 2. This click therefore counts as a miss and redraws.
    QTest::newRow("raised top of the selected tab") << 1 << 1 << QPointF(80, 1) << 1 << Response::Redraw;
    QTest::newRow("beside the last tab") << 1 << 1 << QPointF(200, 10) << 1 << Response::Redraw;
    QTest::newRow("page area") << 2 << 1 << QPointF(100, 100) << 2 << Response::Redraw;
    // Unlike a miss, a left click on the tab already selected draws nothing.
    QTest::newRow("selected tab") << 1 << 1 << QPointF(80, 10) << 1 << Response::Nothing;
    QTest::newRow("edge of the selected tab") << 1 << 1 << QPointF(59, 19) << 1 << Response::Nothing;
    QTest::newRow("right button on a tab") << 0 << 2 << QPointF(130, 10) << 0 << Response::Nothing;
    QTest::newRow("middle button on a tab") << 0 << 4 << QPointF(130, 10) << 0 << Response::Nothing;
    QTest::newRow("right button beside the tabs") << 0 << 2 << QPointF(200, 10) << 0 << Response::Nothing;
}

void TestTabStrip::mouse()
{
    QFETCH(int, start);
    QFETCH(int, button);
    QFETCH(QPointF, at);
    QFETCH(int, expected);
    QFETCH(Response, response);

    StripFixture fixture;
    fixture.strip.setSelectedIndex(qint16(start));
    // Setting the index may have drawn the focus outline. Removing it first means that an outline
    // found after the click was put there by MouseDown.
    fixture.strip.LostFocus();
    fixture.surface.calls.clear();
    const QImage before = fixture.image().image();

    fixture.strip.MouseDown(qint16(button), 0, float(at.x()), float(at.y()));
    QCOMPARE(fixture.strip.SelectedIndex(), qint16(expected));
    if (response == Response::Nothing) {
        QCOMPARE(fixture.surface.calls, QStringList());
        QCOMPARE(fixture.image().image(), before);
    } else {
        COMPARE_PICTURE(fixture.image(), expectedPicture(EqualTabs, expected, true));
        // A "clear" as the second call shows that the whole strip was drawn again, not just the
        // outline.
        QCOMPARE(fixture.surface.calls.at(1), QStringLiteral("clear"));
        QCOMPARE(fixture.surface.calls.last(), QStringLiteral("refresh"));
    }
}

void TestTabStrip::selectedIndex_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("the current index") << 1 << 1;
    // Values out of range are ignored, not clamped. Starting from index 1 makes the difference
    // visible: clamping would turn 3 into 2 and -1 into 0.
    QTest::newRow("Count") << 3 << 1;
    QTest::newRow("far above") << 32767 << 1;
    QTest::newRow("minus one") << -1 << 1;
    QTest::newRow("most negative") << -32768 << 1;
    QTest::newRow("first") << 0 << 0;
    QTest::newRow("last") << 2 << 2;
}

void TestTabStrip::selectedIndex()
{
    QFETCH(int, value);
    QFETCH(int, expected);

    StripFixture fixture;
    fixture.strip.setSelectedIndex(1);
    fixture.strip.LostFocus();
    fixture.surface.calls.clear();
    const QImage before = fixture.image().image();

    fixture.strip.setSelectedIndex(qint16(value));
    QCOMPARE(fixture.strip.SelectedIndex(), qint16(expected));
    if (expected == 1) {
        QCOMPARE(fixture.surface.calls, QStringList());
        QCOMPARE(fixture.image().image(), before);
    } else {
        // The focus rectangle comes with a new selection, focus or not.
        COMPARE_PICTURE(fixture.image(), expectedPicture(EqualTabs, expected, true));
    }
}

void TestTabStrip::stripWithoutTabsIgnoresInput()
{
    SurfaceWidget widget;
    widget.resize(100, 60);
    FakeSurface surface(widget.surface());
    cTabStrip strip;
    strip.setPicture(&surface);
    surface.calls.clear();

    strip.GotFocus();
    strip.KeyDown(39, 0);
    strip.KeyDown(37, 0);
    strip.MouseDown(1, 0, 10, 10);
    strip.LostFocus();
    // With no tabs even index 0 is out of range, although SelectedIndex reports 0.
    strip.setSelectedIndex(0);
    strip.setSelectedIndex(1);
    QCOMPARE(surface.calls, QStringList());
    QCOMPARE(strip.SelectedIndex(), qint16(0));
    QCOMPARE(strip.Count(), qint16(0));
}

void TestTabStrip::pageArea_data()
{
    QTest::addColumn<QRectF>("outer");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("tpx");
    QTest::addColumn<double>("tpy");
    QTest::addColumn<double>("lineHeight");
    QTest::addColumn<QList<int>>("expected");

    // The settings dialog's surface at 96 dots per inch.
    QTest::newRow("dialog") << QRectF(120, 120, 3615, 3255) << QSize(241, 217) << 15.0 << 15.0 << 12.0
                            << QList<int>{135, 435, 3570, 2910};
    QTest::newRow("different scales across and down")
        << QRectF(120, 240, 3012, 2170) << QSize(251, 217) << 12.0 << 10.0 << 12.0
        << QList<int>{132, 450, 2976, 1940};
    // The line height stays fractional until the end: the top is 21.5 pixels, or 322.5 twips,
    // which rounds to 322. The height is (200 - 23.5) * 15 = 2647.5, which rounds to 2648.
    QTest::newRow("halves round to even") << QRectF(100, 0, 3000, 3000) << QSize(240, 200) << 12.5 << 15.0
                                          << 12.5 << QList<int>{112, 322, 2962, 2648};
    // The width follows the pixel size and not the outer width: (242 - 3) * 12.5 = 2987.5 rounds
    // to 2988, while the outer rectangle is 3000 wide in this row and the one before.
    QTest::newRow("halves round to even, upwards") << QRectF(101, 15, 3000, 3001) << QSize(242, 200) << 12.5
                                                   << 15.0 << 12.5 << QList<int>{114, 338, 2988, 2648};
}

void TestTabStrip::pageArea()
{
    QFETCH(QRectF, outer);
    QFETCH(QSize, size);
    QFETCH(double, tpx);
    QFETCH(double, tpy);
    QFETCH(double, lineHeight);
    QFETCH(QList<int>, expected);

    SurfaceWidget widget;
    widget.resize(size);
    FakeSurface surface(widget.surface());
    surface.geometry = outer;
    surface.size = size;
    surface.tpx = tpx;
    surface.tpy = tpy;
    // The page area takes its line height from the text "|", not from a tab's caption. The caption
    // added below keeps the default height of 12, so the rows with 12.5 would fail if the caption
    // were measured instead.
    surface.textSizes.insert(QStringLiteral("|"), QSizeF(3, lineHeight));
    cTabStrip strip;
    strip.setPicture(&surface);
    strip.Add(QStringLiteral("一般"));

    QCOMPARE(int(strip.ClientLeft()), expected.at(0));
    QCOMPARE(int(strip.ClientTop()), expected.at(1));
    QCOMPARE(int(strip.ClientWidth()), expected.at(2));
    QCOMPARE(int(strip.ClientHeight()), expected.at(3));
}

void TestTabStrip::pageAreaFitsTheFrameOnTheRealSurface()
{
    // With the real font, a page laid over the page area covers the inside of the frame
    // and leaves the frame visible all round.
    QWidget container;
    // The container owns the widget and deletes it. The strip is declared later and so is
    // destroyed while its surface still exists.
    auto *widget = new SurfaceWidget(&container);
    widget->setPalette(testPalette());
    widget->setGeometry(8, 8, 241, 217);
    ImageSurface &surface = widget->surface();
    cTabStrip strip;
    strip.setPicture(&surface);
    for (const QString &caption :
         {QStringLiteral("一般"), QStringLiteral("引用符"), QStringLiteral("上下罫線")})
        strip.Add(caption);
    strip.GotFocus();

    // Client values are whole twips, so dividing can land slightly beside a pixel; rounding to
    // nearest recovers it. Subtracting 8 then turns container coordinates into surface
    // coordinates: 135 / 15 - 8 = 1.
    const auto pixels = [&](double twips, double tpp) { return int(std::lround(twips / tpp)); };
    const double tpx = surface.twipsPerPixelX(), tpy = surface.twipsPerPixelY();
    const int left = pixels(strip.ClientLeft(), tpx) - 8, top = pixels(strip.ClientTop(), tpy) - 8;
    const int right = left + pixels(strip.ClientWidth(), tpx) - 1;
    const int bottom = top + pixels(strip.ClientHeight(), tpy) - 1;
    QCOMPARE(left, 1);
    QCOMPARE(right, 241 - 3);
    QCOMPARE(bottom, 217 - 3);

    const cTabStrip::TabItem &last = strip.tab(2);
    // The top depends on the real font's line height, so it is checked against the last tab and
    // not against a fixed number. The 2 covers the step from the tab's bottom edge past the base
    // line.
    QCOMPARE(top, last.Top + last.Height + 2);
    // The base line runs from the last tab to the dark right edge of the frame.
    for (int x = last.Left + last.Width; x < 241 - 1; ++x)
        QCOMPARE(surface.pixel(x, top - 1), Highlight);
    QCOMPARE(surface.pixel(241 - 1, top - 1), DarkShadow);
    for (int y = top; y <= bottom; ++y) {
        QCOMPARE(surface.pixel(left - 1, y), Highlight);
        QCOMPARE(surface.pixel(right + 1, y), Shadow);
        // Looks at every seventh column only, a sample that is enough to show the page area is
        // plain face colour.
        for (int x = left; x <= right; x += 7)
            QCOMPARE(surface.pixel(x, y), Face);
    }
    for (int x = left; x <= right; ++x)
        QCOMPARE(surface.pixel(x, bottom + 1), Shadow);

    // The captions are drawn in the text colour within their tabs.
    for (int i = 0; i < strip.Count(); ++i) {
        const cTabStrip::TabItem &tab = strip.tab(qint16(i));
        int inked = 0;
        // These bounds leave out the tab's edges and the dotted focus outline on tab 0, so a pixel
        // found here belongs to the caption. Any colour other than Face counts, since font
        // smoothing may blend the text colour with the background.
        for (int y = tab.Top + 1; y < tab.Top + tab.Height - 2; ++y)
            for (int x = tab.Left + 2; x < tab.Left + tab.Width - 2; ++x)
                inked += surface.pixel(x, y) != Face;
        QVERIFY2(inked > 0, qPrintable(tab.Caption));
    }
}

// With Qt Widgets in use this macro creates a QApplication, which the widgets in the tests need.
// The moc output is included below because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_MAIN(TestTabStrip)
#include "tst_tabstrip.moc"
