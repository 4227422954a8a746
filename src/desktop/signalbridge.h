#pragma once

#include <QObject>

class QSocketNotifier;

namespace pelko {

// Brings SIGTERM, SIGINT and SIGHUP into the event loop: the handler only writes the signal's
// number to a socket pair, and the event loop reads it and emits signalled(). Only one bridge
// may exist at a time; while it exists the three signals no longer end the program on their
// own. A signal the program was started with ignored (nohup) stays ignored; when the bridge
// goes, each signal gets back what it did before.
class SignalBridge : public QObject
{
    Q_OBJECT

public:
    explicit SignalBridge(QObject *parent = nullptr);
    ~SignalBridge() override;

    // False when the socket pair or the handlers could not be set up; the signals then keep
    // their usual effect.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void signalled(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace pelko
