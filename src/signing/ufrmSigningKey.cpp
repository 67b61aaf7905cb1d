/*
 * Puts the export and import of the desk's signing key behind windows: a passphrase dialog that
 * checks its entries before it closes, and two steps that each run in a fixed order. Export goes
 * rights, key present, passphrase, file; import goes rights, file, passphrase, read, confirm,
 * install. Every answer comes from a Questions object, and SigningKeyTransfer's slow passphrase
 * work runs on a worker thread behind a modal progress box. A cancel at any point returns false
 * with no message, and each refusal shows SigningKeyTransfer's or Rights' own sentence.
 */
#include "signing/ufrmSigningKey.h"

#include "admin/DatabaseBackup.h"
#include "session/Rights.h"
#include "signing/ReceiptSignature.h"
#include "signing/SigningKeyTransfer.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

TfrmPassphrase::TfrmPassphrase(Purpose purpose, QWidget *parent)
    : QDialog(parent)
    , edtRepeat(nullptr)
{
    setObjectName(u"frmPassphrase"_s);
    setWindowTitle(purpose == Purpose::Export ? Tr(u"导出签名密钥"_s) : Tr(u"导入签名密钥"_s));
    auto *layout = new QVBoxLayout(this);
    lblIntro = new QLabel(this);
    lblIntro->setObjectName(u"lblIntro"_s);
    lblIntro->setWordWrap(true);
    // For Export, %1 is filled with MinimumPassphraseLength, so with the value 10 the text asks
    // for at least 10 characters.
    lblIntro->setText(purpose == Purpose::Export
                          ? Tr(u"签名密钥将用口令加密后写入文件。请设置至少 %1 个字符的口令，并与文件分开保管："
                               u"在新电脑上导入时需要它，忘记后无法找回。"_s)
                                .arg(SigningKeyTransfer::MinimumPassphraseLength)
                          : Tr(u"请输入导出这个签名密钥文件时设置的口令。"_s));
    layout->addWidget(lblIntro);

    auto *form = new QFormLayout;
    edtPassphrase = new QLineEdit(this);
    edtPassphrase->setObjectName(u"edtPassphrase"_s);
    edtPassphrase->setEchoMode(QLineEdit::Password);
    form->addRow(Tr(u"口令"_s), edtPassphrase);
    if (purpose == Purpose::Export) {
        edtRepeat = new QLineEdit(this);
        edtRepeat->setObjectName(u"edtRepeat"_s);
        edtRepeat->setEchoMode(QLineEdit::Password);
        form->addRow(Tr(u"再输入一次口令"_s), edtRepeat);
    }
    layout->addLayout(form);

    lblProblem = new QLabel(this);
    lblProblem->setObjectName(u"lblProblem"_s);
    lblProblem->setStyleSheet(u"color: #b00020;"_s);
    lblProblem->setWordWrap(true);
    layout->addWidget(lblProblem);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(Tr(u"确定"_s), this);
    btnOK->setObjectName(u"btnOK"_s);
    // As the default button, OK is pressed by Enter in either entry, so Enter also goes through
    // the overridden accept and its check.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Tr(u"取消"_s), this);
    btnCancel->setObjectName(u"btnCancel"_s);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmPassphrase::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPassphrase::reject);
    setMinimumWidth(440);
}

QString TfrmPassphrase::passphrase() const
{
    return edtPassphrase->text();
}

void TfrmPassphrase::accept()
{
    // Export judges both entries with PassphraseProblem. Import only refuses an empty entry,
    // because a wrong passphrase is found only when the file is read.
    const QString problem = edtRepeat ? SigningKeyTransfer::PassphraseProblem(edtPassphrase->text(), edtRepeat->text())
                                      : (edtPassphrase->text().isEmpty() ? Tr(u"请输入口令。"_s) : QString());
    if (!problem.isEmpty()) {
        lblProblem->setText(problem);
        // The refused passphrase is selected so that typing again replaces it; lblProblem keeps
        // the sentence until the next try.
        edtPassphrase->setFocus();
        edtPassphrase->selectAll();
        return;
    }
    QDialog::accept();
}

void TfrmPassphrase::forget()
{
    edtPassphrase->clear();
    if (edtRepeat)
        edtRepeat->clear();
}

namespace SigningKeyWindows {
namespace {

// Runs work on a thread of its own while a progress box without a cancel button waits: the
// passphrase hashing takes a second or more and must not freeze the window meanwhile.
template <typename Work>
auto whileWaiting(QWidget *parent, const QString &caption, Work work) -> decltype(work())
{
    // A range of 0 to 0 makes the bar a busy indicator with no known end. The null cancel text and
    // setCancelButton(nullptr) leave no way to stop the work.
    QProgressDialog box(caption, QString(), 0, 0, parent);
    box.setObjectName(u"frmSigningKeyProgress"_s);
    box.setWindowTitle(parent ? parent->window()->windowTitle() : QString());
    box.setCancelButton(nullptr);
    // Window-modal, so the parent window takes no input while the nested event loop below keeps it
    // painting.
    box.setWindowModality(Qt::WindowModal);
    // Shown at once instead of after QProgressDialog's default delay, since the work usually takes
    // about a second.
    box.setMinimumDuration(0);
    box.show();
    // Default-constructed and then assigned from the thread, so the work's result type must be
    // default-constructible and assignable.
    decltype(work()) result;
    // The lambda holds result and work by reference, which stays valid because this function does
    // not return before the thread has been waited for.
    QThread *worker = QThread::create([&] { result = work(); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // finished is emitted as the thread ends; wait makes sure it has fully stopped before it is
    // deleted.
    worker->wait();
    delete worker;
    return result;
}

QString keyIdText(const QByteArray &publicKey)
{
    return ReceiptSignature::keyId(publicKey);
}

}  // namespace

Questions Questions::standard()
{
    Questions q;
    q.chooseExportFile = [](QWidget *parent, const QString &proposed) {
        return QFileDialog::getSaveFileName(parent, Tr(u"导出签名密钥"_s), proposed, Tr(u"签名密钥文件 (*.qhkey)"_s));
    };
    q.chooseImportFile = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, Tr(u"导入签名密钥"_s), QString(),
                                            Tr(u"签名密钥文件 (*.qhkey);;所有文件 (*)"_s));
    };
    // The passphrase is copied out and the dialog's entries are cleared before the dialog is
    // destroyed.
    q.askPassphrase = [](QWidget *parent, TfrmPassphrase::Purpose purpose) -> std::optional<QString> {
        TfrmPassphrase dialog(purpose, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const QString passphrase = dialog.passphrase();
        dialog.forget();
        return passphrase;
    };
    return q;
}

bool ExportKey(QWidget *parent, const Questions &ask)
{
    // The right is checked before anything else, so a user without it sees no dialog at all.
    if (const QString refusal = Rights::Refusal(Rights::Right::SigningKey); !refusal.isEmpty()) {
        MyHelper::ShowTipMsg(refusal);
        return false;
    }
    // An empty public key means the desk has no usable key. This is checked before the passphrase
    // is asked, so nobody types one for nothing.
    const QByteArray publicKey = ReceiptSignature::ownPublicKey();
    if (publicKey.isEmpty()) {
        MyHelper::ShowTipMsg(Tr(u"本机没有可用的签名密钥（%1），无法导出。"_s)
                                 .arg(QDir::toNativeSeparators(ReceiptSignature::keyFile())));
        return false;
    }
    const std::optional<QString> passphrase = ask.askPassphrase(parent, TfrmPassphrase::Purpose::Export);
    if (!passphrase)
        return false;
    // The proposed file sits in the current backup folder and is named from the translated word,
    // an underscore, today as yyyyMMdd and .qhkey.
    const QString proposed =
        QDir(DatabaseBackup::CurrentBackupDir())
            .filePath(Tr(u"签名密钥"_s) + u"_"_s + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".qhkey"_s);
    const QString file = ask.chooseExportFile(parent, QDir::toNativeSeparators(proposed));
    if (file.isEmpty())
        return false;
    // Export uses its default StandardLimits, and its Argon2id hashing runs on the worker thread.
    const SigningKeyTransfer::Outcome outcome = whileWaiting(
        parent, Tr(u"正在加密签名密钥，请稍候…"_s), [&] { return SigningKeyTransfer::Export(file, *passphrase); });
    if (!outcome.ok) {
        MyHelper::ShowTipMsg(outcome.error);
        return false;
    }
    // The key's id comes from the public key read before the export; \r\r leaves an empty line in
    // the message.
    MyHelper::ShowDoneMsg(Tr(u"签名密钥（编号 %1）已加密导出到 %2。\r\r请把这个文件和口令分开保管：两者都拿到的人可以"
                             u"以本校名义为收据签名。在新电脑上还原数据后，用“导入签名密钥”导入它。"_s)
                              .arg(keyIdText(publicKey), QDir::toNativeSeparators(file)));
    return true;
}

bool ImportKey(QWidget *parent, const Questions &ask)
{
    if (const QString refusal = Rights::Refusal(Rights::Right::SigningKey); !refusal.isEmpty()) {
        MyHelper::ShowTipMsg(refusal);
        return false;
    }
    const QString file = ask.chooseImportFile(parent);
    if (file.isEmpty())
        return false;
    const std::optional<QString> passphrase = ask.askPassphrase(parent, TfrmPassphrase::Purpose::Import);
    if (!passphrase)
        return false;
    // ReadKeyFile hashes the passphrase and opens the box, so it also runs behind the progress
    // box.
    const Checked<SigningKeyTransfer::Imported> key = whileWaiting(parent, Tr(u"正在解开签名密钥文件，请稍候…"_s), [&] {
        return SigningKeyTransfer::ReadKeyFile(file, *passphrase);
    });
    if (!key) {
        MyHelper::ShowTipMsg(key.error);
        return false;
    }
    // The user is asked only when the desk already has a key and it differs from the file's key.
    // With no key, or with the same key, the install goes ahead without asking.
    if (key->replacesAnother()
        && !MyHelper::ShowConfirmMsg(
            Tr(u"本机已有另一个签名密钥（编号 %1）。导入后本机用导入的密钥（编号 "
               u"%2）为收据签名；原密钥仍登记在数据库中，"
               u"它签过的收据仍能验证，但本机不再保存它，以后不能再用它签名。\r\r确定要替换吗？"_s)
                .arg(keyIdText(key->currentPublicKey), keyIdText(key->publicKey))))
        return false;
    // Install takes no passphrase, so it runs directly on the window's thread.
    const SigningKeyTransfer::Outcome outcome = SigningKeyTransfer::Install(*key);
    if (!outcome.ok) {
        MyHelper::ShowTipMsg(outcome.error);
        return false;
    }
    // With the same key, the install still registers it, and the message says so; otherwise,
    // including when the desk had no key, the message says the new key signs from now on.
    MyHelper::ShowDoneMsg(
        key->currentPublicKey == key->publicKey
            ? Tr(u"这个签名密钥（编号 %1）本来就是本机的签名密钥，已确认它登记在数据库中。"_s)
                  .arg(keyIdText(key->publicKey))
            : Tr(u"签名密钥（编号 %1）已导入，本机打印的收据从现在起用它签名。"_s).arg(keyIdText(key->publicKey)));
    return true;
}

}  // namespace SigningKeyWindows
