#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace About {

// The program's version: the VERSION of project() in CMakeLists.txt.
QString version();
// The day this build was compiled, as yyyy-MM-dd.
QString buildDate();
// The Qt the program runs on.
QString qtVersion();
// The engine of the program's database with its version ("SQLite 3.40.1"); the engine's name
// alone when the database cannot be asked.
QString databaseKind();
// What --version prints: "qinghe-receipts 0.1.0".
QString versionLine();

}  // namespace About

// 帮助 → 关于: the program's version and build date, the Qt version, and the kind and place of its
// database. The facts are read each time the window is shown (the database file can change
// with a restore). Esc or 关闭 closes it.
class TfrmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    QLabel *lblTitle;
    QLabel *lblVersion;
    QLabel *lblBuildDate;
    QLabel *lblQtVersion;
    QLabel *lblDatabase;
    QLabel *lblDatabaseFile;
    QPushButton *btnClose;

    // Fills the value labels.
    void ShowFacts();

protected:
    void showEvent(QShowEvent *event) override;
};
