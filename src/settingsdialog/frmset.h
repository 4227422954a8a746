#pragma once

#include "widgets/ctabstrip.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <optional>

class QCheckBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pelko {

class Dialogs;
class SettingsStore;
class Shape;
class ShortcutBinding;
class SurfaceWidget;

// The quote marks and rule lines as the settings dialog saved them, without the none entry.
struct SavedLists
{
    QStringList marks;
    QStringList lines;
};

// The settings dialog: the quote-mark and rule-line lists, the rule width, the indentation
// width and the confirmation switch, on three pages under a self-drawn tab strip. It edits
// the two lists it is given; OK writes every setting to the store and reports the lists it
// saved, so that the main window can refill its drop-downs (a file that cannot be written is
// told of at once; the settings stay in the store for its next save); Cancel and the close box discard
// the edits. Build one for every opening; showModal() does that. The general page also holds the
// key that quotes from anywhere; OK binds it at once through shortcut (when given).
class frmSET : public QDialog
{
    Q_OBJECT

public:
    // owner gives the dialog its icon and is blocked while it is open; it may be hidden
    // (the program in the tray) or null. marks and lines are the items of the main window's
    // quote-mark and rule-line lists after the none entry.
    frmSET(QWidget *owner, const QStringList &marks, const QStringList &lines, SettingsStore &store,
           Dialogs &dialogs, ShortcutBinding *shortcut = nullptr);
    ~frmSET() override;

    // Builds the dialog afresh, shows it modally and destroys it when it closes. The lists
    // that OK saved; nullopt when the edits were discarded, or when a dialog was open
    // already (it is brought forward instead).
    static std::optional<SavedLists> showModal(QWidget *owner, const QStringList &marks,
                                               const QStringList &lines, SettingsStore &store,
                                               Dialogs &dialogs, ShortcutBinding *shortcut = nullptr);

    const cTabStrip &tabStrip() const { return m_TabStrip; }
    // What OK saved; nullopt before.
    const std::optional<SavedLists> &savedLists() const { return m_saved; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void setTabOrderChain();
    void load(QWidget *owner, const QStringList &marks, const QStringList &lines);
    void showSelectedPage();

    void picTAB_KeyDown(qint16 KeyCode, qint16 Shift);
    void picTAB_MouseDown(qint16 Button, qint16 Shift, float x, float y);
    void addItem(QListWidget *list, const QString &prompt);
    void deleteItem(QListWidget *list);
    void resetList(QListWidget *list, const QString &prompt, const QStringList &defaults);
    void checkNumberField(QLineEdit *field);
    void cmdOK_Click();
    void save();
    void buildShortcutRow(QWidget *page);
    void shortcutEdited();
    void showShortcutProblem(const QString &line);

    SettingsStore &m_store;
    Dialogs &m_dialogs;
    cTabStrip m_TabStrip;
    std::optional<SavedLists> m_saved;

    SurfaceWidget *m_picTAB = nullptr;
    std::array<QWidget *, 3> m_picTAB_Page{};
    QPushButton *m_cmdOK = nullptr, *m_cmdCAN = nullptr;

    // Page 0, general.
    QCheckBox *m_chkOK = nullptr;
    Shape *m_Line3 = nullptr, *m_Line4 = nullptr;
    QLabel *m_Label4 = nullptr, *m_Label5 = nullptr;
    QLineEdit *m_txtSpace = nullptr;
    ShortcutBinding *m_shortcut = nullptr;
    QLabel *m_labShortcut = nullptr, *m_labShortcutProblem = nullptr;
    QKeySequenceEdit *m_keyShortcut = nullptr;
    QLineEdit *m_txtQuoteCommand = nullptr;
    QPushButton *m_cmdCopyCommand = nullptr;
    Shape *m_Line5 = nullptr, *m_Line6 = nullptr;

    // Page 1, quote marks.
    QLabel *m_Label1 = nullptr;
    QListWidget *m_lstPELKO = nullptr;
    QPushButton *m_cmdADD = nullptr, *m_cmdDEL = nullptr, *m_cmdITI = nullptr;

    // Page 2, rule lines.
    QLabel *m_Label2 = nullptr, *m_Label3 = nullptr, *m_labLINE = nullptr;
    QListWidget *m_lstLINE = nullptr;
    QPushButton *m_cmdADD_L = nullptr, *m_cmdDEL_L = nullptr, *m_cmdITI_L = nullptr;
    Shape *m_Line1 = nullptr, *m_Line2 = nullptr;
    QLineEdit *m_txtLINE = nullptr;
};

} // namespace pelko
