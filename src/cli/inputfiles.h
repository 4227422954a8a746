#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pelko {

// One file of the input, and where its bytes begin in the input as quoted.
struct InputPart
{
    QString name; // as given on the command line, or "standard input" for "-"
    qint64 start = 0;
};

struct InputFiles
{
    QList<InputPart> parts;
    QString error; // not empty: a file could not be read, and nothing may be written
};

// Puts the input that the FILE operands name onto standard input: nothing for none or a lone
// "-"; one file opened in its place; several joined in a temporary file (or in memory where no
// folder takes one). A file that cannot be opened or read is named in the error, as cat does.
InputFiles openInputFiles(const QStringList &files);

// The name of the file that holds byte offset of the joined input, and the offset in it:
// "notes.txt is not valid UTF-8 at byte 4" starts with these.
struct InputPlace
{
    QString name;
    qint64 offset = 0;
};
InputPlace placeOfByte(const QList<InputPart> &parts, qint64 offset);

} // namespace pelko
