#include "pickers/frmfont.h"

#include "platform/fontfamilies.h"
#include "widgets/controlstyle.h"
#include "widgets/looks.h"
#include "widgets/twips.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

// Vertical-writing faces begin with "@"; names beginning with "&", "%" or "$" are left out
// as well.
bool isHiddenFace(const QString &name)
{
    return name.startsWith(u'@') || name.startsWith(u'&') || name.startsWith(u'%') || name.startsWith(u'$');
}

} // namespace

frmFont::frmFont(QWidget &owner, QLineEdit *target, FontFamilies &fonts)
    : QDialog(&owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_target(target)
{
    setObjectName(u"frmFont"_s);
    setWindowTitle(tr("フォント選択"));
    setWindowIcon(owner.windowIcon());
    setModal(true);
    setFont(uiFont(9));
    useFixedColors(this);
    setBackground(this, colorFromValue(0x00FFFFFF));
    const Twips twips = Twips::of(&owner);
    setFixedSize(twips.toPixels(3375), twips.toPixels(3225));

    m_lstFont = new QListWidget(this);
    m_lstFont->setObjectName(u"lstFont"_s);
    m_lstFont->setGeometry(twips.rect(120, 120, 3135, 2535));
    m_lstFont->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstFont->setFont(uiFont(11.25));
    m_lstFont->setAccessibleName(tr("フォント"));
    setFieldColors(m_lstFont, colorFromValue(0x00F2FFFF), colorFromValue(0x00400000));

    const std::array<QString, 2> captions{u"OK"_s, tr("キャンセル")};
    const std::array<int, 2> lefts{1200, 2280};
    for (std::size_t i = 0; i < m_cmdOK.size(); ++i) {
        auto *button = new QPushButton(captions[i], this);
        button->setObjectName(u"cmdOK_"_s + QString::number(i));
        button->setGeometry(twips.rect(lefts[i], 2760, 975, 375));
        // Neither button is the dialog's default: Enter presses only a focused button.
        button->setAutoDefault(false);
        setFaceColors(button, colorFromValue(0x00DFF4FF), Qt::black);
        useControlStyle(button);
        connect(button, &QPushButton::clicked, this, [this, i] { cmdOK_Click(int(i)); });
        m_cmdOK[i] = button;
    }
    setTabOrder(m_lstFont, m_cmdOK[0]);
    setTabOrder(m_cmdOK[0], m_cmdOK[1]);
    m_lstFont->setFocus(Qt::OtherFocusReason);

    fillList(fonts);

    if (m_target) {
        // With the same name twice, the last one stays selected.
        for (int row = 0; row < m_lstFont->count(); ++row) {
            if (m_lstFont->item(row)->text() == m_target->text())
                m_lstFont->setCurrentRow(row);
        }
    }
}

void frmFont::fillList(FontFamilies &fonts)
{
    // Reading a long font list takes a while; the windows keep painting meanwhile.
    const int count = fonts.count();
    for (int i = 0; i < count; ++i) {
        QCoreApplication::processEvents();
        const QString name = fonts.name(i);
        if (!isHiddenFace(name))
            m_lstFont->addItem(name);
    }
}

void frmFont::cmdOK_Click(int index)
{
    if (index == 0) {
        const QList<QListWidgetItem *> selected = m_lstFont->selectedItems();
        if (m_target)
            m_target->setText(selected.isEmpty() ? QString() : selected.first()->text());
        accept();
    } else {
        reject();
    }
}

void frmFont::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()))
            button->click();
        event->accept();
        return;
    case Qt::Key_Escape:
        // No cancel button: Esc leaves the dialog open.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace pelko
