#pragma once

// A main window on a store of its own and fake platform services, for the widget tests.

#include "mainwindow/frmmain.h"
#include "settings/settingsstore.h"
#include "support/fakeclipboard.h"
#include "support/fakecolorchooser.h"
#include "support/fakedialogs.h"
#include "support/fakefontfamilies.h"
#include "support/fakeshell.h"
#include "support/faketray.h"
#include "support/storeentries.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class WindowFixture
{
public:
    WindowFixture()
        : m_storeFile(m_dir.filePath(QStringLiteral("Pelko.ini")))
    {
        openStore();
    }
    ~WindowFixture() { closeWindow(); }

    // Entries "Section/Key=value" written before start-up.
    void write(const QStringList &entries) { pelko::test::writeStoreEntries(*store, entries); }

    pelko::frmMAIN &start()
    {
        window = std::make_unique<pelko::frmMAIN>(
            *store, pelko::Platform{dialogs, clipboard, shell, tray, colorChooser, fontFamilies});
        window->startUp();
        return *window;
    }

    // Closes the window as the user would and opens the store afresh, as the next run does.
    void closeAndReopenStore()
    {
        closeWindow();
        openStore();
    }

    void closeWindow()
    {
        if (window) {
            window->close();
            window.reset();
        }
    }

    QString read(const QString &section, const QString &key) const
    {
        return store->ReadSetting(section, key, QStringLiteral("<missing>"));
    }

    template<typename T> T *child(const QString &name) const
    {
        T *found = window->findChild<T *>(name);
        if (!found)
            qWarning("no child %s", qPrintable(name));
        return found;
    }

    QTemporaryDir m_dir;
    QString m_storeFile;
    std::unique_ptr<pelko::SettingsStore> store;
    pelko::FakeDialogs dialogs;
    pelko::FakeClipboard clipboard;
    pelko::FakeShell shell;
    pelko::FakeTray tray;
    pelko::FakeColorChooser colorChooser;
    pelko::FakeFontFamilies fontFamilies;
    std::unique_ptr<pelko::frmMAIN> window;

private:
    void openStore()
    {
        store.reset();
        store = std::make_unique<pelko::SettingsStore>(m_storeFile);
    }
};

// Pixels of a length in twips on the tests' 96 DPI screen.
inline int px(int twips)
{
    return qRound(twips / 15.0);
}
