#include "desktop/qt/qtcolorchooser.h"

#include <QColorDialog>

namespace pelko {

std::optional<ColorValue> QtColorChooser::choose(ColorValue start, QWidget *parent)
{
    const QColor initial(int(start & 0xFF), int((start >> 8) & 0xFF), int((start >> 16) & 0xFF));
    // Qt's dialog always shows the custom colours, as a fully opened chooser does.
    QColorDialog dialog(initial, parent);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QColor chosen = dialog.selectedColor();
    return ColorValue(chosen.red()) | ColorValue(chosen.green()) << 8 | ColorValue(chosen.blue()) << 16;
}

} // namespace pelko
