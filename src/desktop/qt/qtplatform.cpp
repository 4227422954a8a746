#include "desktop/qt/qtplatform.h"

namespace pelko {

QtPlatform::QtPlatform(const QIcon &normalIcon, const QIcon &alternateIcon)
    : m_tray(normalIcon, alternateIcon)
{}

} // namespace pelko
