// What the main window's controls paint, read from their pixels. CTest runs this at 100 %,
// 125 %, 150 % and 200 % (QT_SCALE_FACTOR); the checks work in device pixels.

#include "mainwindow/frmabout.h"
#include "pickers/frmfont.h"
#include "platform/fonts.h"
#include "support/windowfixture.h"
#include "widgets/picturebutton.h"
#include "widgets/pixelart.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

int difference(QRgb a, QRgb b)
{
    return qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

QImage grabbed(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The device pixel in the middle of a logical one.
QPoint devicePixel(int x, int y, qreal ratio)
{
    return QPoint(int((x + 0.5) * ratio), int((y + 0.5) * ratio));
}

QString colourText(QRgb rgb)
{
    return u"#%1"_s.arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// The square of a check box: the first run of columns from the left holding pixels that stand
// out of the background, and the rows those pixels span.
QRect findSquare(const QImage &image, QRgb background)
{
    auto marked = [&](int x, int y) { return difference(image.pixel(x, y), background) >= 48; };
    auto columnMarked = [&](int x) {
        for (int y = 0; y < image.height(); ++y) {
            if (marked(x, y))
                return true;
        }
        return false;
    };
    int left = 0;
    while (left < image.width() && !columnMarked(left))
        ++left;
    int right = left;
    while (right + 1 < image.width() && columnMarked(right + 1))
        ++right;
    if (left >= image.width())
        return QRect();
    int top = image.height(), bottom = -1;
    for (int x = left; x <= right; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (marked(x, y)) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The share of pixels along a line of the image that stand out of the background.
double coverage(const QImage &image, QRgb background, QPoint from, QPoint to, int threshold = 48)
{
    const int steps = qMax(qAbs(to.x() - from.x()), qAbs(to.y() - from.y()));
    int count = 0;
    for (int i = 0; i <= steps; ++i) {
        const QPoint at = steps == 0 ? from : from + (to - from) * i / steps;
        if (difference(image.pixel(at), background) >= threshold)
            ++count;
    }
    return double(count) / (steps + 1);
}

const QStringList CheckBoxes{u"chkTag"_s, u"chkB_0"_s, u"chkB_1"_s, u"chkB_2"_s, u"chkI_0"_s,
                             u"chkI_1"_s, u"chkI_2"_s, u"chkU_0"_s, u"chkU_1"_s, u"chkU_2"_s,
                             u"chkS_0"_s, u"chkS_1"_s, u"chkS_2"_s, u"chkBR"_s};

// A dark desktop theme, as a dark Fusion palette gives it: light text on dark faces and fields.
QPalette darkPalette()
{
    QPalette palette(QColor(0xEE, 0xEE, 0xEE), QColor(0x35, 0x35, 0x35), QColor(0x50, 0x50, 0x50),
                     QColor(0x20, 0x20, 0x20), QColor(0x2A, 0x2A, 0x2A), QColor(0xEE, 0xEE, 0xEE), Qt::white,
                     QColor(0x24, 0x24, 0x24), QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    return palette;
}

// The application's palette for the life of a test.
class ApplicationPalette
{
public:
    explicit ApplicationPalette(bool dark)
    {
        if (dark)
            QApplication::setPalette(darkPalette());
    }
    ~ApplicationPalette() { QApplication::setPalette(m_old); }

private:
    QPalette m_old = QApplication::palette();
};

// What differs from the face colour at the points inside the control clear of a caption or
// picture (logical pixels): its upper corners and the middle of its left side; empty if none.
QString faceMismatch(QWidget *control, const QColor &face)
{
    const qreal ratio = control->devicePixelRatioF();
    const int width = control->width(), height = control->height();
    const QImage image = grabbed(control);
    for (const QPoint &point : {QPoint(3, 3), QPoint(width - 4, 3), QPoint(3, height / 2)}) {
        const QRgb found = image.pixel(devicePixel(point.x(), point.y(), ratio));
        if (found != face.rgb())
            return u"%1 at %2, %3: %4, expected %5"_s.arg(control->objectName())
                .arg(point.x())
                .arg(point.y())
                .arg(colourText(found), colourText(face.rgb()));
    }
    return QString();
}

const QColor ButtonFace(0xFF, 0xF4, 0xDF);

} // namespace

class TestLooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkBoxSquares_data();
    void checkBoxSquares();
    void captionFocusFrame();
    void flatFaces_data();
    void flatFaces();
    void openListColours_data();
    void openListColours();
    void darkThemeCheckBoxes_data();
    void darkThemeCheckBoxes();
    void darkThemeFaces_data();
    void darkThemeFaces();
    void pressedFaces_data();
    void pressedFaces();
    void dialogButtonFaces_data();
    void dialogButtonFaces();
    void headingsClearOfPickers_data();
    void headingsClearOfPickers();
    void evenPictures_data();
    void evenPictures();
};

void TestLooks::initTestCase()
{
    installJapaneseFontSubstitutions();
    initPictures();
    qInfo("device pixel ratio %g", qApp->devicePixelRatio());
}

void TestLooks::checkBoxSquares_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checked");
    for (const QString &name : CheckBoxes) {
        QTest::newRow(qPrintable(name + u", unchecked"_s)) << name << false;
        QTest::newRow(qPrintable(name + u", checked"_s)) << name << true;
    }
}

void TestLooks::checkBoxSquares()
{
    // The square stands whole inside its box: all four edges, at every scale.
    QFETCH(QString, name);
    QFETCH(bool, checked);
    WindowFixture f;
    f.write({u"Window/Tag=1"_s});
    f.start();
    auto *box = f.child<QCheckBox>(name);
    box->setChecked(checked);
    const QImage image = grabbed(box);
    const QRgb background = box->palette().color(QPalette::Window).rgb();
    const QRect square = findSquare(image, background);
    const QString at = u"%1 in %2x%3: square %4,%5 %6x%7"_s.arg(name)
                           .arg(image.width())
                           .arg(image.height())
                           .arg(square.x())
                           .arg(square.y())
                           .arg(square.width())
                           .arg(square.height());
    QVERIFY2(square.isValid(), qPrintable(at));
    QVERIFY2(square.height() >= image.height() * 0.6, qPrintable(at));
    QVERIFY2(qAbs(square.width() - square.height()) <= 1, qPrintable(at));
    const struct
    {
        const char *edge;
        QPoint from, to;
    } edges[] = {{"top", square.topLeft(), square.topRight()},
                 {"bottom", square.bottomLeft(), square.bottomRight()},
                 {"left", square.topLeft(), square.bottomLeft()},
                 {"right", square.topRight(), square.bottomRight()}};
    for (const auto &edge : edges) {
        const double share = coverage(image, background, edge.from, edge.to);
        QVERIFY2(
            share >= 0.75,
            qPrintable(
                u"%1: %2 edge %3 % drawn"_s.arg(at, QLatin1StringView(edge.edge)).arg(qRound(share * 100))));
    }
}

void TestLooks::captionFocusFrame()
{
    // chkTag's caption just fits the window: with the keyboard focus its focus frame stands
    // whole around the caption, the right edge included.
    WindowFixture f;
    frmMAIN &w = f.start();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *box = f.child<QCheckBox>(u"chkTag"_s);
    const QImage plain = grabbed(box);
    f.child<QWidget>(u"cmbSTYLE"_s)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&w, Qt::Key_Tab);
    QVERIFY(box->hasFocus());
    const QImage focused = grabbed(box);
    QCOMPARE(focused.size(), plain.size());

    // The frame: what the focus adds to the right of the square.
    const QRect square = findSquare(plain, box->palette().color(QPalette::Window).rgb());
    QVERIFY(square.isValid());
    QRect frame;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = square.right() + 2; x < focused.width(); ++x) {
            if (difference(focused.pixel(x, y), plain.pixel(x, y)) >= 30)
                frame |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(frame.width() >= focused.width() / 2, "no focus frame");
    int rightEdge = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y) {
        if (difference(focused.pixel(frame.right(), y), plain.pixel(frame.right(), y)) >= 30)
            ++rightEdge;
    }
    QVERIFY2(
        rightEdge >= frame.height() * 0.6,
        qPrintable(u"right edge of the focus frame: %1 of %2 pixels"_s.arg(rightEdge).arg(frame.height())));
}

void TestLooks::flatFaces_data()
{
    // Inside the frame the face is one flat colour; the frame and the focus cue stay.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("face");
    const QColor buttonFace(0xFF, 0xF4, 0xDF), listFace(0xFF, 0xFF, 0xF2);
    for (const QString &list : {u"cmbMAIN"_s, u"cmbLINE"_s, u"cmbSTYLE"_s})
        QTest::newRow(qPrintable(list)) << list << listFace;
    for (const QString &button : {u"cmdDO"_s, u"cmdTool_0"_s, u"cmdTool_1"_s, u"cmdTool_2"_s, u"cmdTest"_s,
                                  u"cmdTag_0"_s, u"cmdTag_2"_s, u"cmdTag_3"_s, u"cmdTag_5"_s})
        QTest::newRow(qPrintable(button)) << button << buttonFace;
}

void TestLooks::flatFaces()
{
    QFETCH(QString, name);
    QFETCH(QColor, face);
    WindowFixture f;
    f.write({u"Window/Tag=1"_s});
    frmMAIN &w = f.start();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QWidget *control = f.child<QWidget>(name);
    const qreal ratio = control->devicePixelRatioF();
    const int width = control->width(), height = control->height();
    // The upper inner corners and the middles of the sides, clear of the centred caption or
    // picture (the "..." of the small buttons sits low).
    const QList<QPoint> inside{{3, 3}, {width - 4, 3}, {3, height / 2}, {width - 4, height / 2}};
    const QPoint frame = devicePixel(0, height / 2, ratio);

    QRgb frameColour[2];
    for (const bool focused : {false, true}) {
        if (focused) {
            w.setAttribute(Qt::WA_KeyboardFocusChange);
            control->setFocus(Qt::TabFocusReason);
            QVERIFY(control->hasFocus());
        } else {
            f.child<QWidget>(u"txtTag_0"_s)->setFocus(Qt::OtherFocusReason);
        }
        const QImage image = grabbed(control);
        for (const QPoint &point : inside) {
            const QRgb found = image.pixel(devicePixel(point.x(), point.y(), ratio));
            QVERIFY2(found == face.rgb(), qPrintable(u"%1 at %2, %3%4: %5, expected %6"_s.arg(name)
                                                         .arg(point.x())
                                                         .arg(point.y())
                                                         .arg(focused ? u" with focus"_s : QString())
                                                         .arg(colourText(found), colourText(face.rgb()))));
        }
        frameColour[focused] = image.pixel(frame);
        QVERIFY2(difference(frameColour[focused], face.rgb()) >= 40, qPrintable(name + u": no frame"_s));
    }
    QVERIFY2(frameColour[0] != frameColour[1], qPrintable(name + u": no focus cue on the frame"_s));

    if (auto *list = qobject_cast<QComboBox *>(control)) {
        // The closed list's text in its own colour: its darkest pixel, where a stroke covers
        // a pixel whole. Its first item is a Japanese word.
        list->setCurrentIndex(0);
        const QImage image = grabbed(list);
        QRgb darkest = face.rgb();
        for (int y = qCeil(3 * ratio); y < int((height - 3) * ratio); ++y) {
            for (int x = image.width() / 10; x < image.width() / 2; ++x) {
                if (qGray(image.pixel(x, y)) < qGray(darkest))
                    darkest = image.pixel(x, y);
            }
        }
        QVERIFY2(difference(darkest, qRgb(0x00, 0x00, 0x40)) <= 24,
                 qPrintable(u"%1 text %2"_s.arg(name, colourText(darkest))));
    }
}

void TestLooks::openListColours_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &list : {u"cmbMAIN"_s, u"cmbLINE"_s, u"cmbSTYLE"_s})
        QTest::newRow(qPrintable(list)) << list;
}

void TestLooks::openListColours()
{
    // The open list keeps the colours of the closed one: field 0x00F2FFFF, text 0x00400000.
    QFETCH(QString, name);
    WindowFixture f;
    frmMAIN &w = f.start();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *list = f.child<QComboBox>(name);
    list->setCurrentIndex(1);
    list->showPopup();
    QAbstractItemView *view = list->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QImage image = grabbed(view->viewport());
    const qreal ratio = view->devicePixelRatioF();
    // The first item, a Japanese word, is not the current one.
    const QRect item = view->visualRect(list->model()->index(0, 0));
    QVERIFY(item.isValid());
    const QRgb field = qRgb(0xFF, 0xFF, 0xF2), text = qRgb(0x00, 0x00, 0x40);
    const QRgb back = image.pixel(devicePixel(item.right() - 2, item.center().y(), ratio));
    QVERIFY2(back == field, qPrintable(u"background %1"_s.arg(colourText(back))));
    QRgb darkest = field;
    for (int y = qCeil(item.top() * ratio); y < int(item.bottom() * ratio); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < qGray(darkest))
                darkest = image.pixel(x, y);
        }
    }
    QVERIFY2(difference(darkest, text) <= 24, qPrintable(u"text %1"_s.arg(colourText(darkest))));
    list->hidePopup();
}

void TestLooks::darkThemeCheckBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checked");
    for (const QString &name : {u"chkTag"_s, u"chkB_0"_s, u"chkS_2"_s, u"chkBR"_s}) {
        QTest::newRow(qPrintable(name + u", unchecked"_s)) << name << false;
        QTest::newRow(qPrintable(name + u", checked"_s)) << name << true;
    }
}

void TestLooks::darkThemeCheckBoxes()
{
    // Under a dark theme the window keeps its fixed light colours, the squares of its check
    // boxes included: a light face, and a tick dark on it.
    QFETCH(QString, name);
    QFETCH(bool, checked);
    const ApplicationPalette dark(true);
    WindowFixture f;
    f.write({u"Window/Tag=1"_s});
    f.start();
    auto *box = f.child<QCheckBox>(name);
    box->setChecked(checked);
    const QImage image = grabbed(box);
    const QRect square = findSquare(image, box->palette().color(QPalette::Window).rgb());
    QVERIFY2(square.width() >= 6, qPrintable(name + u": no square"_s));
    const int inset = qMax(2, square.width() / 5);
    const QRect inside = square.adjusted(inset, inset, -inset, -inset);
    int light = 0, dark_ = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            light += grey >= 200;
            dark_ += grey <= 110;
        }
    }
    const int all = inside.width() * inside.height();
    const QString counts =
        u"%1: %2 light, %3 dark of %4 pixels inside the square"_s.arg(name).arg(light).arg(dark_).arg(all);
    if (checked) {
        QVERIFY2(dark_ >= all / 8, qPrintable(counts));
        QVERIFY2(light >= all / 3, qPrintable(counts));
    } else {
        QVERIFY2(light == all, qPrintable(counts));
    }
}

void TestLooks::darkThemeFaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("face");
    QTest::newRow("cmbMAIN") << u"cmbMAIN"_s << QColor(0xFF, 0xFF, 0xF2);
    QTest::newRow("cmdDO") << u"cmdDO"_s << ButtonFace;
    QTest::newRow("cmdTest") << u"cmdTest"_s << ButtonFace;
    QTest::newRow("txtTag_0") << u"txtTag_0"_s << QColor(0xEC, 0xFF, 0xFE);
    QTest::newRow("txtTag_4") << u"txtTag_4"_s << QColor(0xEC, 0xE8, 0xFF);
}

void TestLooks::darkThemeFaces()
{
    QFETCH(QString, name);
    QFETCH(QColor, face);
    const ApplicationPalette dark(true);
    WindowFixture f;
    f.write({u"Window/Tag=1"_s});
    f.start();
    QWidget *control = f.child<QWidget>(name);
    const QString mismatch = faceMismatch(control, face);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    if (auto *box = qobject_cast<QLineEdit *>(control)) {
        // Its text in the window's dark blue, not the theme's light text.
        box->setText(u"ＭＭＭＭ"_s);
        const QImage image = grabbed(box);
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width() / 2; ++x)
                darkest = qMin(darkest, qGray(image.pixel(x, y)));
        }
        QVERIFY2(darkest <= 80, qPrintable(u"darkest text pixel grey %1"_s.arg(darkest)));
    }
}

void TestLooks::pressedFaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("face");
    for (const QString &button : {u"cmdDO"_s, u"cmdTest"_s, u"cmdTool_0"_s, u"cmdTag_3"_s})
        QTest::newRow(qPrintable(button)) << button << ButtonFace;
    for (const QString &list : {u"cmbMAIN"_s, u"cmbSTYLE"_s})
        QTest::newRow(qPrintable(list + u", list open"_s)) << list << QColor(0xFF, 0xFF, 0xF2);
}

void TestLooks::pressedFaces()
{
    // Held down, a button keeps its face colour; so does a drop-down while its list is open.
    QFETCH(QString, name);
    QFETCH(QColor, face);
    WindowFixture f;
    f.write({u"Window/Tag=1"_s});
    frmMAIN &w = f.start();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QWidget *control = f.child<QWidget>(name);
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        button->setDown(true);
        QVERIFY(button->isDown());
    } else {
        auto *list = qobject_cast<QComboBox *>(control);
        list->showPopup();
        QVERIFY(QTest::qWaitForWindowExposed(list->view()->window()));
    }
    const QString mismatch = faceMismatch(control, face);
    if (auto *list = qobject_cast<QComboBox *>(control))
        list->hidePopup();
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestLooks::dialogButtonFaces_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("name");
    QTest::newRow("about box, OK") << u"about"_s << u"cmdOK"_s;
    QTest::newRow("font list, OK") << u"font"_s << u"cmdOK_0"_s;
    QTest::newRow("font list, cancel") << u"font"_s << u"cmdOK_1"_s;
}

void TestLooks::dialogButtonFaces()
{
    // The dialogs' buttons have the flat face of the main window's.
    QFETCH(QString, dialog);
    QFETCH(QString, name);
    WindowFixture f;
    f.fontFamilies.names = {u"IPAGothic"_s};
    frmMAIN &w = f.start();
    std::unique_ptr<QDialog> window;
    if (dialog == u"about"_s)
        window = std::make_unique<frmABOUT>(QUrl(u"https://example.org/"_s), f.shell, &w);
    else
        window = std::make_unique<frmFont>(w, w.txtTag(3), f.fontFamilies);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *button = window->findChild<QPushButton *>(name);
    QVERIFY(button);
    for (const bool down : {false, true}) {
        button->setDown(down);
        const QString mismatch = faceMismatch(button, ButtonFace);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch + (down ? u", held down"_s : QString())));
    }
}

void TestLooks::headingsClearOfPickers_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("picker");
    QTest::newRow("<font> face under cmdTag_0") << u"labTag_6"_s << u"cmdTag_0"_s;
    QTest::newRow("<font> size under cmdTag_3") << u"labTag_5"_s << u"cmdTag_3"_s;
}

void TestLooks::headingsClearOfPickers()
{
    // The picker buttons reach one pixel into the row heading below them; no stroke of the
    // heading's text may lie under a button, or "face" reads "tace".
    QFETCH(QString, heading);
    QFETCH(QString, picker);
    WindowFixture f;
    f.write({u"Window/Tag=1"_s});
    frmMAIN &w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *label = f.child<QLabel>(heading);
    auto *button = f.child<QWidget>(picker);
    QVERIFY(button->geometry().intersects(label->geometry()));
    const qreal ratio = w.devicePixelRatioF();
    // The label alone: where its text has strokes, in device rows from its top.
    const QImage alone = grabbed(label);
    const QRgb text = qRgb(0x00, 0x40, 0x00);
    int firstRow = -1;
    for (int y = 0; y < alone.height() && firstRow < 0; ++y) {
        for (int x = 0; x < alone.width(); ++x) {
            if (difference(alone.pixel(x, y), text) <= 60) {
                firstRow = y;
                break;
            }
        }
    }
    QVERIFY2(firstRow >= 0, "the heading shows no text");
    const int buttonBottom = qCeil((button->geometry().bottom() + 1 - label->y()) * ratio);
    QVERIFY2(firstRow >= buttonBottom,
             qPrintable(u"text from device row %1, the button covers rows to %2"_s.arg(firstRow).arg(
                 buttonBottom - 1)));
    // And in the window the whole text shows: as many strokes as the label alone has.
    const QImage window = grabbed(&w);
    const QRect area(QPoint(qRound(label->x() * ratio), qRound(label->y() * ratio)), alone.size());
    auto strokes = [&](const QImage &image, QPoint offset) {
        int count = 0;
        for (int y = 0; y < alone.height(); ++y) {
            for (int x = 0; x < alone.width(); ++x)
                count += difference(image.pixel(offset + QPoint(x, y)), text) <= 60;
        }
        return count;
    };
    QCOMPARE(strokes(window, area.topLeft()), strokes(alone, QPoint()));
}

void TestLooks::evenPictures_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &button : {u"cmdDO"_s, u"cmdTool_0"_s, u"cmdTool_1"_s, u"cmdTool_2"_s})
        QTest::newRow(qPrintable(button)) << button;
}

void TestLooks::evenPictures()
{
    // A button's picture on the screen: each of its pixels an equal square of whole device
    // pixels (at 150 % too), the whole picture inside the button's frame.
    QFETCH(QString, name);
    WindowFixture f;
    frmMAIN &w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *button = f.child<PictureButton>(name);
    const QImage source = button->picture().toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!source.isNull());
    const QImage image = grabbed(button);
    const QRgb face = qRgb(0xFF, 0xF4, 0xDF);
    // Where the picture's opaque pixels landed: the box of what differs from the face, inside
    // the frame (which shades into the face at 125 %).
    const int frame = qCeil(3 * button->devicePixelRatioF());
    QRect drawn;
    for (int y = frame; y < image.height() - frame; ++y) {
        for (int x = frame; x < image.width() - frame; ++x) {
            if (difference(image.pixel(x, y), face) > 0)
                drawn |= QRect(x, y, 1, 1);
        }
    }
    QRect opaque;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            if (qAlpha(source.pixel(x, y)) == 255 && source.pixel(x, y) != face)
                opaque |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(drawn.isValid() && opaque.isValid());
    const int factor = drawn.width() / opaque.width();
    const QString at = u"%1: drawn %2x%3 for %4x%5"_s.arg(name)
                           .arg(drawn.width())
                           .arg(drawn.height())
                           .arg(opaque.width())
                           .arg(opaque.height());
    QVERIFY2(factor >= 1 && drawn.width() == factor * opaque.width() &&
                 drawn.height() == factor * opaque.height(),
             qPrintable(at));
    // Each source pixel's square is one colour, that of the source pixel.
    const QPoint origin = drawn.topLeft() - opaque.topLeft() * factor;
    for (int y = opaque.top(); y <= opaque.bottom(); ++y) {
        for (int x = opaque.left(); x <= opaque.right(); ++x) {
            if (qAlpha(source.pixel(x, y)) != 255)
                continue;
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const QRgb found = image.pixel(origin + QPoint(x * factor + dx, y * factor + dy));
                    QVERIFY2(
                        found == (source.pixel(x, y) | 0xFF000000),
                        qPrintable(at + u": pixel %1, %2 shows %3"_s.arg(x).arg(y).arg(colourText(found))));
                }
            }
        }
    }
}

QTEST_MAIN(TestLooks)
#include "tst_looks.moc"
