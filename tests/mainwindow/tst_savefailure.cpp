#include "mainwindow/frmmain.h"
#include "settingsdialog/frmset.h"
#include "support/windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A main window whose settings file lies in a folder that is a plain file: nothing can be
// saved there, not even by root, until unblock() takes the plain file away.
class BlockedWindow : public WindowFixture
{
public:
    BlockedWindow()
        : m_blocker(m_dir.filePath(u"config"_s))
        , m_file(m_blocker + u"/Pelko/Pelko.ini"_s)
    {
        block();
        store = std::make_unique<SettingsStore>(m_file);
    }

    bool block() { return QDir(m_blocker).removeRecursively() && writeBytes(m_blocker, "not a folder"); }
    bool unblock() { return QFile::remove(m_blocker); }
    QString failed() const { return u"設定を保存できませんでした。\n"_s + m_file; }
    QString warning() const { return u"pelko: cannot save the settings to "_s + m_file; }
    void okInTheSettingsDialog(frmMAIN &w)
    {
        frmSET dialog(&w, {u">"_s}, {u"_"_s}, *store, dialogs);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QWidget *>(u"cmdOK"_s), Qt::LeftButton);
    }

    QString m_blocker;
    QString m_file;
};

} // namespace

class TestSaveFailure : public QObject
{
    Q_OBJECT

private slots:
    void logout_data();
    void logout();
    void toldOnceUntilSaved();
    void toldAgainAfterTheStoreSavedOnItsOwn();
};

void TestSaveFailure::logout_data()
{
    QTest::addColumn<bool>("mayInteract");
    QTest::newRow("the session lets the program ask") << true;
    QTest::newRow("no interaction allowed") << false;
}

void TestSaveFailure::logout()
{
    QFETCH(bool, mayInteract);
    BlockedWindow f;
    frmMAIN &w = f.start();
    f.child<QLineEdit>(u"txtTag_0"_s)->setText(u"red"_s);
    int asked = 0;
    if (!mayInteract)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(f.warning()));

    w.saveAtLogout([&] {
        ++asked;
        return mayInteract;
    });

    QCOMPARE(asked, 1);
    if (mayInteract) {
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages[0].prompt, f.failed());
        QCOMPARE(f.dialogs.messages[0].icon, Dialogs::Icon::Warning);
    } else {
        QVERIFY(f.dialogs.messages.isEmpty());
    }
    // The logout may yet be cancelled: the window goes on, and a later save keeps the choice.
    QVERIFY(w.isVisible());
    QVERIFY(f.unblock());
    f.closeWindow();
    QCOMPARE(f.dialogs.messages.size(), mayInteract ? 1 : 0);
    SettingsStore onDisk(f.m_file);
    QCOMPARE(onDisk.ReadSetting(u"Window"_s, u"TagData_0"_s, QString()), u"red"_s);
}

void TestSaveFailure::toldOnceUntilSaved()
{
    BlockedWindow f;
    frmMAIN &w = f.start();
    // The settings dialog's OK fails and says so ...
    f.okInTheSettingsDialog(w);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt, f.failed());
    // ... the same failure at logout is not told again, on any channel ...
    int asked = 0;
    w.saveAtLogout([&] {
        ++asked;
        return true;
    });
    QCOMPARE(asked, 0);
    QCOMPARE(f.dialogs.messages.size(), 1);
    // ... a save that succeeds ends it ...
    QVERIFY(f.unblock());
    w.saveAtLogout([] { return true; });
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(SettingsStore(f.m_file).ReadSetting(u"System"_s, u"MarksNo"_s, QString()), u"1"_s);
    // ... and a new failure, at the close, is told again.
    QVERIFY(f.block());
    f.child<QLineEdit>(u"txtTag_1"_s)->setText(u"blue"_s);
    f.closeWindow();
    QCOMPARE(f.dialogs.messages.size(), 2);
    QCOMPARE(f.dialogs.messages[1].prompt, f.failed());
}

void TestSaveFailure::toldAgainAfterTheStoreSavedOnItsOwn()
{
    BlockedWindow f;
    frmMAIN &w = f.start();
    f.okInTheSettingsDialog(w);
    QCOMPARE(f.dialogs.messages.size(), 1);
    // The store saves the pending changes on its own once the folder is back, with no window
    // asking for it ...
    QVERIFY(f.unblock());
    f.store->WriteSetting(u"Window"_s, u"TagData_5"_s, u"green"_s);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(SettingsStore(f.m_file).ReadSetting(u"Window"_s, u"TagData_5"_s, QString()), u"green"_s);
    // ... so a failure after that one is news.
    QVERIFY(f.block());
    f.child<QLineEdit>(u"txtTag_1"_s)->setText(u"blue"_s);
    f.closeWindow();
    QCOMPARE(f.dialogs.messages.size(), 2);
    QCOMPARE(f.dialogs.messages[1].prompt, f.failed());
}

QTEST_MAIN(TestSaveFailure)
#include "tst_savefailure.moc"
