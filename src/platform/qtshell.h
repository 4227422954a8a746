#pragma once

#include "platform/shell.h"

namespace pelko {

class QtShell : public Shell
{
public:
    bool open(const QUrl &url) override;
};

} // namespace pelko
