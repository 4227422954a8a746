#include "settings/quotesettings.h"

#include "settings/schema.h"
#include "settings/settingsstore.h"

namespace pelko {

namespace {

bool usesSpaceWidth(LineStyle style)
{
    return style == LineStyle::Space || style == LineStyle::SpacePacked;
}

} // namespace

QString platformLineEnd(const QString &lineEnd, bool keepCrLf)
{
    static const QString crLf = QStringLiteral("\r\n");
    if (keepCrLf || !lineEnd.endsWith(crLf))
        return lineEnd;
    return lineEnd.chopped(2) + QLatin1Char('\n');
}

bool storeKeepsCrLf(const SettingsStore &store)
{
    return readStoredText(store, Settings::LineBreak) == KeepCrLf;
}

QString platformLineEnd(const QString &lineEnd, const SettingsStore &store)
{
    return platformLineEnd(lineEnd, lineEnd.endsWith(QLatin1StringView("\r\n")) && storeKeepsCrLf(store));
}

QuoteOptions gatherQuoteOptions(const QuoteChoices &choices, const SettingsStore &store, bool decorate,
                                const QString &lineEnd)
{
    QuoteOptions options;
    // A list without a selection shows an empty text, and nothing is what the user sees
    // chosen there: no mark and no rule lines, rather than empty rule lines and, with
    // decoration, an empty <font> element before every line.
    options.Mark = choices.Mark.isEmpty() ? noneEntry() : choices.Mark;
    options.Line = choices.Line.isEmpty() ? noneEntry() : choices.Line;
    options.Style = choices.Style.value_or(LineStyle::Plain);
    options.Decorate = decorate;
    options.Tags = choices.Tags;
    options.LineEnd = lineEnd;
    if (options.Line != noneEntry())
        options.LineWidth = readInteger(store, Settings::LineWidth);
    if (usesSpaceWidth(options.Style))
        options.SpaceWidth = readInteger(store, Settings::SpaceWidth);
    return options;
}

} // namespace pelko
