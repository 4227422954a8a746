#include "sampletext.h"

#include <array>
#include <cstdint>

namespace pelko {

namespace {

const std::array<QByteArrayView, 24> Words = {
    "日本語の",
    "テキスト",
    "を引用",
    "します。",
    "クリップボード",
    "の内容",
    "、",
    "ＡＢＣ",
    "Pelko",
    "quote",
    "the",
    "clipboard",
    "text",
    "1.5.1",
    "mail",
    "with",
    "返信",
    "ありがとうございます",
    "（なし）",
    "》",
    "<b>",
    "&amp;",
    "\t",
    "😀",
};

} // namespace

QByteArray sampleText(qsizetype size)
{
    SampleRandom random(0x5045'4C4B'4F51'554Fu);
    QByteArray text;
    text.reserve(size + 256);
    while (text.size() < size) {
        const std::uint32_t shape = random.next(16);
        if (shape == 0) {
            text += '\n'; // an empty line
            continue;
        }
        if (shape == 1)
            text += "  ";
        else if (shape == 2)
            text += "\xE3\x80\x80"; // U+3000
        const std::uint32_t words = 1 + random.next(14);
        for (std::uint32_t i = 0; i < words; ++i) {
            if (i > 0 && random.next(3) == 0)
                text += ' ';
            text += Words[random.next(Words.size())];
        }
        text += '\n';
    }
    // Cut at a line end so that the text stays valid UTF-8 and ends with LF.
    text.truncate(size);
    qsizetype lastBreak = text.lastIndexOf('\n');
    if (lastBreak < size - 1) {
        text.truncate(lastBreak + 1);
        while (text.size() < size)
            text += text.size() + 1 == size ? "\n" : "a";
    }
    return text;
}

} // namespace pelko
