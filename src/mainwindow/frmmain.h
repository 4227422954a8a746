#pragma once

#include "commands/quotecommand.h"
#include "pickers/colorpicker.h"
#include "platform/platform.h"

#include <QHash>
#include <QSet>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace pelko {

class PictureBox;
class PictureButton;
class SettingsStore;
class Shape;
struct WindowKey;

// The main window: owner of every choice the quote command uses, the tray icon and the
// two pop-up menus. Call startUp() once after construction; closing it runs shutDown()
// and emits closed(), which ends the program.
class frmMAIN : public QWidget
{
    Q_OBJECT

public:
    frmMAIN(SettingsStore &store, Platform platform, QWidget *parent = nullptr);
    ~frmMAIN() override;

    // Where startUp() puts the window: as the store says ("Visible"), in the tray, or shown.
    enum class StartPlace { AsStored, Tray, Window };
    // Restores the lists and the state kept in the store, then shows the window or puts
    // it in the tray. A loading step that fails stops the loading quietly; the window is
    // then shown rather than left unreachable, as it is when there is no tray.
    void startUp(StartPlace place = StartPlace::AsStored);
    // How shutDown() tells of settings that cannot be saved: in a message box, or, when the
    // program is ended from outside (a signal, the end of the session) and nobody may be
    // there to close a box, on standard error.
    enum class SaveFailureReport { MessageBox, StandardError };
    // Saves the "Window" keys and removes the tray icon; only the first call acts.
    void shutDown(SaveFailureReport report = SaveFailureReport::MessageBox);
    // Writes the "Window" keys (after a stopped start-up, the position, those the user changed
    // and the one that stopped it; the others keep their stored values) and saves the store;
    // true when the file holds them.
    bool saveState();
    // At logout, when the session asks the program to keep its data: saves as saveState() does;
    // a save that fails is told in a message box when mayInteract() (asked only then) allows,
    // else on standard error. The window stays usable, as the logout may yet be cancelled.
    void saveAtLogout(const std::function<bool()> &mayInteract);

    QuoteChoices currentChoices() const;
    bool isInTray() const;
    // A second start of the program asks for this: back from the tray as "タスクトレイから出す"
    // brings it, or, when shown, raised and activated.
    void bringToFront();

    // Runs the quote command as a click on the tray icon does: the icon flashes, then the
    // clipboard is quoted, with the confirmation when it is asked for. decided learns the
    // outcome before any message box opens; Busy when a run is already under way (that run
    // goes on, this one is dropped) or the window has shut down.
    void quoteFromTray(std::function<void(QuoteOutcome)> decided = {});

    // The settings dialog is opened through this; until one is set, the settings button
    // and menu item do nothing beyond their focus rule.
    void setSettingsDialog(std::function<void()> showModally) { m_showSettings = std::move(showModally); }

    // The quote marks and rule lines of the two drop-downs, without the none entry: what the
    // settings dialog edits. showSavedLists() refills the drop-downs with what it saved.
    QStringList quoteMarks() const;
    QStringList ruleLines() const;
    void showSavedLists(const QStringList &marks, const QStringList &lines);
    // The decoration text box at index (0 to 11), or nullptr.
    QLineEdit *txtTag(int index) const;
    // The index, as text, of the face box that the font list writes into: that of the
    // face button pressed last.
    QString Tag() const { return m_Tag; }
    QMenu *fileMenu() const { return m_mnuFILE; }
    QMenu *helpMenu() const { return m_mnuHELP; }

    // The tray icon, shown with the window's icon.
    void TrayIconAdd();
    void TrayIconDelete();
    // Shows the alternate picture for 200 ms without blocking, restores the normal one,
    // then runs then.
    void TrayIconFlash(std::function<void()> then);
    // Told once a run when "タスクトレイに入れる" finds no tray host.
    static QString noTrayMessage();

signals:
    // Shut-down has run; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Once per failure: see saveFailureIsNews().
    void tellSaveFailure(SaveFailureReport report);
    void buildControls();
    void buildMenus();
    void setTabOrderChain();
    bool runStartUpSteps(std::optional<bool> &visible);
    void keepOnScreen();
    void layOutPanel();
    // The decoration panel's controls below its headings: shown only while it is open.
    QList<QWidget *> panelControls() const;
    void focusMainButton();

    void cmdDO_Click();
    void cmdTest_Click();
    void chkTag_Click();
    void cmdTag_Click(int index);
    void cmdTool_Click(int index);
    void trayLeftPressed();
    void trayAvailabilityChanged(bool available);
    void finishStartInTray();
    void tellOfMissingTray();
    void mnuPROP_Click();
    void mnuTRAY_Click();
    void mnuEND_Click();
    void mnuDOC_Click();
    void mnuVEXA_Click();
    void mnuABOUT_Click();
    // Every "Window" key with the text its control holds, in the order they are saved.
    QList<std::pair<QString, QString>> savedState() const;
    // The control that shows a "Window" key that holds a quote choice.
    QWidget *boundControl(const WindowKey &key) const;

    SettingsStore &m_store;
    Platform m_platform;
    ColorPicker m_cmlogMain;
    QString m_Tag;
    bool m_picking = false;
    std::function<void()> m_showSettings;
    bool m_busy = false;
    bool m_shutDown = false;
    bool m_toldOfMissingTray = false;
    // The "Window" keys whose controls start-up set from the store, the key whose stored value
    // stopped it (empty when it went through), and what every control held when it ended.
    QSet<QString> m_restored;
    QString m_unreadableKey;
    QHash<QString, QString> m_startState;

    Shape *m_Shape1 = nullptr;
    std::array<PictureButton *, 3> m_cmdTool{};
    QLabel *m_Label1 = nullptr, *m_Label2 = nullptr, *m_Label3 = nullptr;
    QComboBox *m_cmbMAIN = nullptr, *m_cmbLINE = nullptr, *m_cmbSTYLE = nullptr;
    QCheckBox *m_chkTag = nullptr;
    Shape *m_shpTag = nullptr;
    std::array<QLabel *, 7> m_labTag{};
    std::array<QLineEdit *, 12> m_txtTag{};
    std::array<QPushButton *, 6> m_cmdTag{};
    std::array<QCheckBox *, 3> m_chkB{}, m_chkI{}, m_chkU{}, m_chkS{};
    Shape *m_Line1 = nullptr, *m_Line2 = nullptr;
    QCheckBox *m_chkBR = nullptr;
    QPushButton *m_cmdTest = nullptr;
    PictureButton *m_cmdDO = nullptr;
    QPlainTextEdit *m_txtMAIN = nullptr;
    PictureBox *m_imgB = nullptr;

    QMenu *m_mnuFILE = nullptr, *m_mnuHELP = nullptr;
};

} // namespace pelko
