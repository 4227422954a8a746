#pragma once

#include <QKeySequence>
#include <QObject>

namespace pelko {

// One key combination that reaches the program wherever the keyboard focus is, registered
// with whatever the session offers for it (the desktop portal, KDE's kglobalaccel, an X11 key
// grab). Only the first combination of a sequence counts.
class GlobalShortcut : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Released,    // nothing is bound
        Held,        // the keys are ours: activated() comes when they are pressed
        Pending,     // asked for; stateChanged() tells the answer
        Taken,       // another program holds the keys
        Unsupported, // the session cannot bind these keys (no key code for them, refused)
    };
    enum class Availability { Free, Taken, Unknown };

    using QObject::QObject;

    // Binds keys in place of whatever was bound before; an empty sequence releases only.
    // Returns the state at once; Pending is followed by stateChanged().
    virtual State bind(const QKeySequence &keys) = 0;
    // Whether keys could be had now, without keeping them. Unknown where the session cannot
    // be asked beforehand. The keys held at the moment count as free.
    virtual Availability probe(const QKeySequence &keys) { return (void)keys, Availability::Unknown; }
    virtual State state() const = 0;
    // For messages and logs: "portal", "kglobalaccel", "x11".
    virtual QString backendName() const = 0;

signals:
    void activated();
    void stateChanged(pelko::GlobalShortcut::State state);
};

} // namespace pelko
