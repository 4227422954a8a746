// The key that quotes from anywhere: how QuoteShortcut keeps it in the store, binds it and
// tells once about keys it cannot have, and the key field of the settings dialog's general
// page, on a fake GlobalShortcut.

#include "app/quoteshortcut.h"
#include "desktop/fallbackshortcut.h"
#include "settings/settingsstore.h"
#include "settingsdialog/frmset.h"
#include "support/fakedialogs.h"
#include "support/fakeglobalshortcut.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

const QKeySequence CtrlAltQ(u"Ctrl+Alt+Q"_s);
const QKeySequence CtrlAltW(u"Ctrl+Alt+W"_s);
const QString TakenLine = u"他のプログラムが使っています。"_s;
const QString UnsupportedLine = u"このデスクトップでは使えません。"_s;

// One run of the program: a store on a file that outlives it, the shortcut and its binder.
class Run
{
public:
    // With offered false the shortcut is built on a null pointer, which stands for a desktop with
    // no way to bind. binder then stays null, so a test of that case must not go through it.
    explicit Run(const QString &storeFile, bool offered = true, QList<QKeySequence> taken = {})
        : store(storeFile)
    {
        std::unique_ptr<FakeGlobalShortcut> fake;
        if (offered) {
            fake = std::make_unique<FakeGlobalShortcut>();
            fake->taken = std::move(taken);
            // The bare pointer is taken before the move below hands the fake to the shortcut;
            // afterwards it is the tests' way to set up and read the fake.
            binder = fake.get();
        }
        shortcut = std::make_unique<QuoteShortcut>(store, std::move(fake));
    }

    SettingsStore store;
    FakeGlobalShortcut *binder = nullptr;
    std::unique_ptr<QuoteShortcut> shortcut;
};

// The settings dialog over a run, with a quote mark and a rule line in its lists.
class DialogRun : public Run
{
public:
    using Run::Run;

    // Each call builds a new dialog and only then destroys the one before, so a second opening has
    // to fill its fields anew. Pointers to children of the earlier dialog are dead after it.
    frmSET &open()
    {
        dialog = std::make_unique<frmSET>(&owner, QStringList{u">"_s}, QStringList{u"-"_s}, store, dialogs,
                                          shortcut.get());
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qWarning("the dialog was not shown");
        return *dialog;
    }
    // Ends the whole test program when there is no child of that name and type, so that callers
    // can use the result without a null check.
    template<typename T = QWidget> T *child(const QString &name) const
    {
        T *found = dialog->findChild<T *>(name);
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }
    QKeySequenceEdit *keyField() const { return child<QKeySequenceEdit>(u"keyShortcut"_s); }
    // The problem line and the command to bind instead, or an empty text when they are hidden.
    QString problemShown() const
    {
        auto *line = child<QLabel>(u"labShortcutProblem"_s);
        // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also be
        // false because of a hidden parent. The command counts as shown when both its text field
        // and its copy button are.
        const bool command =
            !child(u"txtQuoteCommand"_s)->isHidden() && !child(u"cmdCopyCommand"_s)->isHidden();
        // A shown line without the command, or a command without the line, gives a text that
        // equals none of the expected ones, so the failing comparison names the disagreement.
        if (line->isHidden() != !command)
            return u"<line and command disagree>"_s;
        return line->isHidden() ? QString() : line->text();
    }
    void click(const QString &name) { QTest::mouseClick(child(name), Qt::LeftButton); }

    QWidget owner;
    FakeDialogs dialogs;
    std::unique_ptr<frmSET> dialog;
};

} // namespace

// A restart of the program is played by making a second Run or SettingsStore on the same file. The
// fallback tests use neither: they drive FallbackShortcut alone, with two fakes.
class TestQuoteShortcut : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void keysRoundTripThroughTheStore_data();
    void keysRoundTripThroughTheStore();
    void nothingStoredBindsNothing();
    void activationIsPassedOn();
    void takenKeysAreToldOnce();
    void noWayToBindIsToldOnce();
    void lateAnswerIsTold();
    void toldInTheDialogIsNotToldAgain();

    void fallbackToTheNextWay();
    void fallbackStopsAtTheFirstThatHolds();
    void fallbackKeepsTakenKeysTaken();

    void fieldShowsTheStoredKeys();
    void okStoresAndBindsAtOnce();
    void okWithAClearedField();
    void cancelChangesNothing();
    void takenKeysInTheField();
    void takenAtStartUpShownOnOpening();
    void noWayToBindInTheDialog();
    void copyButtonCopiesTheCommand();
    void onlyOneCombination();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_storeFile;
};

// Qt Test calls this before each test function and each data row. Assigning the new folder deletes
// the former one with its file, so no keys and no record of what was told pass from one test to
// the next.
void TestQuoteShortcut::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_storeFile = m_dir->filePath(u"Pelko.ini"_s);
}

void TestQuoteShortcut::keysRoundTripThroughTheStore_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("stored");
    QTest::newRow("ctrl alt letter") << CtrlAltQ << u"Ctrl+Alt+Q"_s;
    QTest::newRow("meta shift digit") << QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_1) << u"Meta+Shift+1"_s;
    QTest::newRow("function key") << QKeySequence(Qt::Key_F9) << u"F9"_s;
    // No keys are stored as an empty text, not as an absent entry; the default that the test reads
    // with tells the two apart.
    QTest::newRow("none") << QKeySequence() << QString();
}

void TestQuoteShortcut::keysRoundTripThroughTheStore()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, stored);
    {
        // Written through a store of its own that is gone before the reading begins, so that the
        // values below must come from the file.
        SettingsStore store(m_storeFile);
        QuoteShortcut::storeKeys(store, keys);
        QVERIFY(store.sync());
    }
    SettingsStore store(m_storeFile);
    // The portable form, whatever the language of the desktop.
    QCOMPARE(store.ReadSetting(u"System"_s, u"QuoteShortcut"_s, u"<missing>"_s), stored);
    QCOMPARE(QuoteShortcut::storedKeys(store), keys);
}

void TestQuoteShortcut::nothingStoredBindsNothing()
{
    Run run(m_storeFile);
    QSignalSpy notices(run.shortcut.get(), &QuoteShortcut::notice);
    run.shortcut->bindStored();
    // One bind with the empty sequence is expected rather than none, and it ends in Released.
    QCOMPARE(run.binder->binds, QList<QKeySequence>{QKeySequence()});
    QCOMPARE(run.shortcut->state(), GlobalShortcut::State::Released);
    QCOMPARE(notices.size(), 0);
}

void TestQuoteShortcut::activationIsPassedOn()
{
    Run run(m_storeFile);
    QuoteShortcut::storeKeys(run.store, CtrlAltQ);
    QSignalSpy activated(run.shortcut.get(), &QuoteShortcut::activated);
    run.shortcut->bindStored();
    QCOMPARE(run.binder->heldKeys(), CtrlAltQ);
    run.binder->press();
    QCOMPARE(activated.size(), 1);
}

// Five starts on one file: taken, taken, taken, free, taken. Only the first and the last give a
// notice. Each start has new objects, so the memory of having told must survive in the store file.
void TestQuoteShortcut::takenKeysAreToldOnce()
{
    {
        SettingsStore store(m_storeFile);
        QuoteShortcut::storeKeys(store, CtrlAltQ);
        QVERIFY(store.sync());
    }
    // Gives the text of the first notice, or an empty string when there was none. The Run ends
    // with the call and nothing here syncs its store, so what it recorded has to be in the file by
    // then.
    auto startOnce = [this](QList<QKeySequence> taken) {
        Run run(m_storeFile, true, std::move(taken));
        QSignalSpy notices(run.shortcut.get(), &QuoteShortcut::notice);
        run.shortcut->bindStored();
        return notices.isEmpty() ? QString() : notices.first().first().toString();
    };
    const QString first = startOnce({CtrlAltQ});
    QVERIFY2(first.contains(CtrlAltQ.toString(QKeySequence::NativeText)), qPrintable(first));
    QVERIFY(first.contains(u"pelko --quote"_s));
    // Taken again at the next starts: nothing more is said.
    QCOMPARE(startOnce({CtrlAltQ}), QString());
    QCOMPARE(startOnce({CtrlAltQ}), QString());
    // Once the keys were had, a later taking is news again.
    QCOMPARE(startOnce({}), QString());
    QVERIFY(!startOnce({CtrlAltQ}).isEmpty());
}

// Two starts without a binder. The keys are stored in the first only; the second finds them in the
// file, along with the record that the user was told, and stays silent.
void TestQuoteShortcut::noWayToBindIsToldOnce()
{
    for (int start = 1; start <= 2; ++start) {
        Run run(m_storeFile, false);
        if (start == 1)
            QuoteShortcut::storeKeys(run.store, CtrlAltQ);
        QSignalSpy notices(run.shortcut.get(), &QuoteShortcut::notice);
        run.shortcut->bindStored();
        QCOMPARE(run.shortcut->state(), GlobalShortcut::State::Unsupported);
        QCOMPARE(notices.size(), start == 1 ? 1 : 0);
        run.store.sync();
    }
}

void TestQuoteShortcut::lateAnswerIsTold()
{
    Run run(m_storeFile, true);
    // Set before bindStored(), so that the bind returns with Pending. A notice at that point would
    // be too early, since the keys may still be granted; it has to come with answer().
    run.binder->pending = true;
    QuoteShortcut::storeKeys(run.store, CtrlAltQ);
    QSignalSpy notices(run.shortcut.get(), &QuoteShortcut::notice);
    run.shortcut->bindStored();
    QCOMPARE(run.shortcut->state(), GlobalShortcut::State::Pending);
    QCOMPARE(notices.size(), 0);
    run.binder->answer(GlobalShortcut::State::Unsupported);
    QCOMPARE(notices.size(), 1);
}

void TestQuoteShortcut::toldInTheDialogIsNotToldAgain()
{
    Run run(m_storeFile, true, {CtrlAltW});
    QSignalSpy notices(run.shortcut.get(), &QuoteShortcut::notice);
    // The true marks the failure as already shown in the dialog: no notice follows, and the
    // telling is recorded all the same, which the second Run below checks.
    run.shortcut->apply(CtrlAltW, true);
    QCOMPARE(run.shortcut->state(), GlobalShortcut::State::Taken);
    QCOMPARE(notices.size(), 0);
    // Nor at the next start.
    QuoteShortcut::storeKeys(run.store, CtrlAltW);
    run.store.sync();
    Run next(m_storeFile, true, {CtrlAltW});
    QSignalSpy later(next.shortcut.get(), &QuoteShortcut::notice);
    next.shortcut->bindStored();
    QCOMPARE(later.size(), 0);
}

namespace {

// Two ways to bind: the first as a portal that answers later, the second as a key grab.
struct TwoWays
{
    // The bare pointers stay good after the vector is moved: the move changes the owner, not the
    // addresses of the fakes. Only the first way is pending, so the second answers at once when
    // asked.
    TwoWays()
    {
        std::vector<std::unique_ptr<GlobalShortcut>> candidates;
        candidates.push_back(std::make_unique<FakeGlobalShortcut>());
        candidates.push_back(std::make_unique<FakeGlobalShortcut>());
        first = static_cast<FakeGlobalShortcut *>(candidates[0].get());
        second = static_cast<FakeGlobalShortcut *>(candidates[1].get());
        first->pending = true;
        both = std::make_unique<FallbackShortcut>(std::move(candidates));
    }
    FakeGlobalShortcut *first, *second;
    std::unique_ptr<FallbackShortcut> both;
};

} // namespace

// Follows one bind through both ways: the first answers Pending, then Unsupported; the second is
// asked and holds the keys, so the whole ends in Held. While the first is undecided the second
// must not be touched.
void TestQuoteShortcut::fallbackToTheNextWay()
{
    TwoWays ways;
    QSignalSpy states(ways.both.get(), &GlobalShortcut::stateChanged);
    QSignalSpy activated(ways.both.get(), &GlobalShortcut::activated);
    QCOMPARE(ways.both->bind(CtrlAltQ), GlobalShortcut::State::Pending);
    QVERIFY(ways.second->binds.isEmpty());
    // The portal binds nothing: the grab is asked next.
    ways.first->answer(GlobalShortcut::State::Unsupported);
    QCOMPARE(ways.second->binds, QList<QKeySequence>{CtrlAltQ});
    QCOMPARE(ways.both->state(), GlobalShortcut::State::Held);
    QCOMPARE(states.last().first().value<GlobalShortcut::State>(), GlobalShortcut::State::Held);
    // Only the way that holds the keys speaks for them.
    ways.first->press();
    QCOMPARE(activated.size(), 0);
    ways.second->press();
    QCOMPARE(activated.size(), 1);

    // New keys start again from the first way, and the grab lets the old ones go.
    ways.both->bind(CtrlAltW);
    // The last bind of the second way is the empty sequence and not the new keys: those wait until
    // the first way has answered again.
    QCOMPARE(ways.second->binds.last(), QKeySequence());
    QCOMPARE(ways.first->binds.last(), CtrlAltW);
    QCOMPARE(ways.both->state(), GlobalShortcut::State::Pending);
}

void TestQuoteShortcut::fallbackStopsAtTheFirstThatHolds()
{
    TwoWays ways;
    ways.both->bind(CtrlAltQ);
    ways.first->answer(GlobalShortcut::State::Held);
    QCOMPARE(ways.both->state(), GlobalShortcut::State::Held);
    QVERIFY(ways.second->binds.isEmpty());
    QCOMPARE(ways.both->bind(QKeySequence()), GlobalShortcut::State::Released);
}

// A way that cannot bind at all is passed over, and Taken from the way after it stands as the
// result. Unsupported is left for the case where no way works, since the dialog has a different
// line for each.
void TestQuoteShortcut::fallbackKeepsTakenKeysTaken()
{
    TwoWays ways;
    ways.first->pending = false;
    ways.first->unsupported = true;
    ways.second->taken = {CtrlAltQ};
    QCOMPARE(ways.both->bind(CtrlAltQ), GlobalShortcut::State::Taken);
    QCOMPARE(ways.both->probe(CtrlAltQ), GlobalShortcut::Availability::Taken);
    // No way at all: Unsupported.
    ways.second->unsupported = true;
    QCOMPARE(ways.both->bind(CtrlAltW), GlobalShortcut::State::Unsupported);
}

void TestQuoteShortcut::fieldShowsTheStoredKeys()
{
    DialogRun run(m_storeFile);
    QuoteShortcut::storeKeys(run.store, CtrlAltQ);
    run.shortcut->bindStored();
    run.open();
    QCOMPARE(run.keyField()->keySequence(), CtrlAltQ);
    QCOMPARE(run.problemShown(), QString());
    // On the general page, below the rows that were there, in the dialog's font.
    QCOMPARE(run.keyField()->parentWidget()->objectName(), u"picTAB_Page_0"_s);
    QVERIFY(run.keyField()->y() > run.child(u"txtSpace"_s)->geometry().bottom());
    QCOMPARE(run.keyField()->font(), run.dialog->font());
    QVERIFY(run.keyField()->isClearButtonEnabled());
}

void TestQuoteShortcut::okStoresAndBindsAtOnce()
{
    DialogRun run(m_storeFile);
    QuoteShortcut::storeKeys(run.store, CtrlAltQ);
    run.shortcut->bindStored();
    run.open();
    run.keyField()->setKeySequence(CtrlAltW);
    run.click(u"cmdOK"_s);

    QCOMPARE(run.binder->heldKeys(), CtrlAltW);
    QCOMPARE(run.binder->binds.last(), CtrlAltW);
    // A second store on the file shows that OK wrote the keys out; the test itself calls no sync.
    SettingsStore reread(m_storeFile);
    QCOMPARE(reread.ReadSetting(u"System"_s, u"QuoteShortcut"_s, QString()), u"Ctrl+Alt+W"_s);

    // The next opening shows the new keys.
    run.open();
    QCOMPARE(run.keyField()->keySequence(), CtrlAltW);
}

void TestQuoteShortcut::okWithAClearedField()
{
    DialogRun run(m_storeFile);
    QuoteShortcut::storeKeys(run.store, CtrlAltQ);
    run.shortcut->bindStored();
    run.open();
    run.keyField()->clear();
    run.click(u"cmdOK"_s);

    QCOMPARE(run.shortcut->state(), GlobalShortcut::State::Released);
    QCOMPARE(run.binder->binds.last(), QKeySequence());
    SettingsStore reread(m_storeFile);
    QCOMPARE(reread.ReadSetting(u"System"_s, u"QuoteShortcut"_s, u"<missing>"_s), QString());
}

void TestQuoteShortcut::cancelChangesNothing()
{
    DialogRun run(m_storeFile);
    QuoteShortcut::storeKeys(run.store, CtrlAltQ);
    run.store.sync();
    run.shortcut->bindStored();
    // Counted after bindStored(), so the comparison below fails on a bind that the editing or the
    // cancel button adds. Probes do not count, as the fake keeps them in a separate list.
    const qsizetype binds = run.binder->binds.size();
    run.open();
    run.keyField()->setKeySequence(CtrlAltW);
    run.click(u"cmdCAN"_s);

    QVERIFY(!run.dialog->isVisible());
    QCOMPARE(run.binder->binds.size(), binds);
    QCOMPARE(run.binder->heldKeys(), CtrlAltQ);
    QCOMPARE(run.shortcut->keys(), CtrlAltQ);
    QCOMPARE(run.store.ReadSetting(u"System"_s, u"QuoteShortcut"_s, QString()), u"Ctrl+Alt+Q"_s);
}

void TestQuoteShortcut::takenKeysInTheField()
{
    DialogRun run(m_storeFile, true, {CtrlAltW});
    run.open();
    QCOMPARE(run.problemShown(), QString());
    run.keyField()->setKeySequence(CtrlAltW);
    QCOMPARE(run.binder->probes.last(), CtrlAltW);
    QCOMPARE(run.problemShown(), TakenLine);
    QCOMPARE(run.child<QLineEdit>(u"txtQuoteCommand"_s)->text(), u"pelko --quote"_s);
    QVERIFY(run.child<QLineEdit>(u"txtQuoteCommand"_s)->isReadOnly());
    // Free keys take the line away again, and so does an empty field.
    run.keyField()->setKeySequence(CtrlAltQ);
    QCOMPARE(run.problemShown(), QString());
    run.keyField()->setKeySequence(CtrlAltW);
    run.keyField()->clear();
    QCOMPARE(run.problemShown(), QString());

    // Kept with OK anyway: stored, tried, and not told once more in a box.
    run.keyField()->setKeySequence(CtrlAltW);
    QSignalSpy notices(run.shortcut.get(), &QuoteShortcut::notice);
    run.click(u"cmdOK"_s);
    QCOMPARE(run.shortcut->state(), GlobalShortcut::State::Taken);
    QCOMPARE(notices.size(), 0);
    QCOMPARE(run.store.ReadSetting(u"System"_s, u"QuoteShortcut"_s, QString()), u"Ctrl+Alt+W"_s);
}

// The field is not touched here: the line has to come from the failed bind at the start, not from
// an edit.
void TestQuoteShortcut::takenAtStartUpShownOnOpening()
{
    DialogRun run(m_storeFile, true, {CtrlAltQ});
    QuoteShortcut::storeKeys(run.store, CtrlAltQ);
    run.shortcut->bindStored();
    run.open();
    QCOMPARE(run.problemShown(), TakenLine);
}

// binder is null in this run. An empty field is no problem even with no way to bind; keys in it
// are, at once and again at the next opening. OK stores them nevertheless.
void TestQuoteShortcut::noWayToBindInTheDialog()
{
    DialogRun run(m_storeFile, false);
    run.open();
    QCOMPARE(run.problemShown(), QString());
    run.keyField()->setKeySequence(CtrlAltQ);
    QCOMPARE(run.problemShown(), UnsupportedLine);
    run.click(u"cmdOK"_s);
    QCOMPARE(run.store.ReadSetting(u"System"_s, u"QuoteShortcut"_s, QString()), u"Ctrl+Alt+Q"_s);
    run.open();
    QCOMPARE(run.problemShown(), UnsupportedLine);
}

void TestQuoteShortcut::copyButtonCopiesTheCommand()
{
    DialogRun run(m_storeFile, true, {CtrlAltW});
    run.open();
    // The copy button is shown only while there is a problem, so taken keys are entered first. The
    // clipboard is then given another text, so that one left there earlier cannot pass for the
    // button's work.
    run.keyField()->setKeySequence(CtrlAltW);
    QGuiApplication::clipboard()->setText(u"something else"_s);
    run.click(u"cmdCopyCommand"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"pelko --quote"_s);
}

// QKeySequenceEdit by itself gathers up to four combinations and finishes after a pause. Left so,
// the second press would give Ctrl+Alt+Q, Ctrl+Alt+W; the field must show Ctrl+Alt+W alone.
void TestQuoteShortcut::onlyOneCombination()
{
    DialogRun run(m_storeFile);
    run.open();
    run.keyField()->setFocus();
    QTest::keyClick(run.keyField(), Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(run.keyField()->keySequence(), CtrlAltQ);
    // Checked at once, not a second later when the plain edit would end its recording.
    QCOMPARE(run.binder->probes, QList<QKeySequence>{CtrlAltQ});
    // A second press replaces the first: one combination, the last one pressed.
    QTest::keyClick(run.keyField(), Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(run.keyField()->keySequence(), CtrlAltW);
    QTest::keyClick(run.keyField(), Qt::Key_F9);
    QCOMPARE(run.keyField()->keySequence(), QKeySequence(Qt::Key_F9));
}

QTEST_MAIN(TestQuoteShortcut)
#include "tst_quoteshortcut.moc"
