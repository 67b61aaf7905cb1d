#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The passphrase of a signing key file: twice, with the minimum length checked, for 导出签名密钥;
// once for 导入签名密钥. The entries are hidden as they are typed.
class TfrmPassphrase : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose { Export, Import };
    explicit TfrmPassphrase(Purpose purpose, QWidget *parent = nullptr);

    QLabel *lblIntro;
    QLineEdit *edtPassphrase;
    QLineEdit *edtRepeat;  // null for Import
    QLabel *lblProblem;    // why the entries are not accepted yet
    QPushButton *btnOK;
    QPushButton *btnCancel;

    QString passphrase() const;

    // Accepts only a passphrase that SigningKeyTransfer::PassphraseProblem accepts (Export) or
    // that is not empty (Import); otherwise says why and stays open.
    void accept() override;

    // Clears both entries (the dialog keeps no passphrase once it has been used).
    void forget();
};

// The two menu items of the main window. Every rule is SigningKeyTransfer's; these ask for the
// file and the passphrase, run the slow passphrase hashing off the window's thread while a
// progress box waits, and show the outcome.
namespace SigningKeyWindows {

// What the steps ask the user; the standard ones open the file dialogs and TfrmPassphrase. Tests
// answer them instead.
struct Questions
{
    std::function<QString(QWidget *parent, const QString &proposed)> chooseExportFile;
    std::function<QString(QWidget *parent)> chooseImportFile;
    std::function<std::optional<QString>(QWidget *parent, TfrmPassphrase::Purpose)> askPassphrase;

    static Questions standard();
};

// 导出签名密钥. True when the key was written.
bool ExportKey(QWidget *parent, const Questions &ask = Questions::standard());
// 导入签名密钥. True when the key was installed.
bool ImportKey(QWidget *parent, const Questions &ask = Questions::standard());

}  // namespace SigningKeyWindows
