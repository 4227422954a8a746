// The window in the user's language: which translations a locale gets, and the texts the main
// window, the settings dialog and the messages show with them installed. The Japanese texts
// are the source texts; an English session must see English, a Japanese one exactly the
// Japanese of the sources, and the stored values (quote marks, rule lines, line forms) stay
// the same in every language.

#include "commands/quotecommand.h"
#include "commands/testpage.h"
#include "desktop/qt/translation.h"
#include "platform/paths.h"
#include "platform/savefailure.h"
#include "settingsdialog/frmset.h"
#include "settingsdialog/shortcutbinding.h"
#include "support/windowfixture.h"
#include "widgets/picturebutton.h"
#include "widgets/pixelart.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <memory>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

// Which text of an object a row checks. The tables carry it in an int column, and the tests cast
// it back with Shown(what).
enum class Shown { Text, ToolTip, AccessibleName, WindowTitle };

// Takes a QObject because the tables name actions as well as widgets. ToolTip, AccessibleName and
// WindowTitle exist here for widgets alone, so an action asked for one of them gives an empty
// string.
QString shownText(const QObject *object, Shown what)
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    switch (what) {
    case Shown::Text:
        // QLabel, QAbstractButton and QAction share no branch of the class tree, so at most one of
        // these casts succeeds and their order is free.
        if (const auto *label = qobject_cast<const QLabel *>(object))
            return label->text();
        if (const auto *button = qobject_cast<const QAbstractButton *>(object))
            return button->text();
        if (const auto *action = qobject_cast<const QAction *>(object))
            return action->text();
        break;
    case Shown::ToolTip:
        return widget ? widget->toolTip() : QString();
    case Shown::AccessibleName:
        return widget ? widget->accessibleName() : QString();
    case Shown::WindowTitle:
        return widget ? widget->windowTitle() : QString();
    }
    // Reached when Text is asked of an object that is none of the three kinds. The marker makes
    // the comparison fail with a readable value, where an empty string could pass for an empty
    // caption.
    return u"<no text>"_s;
}

// The program's translations for one locale, installed for the life of this object.
class Session
{
public:
    // The translators take effect here, so a test declares its Session ahead of the window or
    // dialog. Locals are destroyed in reverse order, so the widgets go first and the translators
    // after them.
    explicit Session(const QLocale &locale)
        : m_installed(installTranslations(*QCoreApplication::instance(), locale))
    {}
    ~Session()
    {
        // Without this the translators of one row would still be installed when the next row
        // starts, and a ja_JP row could find the English texts of the en_US row before it.
        for (QTranslator *translator : m_installed) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    // A copy would hold the same pointers, and the second destructor would delete them again.
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

private:
    // Owned by this object: what installTranslations() returned, deleted in the destructor.
    QList<QTranslator *> m_installed;
};

// Looks for one file, Qt's Japanese base translation, and takes it as the sign that the whole set
// is there; the German file that some rows need is not looked for.
bool qtTranslationsInstalled()
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_ja.qm"_s);
}

// The columns shared by the two text tables. Their order and types must match the values
// addTextRows() streams in, and their names must match the QFETCH calls in the tests.
void addTextColumns()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("what");
    QTest::addColumn<QString>("expected");
}

// One text of one object in both languages; addTextRows() turns it into two test rows.
struct TextRow
{
    // The object name to search for, which is also part of the row's title. It is read as Latin-1.
    const char *name;
    Shown what;
    QString japanese;
    QString english;
};

// Adds an English and a Japanese row for each entry. With the prefix "main", the cmdTest entry
// becomes "main en_US cmdTest", expecting "Preview", and "main ja_JP cmdTest", expecting "テスト表示".
// The title leaves out the kind of text, so an object listed twice in one call would give two rows
// the same title.
void addTextRows(const char *prefix, const std::initializer_list<TextRow> &rows)
{
    for (const TextRow &row : rows) {
        // The cast to int is needed: QTest checks each streamed value against the type of its
        // column, and "what" is declared as int.
        QTest::addRow("%s en_US %s", prefix, row.name)
            << u"en_US"_s << QString::fromLatin1(row.name) << int(row.what) << row.english;
        QTest::addRow("%s ja_JP %s", prefix, row.name)
            << u"ja_JP"_s << QString::fromLatin1(row.name) << int(row.what) << row.japanese;
    }
}

// Lists the items in index order, so comparing the result checks the order of the drop-down as
// well as its texts.
QStringList comboItems(const QComboBox *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->itemText(i));
    return items;
}

} // namespace

// QTest fills a table from each slot ending in _data and runs the slot of the same name once per
// row. Each row builds its own Session and window or dialog where it needs them, so no language
// carries over.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choice_data();
    void choice();
    void mainWindowTexts_data();
    void mainWindowTexts();
    void menuTitles_data();
    void menuTitles();
    void mainButtonPicture_data();
    void mainButtonPicture();
    void settingsDialogTexts_data();
    void settingsDialogTexts();
    void messages_data();
    void messages();
    void qtButtons_data();
    void qtButtons();
    void storedValuesStayInEveryLanguage_data();
    void storedValuesStayInEveryLanguage();
    void manualForTheLocale_data();
    void manualForTheLocale();
};

// QTest runs this once before the other slots, and a failure here keeps them from running. A build
// without the English translation is thus reported once and not by every English row.
void TestTranslations::initTestCase()
{
    initPictures();
    QVERIFY2(QFile::exists(programTranslationFile()), "the English translation is not built in");
}

// "english" is true for every locale here but the Japanese ones, de_DE included: the program has
// no German, yet Qt's own texts can be German. An empty qtBase means that no Qt file is to be
// loaded, as Qt's source texts are already English.
void TestTranslations::choice_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("qtBase");
    QTest::newRow("ja_JP") << u"ja_JP"_s << false << u"qtbase_ja.qm"_s;
    QTest::newRow("ja") << u"ja"_s << false << u"qtbase_ja.qm"_s;
    QTest::newRow("en_US") << u"en_US"_s << true << QString();
    QTest::newRow("en_GB") << u"en_GB"_s << true << QString();
    QTest::newRow("de_DE") << u"de_DE"_s << true << u"qtbase_de.qm"_s;
    // A country Qt has no file of its own for falls back to the language's.
    QTest::newRow("de_AT") << u"de_AT"_s << true << u"qtbase_de.qm"_s;
    // C and POSIX name no human language, so these rows pin down that such a session gets English
    // and not the Japanese source texts.
    QTest::newRow("C") << u"C"_s << true << QString();
    QTest::newRow("POSIX") << u"POSIX"_s << true << QString();
}

// Checks the decision alone; nothing is installed, so no Session is needed.
void TestTranslations::choice()
{
    QFETCH(QString, locale);
    QFETCH(bool, english);
    QFETCH(QString, qtBase);
    // The expected names are those of files in Qt's translation set. QSKIP ends only the current
    // row, but the condition is the same for each row, so all are skipped together.
    if (!qtTranslationsInstalled())
        QSKIP("qt6-translations-l10n is not installed");
    const TranslationChoice choice = chooseTranslations(QLocale(locale));
    QCOMPARE(choice.programInEnglish, english);
    QCOMPARE(choice.qtBaseFile, qtBase);
}

// The ampersands belong to the expected texts: they mark the access key, which the Japanese texts
// append in brackets, as in "(&E)", and most English ones place inside a word, as in
// "S&ettings...". labTag_0 is the same in both languages.
void TestTranslations::mainWindowTexts_data()
{
    addTextColumns();
    addTextRows("main", {
                            {"Label1", Shown::Text, u"引用符 ："_s, u"Mark:"_s},
                            {"Label3", Shown::Text, u"上下罫線 ："_s, u"Rules:"_s},
                            {"Label2", Shown::Text, u"形態 ："_s, u"Style:"_s},
                            {"chkTag", Shown::Text, u"HTMLタグを付加する"_s, u"Add HTML tags"_s},
                            {"labTag_1", Shown::Text, u"引用符"_s, u"Mark"_s},
                            {"labTag_2", Shown::Text, u"罫線"_s, u"Rule"_s},
                            {"labTag_3", Shown::Text, u"引用文"_s, u"Text"_s},
                            {"labTag_0", Shown::Text, u"<font> color"_s, u"<font> color"_s},
                            {"chkBR", Shown::Text, u"改行を<br>に変換する"_s, u"Line breaks to <br>"_s},
                            {"cmdTest", Shown::Text, u"テスト表示"_s, u"Preview"_s},
                            {"cmdDO", Shown::AccessibleName, u"引用符をつける"_s, u"Quote"_s},
                            {"cmdTool_1", Shown::ToolTip, u"タスクトレイに入れる"_s, u"Put in the tray"_s},
                            {"cmdTool_0", Shown::ToolTip, u"設定"_s, u"Settings"_s},
                            {"cmdTool_2", Shown::ToolTip, u"ヘルプ"_s, u"Help"_s},
                            {"mnuPROP", Shown::Text, u"環境設定(&E)..."_s, u"S&ettings..."_s},
                            {"mnuTRAY", Shown::Text, u"タスクトレイから出す(&T)"_s, u"Out of the &Tray"_s},
                            {"mnuEND", Shown::Text, u"終了(&X)"_s, u"E&xit"_s},
                            {"mnuDOC", Shown::Text, u"ドキュメントファイルを開く(&D)"_s,
                             u"Open the &Documentation"_s},
                            {"mnuVEXA", Shown::Text, u"Vexaオンライン(&B)"_s, u"Vexa Online (&B)"_s},
                            {"mnuABOUT", Shown::Text, u"バージョン情報(&A)"_s, u"&About Pelko"_s},
                        });
}

void TestTranslations::mainWindowTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QFETCH(int, what);
    QFETCH(QString, expected);
    const Session session{QLocale(locale)};
    WindowFixture f;
    f.start();
    // Searches for a plain QObject, since a name may belong to a widget or to an action. The
    // search covers all descendants of the window.
    const QObject *object = f.window->findChild<QObject *>(name);
    // findChild() gives null for an unknown name; stopping here reports that name instead of a
    // puzzling text mismatch.
    QVERIFY2(object, qPrintable(name));
    QCOMPARE(shownText(object, Shown(what)), expected);
}

// The Japanese titles are in half-width katakana, and the comparison is exact, so full-width
// letters would fail.
void TestTranslations::menuTitles_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("help");
    QTest::newRow("en_US") << u"en_US"_s << u"&File"_s << u"&Help"_s;
    QTest::newRow("ja_JP") << u"ja_JP"_s << u"ﾌｧｲﾙ(&F)"_s << u"ﾍﾙﾌﾟ(&H)"_s;
}

// Menu titles have a test of their own because shownText() has no case for QMenu::title().
void TestTranslations::menuTitles()
{
    QFETCH(QString, locale);
    QFETCH(QString, file);
    QFETCH(QString, help);
    const Session session{QLocale(locale)};
    WindowFixture f;
    f.start();
    QCOMPARE(f.window->fileMenu()->title(), file);
    QCOMPARE(f.window->helpMenu()->title(), help);
}

// The C locale must get the English picture too, in line with the texts.
void TestTranslations::mainButtonPicture_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("resource");
    QTest::newRow("en_US") << u"en_US"_s << u":/pictures/cmddo-en.png"_s;
    QTest::newRow("C") << u"C"_s << u":/pictures/cmddo-en.png"_s;
    QTest::newRow("ja_JP") << u"ja_JP"_s << u":/pictures/cmddo.png"_s;
}

// The main button's caption is a picture; an English session must not keep the Japanese one.
void TestTranslations::mainButtonPicture()
{
    QFETCH(QString, locale);
    QFETCH(QString, resource);
    const Session session{QLocale(locale)};
    WindowFixture f;
    f.start();
    const auto *button = f.child<PictureButton>(u"cmdDO"_s);
    QVERIFY(button);
    const QImage shown = button->picture().toImage();
    // Two null images compare equal, so without this check a button with no picture would pass if
    // the resource could not be loaded either.
    QVERIFY(!shown.isNull());
    // QImage treats images of different formats as unequal even when they look the same. The image
    // from the pixmap may differ in format from the decoded PNG, hence the conversion.
    QCOMPARE(shown, QImage(resource).convertToFormat(shown.format()));
}

// Some names also occur in the main window with other texts: Label1 is "Mark:" there and "Quote
// marks:" here. The two tables must therefore stay apart, each searched in its own window.
void TestTranslations::settingsDialogTexts_data()
{
    addTextColumns();
    addTextRows("settings",
                {
                    {"cmdOK", Shown::Text, u"OK"_s, u"OK"_s},
                    {"cmdCAN", Shown::Text, u"ｷｬﾝｾﾙ"_s, u"Cancel"_s},
                    {"chkOK", Shown::Text, u"引用をつけた旨の確認を出す。"_s, u"Confirm each quotation."_s},
                    {"Label4", Shown::Text, u"空白文字数 ："_s, u"Spaces:"_s},
                    {"Label5", Shown::Text, u"文字（全角）"_s, u"(full-width)"_s},
                    {"labShortcut", Shown::Text, u"ショートカット ："_s, u"Shortcut:"_s},
                    {"keyShortcut", Shown::ToolTip, u"どこからでも引用できるキー。空にすると使いません。"_s,
                     u"A key that quotes from anywhere. Leave it empty for none."_s},
                    {"txtQuoteCommand", Shown::ToolTip,
                     u"デスクトップのキーボード設定で、このコマンドにキーを割り当ててください。"_s,
                     u"Assign a key to this command in the desktop's keyboard settings."_s},
                    {"cmdCopyCommand", Shown::Text, u"コピー"_s, u"Copy"_s},
                    {"Label1", Shown::Text, u"引用符の種類 ："_s, u"Quote marks:"_s},
                    {"cmdADD", Shown::Text, u"追加"_s, u"Add"_s},
                    {"cmdDEL", Shown::Text, u"削除"_s, u"Delete"_s},
                    {"cmdITI", Shown::Text, u"初期設定"_s, u"Defaults"_s},
                    {"Label2", Shown::Text, u"上下罫線の種類 ："_s, u"Rule lines:"_s},
                    {"Label3", Shown::Text, u"罫線幅 ："_s, u"Width:"_s},
                    {"labLINE", Shown::Text, u"桁（半角文字数）"_s, u"columns"_s},
                    {"cmdADD_L", Shown::Text, u"追加"_s, u"Add"_s},
                    {"cmdDEL_L", Shown::Text, u"削除"_s, u"Delete"_s},
                    {"cmdITI_L", Shown::Text, u"初期設定"_s, u"Defaults"_s},
                });
}

// Builds the dialog alone, without a main window and without showing it, as its texts can be read
// once it is constructed.
void TestTranslations::settingsDialogTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QFETCH(int, what);
    QFETCH(QString, expected);
    const Session session{QLocale(locale)};
    QTemporaryDir dir;
    // The settings file lies in a temporary folder, so the test does not touch the user's own. The
    // folder, store and dialogs are declared before the dialog and so outlive it.
    SettingsStore store(dir.filePath(u"Pelko.ini"_s));
    FakeDialogs dialogs;
    frmSET dialog(nullptr, {u">"_s}, {u"-"_s}, store, dialogs);
    const QObject *object = dialog.findChild<QObject *>(name);
    QVERIFY2(object, qPrintable(name));
    QCOMPARE(shownText(object, Shown(what)), expected);
}

// "which" is matched by string in messages(), so a new entry here needs a branch there as well.
void TestTranslations::messages_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("expected");
    // Adds the en_US and the ja_JP row for one message; note that the Japanese text is passed
    // first.
    const auto both = [](const char *which, const QString &japanese, const QString &english) {
        QTest::addRow("en_US %s", which) << u"en_US"_s << QString::fromLatin1(which) << english;
        QTest::addRow("ja_JP %s", which) << u"ja_JP"_s << QString::fromLatin1(which) << japanese;
    };
    both("invalid clipboard", u"クリップボードに格納されているデータが無効です。"_s,
         u"The data on the clipboard is not valid."_s);
    both("quoted", u"引用符をつけましたよ～"_s, u"Quoted!"_s);
    // The path after the line break is data, not text to translate, and must come out the same in
    // both languages.
    both("save failed", u"設定を保存できませんでした。\n/x/Pelko.ini"_s,
         u"The settings could not be saved.\n/x/Pelko.ini"_s);
    both("test page", u"テスト表示のページを書き込めませんでした。\n/x/pelkotest.html"_s,
         u"The test page could not be written.\n/x/pelkotest.html"_s);
    both("shortcut taken", u"他のプログラムが使っています。"_s, u"In use by another program."_s);
}

// Calls the functions that compose the messages directly, so no failure has to be provoked and the
// /x paths serve only as text.
void TestTranslations::messages()
{
    QFETCH(QString, locale);
    QFETCH(QString, which);
    QFETCH(QString, expected);
    const Session session{QLocale(locale)};
    // Stays empty if no branch below matches "which", so an unknown entry fails the comparison, as
    // each expected text is non-empty.
    QString shown;
    if (which == u"invalid clipboard"_s)
        shown = invalidClipboardMessage();
    else if (which == u"quoted"_s)
        shown = quotedMessage();
    else if (which == u"save failed"_s)
        shown = saveFailedMessage(u"/x/Pelko.ini"_s);
    else if (which == u"test page"_s)
        shown = testPageWriteFailedMessage(u"/x/pelkotest.html"_s);
    else if (which == u"shortcut taken"_s)
        shown = shortcutProblemLine(GlobalShortcut::State::Taken);
    QCOMPARE(shown, expected);
}

// The Japanese here is Qt's own, in full-width katakana, unlike the half-width "ｷｬﾝｾﾙ" the program
// uses for its cmdCAN button. The German row shows Qt's translation at work where the program's
// texts are English.
void TestTranslations::qtButtons_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("en_US") << u"en_US"_s << u"Cancel"_s;
    QTest::newRow("C") << u"C"_s << u"Cancel"_s;
    QTest::newRow("de_DE") << u"de_DE"_s << u"Abbrechen"_s;
    QTest::newRow("ja_JP") << u"ja_JP"_s << u"キャンセル"_s;
}

// Qt's own boxes follow the locale too, not only the program's texts.
void TestTranslations::qtButtons()
{
    QFETCH(QString, locale);
    QFETCH(QString, cancel);
    // The German and Japanese rows can pass only with Qt's translation files present.
    if (!qtTranslationsInstalled())
        QSKIP("qt6-translations-l10n is not installed");
    const Session session{QLocale(locale)};
    // The box is never shown; its standard buttons have their texts as soon as it is built, which
    // is why the session comes first.
    QMessageBox box(QMessageBox::Information, u"Pelko"_s, u"x"_s, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), cancel);
}

// The expected values are not in the table because they are the same for each locale.
void TestTranslations::storedValuesStayInEveryLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("en_US") << u"en_US"_s;
    QTest::newRow("de_DE") << u"de_DE"_s;
    QTest::newRow("ja_JP") << u"ja_JP"_s;
}

// The drop-downs' items are what the settings file stores: a translation must not touch them,
// or a choice made in one language would be lost in another.
void TestTranslations::storedValuesStayInEveryLanguage()
{
    QFETCH(QString, locale);
    const Session session{QLocale(locale)};
    WindowFixture f;
    f.start();
    // The Japanese items are expected in the en_US and de_DE rows as well. Order counts too, since
    // the test below picks an item by its index.
    QCOMPARE(
        comboItems(f.child<QComboBox>(u"cmbSTYLE"_s)),
        (QStringList{u"普通"_s, u"前詰め"_s, u"タブ"_s, u"タブ／前詰め"_s, u"空白"_s, u"空白／前詰め"_s}));
    QCOMPARE(comboItems(f.child<QComboBox>(u"cmbMAIN"_s)),
             (QStringList{u"（なし）"_s, u">"_s, u">>"_s, u"》"_s, u"＞"_s, u"|"_s}));
    QCOMPARE(comboItems(f.child<QComboBox>(u"cmbLINE"_s)),
             (QStringList{u"（なし）"_s, u"_"_s, u"-"_s, u"*"_s, u"="_s}));
    // Indexes start at 0, so 3 is "タブ／前詰め", the fourth item of the list above.
    f.child<QComboBox>(u"cmbSTYLE"_s)->setCurrentIndex(3);
    f.closeAndReopenStore();
    // The style is stored as the item's text, not as its index, so the Japanese string must come
    // back even from an English session.
    QCOMPARE(f.read(u"Window"_s, u"Style"_s), u"タブ／前詰め"_s);
}

// Only the Japanese locale gets ReadMe.html; the others, German and C among them, share the
// English manual.
void TestTranslations::manualForTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::newRow("ja_JP") << u"ja_JP"_s << u"ReadMe.html"_s;
    QTest::newRow("en_US") << u"en_US"_s << u"ReadMe.en.html"_s;
    QTest::newRow("de_DE") << u"de_DE"_s << u"ReadMe.en.html"_s;
    QTest::newRow("C") << u"C"_s << u"ReadMe.en.html"_s;
}

void TestTranslations::manualForTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);
    // First the name alone, which depends on the locale and not on which files exist.
    QCOMPARE(readMeName(QLocale(locale)), name);

    // Beside the program: the locale's manual where it is there, else the Japanese one rather
    // than an installed copy elsewhere.
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString japanese = programDir + u"/ReadMe.html"_s;
    const QString wanted = programDir + u'/' + name;
    // Opening for writing is enough to create an empty file, which is closed when the QFile goes
    // out of scope. Only its existence matters here, not its content.
    const auto create = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    // The Japanese manual is created first and alone, to show the fallback: for en_US,
    // ReadMe.en.html is not there yet, so ReadMe.html is found. Once the English one exists too,
    // it wins. For ja_JP both paths are the same file, and both steps expect it.
    QVERIFY(create(japanese));
    QCOMPARE(readMeFile(QLocale(locale)), japanese);
    QVERIFY(create(wanted));
    QCOMPARE(readMeFile(QLocale(locale)), wanted);
    // Leaves the program's folder without these files, so the next row again starts with no manual
    // there. For ja_JP the second call finds nothing left to remove, which does no harm as the
    // results are ignored.
    QFile::remove(wanted);
    QFile::remove(japanese);
}

// Supplies the main function and the application object, which Session installs its translators
// into and the widgets cannot exist without.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
