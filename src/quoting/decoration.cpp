#include "quoting/decoration.h"

namespace pelko {

namespace {

void appendQuotedAttribute(QString &tag, QLatin1StringView name, const QString &value)
{
    if (value.isEmpty())
        return;
    tag += u' ';
    tag += name;
    tag += u"=\"";
    tag += value;
    tag += u'"';
}

} // namespace

TagPair BuildTagPair(const TagSettings &tags, TagColumn column)
{
    const auto c = static_cast<std::size_t>(column);

    QString font = QStringLiteral("<font");
    appendQuotedAttribute(font, QLatin1StringView("color"), tags.TagData[c]);
    appendQuotedAttribute(font, QLatin1StringView("face"), tags.TagData[3 + c]);
    appendQuotedAttribute(font, QLatin1StringView("size"), tags.TagData[6 + c]);
    if (const QString &extra = tags.TagData[9 + c]; !extra.isEmpty()) {
        font += u' ';
        font += extra;
    }
    font += u'>';

    // A rule line always gets its font element; the other columns only when an
    // attribute is present.
    const bool useFont = column == TagColumn::RuleLine || font.size() > 6;

    TagPair pair;
    if (useFont) {
        pair.Open = font;
        pair.Close = QStringLiteral("</font>");
    }
    // Each style goes outside everything before it, so <s> ends up outermost.
    const struct
    {
        bool on;
        const char16_t *open;
        const char16_t *close;
    } styles[] = {
        {tags.TagB[c], u"<b>", u"</b>"},
        {tags.TagI[c], u"<i>", u"</i>"},
        {tags.TagU[c], u"<u>", u"</u>"},
        {tags.TagS[c], u"<s>", u"</s>"},
    };
    for (const auto &style : styles) {
        if (!style.on)
            continue;
        pair.Open.prepend(QStringView(style.open));
        pair.Close.append(QStringView(style.close));
    }
    return pair;
}

QString ChooseLineEnd(bool decorate, const TagSettings &tags)
{
    if (decorate && tags.TagBR)
        return QStringLiteral("<br>");
    return QStringLiteral("\r\n");
}

} // namespace pelko
