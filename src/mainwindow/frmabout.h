#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

namespace pelko {

class PictureBox;
class Shell;

// The about box: title, version, copyright and the home page's address. A double click
// on its lower-left corner shows a hidden picture in place of the icon.
class frmABOUT : public QDialog
{
    Q_OBJECT

public:
    frmABOUT(const QUrl &homePage, Shell &shell, QWidget *parent = nullptr);

    static QString versionText(); // "Version 1.5.1"
    static QString copyrightText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QUrl m_homePage;
    Shell &m_shell;
    PictureBox *m_imgABOUT = nullptr;
    PictureBox *m_imgVEXA2 = nullptr;
    QLabel *m_labURL = nullptr;
    QLabel *m_Label4 = nullptr;
    QPushButton *m_cmdOK = nullptr;
};

} // namespace pelko
