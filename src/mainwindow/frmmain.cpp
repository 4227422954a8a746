#include "mainwindow/frmmain.h"

#include "commands/testpage.h"
#include "mainwindow/boundcontrols.h"
#include "mainwindow/frmabout.h"
#include "mainwindow/quotelists.h"
#include "pickers/frmfont.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/savefailure.h"
#include "platform/shell.h"
#include "platform/tray.h"
#include "settings/schema.h"
#include "settings/settingslists.h"
#include "settings/settingsstore.h"
#include "settings/storedchoices.h"
#include "settings/valueforms.h"
#include "widgets/controlstyle.h"
#include "widgets/labelling.h"
#include "widgets/looks.h"
#include "widgets/picturebox.h"
#include "widgets/picturebutton.h"
#include "widgets/pixelart.h"
#include "widgets/shape.h"
#include "widgets/twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

// The window's client area, in twips; its height with the decoration panel open and closed.
constexpr int ClientWidth = 2760;
constexpr int PanelOpenHeight = 7635;
constexpr int PanelClosedHeight = 2400;
constexpr int MainButtonTopOpen = 7080;
constexpr int MainButtonTopClosed = 1960;
constexpr int DesignedLeft = 6600;
constexpr int DesignedTop = 1770;

constexpr quint32 White = 0x00FFFFFF;
constexpr quint32 ButtonFace = 0x00DFF4FF;
constexpr quint32 PanelFill = 0x00F2FFFF;
constexpr quint32 LabelText = 0x00000040;
constexpr quint32 ListText = 0x00400000;
constexpr quint32 PanelText = 0x00004000;
constexpr std::array<quint32, 3> ColumnFields{0x00FEFFEC, 0x00FFE8EC, 0x00E8F4FF};
constexpr std::array<int, 3> ColumnLefts{120, 960, 1800};
constexpr std::array<int, 3> PickerLefts{720, 1560, 2400};
constexpr std::array<int, 3> FlagLefts{240, 1080, 1920};

QString indexed(const QString &prefix, std::size_t index)
{
    return prefix + QString::number(index);
}

void fillList(QComboBox *list, const QStringList &items)
{
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(-1);
}

// The names a screen reader gives the decoration panel's controls: the column and the
// attribute, as the panel's headings show them.
QString columnName(std::size_t column)
{
    switch (column) {
    case 0:
        return QCoreApplication::translate("frmMAIN", "引用符");
    case 1:
        return QCoreApplication::translate("frmMAIN", "罫線");
    default:
        return QCoreApplication::translate("frmMAIN", "引用文");
    }
}

QString attributeName(std::size_t row)
{
    switch (row) {
    case 0:
        return u"color"_s;
    case 1:
        return u"face"_s;
    case 2:
        return u"size"_s;
    default:
        return QCoreApplication::translate("frmMAIN", "その他の属性");
    }
}

QString panelCellName(std::size_t column, std::size_t row)
{
    return columnName(column) + u' ' + attributeName(row);
}

QString pickerName(std::size_t column, std::size_t row)
{
    return row == 0
               ? QCoreApplication::translate("frmMAIN", "%1 color を色の選択から選ぶ").arg(columnName(column))
               : QCoreApplication::translate("frmMAIN", "%1 face をフォント一覧から選ぶ")
                     .arg(columnName(column));
}

QPixmap picture(const QString &path)
{
    return QPixmap(path);
}

QString documentOpenFailedMessage(const QString &path)
{
    return frmMAIN::tr(
               "ドキュメントファイルを開けませんでした。ブラウザーで次のファイルを開いてください。\n") +
           QDir::toNativeSeparators(path);
}

} // namespace

frmMAIN::frmMAIN(SettingsStore &store, Platform platform, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_store(store)
    , m_platform(platform)
    , m_cmlogMain(m_platform.colorChooser)
{
    initPictures();
    setObjectName(u"frmMAIN"_s);
    setWindowTitle(u"Pelko"_s);
    setWindowIcon(programIcon());
    setFont(uiFont(9));
    useFixedColors(this);
    setBackground(this, colorFromValue(White));

    buildControls();
    buildMenus();
    setTabOrderChain();
    // Enter presses the focused button, as Space does.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(true);

    const Twips twips = Twips::of(this);
    setFixedSize(twips.toPixels(ClientWidth), twips.toPixels(PanelOpenHeight));
    move(twips.toPixels(DesignedLeft), twips.toPixels(DesignedTop));

    connect(&m_platform.tray, &Tray::leftPressed, this, &frmMAIN::trayLeftPressed);
    connect(&m_platform.tray, &Tray::availabilityChanged, this, &frmMAIN::trayAvailabilityChanged);
    m_platform.tray.setMenu(m_mnuFILE);
}

frmMAIN::~frmMAIN() = default;

void frmMAIN::buildControls()
{
    const Twips twips = Twips::of(this);
    auto place = [&](QWidget *widget, const QString &name, int left, int top, int width, int height) {
        widget->setObjectName(name);
        widget->setGeometry(twips.rect(left, top, width, height));
    };
    auto label = [&](const QString &name, const QString &text, int left, int top, int width, int height,
                     quint32 color, const QFont &font) {
        auto *result = new QLabel(text, this);
        place(result, name, left, top, width, height);
        result->setTextFormat(Qt::PlainText);
        result->setFont(font);
        setTextColor(result, colorFromValue(color));
        return result;
    };
    auto checkBox = [&](const QString &name, const QString &text, int left, int top, int width, int height,
                        quint32 back, quint32 color, const QFont &font) {
        auto *result = new QCheckBox(text, this);
        place(result, name, left, top, width, height);
        result->setFont(font);
        setBackground(result, colorFromValue(back));
        setTextColor(result, colorFromValue(color));
        useControlStyle(result);
        // The Japanese fonts of Linux run a little wider than the Windows ones; a caption
        // may take what it needs up to the window's edge rather than lose its last letters.
        const int room = twips.toPixels(ClientWidth) - result->x();
        if (result->sizeHint().width() > result->width())
            result->resize(qMin(result->sizeHint().width(), room), result->height());
        return result;
    };
    auto toolButton = [&](int index, const QString &tooltip, const QString &path, int left) {
        auto *button = new PictureButton(this);
        place(button, indexed(u"cmdTool_"_s, std::size_t(index)), left, 70, 375, 330);
        button->setToolTip(tooltip);
        button->setAccessibleName(tooltip);
        button->setPicture(picture(path));
        setFaceColors(button, colorFromValue(ButtonFace), Qt::black);
        useControlStyle(button);
        connect(button, &QPushButton::clicked, this, [this, index] { cmdTool_Click(index); });
        m_cmdTool[std::size_t(index)] = button;
    };
    auto dropDown = [&](const QString &name, int top) {
        auto *list = new QComboBox(this);
        place(list, name, 1080, top, 1572, 300);
        list->setEditable(false);
        setFaceColors(list, colorFromValue(PanelFill), colorFromValue(ListText));
        useControlStyle(list);
        return list;
    };

    // Shapes first, so that every control stands above them.
    m_Shape1 = new Shape(Shape::Kind::RoundedRectangle, colorFromValue(0x00C0FFFF),
                         colorFromValue(0x0000C0C0), this);
    place(m_Shape1, u"Shape1"_s, 30, 30, 2700, 430);
    m_shpTag = new Shape(Shape::Kind::Rectangle, colorFromValue(PanelFill), colorFromValue(LabelText), this);
    place(m_shpTag, u"shpTag"_s, 60, 2040, 2655, 4815);
    m_Line1 = new Shape(Shape::Kind::Line, QColor(), colorFromValue(LabelText), this);
    place(m_Line1, u"Line1"_s, 240, 5880, 2280, 15);
    m_Line2 = new Shape(Shape::Kind::Line, QColor(), colorFromValue(LabelText), this);
    place(m_Line2, u"Line2"_s, 240, 6360, 2280, 15);

    toolButton(1, tr("タスクトレイに入れる"), u":/pictures/tool-tray.png"_s, 120);
    toolButton(0, tr("設定"), u":/pictures/tool-settings.png"_s, 1920);
    toolButton(2, tr("ヘルプ"), u":/pictures/tool-help.png"_s, 2280);

    const QFont labelFont = uiFont(9);
    m_Label1 = label(u"Label1"_s, tr("引用符 ："), 120, 630, 855, 255, LabelText, labelFont);
    m_cmbMAIN = dropDown(u"cmbMAIN"_s, 600);
    m_Label3 = label(u"Label3"_s, tr("上下罫線 ："), 0, 990, 975, 255, LabelText, labelFont);
    m_cmbLINE = dropDown(u"cmbLINE"_s, 960);
    m_Label2 = label(u"Label2"_s, tr("形態 ："), 120, 1350, 855, 255, LabelText, labelFont);
    m_cmbSTYLE = dropDown(u"cmbSTYLE"_s, 1320);
    for (QLabel *right : {m_Label1, m_Label2, m_Label3})
        right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tieLabel(m_Label1, m_cmbMAIN);
    tieLabel(m_Label3, m_cmbLINE);
    tieLabel(m_Label2, m_cmbSTYLE);
    fillList(m_cmbSTYLE, lineStyleNames());

    m_chkTag =
        checkBox(u"chkTag"_s, tr("HTMLタグを付加する"), 840, 1680, 1815, 180, White, LabelText, labelFont);
    connect(m_chkTag, &QCheckBox::clicked, this, &frmMAIN::chkTag_Click);
    // A screen reader's toggle changes the state without a click: the panel follows it too.
    connect(m_chkTag, &QCheckBox::toggled, this, &frmMAIN::layOutPanel);

    const QFont rowFont = uiFont(9, true);
    const QFont smallFont = uiFont(8.25);
    m_labTag[0] = label(u"labTag_0"_s, u"<font> color"_s, 120, 2055, 1935, 180, PanelText, rowFont);
    m_labTag[1] = label(u"labTag_1"_s, tr("引用符"), 120, 2280, 495, 165, 0x00404000, smallFont);
    m_labTag[2] = label(u"labTag_2"_s, tr("罫線"), 960, 2280, 330, 165, 0x00800080, smallFont);
    m_labTag[3] = label(u"labTag_3"_s, tr("引用文"), 1800, 2280, 495, 165, 0x00004040, smallFont);
    m_labTag[6] = label(u"labTag_6"_s, u"<font> face"_s, 120, 3000, 1695, 180, PanelText, rowFont);
    m_labTag[5] = label(u"labTag_5"_s, u"<font> size"_s, 120, 3720, 1815, 180, PanelText, rowFont);
    m_labTag[4] = label(u"labTag_4"_s, u"<font> etc..."_s, 120, 4320, 1455, 180, PanelText, rowFont);
    for (std::size_t i = 1; i <= 3; ++i)
        m_labTag[i]->adjustSize();

    constexpr std::array<int, 4> rowTops{2520, 3240, 3960, 4560};
    constexpr std::array<int, 2> pickerTops{2760, 3480};
    for (std::size_t row = 0; row < rowTops.size(); ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            const std::size_t index = 3 * row + column;
            auto *box = new QLineEdit(this);
            place(box, indexed(u"txtTag_"_s, index), ColumnLefts[column], rowTops[row], 855, 270);
            box->setFont(smallFont);
            box->setMaxLength(std::numeric_limits<int>::max());
            setFieldColors(box, colorFromValue(ColumnFields[column]), colorFromValue(ListText));
            // QLineEdit puts the caret after a text the program sets and scrolls to it, so a
            // long face name would show only its end. A text the program sets (start-up, the
            // pickers) shows its start; the user's typing keeps the caret where it is. A text
            // set again unchanged moves only the caret, and only the program moves the caret
            // of a box that is not its window's focus.
            connect(box, &QLineEdit::textChanged, box, [box] {
                if (!box->isModified())
                    box->setCursorPosition(0);
            });
            connect(box, &QLineEdit::cursorPositionChanged, box, [box] {
                if (!box->isModified() && box->window()->focusWidget() != box)
                    box->setCursorPosition(0);
            });
            m_txtTag[index] = box;
            box->setAccessibleName(panelCellName(column, row));
            if (row < pickerTops.size()) {
                auto *picker = new QPushButton(u"..."_s, this);
                place(picker, indexed(u"cmdTag_"_s, index), PickerLefts[column], pickerTops[row], 255, 255);
                setFaceColors(picker, colorFromValue(ButtonFace), Qt::black);
                useControlStyle(picker);
                connect(picker, &QPushButton::clicked, this, [this, index] { cmdTag_Click(int(index)); });
                picker->setAccessibleName(pickerName(column, row));
                m_cmdTag[index] = picker;
            }
        }
    }

    auto flagRow = [&](std::array<QCheckBox *, 3> &flags, const QString &prefix, const QString &caption,
                       int top) {
        for (std::size_t column = 0; column < 3; ++column) {
            flags[column] = checkBox(indexed(prefix, column), caption, FlagLefts[column], top, 615, 180,
                                     PanelFill, PanelText, rowFont);
            flags[column]->setAccessibleName(columnName(column) + u' ' + caption);
        }
    };
    flagRow(m_chkB, u"chkB_"_s, u"<b>"_s, 4920);
    flagRow(m_chkI, u"chkI_"_s, u"<i>"_s, 5160);
    flagRow(m_chkU, u"chkU_"_s, u"<u>"_s, 5400);
    flagRow(m_chkS, u"chkS_"_s, u"<s>"_s, 5640);

    m_chkBR = checkBox(u"chkBR"_s, tr("改行を<br>に変換する"), 480, 6000, 1935, 255, PanelFill, PanelText,
                       labelFont);

    m_cmdTest = new QPushButton(tr("テスト表示"), this);
    place(m_cmdTest, u"cmdTest"_s, 720, 6480, 1335, 255);
    setFaceColors(m_cmdTest, colorFromValue(ButtonFace), Qt::black);
    useControlStyle(m_cmdTest);
    connect(m_cmdTest, &QPushButton::clicked, this, &frmMAIN::cmdTest_Click);

    m_cmdDO = new PictureButton(this);
    place(m_cmdDO, u"cmdDO"_s, 240, MainButtonTopOpen, 2295, 375);
    m_cmdDO->setAccessibleName(tr("引用符をつける"));
    //: The main button's caption is drawn as a picture; this names the picture of the
    //: caption in the translation's language.
    m_cmdDO->setPicture(picture(tr(":/pictures/cmddo.png")));
    setFaceColors(m_cmdDO, colorFromValue(ButtonFace), Qt::black);
    useControlStyle(m_cmdDO);
    connect(m_cmdDO, &QPushButton::clicked, this, &frmMAIN::cmdDO_Click);

    // Each heading tied to the box it names: the row's first box, and the column's first.
    constexpr std::array<std::size_t, 4> rowLabels{0, 6, 5, 4};
    for (std::size_t row = 0; row < rowLabels.size(); ++row)
        m_labTag[rowLabels[row]]->setBuddy(m_txtTag[3 * row]);
    for (std::size_t column = 0; column < 3; ++column)
        m_labTag[column + 1]->setBuddy(m_txtTag[column]);
    // The picker buttons reach one pixel into the row heading below them, which the fonts of
    // Linux fill from their first row: the heading's text starts below the buttons.
    for (QLabel *heading : m_labTag) {
        int overlap = 0;
        for (const QPushButton *picker : m_cmdTag) {
            if (picker->geometry().intersects(heading->geometry()))
                overlap = qMax(overlap, picker->geometry().bottom() + 1 - heading->y());
        }
        // At 125 % or 150 % the button's last row ends inside a device row, which it still covers.
        const qreal ratio = devicePixelRatioF();
        if (overlap > 0)
            heading->setContentsMargins(0, overlap + (ratio != std::floor(ratio) ? 1 : 0), 0, 0);
    }

    // Never shown: the quote command's work area, and the holder of the alternate icon.
    m_txtMAIN = new QPlainTextEdit(this);
    place(m_txtMAIN, u"txtMAIN"_s, 1800, 7680, 375, 375);
    m_txtMAIN->hide();
    m_imgB = new PictureBox(this);
    place(m_imgB, u"imgB"_s, 2040, 7560, 480, 480);
    m_imgB->setPicture(picture(u":/icons/pelko-alt.png"_s));
    m_imgB->hide();
}

void frmMAIN::buildMenus()
{
    auto item = [](QMenu *menu, const QString &name, const QString &caption) {
        QAction *action = caption == u"-"_s ? menu->addSeparator() : menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };

    m_mnuFILE = new QMenu(tr("ﾌｧｲﾙ(&F)"), this);
    m_mnuFILE->setObjectName(u"mnuFILE"_s);
    connect(item(m_mnuFILE, u"mnuPROP"_s, tr("環境設定(&E)...")), &QAction::triggered, this,
            &frmMAIN::mnuPROP_Click);
    item(m_mnuFILE, u"mnuVERaa"_s, u"-"_s);
    connect(item(m_mnuFILE, u"mnuTRAY"_s, tr("タスクトレイから出す(&T)")), &QAction::triggered, this,
            &frmMAIN::mnuTRAY_Click);
    item(m_mnuFILE, u"mnuVERs"_s, u"-"_s);
    connect(item(m_mnuFILE, u"mnuEND"_s, tr("終了(&X)")), &QAction::triggered, this, &frmMAIN::mnuEND_Click);

    m_mnuHELP = new QMenu(tr("ﾍﾙﾌﾟ(&H)"), this);
    m_mnuHELP->setObjectName(u"mnuHELP"_s);
    connect(item(m_mnuHELP, u"mnuDOC"_s, tr("ドキュメントファイルを開く(&D)")), &QAction::triggered, this,
            &frmMAIN::mnuDOC_Click);
    connect(item(m_mnuHELP, u"mnuVEXA"_s, tr("Vexaオンライン(&B)")), &QAction::triggered, this,
            &frmMAIN::mnuVEXA_Click);
    item(m_mnuHELP, u"mnuVER"_s, u"-"_s);
    connect(item(m_mnuHELP, u"mnuABOUT"_s, tr("バージョン情報(&A)")), &QAction::triggered, this,
            &frmMAIN::mnuABOUT_Click);
}

void frmMAIN::setTabOrderChain()
{
    QList<QWidget *> chain{m_cmdDO,   m_cmdTool[1], m_cmdTool[0], m_cmdTool[2],
                           m_cmbMAIN, m_cmbLINE,    m_cmbSTYLE,   m_chkTag};
    for (std::size_t row = 0; row < 4; ++row) {
        for (std::size_t column = 0; column < 3; ++column)
            chain.append(m_txtTag[3 * row + column]);
        if (row < 2) {
            for (std::size_t column = 0; column < 3; ++column)
                chain.append(m_cmdTag[3 * row + column]);
        }
    }
    for (auto *flags : {&m_chkB, &m_chkI, &m_chkU, &m_chkS})
        chain.append({(*flags)[0], (*flags)[1], (*flags)[2]});
    chain.append({m_cmdTest, m_chkBR});
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void frmMAIN::startUp(StartPlace place)
{
    std::optional<bool> visible;
    const bool completed = runStartUpSteps(visible);
    m_startState.clear();
    for (const auto &[key, value] : savedState())
        m_startState.insert(key, value);
    // Left hidden, the program lives in the tray; without a tray, or when loading stopped
    // before the icon could be added, the window is shown so that the user can reach it.
    keepOnScreen();
    bool show = visible.value_or(true);
    if (place != StartPlace::AsStored)
        show = place == StartPlace::Window;
    if (!show && completed && !m_platform.tray.isAvailable() && !m_platform.tray.isAvailabilityKnown()) {
        // The desktop has not yet said whether it has a tray: the window stays hidden until
        // it does, and is shown if the answer is no (or never comes).
        connect(&m_platform.tray, &Tray::availabilityKnown, this, &frmMAIN::finishStartInTray,
                Qt::SingleShotConnection);
        return;
    }
    if (!show && (!completed || !m_platform.tray.isAvailable()))
        show = true;
    if (show) {
        QWidget::show();
        focusMainButton();
    } else {
        TrayIconAdd();
    }
}

void frmMAIN::finishStartInTray()
{
    // Shown meanwhile (a second start asked for the window) or closed: nothing to decide.
    if (m_shutDown || !isHidden())
        return;
    if (m_platform.tray.isAvailable()) {
        TrayIconAdd();
    } else {
        QWidget::show();
        focusMainButton();
    }
}

bool frmMAIN::runStartUpSteps(std::optional<bool> &visible)
{
    m_restored.clear();
    m_unreadableKey.clear();
    const std::optional<QStringList> marks = LoadQuoteMarks(m_store);
    if (!marks)
        return false;
    fillList(m_cmbMAIN, *marks);
    const std::optional<QStringList> lines = LoadRuleLines(m_store);
    if (!lines)
        return false;
    fillList(m_cmbLINE, *lines);

    const Twips twips = Twips::of(this);
    StoredChoices stored = readQuoteChoices(m_store);
    for (const WindowKey &key : windowKeys()) {
        const WindowValue value = key.binding->value;
        if (value == WindowValue::Top || value == WindowValue::Left) {
            const std::optional<float> place = parseNumberText(key.readText(m_store));
            if (!place) {
                m_unreadableKey = key.key;
                return false;
            }
            if (value == WindowValue::Top)
                move(x(), twips.toPixels(*place));
            else
                move(twips.toPixels(*place), y());
        } else if (value == WindowValue::Shown) {
            visible = parseBooleanText(key.readText(m_store));
            if (!visible) {
                m_unreadableKey = key.key;
                return false;
            }
        } else {
            const auto unreadable = [&key](const UnreadableSetting &entry) { return entry.key == key.key; };
            if (std::ranges::any_of(stored.unreadable, unreadable)) {
                m_unreadableKey = key.key;
                return false;
            }
            showChoice(boundControl(key), key, stored.choices);
        }
        m_restored.insert(key.key);
    }

    layOutPanel();
    return true;
}

void frmMAIN::layOutPanel()
{
    const bool open = m_chkTag->isChecked();
    for (QLabel *label : m_labTag)
        label->setVisible(open);
    m_shpTag->setVisible(open);
    // The shortened window cuts the closed panel's controls off; hidden as well, they take no
    // Tab stop and no key press that the user cannot see. They keep their values.
    for (QWidget *control : panelControls())
        control->setVisible(open);
    const Twips twips = Twips::of(this);
    setFixedHeight(twips.toPixels(open ? PanelOpenHeight : PanelClosedHeight));
    m_cmdDO->setGeometry(twips.rect(240, open ? MainButtonTopOpen : MainButtonTopClosed, 2295, 375));
}

QList<QWidget *> frmMAIN::panelControls() const
{
    QList<QWidget *> controls;
    controls.append({m_txtTag.begin(), m_txtTag.end()});
    controls.append({m_cmdTag.begin(), m_cmdTag.end()});
    for (const auto *flags : {&m_chkB, &m_chkI, &m_chkU, &m_chkS})
        controls.append({flags->begin(), flags->end()});
    controls.append({m_Line1, m_Line2, m_chkBR, m_cmdTest});
    return controls;
}

void frmMAIN::focusMainButton()
{
    m_cmdDO->setFocus(Qt::OtherFocusReason);
}

void frmMAIN::shutDown(SaveFailureReport report)
{
    if (m_shutDown)
        return;
    m_shutDown = true;

    if (saveFailureIsNews(m_store, saveState()))
        tellSaveFailure(report);
    TrayIconDelete();
}

void frmMAIN::saveAtLogout(const std::function<bool()> &mayInteract)
{
    if (saveFailureIsNews(m_store, saveState()))
        tellSaveFailure(mayInteract() ? SaveFailureReport::MessageBox : SaveFailureReport::StandardError);
}

void frmMAIN::tellSaveFailure(SaveFailureReport report)
{
    if (report == SaveFailureReport::MessageBox) {
        m_platform.dialogs.messageBox(saveFailedMessage(m_store.fileName()), Dialogs::Buttons::Ok,
                                      Dialogs::Icon::Warning, this);
    } else {
        qWarning().noquote() << u"pelko: cannot save the settings to %1"_s.arg(m_store.fileName());
    }
}

QList<std::pair<QString, QString>> frmMAIN::savedState() const
{
    QList<std::pair<QString, QString>> state;
    const Twips twips = Twips::of(this);
    for (const WindowKey &key : windowKeys()) {
        switch (key.binding->value) {
        case WindowValue::Top:
            state.append({key.key, numberText(twips.fromPixels(y()))});
            break;
        case WindowValue::Left:
            state.append({key.key, numberText(twips.fromPixels(x()))});
            break;
        case WindowValue::Shown:
            state.append({key.key, booleanText(isVisible())});
            break;
        default:
            state.append({key.key, choiceText(boundControl(key), key)});
            break;
        }
    }
    return state;
}

QWidget *frmMAIN::boundControl(const WindowKey &key) const
{
    auto *control = findChild<QWidget *>(key.control, Qt::FindDirectChildrenOnly);
    Q_ASSERT_X(control, "frmMAIN", "a window setting names no control");
    return control;
}

bool frmMAIN::saveState()
{
    // When start-up stopped, a control it did not restore still shows its empty start while the
    // store holds the user's value: that value is kept, unless the user has changed the control
    // since. The value that stopped start-up could not be read, so it is replaced by what its
    // control holds, and the next start gets past it. The position is always saved whole, Top
    // and Left together, where the window is: half a stored position, or an old one, would open
    // the next start where the window never was.
    for (const auto &[key, value] : savedState()) {
        const bool position = key == Settings::Top.key || key == Settings::Left.key;
        if (position || m_restored.contains(key) || key == m_unreadableKey ||
            value != m_startState.value(key))
            m_store.WriteSetting(Section::Window.toString(), key, value);
    }
    return m_store.sync();
}

void frmMAIN::keepOnScreen()
{
    // A position on no connected screen (a monitor that is gone, a stored number far out)
    // would leave the window where nobody can reach it.
    const QRect frame = geometry();
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(frame))
            return;
    }
    const QScreen *primary = QGuiApplication::primaryScreen();
    move(primary ? primary->geometry().topLeft() : QPoint(0, 0));
}

void frmMAIN::closeEvent(QCloseEvent *event)
{
    shutDown();
    event->accept();
    emit closed();
}

QuoteChoices frmMAIN::currentChoices() const
{
    QuoteChoices choices;
    for (const WindowKey &key : windowKeys()) {
        if (key.binding->field)
            takeChoice(boundControl(key), key, choices);
    }
    return choices;
}

QStringList frmMAIN::quoteMarks() const
{
    return itemsAfterNoneEntry(m_cmbMAIN);
}

QStringList frmMAIN::ruleLines() const
{
    return itemsAfterNoneEntry(m_cmbLINE);
}

void frmMAIN::showSavedLists(const QStringList &marks, const QStringList &lines)
{
    fillSavedLists(m_cmbMAIN, m_cmbLINE, marks, lines);
}

QLineEdit *frmMAIN::txtTag(int index) const
{
    return index >= 0 && index < int(m_txtTag.size()) ? m_txtTag[std::size_t(index)] : nullptr;
}

bool frmMAIN::isInTray() const
{
    return isHidden() && m_platform.tray.isShown();
}

void frmMAIN::TrayIconAdd()
{
    m_platform.tray.add();
}

void frmMAIN::TrayIconDelete()
{
    m_platform.tray.remove();
}

void frmMAIN::TrayIconFlash(std::function<void()> then)
{
    m_platform.tray.setPicture(Tray::Picture::Alternate);
    QTimer::singleShot(200, this, [this, then = std::move(then)] {
        m_platform.tray.setPicture(Tray::Picture::Normal);
        then();
    });
}

void frmMAIN::cmdDO_Click()
{
    QuoteClipboard(currentChoices(), m_platform.dialogs, m_platform.clipboard, m_store);
}

void frmMAIN::cmdTest_Click()
{
    ShowTestPage(currentChoices(), m_platform.dialogs, m_platform.clipboard, m_platform.shell, m_store);
}

void frmMAIN::chkTag_Click()
{
    layOutPanel();
    focusMainButton();
}

void frmMAIN::cmdTag_Click(int index)
{
    // The font list handles pending events while it fills; a second click arriving then
    // would open another picker over it and retarget the first one's box.
    if (m_picking)
        return;
    const QScopedValueRollback<bool> picking(m_picking, true);
    if (index >= 0 && index <= 2) {
        QLineEdit *box = m_txtTag[std::size_t(index)];
        if (const std::optional<QString> color = m_cmlogMain.pick(box->text(), this))
            box->setText(*color);
    } else if (index >= 3 && index <= 5) {
        m_Tag = QString::number(index);
        frmFont dialog(*this, m_txtTag[std::size_t(index)], m_platform.fontFamilies);
        dialog.exec();
    }
}

void frmMAIN::cmdTool_Click(int index)
{
    switch (index) {
    case 0:
        if (m_showSettings)
            m_showSettings();
        focusMainButton();
        break;
    case 1:
        // Without a notification area the window stays, or nothing would be left to click.
        if (!m_platform.tray.isAvailable()) {
            tellOfMissingTray();
            break;
        }
        TrayIconAdd();
        hide();
        break;
    case 2:
        m_mnuHELP->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

void frmMAIN::trayLeftPressed()
{
    quoteFromTray();
}

void frmMAIN::quoteFromTray(std::function<void(QuoteOutcome)> decided)
{
    // One run at a time: presses during the flash or the confirmation are dropped.
    if (m_busy || m_shutDown) {
        if (decided)
            decided(QuoteOutcome::Busy);
        return;
    }
    m_busy = true;
    TrayIconFlash([this, decided = std::move(decided)] {
        if (m_shutDown) {
            if (decided)
                decided(QuoteOutcome::Busy);
        } else {
            QuoteClipboard(currentChoices(), m_platform.dialogs, m_platform.clipboard, m_store, decided);
        }
        m_busy = false;
    });
}

void frmMAIN::trayAvailabilityChanged(bool available)
{
    // The panel that held the icon crashed or was restarted: the window comes back, or
    // nothing would be left to reach the program by. A host that appears later is used
    // the next time the window goes to the tray.
    if (available || m_shutDown || !isHidden())
        return;
    TrayIconDelete();
    QWidget::show();
    focusMainButton();
}

void frmMAIN::tellOfMissingTray()
{
    if (m_toldOfMissingTray)
        return;
    m_toldOfMissingTray = true;
    m_platform.dialogs.messageBox(noTrayMessage(), Dialogs::Buttons::Ok, Dialogs::Icon::Information, this);
}

QString frmMAIN::noTrayMessage()
{
    return tr("このデスクトップにはタスクトレイ（通知領域）が見つからないため、"
              "ウィンドウはこのまま表示しておきます。\n"
              "パネルにトレイを追加するか、GNOME では AppIndicator の拡張機能を有効にすると、"
              "タスクトレイに入れられるようになります。");
}

void frmMAIN::mnuPROP_Click()
{
    if (m_showSettings)
        m_showSettings();
}

void frmMAIN::mnuTRAY_Click()
{
    TrayIconDelete();
    QWidget::show();
    raise();
    activateWindow();
    focusMainButton();
}

void frmMAIN::bringToFront()
{
    if (m_shutDown)
        return;
    if (isHidden()) {
        mnuTRAY_Click();
        return;
    }
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void frmMAIN::mnuEND_Click()
{
    close();
}

void frmMAIN::mnuDOC_Click()
{
    const QString path = readMeFile();
    m_platform.shell.openFile(path, [this, window = QPointer<frmMAIN>(this), path] {
        if (window)
            m_platform.dialogs.messageBox(documentOpenFailedMessage(path), Dialogs::Buttons::Ok,
                                          Dialogs::Icon::Warning, this);
    });
}

void frmMAIN::mnuVEXA_Click()
{
    m_platform.shell.open(homePage(m_store));
}

void frmMAIN::mnuABOUT_Click()
{
    frmABOUT about(homePage(m_store), m_platform.shell, this);
    about.exec();
}

} // namespace pelko
