#include "mainwindow/settingsnotice.h"

#include "platform/dialogs.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>

namespace pelko {

void tellOfRecoveredSettings(Dialogs &dialogs, const SettingsStore &store)
{
    const QString keptAs = store.recoveredBrokenFile();
    if (keptAs.isEmpty())
        return;
    dialogs.messageBox(
        QCoreApplication::translate("SettingsNotice",
                                    "設定ファイルを読み込めなかったため、最初の設定で起動しました。\n"
                                    "元のファイルは次の名前で残してあります：\n%1")
            .arg(keptAs),
        Dialogs::Buttons::Ok, Dialogs::Icon::Warning, nullptr);
}

} // namespace pelko
