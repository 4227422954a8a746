#include "colors/colorconversion.h"
#include "desktop/qt/qtcolorchooser.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QTimer>
#include <functional>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

// Acts on the next modal dialog of type T once it is shown, then closes it if the action
// left it open, so that a failing check never leaves a test waiting on it. The wait ends
// with context.
template<typename T> void onNextDialog(QObject *context, std::function<void(T *)> action, int attempts = 400)
{
    QTimer::singleShot(5, context, [context, action = std::move(action), attempts]() mutable {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (attempts > 0)
                onNextDialog<T>(context, std::move(action), attempts - 1);
            return;
        }
        action(dialog);
        if (QApplication::activeModalWidget() == dialog)
            dialog->reject();
    });
}

constexpr int NotShown = -1;

} // namespace

class TestColorPicker : public QObject
{
    Q_OBJECT

private slots:
    void colorButton_data();
    void colorButton();
    void lastColorCarriesOver();
    void faceButtonsLeaveTheChooserAlone();
    void qtChooser_data();
    void qtChooser();
};

void TestColorPicker::colorButton_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("expected");

    // The chooser works on 0x00BBGGRR values.
    QTest::newRow("keyword confirmed unchanged")
        << 0 << u"navy"_s << true << 0x800000 << 0x800000 << u"#000080"_s;
    QTest::newRow("lower-case digits confirmed unchanged")
        << 1 << u"#ff8000"_s << true << 0x0080FF << 0x0080FF << u"#FF8000"_s;
    QTest::newRow("keyword in capitals") << 2 << u"NAVY"_s << true << 0x800000 << 0x800000 << u"#000080"_s;
    QTest::newRow("another colour chosen")
        << 2 << u"#000000"_s << true << 0x563412 << 0x000000 << u"#123456"_s;
    QTest::newRow("digits without #, black")
        << 0 << u"ff8000"_s << true << 0x000000 << 0x000000 << u"#000000"_s;
    QTest::newRow("cancelled") << 1 << u"navy"_s << false << 0 << 0x800000 << u"navy"_s;
    QTest::newRow("green piece missing") << 0 << u"#12"_s << true << 0xFFFFFF << NotShown << u"#12"_s;
    QTest::newRow("not hexadecimal") << 1 << u"#zz0000"_s << true << 0xFFFFFF << NotShown << u"#zz0000"_s;
    QTest::newRow("lone #") << 2 << u"#"_s << true << 0xFFFFFF << NotShown << u"#"_s;
}

// Each colour button writes its own box, started from that box's colour; a text that is
// no colour and a cancelled chooser leave the box as it was, without a word.
void TestColorPicker::colorButton()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(bool, confirm);
    QFETCH(int, chosen);
    QFETCH(int, start);
    QFETCH(QString, expected);

    WindowFixture f;
    f.write({u"Window/Tag=1"_s});
    frmMAIN &w = f.start();
    for (int i = 0; i < 12; ++i)
        w.txtTag(i)->setText(u"box %1"_s.arg(i));
    w.txtTag(index)->setText(text);
    f.colorChooser.nextAnswers = {confirm ? std::optional<ColorValue>(ColorValue(chosen)) : std::nullopt};

    QTest::mouseClick(f.child<QWidget>(u"cmdTag_%1"_s.arg(index)), Qt::LeftButton);

    if (start == NotShown) {
        QVERIFY(f.colorChooser.starts.isEmpty());
    } else {
        QCOMPARE(f.colorChooser.starts, QList<ColorValue>{ColorValue(start)});
        QCOMPARE(f.colorChooser.parents, QList<QWidget *>{&w});
    }
    for (int i = 0; i < 12; ++i)
        QCOMPARE(w.txtTag(i)->text(), i == index ? expected : u"box %1"_s.arg(i));
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

// The three colour buttons share one chooser whose colour stays from click to click: an
// empty box starts from the colour last set from a box or chosen.
void TestColorPicker::lastColorCarriesOver()
{
    WindowFixture f;
    f.write({u"Window/Tag=1"_s});
    frmMAIN &w = f.start();
    auto click = [&](int index, const QString &text, std::optional<ColorValue> answer) {
        w.txtTag(index)->setText(text);
        f.colorChooser.nextAnswers = {answer};
        QTest::mouseClick(f.child<QWidget>(u"cmdTag_%1"_s.arg(index)), Qt::LeftButton);
        return w.txtTag(index)->text();
    };

    // Before any colour, an empty box starts from black.
    QCOMPARE(click(0, QString(), std::nullopt), QString());
    // Set from another box, even though that chooser was cancelled.
    QCOMPARE(click(1, u"navy"_s, std::nullopt), u"navy"_s);
    QCOMPARE(click(0, QString(), 0x0080FF), u"#FF8000"_s);
    // A text that does not convert leaves the colour alone.
    QCOMPARE(click(1, u"#zz0000"_s, 0x00FF00), u"#zz0000"_s);
    QCOMPARE(click(2, QString(), std::nullopt), QString());
    // Blanks are a text, not an empty box: they give black.
    QCOMPARE(click(2, u"   "_s, std::nullopt), u"   "_s);
    QCOMPARE(click(0, QString(), 0x563412), u"#123456"_s);
    QCOMPARE(click(1, QString(), std::nullopt), QString());

    QCOMPARE(f.colorChooser.starts,
             (QList<ColorValue>{0x000000, 0x800000, 0x800000, 0x0080FF, 0x000000, 0x000000, 0x563412}));
}

void TestColorPicker::faceButtonsLeaveTheChooserAlone()
{
    WindowFixture f;
    f.write({u"Window/Tag=1"_s});
    frmMAIN &w = f.start();
    w.txtTag(3)->setText(u"navy"_s);
    onNextDialog<QDialog>(&w, [](QDialog *dialog) { dialog->reject(); });
    QTest::mouseClick(f.child<QWidget>(u"cmdTag_3"_s), Qt::LeftButton);
    QVERIFY(f.colorChooser.starts.isEmpty());
    QCOMPARE(w.txtTag(3)->text(), u"navy"_s);
}

void TestColorPicker::qtChooser_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

// Qt's own dialog, started from the colour, modal over its parent.
void TestColorPicker::qtChooser()
{
    QFETCH(bool, accept);
    QWidget parent;
    parent.show();
    QColor startedAt;
    bool native = true;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget *parentSeen = nullptr;
    onNextDialog<QColorDialog>(&parent, [&](QColorDialog *dialog) {
        startedAt = dialog->currentColor();
        native = !dialog->testOption(QColorDialog::DontUseNativeDialog);
        modality = dialog->windowModality();
        parentSeen = dialog->parentWidget();
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });

    QtColorChooser chooser;
    const std::optional<ColorValue> result = chooser.choose(0x204080, &parent);

    QCOMPARE(startedAt, QColor(0x80, 0x40, 0x20));
    QVERIFY(!native);
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(parentSeen, &parent);
    if (accept)
        QCOMPARE(result, std::optional<ColorValue>(0x563412));
    else
        QCOMPARE(result, std::nullopt);
}

QTEST_MAIN(TestColorPicker)
#include "tst_colorpicker.moc"
