// The start-up floor of a filter built on Qt Core: a program that links Qt Core, uses it, and
// reads its standard input to the end, writing nothing. compare-filters.sh prints pelko-quote's
// start beside it.
#include <QByteArray>
#include <QFile>

int main()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    qint64 total = 0;
    for (QByteArray block = in.read(1 << 18); !block.isEmpty(); block = in.read(1 << 18))
        total += block.size();
    return total < 0 ? 1 : 0;
}
