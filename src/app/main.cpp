#include "app/commandline.h"
#include "app/quoteshortcut.h"
#include "app/remotequote.h"
#include "commandline/optionparser.h"
#include "desktop/dbus/applicationservice.h"
#include "desktop/qt/qtplatform.h"
#include "desktop/qt/translation.h"
#include "desktop/sessionplatform.h"
#include "desktop/shortcutbackend.h"
#include "desktop/signalbridge.h"
#include "desktop/singleinstance.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/settingsnotice.h"
#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"
#include "settingsdialog/frmset.h"
#include "version.h"
#include "widgets/pixelart.h"

#include <QApplication>
#include <QLocale>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const pelko::CommandLine commandLine = pelko::parseCommandLine(arguments);
    using Action = pelko::CommandLineAction;
    if (!commandLine.error.isEmpty()) {
        std::fputs(qUtf8Printable(pelko::usageErrorText(QStringLiteral("pelko"), commandLine.error)), stderr);
        return pelko::ExitBadArguments;
    }
    if (commandLine.action == Action::Help)
        return pelko::writeStandardOutput(pelko::commandLineHelp(pelko::helpLanguageFromEnvironment()));
    if (commandLine.action == Action::Version)
        return pelko::writeStandardOutput(QStringLiteral("pelko " PELKO_VERSION "\n"));
    // Every start finds the running copy through its lock and socket in the user's private
    // runtime folder. Without one, a copy started anyway could be neither found nor reached,
    // and each --quote would leave another one behind.
    const pelko::RuntimeFolder runtime = pelko::privateRuntimeFolder();
    if (runtime.path.isEmpty()) {
        std::fprintf(stderr, "pelko: %s\n", qUtf8Printable(runtime.problem));
        return 1;
    }
    if (!runtime.notice.isEmpty())
        std::fprintf(stderr, "pelko: %s\n", qUtf8Printable(runtime.notice));
    if (commandLine.action == Action::Quote) {
        // Only a messenger: no display of its own, so that it works wherever the running
        // copy can be reached.
        QCoreApplication messenger(argc, argv);
        pelko::SingleInstance instance(QStringLiteral(PELKO_APP_ID), runtime.path);
        return pelko::quoteThroughRunningCopy(instance, QCoreApplication::applicationFilePath());
    }
    if (commandLine.action == Action::Quit) {
        QCoreApplication messenger(argc, argv);
        pelko::SingleInstance instance(QStringLiteral(PELKO_APP_ID), runtime.path);
        return pelko::quitRunningCopy(instance, QStringLiteral(PELKO_APP_ID));
    }

    // Chosen before QApplication reads it, and taken back afterwards so that the programs
    // Pelko opens (the browser) do not inherit it.
    const QByteArray platform = pelko::chooseQpaPlatform(
        qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    // Qt would abort with a long explanation; one line says it.
    // Qt's -platform and -display on the command line come before the environment.
    if (!pelko::displayLooksReachable(
            commandLine.qtPlatform.isEmpty() ? qgetenv("QT_QPA_PLATFORM") : commandLine.qtPlatform,
            commandLine.qtDisplay.isEmpty() ? qgetenv("DISPLAY") : commandLine.qtDisplay,
            qgetenv("WAYLAND_DISPLAY"))) {
        std::fputs("pelko: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)\n",
                   stderr);
        return 1;
    }

    QApplication app(argc, argv);
    if (!platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName(QStringLiteral("Pelko"));
    QApplication::setApplicationVersion(QStringLiteral(PELKO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(PELKO_APP_ID));
    // The program lives on in the tray with no window; closing the main window ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // One copy per user: a second start brings the running one to the front and ends.
    pelko::SingleInstance instance(QStringLiteral(PELKO_APP_ID), runtime.path);
    const pelko::SingleInstance::Role role = instance.start();
    if (!instance.problem().isEmpty())
        std::fprintf(stderr, "pelko: %s\n", qUtf8Printable(instance.problem()));
    if (role == pelko::SingleInstance::Role::Secondary)
        return 0;
    if (role == pelko::SingleInstance::Role::Unanswered)
        return 1;

    // Ended from outside (kill, Ctrl+C, a closed terminal), the program saves as on a normal
    // close. Set up before the window exists, so that a signal during start-up waits for the
    // event loop rather than ending the program unsaved.
    pelko::SignalBridge signalBridge;

    pelko::installTranslations(app, QLocale::system());
    pelko::installJapaneseFontSubstitutions();
    pelko::initPictures();

    pelko::SettingsStore store;
    pelko::QtPlatform services(pelko::programIcon(), pelko::alternateIcon());
    pelko::frmMAIN window(store, services.platform());
    services.dialogs().setParentWidget(&window);
    QObject::connect(&window, &pelko::frmMAIN::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // A session that ends the program without closing the window still keeps its state.
    using pelko::frmMAIN;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window,
                     [&window] { window.shutDown(frmMAIN::SaveFailureReport::StandardError); });
    // At logout the session may ask the program to keep its data before it is ended.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager &manager) {
        window.saveAtLogout([&manager] { return manager.allowsInteraction(); });
        manager.release();
    });
    // Ended from outside, nobody may be there to close a message box; shutDown() saves once.
    QObject::connect(&signalBridge, &pelko::SignalBridge::signalled, &window, [&window] {
        window.shutDown(frmMAIN::SaveFailureReport::StandardError);
        QCoreApplication::exit(0);
    });
    QObject::connect(&instance, &pelko::SingleInstance::activationRequested, &window,
                     &pelko::frmMAIN::bringToFront);
    QObject::connect(&instance, &pelko::SingleInstance::quoteRequested, &window,
                     [&window](const pelko::SingleInstance::Answer &answer) {
                         window.quoteFromTray([answer](pelko::QuoteOutcome outcome) {
                             answer(pelko::outcomeAnswer(outcome));
                         });
                     });

    // Asked to end from outside (pelko --quit, a launcher's action): saved as on 終了, with
    // nobody there to close a message box.
    auto quitNow = [&window] {
        window.shutDown(frmMAIN::SaveFailureReport::StandardError);
        QCoreApplication::exit(0);
    };
    QObject::connect(&instance, &pelko::SingleInstance::quitRequested, &window,
                     [quitNow](const pelko::SingleInstance::Answer &answer) {
                         quitNow();
                         answer(QByteArrayLiteral("ok"));
                     });

    // Launchers, docks and the desktop entry's actions reach the running copy on the session
    // bus; the bus starts one in the tray for them when none runs.
    pelko::ApplicationService application(QStringLiteral(PELKO_APP_ID));
    QObject::connect(&application, &pelko::ApplicationService::activationRequested, &window,
                     &pelko::frmMAIN::bringToFront);
    QObject::connect(&application, &pelko::ApplicationService::quoteRequested, &window,
                     [&window] { window.quoteFromTray(); });
    QObject::connect(&application, &pelko::ApplicationService::quitRequested, &window, quitNow);
    if (!application.start() && QDBusConnection::sessionBus().isConnected())
        std::fprintf(stderr, "pelko: %s\n", qUtf8Printable(application.problem()));

    // The key that quotes from anywhere, as a click on the tray icon does.
    pelko::QuoteShortcut shortcut(store, pelko::createGlobalShortcut());
    QObject::connect(&shortcut, &pelko::QuoteShortcut::activated, &window,
                     [&window] { window.quoteFromTray(); });
    QObject::connect(&shortcut, &pelko::QuoteShortcut::notice, &window,
                     [&window, &services](const QString &text) {
                         // Not from inside the dialog's OK or the start-up: the box waits for the event loop.
                         QTimer::singleShot(0, &window, [&window, &services, text] {
                             services.dialogs().messageBox(text, pelko::Dialogs::Buttons::Ok,
                                                           pelko::Dialogs::Icon::Warning, &window);
                         });
                     });

    window.setSettingsDialog([&] {
        if (const auto saved = pelko::frmSET::showModal(&window, window.quoteMarks(), window.ruleLines(),
                                                        store, services.dialogs(), &shortcut))
            window.showSavedLists(saved->marks, saved->lines);
    });

    using Place = frmMAIN::StartPlace;
    window.startUp(commandLine.action == Action::StartInTray ? Place::Tray
                   : commandLine.action == Action::Show      ? Place::Window
                                                             : Place::AsStored);
    shortcut.bindStored();
    // After the window is up, so that the box has it for its parent.
    QTimer::singleShot(0, &window,
                       [&services, &store] { pelko::tellOfRecoveredSettings(services.dialogs(), store); });
    return app.exec();
}
