#include "quoting/quotecommand.h"

#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "settings/settingsstore.h"
#include "settings/valueforms.h"

namespace pelko {

namespace {

const QString System = QStringLiteral("System");

bool usesSpaceWidth(LineStyle style)
{
    return style == LineStyle::Space || style == LineStyle::SpacePacked;
}

} // namespace

QString InvalidClipboardMessage()
{
    return QStringLiteral("クリップボードに格納されているデータが無効です。");
}

QString QuotedMessage()
{
    return QStringLiteral("引用符をつけましたよ～");
}

QString PlatformLineEnd(const QString &lineEnd, const SettingsStore &store)
{
    static const QString crLf = QStringLiteral("\r\n");
    if (!lineEnd.endsWith(crLf))
        return lineEnd;
    if (store.ReadSetting(System, QStringLiteral("LineBreak"), QString()) == QLatin1StringView("CRLF"))
        return lineEnd;
    return lineEnd.chopped(2) + QLatin1Char('\n');
}

QuoteOptions GatherQuoteOptions(const QuoteChoices &choices, const SettingsStore &store, bool decorate,
                                const QString &lineEnd)
{
    QuoteOptions options;
    options.Mark = choices.Mark;
    options.Line = choices.Line;
    options.Style = choices.Style.value_or(LineStyle::Plain);
    options.Decorate = decorate;
    options.Tags = choices.Tags;
    options.LineEnd = lineEnd;
    if (options.Line != NoneEntry())
        options.LineWidth = ReadIntegerSetting(store, System, QStringLiteral("LineWidth"), 40);
    if (usesSpaceWidth(options.Style))
        options.SpaceWidth = ReadIntegerSetting(store, System, QStringLiteral("SpaceWidth"), 5);
    return options;
}

void QuoteClipboard(const QuoteChoices &choices, Dialogs &dialogs, Clipboard &clipboard,
                    const SettingsStore &store)
{
    const QString text = clipboard.text();
    if (text.isEmpty()) {
        dialogs.messageBox(InvalidClipboardMessage(), Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
        return;
    }

    const QString lineEnd = PlatformLineEnd(ChooseLineEnd(choices.Decorate, choices.Tags), store);
    const QuoteOptions options = GatherQuoteOptions(choices, store, choices.Decorate, lineEnd);
    const QString result = QuoteText(text, options, PlatformTextRules);

    clipboard.clear();
    clipboard.setText(result);

    if (ReadIntegerSetting(store, System, QStringLiteral("AddCheck"), 1) == 1)
        dialogs.messageBox(QuotedMessage(), Dialogs::Buttons::Ok, Dialogs::Icon::Information);
}

} // namespace pelko
