#include "desktop/qt/translation.h"

#include "platform/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pelko {

namespace {

QString qtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void install(QCoreApplication &app, const QString &file, QList<QTranslator *> &installed)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(file) && QCoreApplication::installTranslator(translator))
        installed.append(translator);
    else
        delete translator;
}

} // namespace

TranslationChoice chooseTranslations(const QLocale &locale)
{
    TranslationChoice choice;
    choice.programInEnglish = !isJapaneseLocale(locale);
    // QTranslator's own search through the locale's languages (de_AT, then de), against the
    // files Qt ships; English needs none, its texts are Qt's source texts.
    QTranslator probe;
    if (probe.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), qtTranslationsFolder())) {
        const QString file = QFileInfo(probe.filePath()).fileName();
        if (!file.startsWith(QLatin1String("qtbase_en")))
            choice.qtBaseFile = file;
    }
    return choice;
}

QString programTranslationFile()
{
    return QStringLiteral(":/i18n/pelko_en.qm");
}

QList<QTranslator *> installTranslations(QCoreApplication &app, const QLocale &locale)
{
    const TranslationChoice choice = chooseTranslations(locale);
    QList<QTranslator *> installed;
    if (choice.programInEnglish)
        install(app, programTranslationFile(), installed);
    if (!choice.qtBaseFile.isEmpty())
        install(app, QDir(qtTranslationsFolder()).filePath(choice.qtBaseFile), installed);
    return installed;
}

} // namespace pelko
