#include "desktop/qt/qttray.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QSystemTrayIcon>

using namespace pelko;
using namespace Qt::StringLiterals;

// Tray hosts that come and go: a panel that crashes or restarts, or starts after the program.
class TestTrayHosts : public QObject
{
    Q_OBJECT

private slots:
    void hostLostWhileInTray();
    void hostLostWhileShown();
    void hostBackAfterLoss();
    void lateHost();
    void noHostToldOnce();
    void startWaitsForTheTrayAnswer_data();
    void startWaitsForTheTrayAnswer();
    void qtTrayWaitsForAHost();
    void qtTrayKeepsToItsRoute_data();
    void qtTrayKeepsToItsRoute();

private:
    static void startInTray(WindowFixture &f);
    static void clickToTray(WindowFixture &f);
};

void TestTrayHosts::startInTray(WindowFixture &f)
{
    f.write({u"Window/Visible=False"_s});
    f.start();
    QVERIFY(f.window->isInTray());
    f.tray.calls.clear();
}

void TestTrayHosts::clickToTray(WindowFixture &f)
{
    QTest::mouseClick(f.child<QWidget>(u"cmdTool_1"_s), Qt::LeftButton);
}

void TestTrayHosts::hostLostWhileInTray()
{
    WindowFixture f;
    startInTray(f);

    f.tray.setAvailable(false);

    // At once, without a box to wait for: the window is all that is left to reach.
    QVERIFY(f.window->isVisible());
    QVERIFY(!f.window->isInTray());
    QCOMPARE(f.tray.calls, QStringList{u"remove"_s});
    QVERIFY(f.dialogs.messages.isEmpty());
    // Closing it later saves it as shown, so that the next start shows it too.
    f.closeWindow();
    QCOMPARE(f.read(u"Window"_s, u"Visible"_s), u"True"_s);
}

void TestTrayHosts::hostLostWhileShown()
{
    WindowFixture f;
    frmMAIN &w = f.start();
    QVERIFY(w.isVisible());
    f.tray.calls.clear();

    f.tray.setAvailable(false);

    QVERIFY(w.isVisible());
    QVERIFY(f.tray.calls.isEmpty());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestTrayHosts::hostBackAfterLoss()
{
    WindowFixture f;
    startInTray(f);
    f.tray.setAvailable(false);
    f.tray.calls.clear();

    f.tray.setAvailable(true);

    // The window the user now sees does not vanish by itself; the tray works again.
    QVERIFY(f.window->isVisible());
    QVERIFY(f.tray.calls.isEmpty());
    clickToTray(f);
    QVERIFY(f.window->isInTray());
    QCOMPARE(f.tray.calls, QStringList{u"add"_s});
}

void TestTrayHosts::lateHost()
{
    WindowFixture f;
    f.tray.available = false;
    f.write({u"Window/Visible=False"_s});
    frmMAIN &w = f.start();
    // Started for the tray before the panel: shown, since there is no tray yet.
    QVERIFY(w.isVisible());

    f.tray.setAvailable(true);
    QVERIFY(w.isVisible());
    clickToTray(f);

    QVERIFY(w.isHidden());
    QVERIFY(w.isInTray());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestTrayHosts::noHostToldOnce()
{
    WindowFixture f;
    f.tray.available = false;
    frmMAIN &w = f.start();

    clickToTray(f);
    QVERIFY(w.isVisible());
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt, frmMAIN::noTrayMessage());
    QCOMPARE(f.dialogs.messages[0].buttons, Dialogs::Buttons::Ok);
    QVERIFY(frmMAIN::noTrayMessage().contains(u"タスクトレイ"_s));

    clickToTray(f);
    QVERIFY(w.isVisible());
    QCOMPARE(f.dialogs.messages.size(), 1);
}

void TestTrayHosts::startWaitsForTheTrayAnswer_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("shownAtOnce");
    QTest::addColumn<bool>("inTray");

    QTest::newRow("tray start, host found") << u"False"_s << true << false << true;
    // No answer in time comes as "no tray": the window must be reachable.
    QTest::newRow("tray start, no host") << u"False"_s << false << false << false;
    QTest::newRow("window start, host found") << u"True"_s << true << true << false;
    QTest::newRow("window start, no host") << u"True"_s << false << true << false;
}

void TestTrayHosts::startWaitsForTheTrayAnswer()
{
    QFETCH(QString, stored);
    QFETCH(bool, answer);
    QFETCH(bool, shownAtOnce);
    QFETCH(bool, inTray);

    WindowFixture f;
    f.tray.available = false;
    f.tray.known = false;
    f.write({u"Window/Visible="_s + stored});
    frmMAIN &w = f.start();

    QCOMPARE(w.isVisible(), shownAtOnce);
    QVERIFY(!w.isInTray());
    QVERIFY(f.tray.calls.isEmpty());

    f.tray.answer(answer);

    QCOMPARE(w.isVisible(), !inTray);
    QCOMPARE(w.isInTray(), inTray);
    QCOMPARE(f.tray.shown, inTray);
    QVERIFY(f.dialogs.messages.isEmpty());
    // A later loss of the host still brings the window back.
    f.tray.setAvailable(false);
    QVERIFY(w.isVisible());
}

void TestTrayHosts::qtTrayWaitsForAHost()
{
    QtTray tray{QIcon(), QIcon(), TrayHostWatcher::Source::Nothing};
    QSignalSpy changes(&tray, &Tray::availabilityChanged);
    QVERIFY(!tray.isAvailable());

    // Without a host no QSystemTrayIcon is made: Qt would settle on its route for good.
    tray.add();
    QVERIFY(!tray.isShown());
    QVERIFY(!tray.findChild<QSystemTrayIcon *>());

    tray.hosts().setStatusNotifierHost(true);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QVERIFY(tray.isAvailable());
    tray.add();
    QVERIFY(tray.isShown());
    QVERIFY(tray.findChild<QSystemTrayIcon *>());

    // The panel ends: the icon went with it.
    tray.hosts().setStatusNotifierHost(false);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
    QVERIFY(!tray.isAvailable());
    QVERIFY(!tray.isShown());
}

void TestTrayHosts::qtTrayKeepsToItsRoute_data()
{
    QTest::addColumn<bool>("statusNotifierFirst");
    QTest::newRow("StatusNotifierItem, then only XEmbed") << true;
    QTest::newRow("XEmbed, then only StatusNotifierItem") << false;
}

void TestTrayHosts::qtTrayKeepsToItsRoute()
{
    // Qt keeps the route the first icon took; a host of the other kind cannot show it.
    QFETCH(bool, statusNotifierFirst);
    QtTray tray{QIcon(), QIcon(), TrayHostWatcher::Source::Nothing};
    if (statusNotifierFirst)
        tray.hosts().setStatusNotifierHost(true);
    else
        tray.hosts().setXEmbedHost(true);
    tray.add();
    QVERIFY(tray.isShown());
    QSignalSpy changes(&tray, &Tray::availabilityChanged);

    if (statusNotifierFirst) {
        tray.hosts().setXEmbedHost(true);
        tray.hosts().setStatusNotifierHost(false);
    } else {
        tray.hosts().setStatusNotifierHost(true);
        tray.hosts().setXEmbedHost(false);
    }

    QVERIFY(!tray.isAvailable());
    QVERIFY(!tray.isShown());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), false);
}

QTEST_MAIN(TestTrayHosts)
#include "tst_trayhosts.moc"
