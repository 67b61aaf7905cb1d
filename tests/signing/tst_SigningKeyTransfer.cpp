/*
 * Tests exporting the desk's signing key to a passphrase-encrypted file and importing it again,
 * and the note a database restore gives about the desk's key. In the first class each test row
 * starts from a fresh data directory with a key of its own and writes its key file into one shared
 * temporary output directory. makeAnotherKey swaps the desk's key so that an import has something
 * to replace. The calls come in the order Export, ReadKeyFile, Install: reading a file leaves the
 * desk's key file as it was, and only Install changes it. The menu steps use injected question
 * callbacks and a recording message sink, so no real dialog waits for an answer.
 */
#include "admin/DatabaseBackup.h"
#include "admin/DatabaseRestore.h"
#include "db/ADOHelper.h"
#include "session/Session.h"
#include "signing/ReceiptSignature.h"
#include "signing/SigningKeyTransfer.h"
#include "signing/ufrmSigningKey.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestSupport;
using SigningKeyTransfer::Limits;

namespace {

// The cheapest limits Argon2id takes: the tests exercise the format, not the cost.
const Limits Fast{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
// The passphrase mixes Chinese and ASCII characters, so a passphrase outside ASCII is covered; the
// wrong-passphrase row differs from it only in the case of its last letter.
const QString Passphrase = u"青禾 correct horse"_s;

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as an empty array instead of failing here, so it is the
    // comparison of contents that fails.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when the file opened, its old content was truncated and every byte was written; a
    // short write counts as failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Gives the desk a new key pair in place of its own (as a new computer has after its first start).
void makeAnotherKey()
{
    // Removing the file first is what leaves ensureKey no key to reuse. A failed QVERIFY in this
    // helper returns from the helper only: the test is marked failed but the caller carries on.
    QVERIFY(QFile::remove(ReceiptSignature::keyFile()));
    QVERIFY(ReceiptSignature::ensureKey());
}

QString signedText(const QString &number)
{
    // Every call signs the same fixed date and amount with whatever key the desk holds at that
    // moment; only the receipt number varies.
    return ReceiptSignature::sign({number, QDate(2026, 12, 13), 88000});
}

// Types text into widget key by key (also characters no key of QTest names, such as Chinese).
void typeText(QWidget *widget, const QString &text)
{
    // Each character goes as its own key event with Qt::Key_unknown and the character as the event
    // text, so the widget receives it as text and no key code is needed for it.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The line "name: value" of a key file with its value replaced.
QByteArray withLine(QByteArray content, const QByteArray &name, const QByteArray &value)
{
    // The newline is part of the search, so only a whole name at the start of a line matches; the
    // line to replace can therefore never be the first line of the file.
    const QByteArray start = QByteArray("\n") + name + QByteArray(": ");
    // The +1 steps over the newline, so at is the first letter of the name.
    const qsizetype at = content.indexOf(start) + 1;
    // end is the newline that closes that line; the line must be followed by one.
    const qsizetype end = content.indexOf('\n', at);
    // Everything from the name up to that newline becomes "name: value", every other line
    // unchanged. Example: "salt: <old>" becomes "salt: " followed by the new value.
    return content.replace(at, end - at, QByteArray(name + QByteArray(": ") + value));
}

}  // namespace

// 导出签名密钥 and 导入签名密钥 through the core: the encrypted file, its refusals, and the key
// that takes over the desk with the old one still registered.
class TestSigningKeyTransfer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataDir> m_data;
    // One output directory for the whole test object: each test writes desk.qhkey into it,
    // overwriting the file of the test before.
    QTemporaryDir m_out;

private slots:
    // Runs before every test row, so keys and registered keys never carry over from one row to the
    // next.
    void init()
    {
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
        QVERIFY(ReceiptSignature::ensureKey());
    }

    // The temporary data directory is dropped after each row, before the next init creates
    // another.
    void cleanup() { m_data.reset(); }

    // Exported on one desk, imported on a desk with a key of its own: the desk signs with the
    // exported key again, and what its own key signed still verifies.
    void exportThenImportRestoresTheKey_data()
    {
        // Both rows run the whole export and import; the second row pays the cost the menu pays,
        // to show that cost also round-trips.
        QTest::addColumn<bool>("standardLimits");
        QTest::newRow("fast limits") << false;
        QTest::newRow("the limits of the menu") << true;
    }
    void exportThenImportRestoresTheKey()
    {
        QFETCH(bool, standardLimits);
#ifndef Q_OS_WIN
        // a umask that would let others read a new file: the key files are closed all the same
        const mode_t previous = ::umask(022);
        // The guard puts the previous umask back when the function returns, also after a failed
        // check, so later tests see the process mask unchanged.
        const auto restoreUmask = qScopeGuard([previous] { ::umask(previous); });
#endif
        // Not const, so its bytes can be wiped with sodium_memzero once no comparison needs them.
        QByteArray original = ReceiptSignature::ownSecretKey();
        const QByteArray originalPublic = ReceiptSignature::ownPublicKey();
        const QString file = m_out.filePath(u"desk.qhkey"_s);
        // StandardLimits on one row only, since the standard cost is slow; every other export uses
        // the fast limits.
        const auto exported =
            SigningKeyTransfer::Export(file, Passphrase, standardLimits ? SigningKeyTransfer::StandardLimits() : Fast);
        QVERIFY2(exported.ok, qPrintable(exported.error));
        // ReadUser and WriteUser are masked out because they describe the current user rather than
        // a class of users; what remains must be exactly owner read and write, with no group or
        // other bit even under the 022 umask.
        QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray content = readAll(file);
        // The file opens with a text header naming the format and version 1; importRefused
        // rewrites this version to get the newer-format refusal.
        QVERIFY(content.startsWith("QINGHE-SIGNING-KEY 1\n"));
        // Neither the whole secret key nor its first 32 bytes may appear in base64 anywhere in the
        // file.
        QVERIFY(!content.contains(original.toBase64()));
        QVERIFY(!content.contains(original.left(32).toBase64()));

        // From here the desk holds an interim key of its own, as a second computer would, and
        // signs a receipt with it before the import.
        makeAnotherKey();
        const QByteArray interimPublic = ReceiptSignature::ownPublicKey();
        // Keeps the test meaningful: if the interim key equalled the original, the replace and
        // registration checks below would prove nothing.
        QVERIFY(interimPublic != originalPublic);
        const QString interimSigned = signedText(u"T1"_s);

        // ReadKeyFile decrypts and reports both the file's public key and the desk's current one
        // without installing anything.
        const auto key = SigningKeyTransfer::ReadKeyFile(file, Passphrase);
        QVERIFY2(key, qPrintable(key.error));
        QCOMPARE(key->publicKey, originalPublic);
        QCOMPARE(key->currentPublicKey, interimPublic);
        // The file's key differs from the interim key, so the import replaces another; the second
        // import below shows the opposite case.
        QVERIFY(key->replacesAnother());
        const auto installed = SigningKeyTransfer::Install(*key);
        // Only this call changes the desk's key.
        QVERIFY2(installed.ok, qPrintable(installed.error));

        // The desk's secret key is the exported one again, byte for byte.
        QCOMPARE(ReceiptSignature::ownSecretKey(), original);
        // The installed key file gets the same owner-only permissions as the export, under the
        // same 022 umask.
        QCOMPARE(QFile::permissions(ReceiptSignature::keyFile()) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        // Both keys are registered: the original from the import and the interim one the desk had
        // generated.
        const QList<QByteArray> registered = ReceiptSignature::registeredKeys();
        QVERIFY(registered.contains(originalPublic));
        QVERIFY(registered.contains(interimPublic));
        // A signature made after the install checks against the original public key alone, so the
        // desk now signs with the imported key.
        QVERIFY(ReceiptSignature::check(signedText(u"T2"_s), {originalPublic}));
        // What the interim key signed still checks against the registered keys, because the
        // interim key stays registered.
        QVERIFY(ReceiptSignature::check(interimSigned, registered));
        // nothing half-written beside the key
        QCOMPARE(QDir(m_data->path()).entryList({u"SigningKey*"_s}, QDir::Files | QDir::Hidden),
                 QStringList{u"SigningKey.key"_s});
        // Wipes the test's copy of the secret once nothing compares against it any more.
        sodium_memzero(original.data(), size_t(original.size()));

        // imported again: the same key, nothing to replace, nothing registered twice
        const auto again = SigningKeyTransfer::ReadKeyFile(file, Passphrase);
        // The file is read again, now onto a desk that already holds the same key.
        QVERIFY2(again, qPrintable(again.error));
        // File key and desk key are equal, so nothing is replaced.
        QVERIFY(!again->replacesAnother());
        // Installing the same key again still succeeds.
        QVERIFY(SigningKeyTransfer::Install(*again).ok);
        // Two rows, the original and the interim key: the repeated install added no duplicate.
        QCOMPARE(textColumn(u"select count(*) from tb_SigningKey"_s), QStringList{u"2"_s});
    }

    // Whatever is wrong with the passphrase or the file, the import refuses with a sentence and
    // the desk's key stays as it was.
    void importRefused_data()
    {
        // damage names what is done to a freshly exported file, passphrase is what it is read
        // with, says is a part the refusal must contain.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QString>("says");
        // A wrong passphrase and every kind of damage share one sentence, so the refusal never
        // tells which of the two happened; only a newer version, a file of another kind and a
        // missing file get sentences of their own.
        const QString wrongOrDamaged = u"口令不对，或者文件已损坏"_s;
        QTest::newRow("wrong passphrase") << QString() << u"青禾 correct horsE"_s << wrongOrDamaged;
        QTest::newRow("empty passphrase") << QString() << QString() << wrongOrDamaged;
        // Encrypted secret, salt, nonce and public key are each altered alone, and each must give
        // the same sentence as a wrong passphrase.
        QTest::newRow("a byte of the box changed") << u"box"_s << Passphrase << wrongOrDamaged;
        QTest::newRow("another salt") << u"salt"_s << Passphrase << wrongOrDamaged;
        QTest::newRow("another nonce") << u"nonce"_s << Passphrase << wrongOrDamaged;
        QTest::newRow("another public key") << u"public"_s << Passphrase << wrongOrDamaged;
        QTest::newRow("cut short") << u"cut"_s << Passphrase << wrongOrDamaged;
        // An oversized memory limit in the file is refused like damage.
        QTest::newRow("limits beyond reason") << u"memlimit"_s << Passphrase << wrongOrDamaged;
        QTest::newRow("a newer format") << u"version"_s << Passphrase << u"更新版本"_s;
        QTest::newRow("not a key file") << u"backup"_s << Passphrase << u"不是本程序导出的签名密钥文件"_s;
        QTest::newRow("no file") << u"missing"_s << Passphrase << u"无法打开所选文件"_s;
    }
    void importRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, passphrase);
        QFETCH(QString, says);
        const QString file = m_out.filePath(u"desk.qhkey"_s);
        // Every row starts from a fresh valid export with the fast limits and damages a copy of
        // its bytes.
        QVERIFY(SigningKeyTransfer::Export(file, Passphrase, Fast).ok);
        QByteArray content = readAll(file);
        if (damage == u"box"_s) {
            // "secret-key: " is 12 characters, so +20 lands 8 characters into that line's value;
            // switching between A and B always changes the character, whatever it was.
            const qsizetype at = content.indexOf("secret-key: ") + 20;
            content[at] = content.at(at) == 'A' ? 'B' : 'A';
        } else if (damage == u"salt"_s) {
            // Salt and nonce get values of the right length for the library, base64-encoded, so
            // only the value is wrong and not its length or encoding.
            content = withLine(content, "salt", QByteArray(crypto_pwhash_SALTBYTES, 'x').toBase64());
        } else if (damage == u"nonce"_s) {
            content = withLine(content, "nonce", QByteArray(crypto_secretbox_NONCEBYTES, 'x').toBase64());
        } else if (damage == u"public"_s) {
            // The bytes after the 32nd of the sample secret key give a value of the same size that
            // is not the exported key's.
            content = withLine(content, "public-key", ReceiptSignature::sampleSecretKey().mid(32).toBase64());
        } else if (damage == u"cut"_s) {
            // Dropping the last 30 bytes leaves the file cut short.
            content.chop(30);
        } else if (damage == u"memlimit"_s) {
            content = withLine(content, "memlimit", "1099511627776");
        } else if (damage == u"version"_s) {
            content.replace("QINGHE-SIGNING-KEY 1", "QINGHE-SIGNING-KEY 2");
        } else if (damage == u"backup"_s) {
            // The data directory's Config.ini is used as a text file that is not a key file.
            content = readAll(QDir(m_data->path()).filePath(u"Config.ini"_s));
        }
        // For the missing case the export is removed instead of rewritten, so opening fails.
        if (damage == u"missing"_s)
            QVERIFY(QFile::remove(file));
        else
            QVERIFY(writeAll(file, content));

        // The desk gets a key of its own after the export, so a successful read would be one that
        // replaces it; the key file's bytes are kept to show nothing changed.
        makeAnotherKey();
        const QByteArray before = readAll(ReceiptSignature::keyFile());
        const auto key = SigningKeyTransfer::ReadKeyFile(file, passphrase);
        // The result converts to false on refusal, with the sentence in error.
        QVERIFY(!key);
        QVERIFY2(key.error.contains(says), qPrintable(key.error));
        // Reading, even when refused, leaves the desk's key file as it was, byte for byte.
        QCOMPARE(readAll(ReceiptSignature::keyFile()), before);
    }

    // A new passphrase has a minimum length and is typed the same twice.
    void passphraseRules_data()
    {
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QString>("repeated");
        // Nine characters are one short of the minimum of ten.
        QTest::addColumn<QString>("says");  // empty: accepted
        QTest::newRow("nine characters") << u"123456789"_s << u"123456789"_s << u"至少要有 10 个字符"_s;
        QTest::newRow("ten characters") << u"1234567890"_s << u"1234567890"_s << QString();
        // Ten characters outside ASCII are accepted as well.
        QTest::newRow("ten Chinese characters") << u"青禾培训学校收据密钥"_s << u"青禾培训学校收据密钥"_s << QString();
        // Same length, two digits swapped: only the mismatch is reported.
        QTest::newRow("typed differently") << u"1234567890"_s << u"1234567809"_s << u"不一致"_s;
    }
    void passphraseRules()
    {
        QFETCH(QString, passphrase);
        QFETCH(QString, repeated);
        QFETCH(QString, says);
        // PassphraseProblem gives an empty string for an accepted pair, otherwise the sentence the
        // dialog shows.
        const QString problem = SigningKeyTransfer::PassphraseProblem(passphrase, repeated);
        // Emptiness is compared on both sides, because contains() with an empty expected text is
        // always true and alone would pass any sentence.
        QCOMPARE(problem.isEmpty(), says.isEmpty());
        QVERIFY2(problem.contains(says), qPrintable(problem));
        // the dialog stays open with the same sentence
        TfrmPassphrase dialog(TfrmPassphrase::Purpose::Export);
        // Shown so the typed key events and the click reach the dialog's widgets.
        dialog.show();
        typeText(dialog.edtPassphrase, passphrase);
        typeText(dialog.edtRepeat, repeated);
        // Both fields hide what is typed.
        QCOMPARE(dialog.edtPassphrase->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.edtRepeat->echoMode(), QLineEdit::Password);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        // A refused pair leaves the result at Rejected, which is also what a dialog still open
        // reports, so the label check below is what shows it stayed open with the sentence.
        QCOMPARE(dialog.result(), says.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // The label shows exactly the sentence PassphraseProblem gives, and nothing when the pair
        // is accepted.
        QCOMPARE(dialog.lblProblem->text(), problem);
        // The first field comes back as typed, also when the pair is refused.
        QCOMPARE(dialog.passphrase(), passphrase);
    }

    // The menu's steps: an ordinary user is refused before anything is asked; an import over
    // another key asks first and keeps that key when the answer is No.
    void menuStepsAskBeforeReplacing()
    {
        // The sink records every message and answers questions from its queue of answers.
        RecordingSink sink;
        const QString file = m_out.filePath(u"desk.qhkey"_s);
        // Counts every callback call, to show the ordinary user is refused before any file or
        // passphrase is asked for.
        int asked = 0;
        SigningKeyWindows::Questions ask;
        ask.chooseExportFile = [&](QWidget *, const QString &proposed) {
            ++asked;
            // The test file is returned only when the proposed name ends in .qhkey, so a wrong
            // proposal acts as a cancelled choice and the export fails.
            return proposed.endsWith(u".qhkey"_s) ? file : QString();
        };
        ask.chooseImportFile = [&](QWidget *) {
            ++asked;
            return file;
        };
        ask.askPassphrase = [&](QWidget *, TfrmPassphrase::Purpose) -> std::optional<QString> {
            ++asked;
            // Always the test passphrase, for export and import alike, so the import decrypts what
            // the export wrote.
            return Passphrase;
        };
        // CurrentPower is global and is set back to administrator below, before the administrator
        // steps.
        CurrentPower = RoleOrdinary();
        QVERIFY(!SigningKeyWindows::ExportKey(nullptr, ask));
        QCOMPARE(sink.lastText(), u"只有管理员才能导出或导入签名密钥。"_s);
        QVERIFY(!SigningKeyWindows::ImportKey(nullptr, ask));
        // Neither refused call reached any callback, and no file was written.
        QCOMPARE(asked, 0);
        QVERIFY(!QFileInfo::exists(file));
        CurrentPower = RoleAdministrator();

        const QByteArray exportedPublic = ReceiptSignature::ownPublicKey();
        QVERIFY(SigningKeyWindows::ExportKey(nullptr, ask));
        // The success message names the exported key by its keyId.
        QVERIFY2(sink.lastText().contains(ReceiptSignature::keyId(exportedPublic)), qPrintable(sink.lastText()));
        // A new key on the desk makes the next import one that replaces another, and such an
        // import asks first.
        makeAnotherKey();
        const QByteArray own = ReceiptSignature::ownPublicKey();
        // The queued No answers the replace question of the first import.
        sink.answers << MessageSink::Answer::No;
        QVERIFY(!SigningKeyWindows::ImportKey(nullptr, ask));
        QVERIFY2(sink.messages.constLast().text.contains(u"确定要替换吗"_s), qPrintable(sink.lastText()));
        // After No the desk keeps its own key.
        QCOMPARE(ReceiptSignature::ownPublicKey(), own);
        // The second import has no queued No and ends with the exported key installed.
        QVERIFY(SigningKeyWindows::ImportKey(nullptr, ask));
        QCOMPARE(ReceiptSignature::ownPublicKey(), exportedPublic);
    }
};

// After a restore the user is told what the desk's key means for the restored data.
class TestSigningKeyAfterRestore : public QObject
{
    Q_OBJECT

private slots:
    void noteAfterRestore_data()
    {
        // desk chooses what is done to the desk's key file between backup and restore; says is a
        // part the key note must contain.
        QTest::addColumn<QString>("desk");
        QTest::addColumn<QString>("says");  // empty: nothing to say
        // The key file stays as it was when the backup registered it, so there is nothing to note.
        QTest::newRow("the key registered in the backup") << u"same key"_s << QString();
        QTest::newRow("no key file") << u"no key"_s << u"导入签名密钥"_s;
        QTest::newRow("another key") << u"other key"_s << u"下次启动时会自动登记"_s;
        QTest::newRow("a damaged key file") << u"damaged"_s << u"已损坏"_s;
    }
    void noteAfterRestore()
    {
        if (onServer())
            QSKIP("restores the local database file");
        QFETCH(QString, desk);
        QFETCH(QString, says);
        RecordingSink sink;
        // This class has no init: the data directory and the backup root belong to the function
        // and go when it returns.
        TempDataDir data;
        QTemporaryDir root;
        // Backups go under the temporary root; the guard clears BackupDir on return so no later
        // test writes there.
        DatabaseBackup::BackupDir = QDir::toNativeSeparators(root.path());
        const auto forget = qScopeGuard([] { DatabaseBackup::BackupDir.clear(); });
        // The key exists before the backup is taken, so the backup holds its registration.
        QVERIFY(ReceiptSignature::ensureKey());
        const DatabaseBackup::Outcome backup = DatabaseBackup::Backup(root.path(), QDateTime::currentDateTime());
        QVERIFY2(backup.ok, qPrintable(backup.error));
        // Only the desk's key file is changed after the backup; the database is restored from the
        // backup in every row.
        if (desk == u"no key"_s) {
            QVERIFY(QFile::remove(ReceiptSignature::keyFile()));
        } else if (desk == u"other key"_s) {
            QVERIFY(QFile::remove(ReceiptSignature::keyFile()));
            QVERIFY(ReceiptSignature::ensureKey());  // registered in the live data only
        } else if (desk == u"damaged"_s) {
            // Overwrites the key file with text that is no key.
            QVERIFY(writeAll(ReceiptSignature::keyFile(), "not a key\n"));
        }
        // backup.file is the file Backup wrote.
        const DatabaseRestore::Outcome restored = DatabaseRestore::Restore(backup.file);
        QVERIFY2(restored.ok, qPrintable(restored.error));
        // Emptiness first, since an empty expected part would match any note.
        QCOMPARE(restored.keyNote.isEmpty(), says.isEmpty());
        QVERIFY2(restored.keyNote.contains(says), qPrintable(restored.keyNote));
        // Without a key file the note also says a new signing key will be generated.
        if (desk == u"no key"_s)
            QVERIFY2(restored.keyNote.contains(u"生成新的签名密钥"_s), qPrintable(restored.keyNote));
        // Closes the connection to the restored database before the function's temporary data
        // directory is removed at its end.
        ADOHelper::closeDatabase();
    }
};

QINGHE_TEST_CLASS(TestSigningKeyTransfer)
QINGHE_TEST_CLASS(TestSigningKeyAfterRestore)

#include "tst_SigningKeyTransfer.moc"
