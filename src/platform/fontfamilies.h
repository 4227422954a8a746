#pragma once

#include <QString>

namespace pelko {

// The names of the fonts available for the screen, read one position at a time in the
// platform's order.
class FontFamilies
{
public:
    virtual ~FontFamilies() = default;

    // Takes the list afresh and returns its length; name() reads from that list.
    virtual int count() = 0;
    // The name at index, 0 to count() - 1.
    virtual QString name(int index) = 0;
};

} // namespace pelko
