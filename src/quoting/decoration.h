#pragma once

#include <QString>
#include <array>

namespace pelko {

// The three decorated elements of a quotation; also the column of their settings.
enum class TagColumn { QuoteMark = 0, RuleLine = 1, QuotedText = 2 };

// Decoration choices: twelve <font> attribute texts (index 3 * row + column, rows
// color, face, size, extra) and the style flags of each column.
struct TagSettings
{
    std::array<QString, 12> TagData;
    std::array<bool, 3> TagB{}, TagI{}, TagU{}, TagS{};
    bool TagBR = false;
};

struct TagPair
{
    QString Open;
    QString Close;
};

// The opening and closing decoration of one element. Attribute texts are used
// exactly as typed: they are neither trimmed nor escaped.
TagPair BuildTagPair(const TagSettings &tags, TagColumn column);

// "<br>" when decorating with TagBR on, CR LF otherwise.
QString ChooseLineEnd(bool decorate, const TagSettings &tags);

} // namespace pelko
