// Run by hand from the build folder, a test program gets what CTest gives it: the offscreen
// platform unless QT_QPA_PLATFORM says otherwise, and a private home in a temporary folder
// (configuration, cache and a runtime folder only the user may enter), so that it never
// touches the user's settings. Done before main() builds the application object.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace {

void makePrivateEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // CTest and the test scripts make the home themselves.
    if (qEnvironmentVariableIsSet("PELKO_TEST_HOME"))
        return;

    // Removed when the program ends.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/pelko-test-XXXXXX"));
    if (!home.isValid())
        qFatal("cannot make a private home for the test: %s", qPrintable(home.errorString()));
    const QString config = home.filePath(QStringLiteral("config"));
    const QString cache = home.filePath(QStringLiteral("cache"));
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(config) || !QDir().mkpath(cache) || !QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qFatal("cannot make the folders of the test's private home in %s", qPrintable(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    // A Wayland display is named inside the runtime folder: a test started in a Wayland
    // session keeps the session's folder.
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("PELKO_TEST_HOME", QFile::encodeName(home.path()));
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(makePrivateEnvironment)
