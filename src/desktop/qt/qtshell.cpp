#include "desktop/qt/qtshell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

namespace pelko {

QtShell::~QtShell()
{
    // Ended with the program, an opener reports to nobody. Ending xdg-open leaves alone the
    // program it started, which runs in a session of its own.
    for (QProcess *opener : m_openers.findChildren<QProcess *>()) {
        opener->disconnect();
        opener->kill();
        opener->waitForFinished(1000);
    }
}

void QtShell::open(const QUrl &url, std::function<void()> failed)
{
    auto report = [failed = std::move(failed)] {
        if (failed)
            failed();
    };
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Qt then looks for the openers of some desktops and for a few browsers.
        if (!QDesktopServices::openUrl(url))
            report();
        return;
    }

    auto *process = new QProcess(&m_openers);
    process->setProgram(opener);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    // Without a desktop environment of its own, xdg-open runs the browser and waits for it:
    // the browser gets our output channels and no input, and a session of its own, so that a
    // Ctrl+C meant for Pelko in a terminal does not end it.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::setsid(); });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, report](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         report();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, report](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || exitCode != 0)
                             report();
                     });
    process->start();
}

} // namespace pelko
