#include "mainwindow/frmabout.h"

#include "platform/shell.h"
#include "version.h"
#include "widgets/controlstyle.h"
#include "widgets/looks.h"
#include "widgets/picturebox.h"
#include "widgets/pixelart.h"
#include "widgets/shape.h"
#include "widgets/twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace pelko {

using namespace Qt::StringLiterals;

frmABOUT::frmABOUT(const QUrl &homePage, Shell &shell, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_homePage(homePage)
    , m_shell(shell)
{
    initPictures();
    setObjectName(u"frmABOUT"_s);
    setWindowTitle(tr("バージョン情報"));
    setModal(true);
    setFont(uiFont(9));
    useFixedColors(this);
    setBackground(this, colorFromValue(0x00FFFFFF));
    const Twips twips = Twips::of(parent ? parent : this);
    setFixedSize(twips.toPixels(4440), twips.toPixels(2025));

    auto place = [&](QWidget *widget, const QString &name, int left, int top, int width, int height) {
        widget->setObjectName(name);
        widget->setGeometry(twips.rect(left, top, width, height));
    };
    auto label = [&](const QString &name, const QString &text, int left, int top, int width, int height,
                     quint32 color) {
        auto *result = new QLabel(text, this);
        place(result, name, left, top, width, height);
        result->setTextFormat(Qt::PlainText);
        setTextColor(result, colorFromValue(color));
        return result;
    };

    auto *line1 = new Shape(Shape::Kind::Line, QColor(), colorFromValue(0x00808080), this);
    place(line1, u"Line1"_s, 240, 1440, 4080, 15);
    auto *line2 = new Shape(Shape::Kind::Line, QColor(), colorFromValue(0x00FFFFFF), this);
    place(line2, u"Line2"_s, 240, 1455, 4080, 15);

    m_imgABOUT = new PictureBox(this);
    place(m_imgABOUT, u"imgABOUT"_s, 120, 120, 480, 480);
    m_imgABOUT->setPicture(QPixmap(u":/icons/pelko.png"_s));
    m_imgVEXA2 = new PictureBox(this);
    place(m_imgVEXA2, u"imgVEXA2"_s, 120, 120, 480, 480);
    m_imgVEXA2->setPicture(QPixmap(u":/pictures/about-hidden.png"_s));
    m_imgVEXA2->hide();

    QFont titleFont(u"ＭＳ Ｐゴシック"_s);
    titleFont.setPointSizeF(12);
    titleFont.setBold(true);
    label(u"labTITLE"_s, u"Pelko"_s, 840, 120, 3732, 252, 0x00000080)->setFont(titleFont);
    label(u"labVER"_s, versionText(), 840, 480, 3732, 252, 0x00000040);
    label(u"labCOPY"_s, copyrightText(), 840, 720, 3972, 252, 0x00000040);

    // Without a home page the address opens the manual; the label then names the file.
    const QString address = homePage.isLocalFile() ? homePage.fileName() : homePage.toDisplayString();
    m_labURL = label(u"labURL"_s, address, 840, 1080, 3195, 180, 0x00800080);
    QFont linkFont(u"ＭＳ Ｐゴシック"_s);
    linkFont.setPointSizeF(9);
    linkFont.setUnderline(true);
    m_labURL->setFont(linkFont);
    m_labURL->adjustSize();
    m_labURL->setCursor(Qt::PointingHandCursor);
    m_labURL->installEventFilter(this);

    m_Label4 = new QLabel(this);
    place(m_Label4, u"Label4"_s, 0, 1560, 615, 375);
    m_Label4->installEventFilter(this);

    m_cmdOK = new QPushButton(u"OK"_s, this);
    place(m_cmdOK, u"cmdOK"_s, 3000, 1560, 1335, 375);
    setFaceColors(m_cmdOK, colorFromValue(0x00DFF4FF), Qt::black);
    useControlStyle(m_cmdOK);
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    m_cmdOK->setFocus();
}

QString frmABOUT::versionText()
{
    return u"Version "_s + QStringLiteral(PELKO_VERSION);
}

QString frmABOUT::copyrightText()
{
    return u"Copyright © 2026 Pelko developers"_s;
}

bool frmABOUT::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_Label4 && event->type() == QEvent::MouseButtonDblClick) {
        m_imgVEXA2->show();
        m_imgABOUT->hide();
        return true;
    }
    if (watched == m_labURL && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_labURL->rect().contains(mouse->position().toPoint()))
            m_shell.open(m_homePage);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmABOUT::showEvent(QShowEvent *event)
{
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

} // namespace pelko
