#include "settingsdialog/frmset.h"

#include "platform/dialogs.h"
#include "platform/savefailure.h"
#include "settings/schema.h"
#include "settings/settingslists.h"
#include "settings/settingsstore.h"
#include "settings/valueforms.h"
#include "settingsdialog/fieldtext.h"
#include "settingsdialog/shortcutbinding.h"
#include "widgets/labelling.h"
#include "widgets/looks.h"
#include "widgets/shape.h"
#include "widgets/surfacewidget.h"
#include "widgets/tabstripaccessible.h"
#include "widgets/twips.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

// The client area, in twips.
constexpr int ClientWidth = 3885;
constexpr int ClientHeight = 3945;

constexpr quint32 Grey = 0x00808080;
constexpr quint32 White = 0x00FFFFFF;

QStringList listItems(const QListWidget *list)
{
    QStringList items;
    items.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

// A key field that takes one combination, the last one pressed: a shortcut of one press.
// The plain edit would record up to four and end only a second after the last.
class OneKeyEdit : public QKeySequenceEdit
{
public:
    using QKeySequenceEdit::QKeySequenceEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        QKeySequenceEdit::keyPressEvent(event);
        const QKeySequence keys = keySequence();
        if (keys.isEmpty())
            return;
        // Ends the recording: the next press starts a new one.
        const QKeyCombination last = keys[keys.count() - 1];
        clear();
        setKeySequence(QKeySequence(last));
    }
};

// Keeps a hint of the program's own in a key field: the field puts its own back (a long one
// that shows cut off) whenever it is cleared or set, so the hint is checked before each paint.
class HintKeeper : public QObject
{
public:
    HintKeeper(QLineEdit *box, const QString &hint)
        : QObject(box)
        , m_box(box)
        , m_hint(hint)
    {
        box->setPlaceholderText(hint);
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box && event->type() == QEvent::Paint && m_box->placeholderText() != m_hint)
            m_box->setPlaceholderText(m_hint);
        return false;
    }

private:
    QLineEdit *m_box;
    QString m_hint;
};

// The dialog open at the moment, so that a second opening (from the tray menu, which a
// modal dialog does not block) shows it instead of a rival copy of the same settings.
QPointer<frmSET> &openDialog()
{
    static QPointer<frmSET> dialog;
    return dialog;
}

} // namespace

frmSET::frmSET(QWidget *owner, const QStringList &marks, const QStringList &lines, SettingsStore &store,
               Dialogs &dialogs, ShortcutBinding *shortcut)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint)
    , m_store(store)
    , m_dialogs(dialogs)
    , m_shortcut(shortcut)
{
    setObjectName(u"frmSET"_s);
    setWindowTitle(u"Pelko"_s);
    setFont(uiFont(9));
    setBackground(this, palette().color(QPalette::Active, QPalette::Button));
    const Twips twips = Twips::of(this);
    setFixedSize(twips.toPixels(ClientWidth), twips.toPixels(ClientHeight));

    buildControls();
    setTabOrderChain();
    load(owner, marks, lines);
    m_chkOK->setFocus(Qt::OtherFocusReason);
}

frmSET::~frmSET()
{
    // QDialog hides the dialog on its way out, after the strip is gone; the focus leaving
    // picTAB then must not reach the strip.
    disconnect(m_picTAB, nullptr, this, nullptr);
    // Likewise the key field, which ends its recording when the focus leaves it.
    disconnect(m_keyShortcut, nullptr, this, nullptr);
}

std::optional<SavedLists> frmSET::showModal(QWidget *owner, const QStringList &marks,
                                            const QStringList &lines, SettingsStore &store, Dialogs &dialogs,
                                            ShortcutBinding *shortcut)
{
    if (frmSET *open = openDialog()) {
        open->raise();
        open->activateWindow();
        return std::nullopt;
    }
    // On the heap and guarded: the owner may go while the dialog runs (the session ends),
    // and takes its child with it.
    QPointer<frmSET> dialog = new frmSET(owner, marks, lines, store, dialogs, shortcut);
    openDialog() = dialog;
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->exec();
    if (!dialog)
        return std::nullopt;
    const std::optional<SavedLists> saved = dialog->savedLists();
    delete dialog.data();
    return saved;
}

void frmSET::buildControls()
{
    const Twips twips = Twips::of(this);
    auto place = [&](QWidget *widget, const QString &name, int left, int top, int width, int height) {
        widget->setObjectName(name);
        widget->setGeometry(twips.rect(left, top, width, height));
    };
    auto label = [&](QWidget *page, const QString &name, const QString &text, int left, int top, int width,
                     int height) {
        auto *result = new QLabel(text, page);
        place(result, name, left, top, width, height);
        result->setTextFormat(Qt::PlainText);
        result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return result;
    };
    auto button = [&](QWidget *parent, const QString &name, const QString &text, int left, int top, int width,
                      int height) {
        auto *result = new QPushButton(text, parent);
        place(result, name, left, top, width, height);
        // Enter is the focused button's alone (see keyPressEvent); no button is the
        // dialog's default.
        result->setAutoDefault(false);
        return result;
    };
    auto line = [&](QWidget *page, const QString &name, quint32 color, int left, int top, int right) {
        auto *result = new Shape(Shape::Kind::Line, QColor(), colorFromValue(color), page);
        place(result, name, left, top, right - left, 15);
        return result;
    };
    auto list = [&](QWidget *page, const QString &name) {
        auto *result = new QListWidget(page);
        place(result, name, 240, 600, 2055, 1200);
        QFont font(u"ＭＳ Ｐゴシック"_s);
        font.setPointSizeF(14.25);
        result->setFont(font);
        result->setSelectionMode(QAbstractItemView::SingleSelection);
        result->setSortingEnabled(false);
        return result;
    };
    auto numberField = [&](QWidget *page, const QString &name, int left, int top) {
        auto *result = new QLineEdit(page);
        place(result, name, left, top, 495, 270);
        connect(result, &QLineEdit::textChanged, this, [this, result] { checkNumberField(result); });
        return result;
    };

    // The strip draws on picTAB at its final size, so it is placed before the tabs are added
    // (in load()); it keeps the dialog's font and the button face.
    m_picTAB = new SurfaceWidget(this);
    place(m_picTAB, u"picTAB"_s, 120, 120, 3615, 3255);
    for (std::size_t i = 0; i < m_picTAB_Page.size(); ++i) {
        auto *page = new QWidget(this);
        page->setObjectName(u"picTAB_Page_"_s + QString::number(i));
        setBackground(page, palette().color(QPalette::Active, QPalette::Button));
        m_picTAB_Page[i] = page;
    }

    m_cmdOK = button(this, u"cmdOK"_s, u"OK"_s, 1200, 3480, 1215, 375);
    m_cmdCAN = button(this, u"cmdCAN"_s, tr("ｷｬﾝｾﾙ"), 2520, 3480, 1215, 375);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmSET::cmdOK_Click);
    connect(m_cmdCAN, &QPushButton::clicked, this, &QDialog::reject);

    // Lines and labels first on every page, so that the controls stand above them.
    QWidget *general = m_picTAB_Page[0];
    m_Line4 = line(general, u"Line4"_s, Grey, 360, 720, 3120);
    m_Line3 = line(general, u"Line3"_s, White, 360, 735, 3120);
    m_Label4 = label(general, u"Label4"_s, tr("空白文字数 ："), 240, 960, 1335, 255);
    m_Label5 = label(general, u"Label5"_s, tr("文字（全角）"), 2040, 960, 1695, 255);
    m_chkOK = new QCheckBox(tr("引用をつけた旨の確認を出す。"), general);
    place(m_chkOK, u"chkOK"_s, 240, 240, 2895, 375);
    m_txtSpace = numberField(general, u"txtSpace"_s, 1440, 960);
    m_Line6 = line(general, u"Line6"_s, Grey, 360, 1440, 3120);
    m_Line5 = line(general, u"Line5"_s, White, 360, 1455, 3120);
    m_labShortcut = label(general, u"labShortcut"_s, tr("ショートカット ："), 240, 1710, 1440, 255);
    buildShortcutRow(general);

    QWidget *marks = m_picTAB_Page[1];
    m_Label1 = label(marks, u"Label1"_s, tr("引用符の種類 ："), 120, 240, 2295, 255);
    m_lstPELKO = list(marks, u"lstPELKO"_s);
    m_cmdADD = button(marks, u"cmdADD"_s, tr("追加"), 2400, 600, 975, 255);
    m_cmdDEL = button(marks, u"cmdDEL"_s, tr("削除"), 2400, 960, 975, 255);
    m_cmdITI = button(marks, u"cmdITI"_s, tr("初期設定"), 2400, 1560, 975, 255);
    connect(m_cmdADD, &QPushButton::clicked, this,
            [this] { addItem(m_lstPELKO, tr("引用符を入力してください。")); });
    connect(m_cmdDEL, &QPushButton::clicked, this, [this] { deleteItem(m_lstPELKO); });
    connect(m_cmdITI, &QPushButton::clicked, this,
            [this] { resetList(m_lstPELKO, tr("引用符の内容を初期設定に戻します。"), defaultQuoteMarks()); });

    QWidget *lines = m_picTAB_Page[2];
    m_Line1 = line(lines, u"Line1"_s, Grey, 360, 2040, 3120);
    m_Line2 = line(lines, u"Line2"_s, White, 360, 2055, 3120);
    m_Label2 = label(lines, u"Label2"_s, tr("上下罫線の種類 ："), 120, 240, 2295, 255);
    m_Label3 = label(lines, u"Label3"_s, tr("罫線幅 ："), 120, 2280, 1335, 255);
    m_labLINE = label(lines, u"labLINE"_s, tr("桁（半角文字数）"), 1560, 2340, 1695, 255);
    m_lstLINE = list(lines, u"lstLINE"_s);
    m_cmdADD_L = button(lines, u"cmdADD_L"_s, tr("追加"), 2400, 600, 975, 255);
    m_cmdDEL_L = button(lines, u"cmdDEL_L"_s, tr("削除"), 2400, 960, 975, 255);
    m_cmdITI_L = button(lines, u"cmdITI_L"_s, tr("初期設定"), 2400, 1560, 975, 255);
    m_txtLINE = numberField(lines, u"txtLINE"_s, 960, 2280);
    connect(m_cmdADD_L, &QPushButton::clicked, this,
            [this] { addItem(m_lstLINE, tr("罫線に使用する文字を入力してください。")); });
    connect(m_cmdDEL_L, &QPushButton::clicked, this, [this] { deleteItem(m_lstLINE); });
    connect(m_cmdITI_L, &QPushButton::clicked, this,
            [this] { resetList(m_lstLINE, tr("上下罫線の内容を初期設定に戻します。"), defaultRuleLines()); });

    tieLabel(m_Label4, m_txtSpace);
    tieLabel(m_Label1, m_lstPELKO);
    tieLabel(m_Label2, m_lstLINE);
    tieLabel(m_Label3, m_txtLINE);
    tieLabel(m_labShortcut, m_keyShortcut);
    // The key field types into a box of its own, which is what takes the focus.
    for (QWidget *inner : m_keyShortcut->findChildren<QLineEdit *>())
        inner->setAccessibleName(tr("ショートカットのキー"));
    // The two list pages have buttons of the same captions; the names say which list they edit.
    m_cmdADD->setAccessibleName(tr("引用符を追加"));
    m_cmdDEL->setAccessibleName(tr("引用符を削除"));
    m_cmdITI->setAccessibleName(tr("引用符を初期設定に戻す"));
    m_cmdADD_L->setAccessibleName(tr("上下罫線を追加"));
    m_cmdDEL_L->setAccessibleName(tr("上下罫線を削除"));
    m_cmdITI_L->setAccessibleName(tr("上下罫線を初期設定に戻す"));
    m_txtQuoteCommand->setAccessibleName(tr("キーに割り当てるコマンド"));
    m_cmdCopyCommand->setAccessibleName(tr("コマンドをコピー"));

    connect(m_picTAB, &SurfaceWidget::gotFocus, this, [this] { m_TabStrip.GotFocus(); });
    connect(m_picTAB, &SurfaceWidget::lostFocus, this, [this] { m_TabStrip.LostFocus(); });
    connect(m_picTAB, &SurfaceWidget::keyDown, this, &frmSET::picTAB_KeyDown);
    connect(m_picTAB, &SurfaceWidget::mouseDown, this, &frmSET::picTAB_MouseDown);
}

void frmSET::setTabOrderChain()
{
    // Hidden pages take their controls out of the round, so it starts on chkOK.
    const QList<QWidget *> chain{m_chkOK,    m_cmdOK,    m_cmdCAN,   m_picTAB,  m_cmdITI,
                                 m_cmdADD,   m_cmdDEL,   m_lstPELKO, m_lstLINE, m_cmdDEL_L,
                                 m_cmdADD_L, m_cmdITI_L, m_txtLINE,  m_txtSpace};
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    setTabOrder(m_txtSpace, m_keyShortcut);
    setTabOrder(m_keyShortcut, m_cmdCopyCommand);
}

void frmSET::load(QWidget *owner, const QStringList &marks, const QStringList &lines)
{
    m_TabStrip.setPicture(&m_picTAB->surface());
    m_TabStrip.Add(tr("一般"));
    m_TabStrip.Add(tr("引用符"));
    m_TabStrip.Add(tr("上下罫線"));
    m_TabStrip.setSelectedIndex(0);
    // The interface is made on the first question about the widget, which naming it asks.
    exposeTabStrip(m_picTAB, m_TabStrip);
    m_picTAB->setAccessibleName(tr("設定のページ"));

    const Twips twips = Twips::of(this);
    const QRect pageArea = twips.rect(m_TabStrip.ClientLeft(), m_TabStrip.ClientTop(),
                                      m_TabStrip.ClientWidth(), m_TabStrip.ClientHeight());
    for (QWidget *page : m_picTAB_Page) {
        page->setFocusPolicy(Qt::NoFocus);
        page->setGeometry(pageArea);
    }
    showSelectedPage();

    if (owner)
        setWindowIcon(owner->windowIcon());

    // The switch shows what the quote command will do: it confirms only for exactly 1, and
    // takes a text that is no number for the default, 1.
    m_chkOK->setChecked(readInteger(m_store, Settings::AddCheck) == 1);

    m_lstPELKO->addItems(marks);
    m_lstLINE->addItems(lines);

    // Setting a text runs the check when it changes it; a stored empty text changes
    // nothing, so the check runs once more for it.
    m_txtLINE->setText(readStoredText(m_store, Settings::LineWidth));
    checkNumberField(m_txtLINE);
    m_txtSpace->setText(readStoredText(m_store, Settings::SpaceWidth));
    checkNumberField(m_txtSpace);

    const QKeySequence keys = ShortcutBinding::storedKeys(m_store);
    {
        const QSignalBlocker quiet(m_keyShortcut);
        m_keyShortcut->setKeySequence(keys);
    }
    // The stored keys as they fared when they were bound.
    if (!m_shortcut || !m_shortcut->isOffered())
        showShortcutProblem(keys.isEmpty() ? QString()
                                           : shortcutProblemLine(GlobalShortcut::State::Unsupported));
    else if (m_shortcut->keys() == keys)
        showShortcutProblem(shortcutProblemLine(m_shortcut->state()));
    else
        shortcutEdited();
}

void frmSET::buildShortcutRow(QWidget *page)
{
    const Twips twips = Twips::of(this);
    m_keyShortcut = new OneKeyEdit(page);
    m_keyShortcut->setObjectName(u"keyShortcut"_s);
    m_keyShortcut->setGeometry(twips.rect(1680, 1680, 1560, 300));
    m_keyShortcut->setClearButtonEnabled(true);
    m_keyShortcut->setToolTip(tr("どこからでも引用できるキー。空にすると使いません。"));
    connect(m_keyShortcut, &QKeySequenceEdit::keySequenceChanged, this, &frmSET::shortcutEdited);
    // The row's label takes the width its text needs (the Linux fonts run wider than the
    // layout's); the field starts after it and keeps its right edge.
    m_labShortcut->adjustSize();
    const int fieldRight = m_keyShortcut->geometry().right();
    const int fieldLeft = qMax(m_keyShortcut->x(), m_labShortcut->x() + m_labShortcut->width() + 4);
    m_keyShortcut->setGeometry(fieldLeft, m_keyShortcut->y(), fieldRight - fieldLeft + 1,
                               m_keyShortcut->height());
    // A hint short enough to show whole in the field.
    for (QLineEdit *inner : m_keyShortcut->findChildren<QLineEdit *>())
        new HintKeeper(inner, tr("キーを押す"));

    // Shown when the keys cannot be had: why, and the command to bind in the desktop's
    // own keyboard settings instead.
    m_labShortcutProblem = new QLabel(page);
    m_labShortcutProblem->setObjectName(u"labShortcutProblem"_s);
    m_labShortcutProblem->setGeometry(twips.rect(240, 2070, 3120, 255));
    m_labShortcutProblem->setTextFormat(Qt::PlainText);
    m_txtQuoteCommand = new QLineEdit(quoteCommandLine(), page);
    m_txtQuoteCommand->setObjectName(u"txtQuoteCommand"_s);
    m_txtQuoteCommand->setGeometry(twips.rect(240, 2370, 1920, 300));
    m_txtQuoteCommand->setReadOnly(true);
    m_txtQuoteCommand->setToolTip(
        tr("デスクトップのキーボード設定で、このコマンドにキーを割り当ててください。"));
    m_cmdCopyCommand = new QPushButton(tr("コピー"), page);
    m_cmdCopyCommand->setObjectName(u"cmdCopyCommand"_s);
    m_cmdCopyCommand->setGeometry(twips.rect(2280, 2370, 960, 300));
    m_cmdCopyCommand->setAutoDefault(false);
    connect(m_cmdCopyCommand, &QPushButton::clicked, this,
            [] { QGuiApplication::clipboard()->setText(quoteCommandLine()); });
    showShortcutProblem(QString());
}

void frmSET::shortcutEdited()
{
    const QKeySequence keys = m_keyShortcut->keySequence();
    if (keys.isEmpty()) {
        showShortcutProblem(QString());
    } else if (!m_shortcut || !m_shortcut->isOffered()) {
        showShortcutProblem(shortcutProblemLine(GlobalShortcut::State::Unsupported));
    } else {
        const bool taken = m_shortcut->probe(keys) == GlobalShortcut::Availability::Taken;
        showShortcutProblem(taken ? shortcutProblemLine(GlobalShortcut::State::Taken) : QString());
    }
}

void frmSET::showShortcutProblem(const QString &line)
{
    m_labShortcutProblem->setText(line);
    for (QWidget *widget :
         {static_cast<QWidget *>(m_labShortcutProblem), static_cast<QWidget *>(m_txtQuoteCommand),
          static_cast<QWidget *>(m_cmdCopyCommand)})
        widget->setVisible(!line.isEmpty());
}

void frmSET::showSelectedPage()
{
    for (std::size_t i = 0; i < m_picTAB_Page.size(); ++i)
        m_picTAB_Page[i]->setVisible(qint16(i) == m_TabStrip.SelectedIndex());
}

void frmSET::picTAB_KeyDown(qint16 KeyCode, qint16 Shift)
{
    m_TabStrip.KeyDown(KeyCode, Shift);
    showSelectedPage();
    tabStripSelectionChanged(m_picTAB);
}

void frmSET::picTAB_MouseDown(qint16 Button, qint16 Shift, float x, float y)
{
    m_TabStrip.MouseDown(Button, Shift, x, y);
    showSelectedPage();
    tabStripSelectionChanged(m_picTAB);
}

void frmSET::addItem(QListWidget *list, const QString &prompt)
{
    // Cancel answers the empty text, which adds nothing either.
    const QString item = trimSpaces(m_dialogs.inputBox(prompt, u"Pelko"_s, QString(), this));
    if (!item.isEmpty())
        list->addItem(item);
}

void frmSET::deleteItem(QListWidget *list)
{
    // Decided by the selection, not by the selected text: an empty item (a key missing from
    // the store) can be deleted like any other.
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    if (list->count() == 1) {
        m_dialogs.messageBox(tr("最低１つは登録しておかなければなりません。"), Dialogs::Buttons::Ok,
                             Dialogs::Icon::Warning, this);
        return;
    }
    const QString prompt = selected.first()->text() + tr("　・・・を削除します。");
    if (m_dialogs.messageBox(prompt, Dialogs::Buttons::OkCancel, Dialogs::Icon::Information, this) !=
        Dialogs::Answer::Ok)
        return;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected()) {
            delete list->takeItem(i);
            break;
        }
    }
    list->setCurrentItem(nullptr);
    list->clearSelection();
}

void frmSET::resetList(QListWidget *list, const QString &prompt, const QStringList &defaults)
{
    if (m_dialogs.messageBox(prompt, Dialogs::Buttons::OkCancel, Dialogs::Icon::Information, this) !=
        Dialogs::Answer::Ok)
        return;
    list->clear();
    list->addItems(defaults);
}

void frmSET::checkNumberField(QLineEdit *field)
{
    const std::optional<NumberCorrection> correction = correctNumberText(field->text());
    if (!correction)
        return;
    for (int i = 0; i < correction->removedLast; ++i)
        m_dialogs.beep();
    // Raises the check again, on a text that passes.
    field->setText(correction->text);
    if (correction->removedLast > 0)
        field->setCursorPosition(int(field->text().size()));
}

void frmSET::cmdOK_Click()
{
    save();
    accept();
}

void frmSET::save()
{
    using namespace Settings;
    writeStoredText(m_store, AddCheck, flagText(m_chkOK->isChecked()));

    SavedLists saved{listItems(m_lstPELKO), listItems(m_lstLINE)};
    RewriteQuoteMarks(m_store, saved.marks);
    RewriteRuleLines(m_store, saved.lines);

    writeInteger(m_store, LineWidth, numberFieldValue(m_txtLINE->text(), defaultInteger(LineWidth)));
    writeInteger(m_store, SpaceWidth, numberFieldValue(m_txtSpace->text(), defaultInteger(SpaceWidth)));
    const QKeySequence keys = m_keyShortcut->keySequence();
    ShortcutBinding::storeKeys(m_store, keys);
    const bool written = m_store.sync();
    m_saved = std::move(saved);

    // In effect at once. Keys that were taken are tried again: the other program may have
    // let them go. The problem line, when shown, has told the user already.
    if (m_shortcut && (keys != m_shortcut->keys() || m_shortcut->state() != GlobalShortcut::State::Held))
        m_shortcut->apply(keys, !m_labShortcutProblem->isHidden());

    // The choices are in effect and stay pending in the store, which saves them at its next
    // save; the user learns now that the file does not hold them yet.
    if (saveFailureIsNews(m_store, written))
        m_dialogs.messageBox(saveFailedMessage(m_store.fileName()), Dialogs::Buttons::Ok,
                             Dialogs::Icon::Warning, this);
}

void frmSET::keyPressEvent(QKeyEvent *event)
{
    // No button stands for Enter or Esc: Enter presses the focused button only, Esc does
    // nothing.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget())) {
            focused->click();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    case Qt::Key_Escape:
        QWidget::keyPressEvent(event);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void frmSET::showEvent(QShowEvent *event)
{
    // Centred on the screen, not on the owner, which may be hidden in the tray.
    const QWidget *owner = parentWidget();
    const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

} // namespace pelko
