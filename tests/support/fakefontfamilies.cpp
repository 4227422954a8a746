#include "support/fakefontfamilies.h"

namespace pelko {

QString FakeFontFamilies::name(int index)
{
    ++namesRead;
    if (onName)
        onName(index);
    return names.value(index);
}

} // namespace pelko
