#include "settings/AppPaths.h"
#include "settings/IniFile.h"
#include "settings/IniHelper.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using namespace IniHelper;

namespace {

// If the file cannot be opened, the result is an empty array, the same as for an empty file.
// Before-and-after comparisons therefore still work on targets that cannot be read.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns true only when the file opened and every byte was written. A short write counts as
// failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// With bom set, the encoder puts the byte order mark first. The result is the exact bytes a file
// in that encoding holds, so encodings() uses it both to create the file and to build the expected
// bytes after a rewrite.
QByteArray encoded(const char *encoding, const QString &text, bool bom)
{
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder(text);
}

// The line end a new file gets.
QByteArray platformEol()
{
#ifdef Q_OS_WIN
    return "\r\n";
#else
    return "\n";
#endif
}

// Each value chooses one way errors() prepares a path that the helpers cannot use.
enum class BadTarget { Directory, UnreadableFile, EmptyName, PathThroughFile, UndecodableFile };

}  // namespace

// Tests for the IniHelper functions. Every slot works on a path inside m_dir unless it passes a
// different file name.
class TestIniHelper : public QObject
{
    Q_OBJECT

private:
    // Replaced in init before every test row, so each row starts with no Test.ini and no other
    // files.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Resolves a name inside the temporary folder without creating it, so names such as a
    // subfolder path are only strings until a test makes them.
    QString path(const QString &name = u"Test.ini"_s) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // The unreadable-file row leaves Test.ini without permissions, and the directory row turns
        // the path into a folder. Only a regular file has its owner permissions restored, so the
        // folder can be removed.
        if (m_dir && QFileInfo(path()).isFile())
            QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        m_dir.reset();
    }

    // One stored value seen through all three reads: ReadIniString with default "dflt",
    // ReadIniInteger with default 7, ReadIniBool with each default.
    void reads_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("asString");
        QTest::addColumn<int>("asInteger");
        QTest::addColumn<bool>("asBoolDefaultYes");
        QTest::addColumn<bool>("asBoolDefaultNo");

        // These are the edges of the int range. One step past them, 2147483648 or 0x80000000, is
        // not a number for ReadIniInteger, which then returns the default 7.
        const int intMin = std::numeric_limits<int>::min();
        const int intMax = std::numeric_limits<int>::max();
        // Columns in order: the file exists, its bytes, and the results of the string, integer and
        // two bool reads. A missing file, section or key gives the defaults ("dflt", 7, true,
        // false). Bool reads follow the integer: zero gives false, any other number gives true,
        // and a non-number gives the default.
        QTest::newRow("missing file") << false << QByteArray() << u"dflt"_s << 7 << true << false;
        QTest::newRow("missing section") << true << QByteArray("[Other]\nKey=5\n") << u"dflt"_s << 7 << true << false;
        QTest::newRow("missing key") << true << QByteArray("[Main]\nOther=5\n") << u"dflt"_s << 7 << true << false;
        // Only entries under a [Main] header count. A Key line before any header belongs to no
        // section.
        QTest::newRow("key above any section")
            << true << QByteArray("Key=5\n[Main]\n") << u"dflt"_s << 7 << true << false;
        QTest::newRow("empty file") << true << QByteArray() << u"dflt"_s << 7 << true << false;
        QTest::newRow("decimal") << true << QByteArray("[Main]\nKey=42\n") << u"42"_s << 42 << true << true;
        QTest::newRow("leading zeros") << true << QByteArray("[Main]\nKey=0001\n") << u"0001"_s << 1 << true << true;
        QTest::newRow("zero") << true << QByteArray("[Main]\nKey=0\n") << u"0"_s << 0 << false << false;
        QTest::newRow("minus one is yes") << true << QByteArray("[Main]\nKey=-1\n") << u"-1"_s << -1 << true << true;
        QTest::newRow("hex") << true << QByteArray("[Main]\nKey=0x1F\n") << u"0x1F"_s << 31 << true << true;
        QTest::newRow("hex capital X") << true << QByteArray("[Main]\nKey=0XfF\n") << u"0XfF"_s << 255 << true << true;
        // Spaces and tabs around the key and the value are trimmed, so "  12 \t" reads as 12.
        QTest::newRow("blanks trimmed") << true << QByteArray("[Main]\n  Key \t=  12 \t\n") << u"12"_s << 12 << true
                                        << true;
        QTest::newRow("CRLF") << true << QByteArray("[Main]\r\nKey=3\r\n") << u"3"_s << 3 << true << true;
        QTest::newRow("no final line end") << true << QByteArray("[Main]\nKey=3") << u"3"_s << 3 << true << true;
        // Only the first '=' splits the line. The value is "a=b", which is no number, so the
        // integer read gives 7.
        QTest::newRow("equals in value") << true << QByteArray("[Main]\nKey = a=b \n") << u"a=b"_s << 7 << true
                                         << false;
        QTest::newRow("letters") << true << QByteArray("[Main]\nKey=12abc\n") << u"12abc"_s << 7 << true << false;
        // An empty stored value is returned as it is by ReadIniString, not replaced by "dflt". The
        // integer and bool reads fall back to their defaults.
        QTest::newRow("empty value") << true << QByteArray("[Main]\nKey=\n") << QString() << 7 << true << false;
        QTest::newRow("True is not a number")
            << true << QByteArray("[Main]\nKey=True\n") << u"True"_s << 7 << true << false;
        QTest::newRow("int min") << true << QByteArray("[Main]\nKey=-2147483648\n") << u"-2147483648"_s << intMin
                                 << true << true;
        QTest::newRow("int max") << true << QByteArray("[Main]\nKey=+2147483647\n") << u"+2147483647"_s << intMax
                                 << true << true;
        QTest::newRow("above int range") << true << QByteArray("[Main]\nKey=2147483648\n") << u"2147483648"_s << 7
                                         << true << false;
        QTest::newRow("hex above int range")
            << true << QByteArray("[Main]\nKey=0x80000000\n") << u"0x80000000"_s << 7 << true << false;
        QTest::newRow("0x alone") << true << QByteArray("[Main]\nKey=0x\n") << u"0x"_s << 7 << true << false;
        QTest::newRow("blank inside number")
            << true << QByteArray("[Main]\nKey=1 000\n") << u"1 000"_s << 7 << true << false;
        // Full-width digits are not parsed as a number, even though they look like 12.
        QTest::newRow("full-width digits")
            << true << u"[Main]\nKey=１２\n"_s.toUtf8() << u"１２"_s << 7 << true << false;
        QTest::newRow("characters beyond the BMP")
            << true << u"[Main]\nKey=学费💰💩\n"_s.toUtf8() << u"学费💰💩"_s << 7 << true << false;
    }

    void reads()
    {
        QFETCH(bool, fileExists);
        QFETCH(QByteArray, content);
        if (fileExists)
            QVERIFY(writeFile(path(), content));

        QTEST(ReadIniString(u"Main"_s, u"Key"_s, u"dflt"_s, path()), "asString");
        QTEST(ReadIniInteger(u"Main"_s, u"Key"_s, 7, path()), "asInteger");
        QTEST(ReadIniBool(u"Main"_s, u"Key"_s, true, path()), "asBoolDefaultYes");
        QTEST(ReadIniBool(u"Main"_s, u"Key"_s, false, path()), "asBoolDefaultNo");
        // Reads must never create the file they read.
        QCOMPARE(QFileInfo::exists(path()), fileExists);  // reads never create the file
    }

    // Errors give the neutral results whatever the default, and writes leave the target alone.
    void errors_data()
    {
        QTest::addColumn<BadTarget>("target");
        QTest::newRow("directory") << BadTarget::Directory;
        QTest::newRow("unreadable file") << BadTarget::UnreadableFile;
        QTest::newRow("empty file name") << BadTarget::EmptyName;
        QTest::newRow("path through a file") << BadTarget::PathThroughFile;
        QTest::newRow("neither UTF-8 nor GB18030") << BadTarget::UndecodableFile;
    }

    void errors()
    {
        QFETCH(BadTarget, target);
        // The same content is prepared for every row that needs a real file.
        const QByteArray content("[Main]\nKey=5\n");
        QString file = path();
        // file is the path given to the helpers, and keep is the path whose state is checked
        // afterwards. They differ only when the path runs through a file: file lies below keep.
        QString keep = path();  // what must be unchanged afterwards
        switch (target) {
        case BadTarget::Directory: QVERIFY(QDir().mkdir(file)); break;
        case BadTarget::UnreadableFile:
            QVERIFY(writeFile(file, content));
            // Removes every permission. If the file can still be opened anyway, the unreadable
            // case cannot be set up, so the row is skipped.
            QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
            if (QFile(file).open(QIODevice::ReadOnly))
                QSKIP("this user reads files without read permission");
            break;
        case BadTarget::EmptyName: file.clear(); break;
        case BadTarget::PathThroughFile:
            QVERIFY(writeFile(keep, content));
            file = keep + u"/Config.ini"_s;
            break;
        case BadTarget::UndecodableFile:
            // The Name line holds bytes that, as the row name says, decode in neither UTF-8 nor
            // GB18030.
            QVERIFY(writeFile(file, QByteArray("[Main]\nKey=5\nName=\x81\x20\xff\n")));
            break;
        }
        // Taken after setup, so before holds the prepared content. It is empty when keep is
        // missing or is a folder.
        const QByteArray before = readFile(keep);

        // Errors give an empty string, -1 and false whatever the defaults ("dflt", 7, true). A
        // caller can therefore tell a failure from a missing key, which would return the defaults.
        QCOMPARE(ReadIniString(u"Main"_s, u"Key"_s, u"dflt"_s, file), QString());
        QCOMPARE(ReadIniInteger(u"Main"_s, u"Key"_s, 7, file), -1);
        QCOMPARE(ReadIniBool(u"Main"_s, u"Key"_s, true, file), false);
        QVERIFY(!WriteIniString(u"Main"_s, u"Key"_s, u"x"_s, file));
        QVERIFY(!WriteIniInteger(u"Main"_s, u"Key"_s, 1, file));
        QVERIFY(!WriteIniBool(u"Main"_s, u"Key"_s, true, file));

        // Only the directory row may leave a folder at keep. Comparing the bytes shows that no
        // write reached keep in any row.
        QCOMPARE(QFileInfo(keep).isDir(), target == BadTarget::Directory);
        QCOMPARE(readFile(keep), before);
    }

    // A missing folder is a missing file for reads, but nothing can be written there.
    void missingFolder()
    {
        // Unlike errors(), reads here return their defaults. The failed write must also not create
        // the folder.
        const QString file = path(u"NoSuchFolder/Config.ini"_s);
        QCOMPARE(ReadIniString(u"Main"_s, u"Key"_s, u"dflt"_s, file), u"dflt"_s);
        QCOMPARE(ReadIniInteger(u"Main"_s, u"Key"_s, 7, file), 7);
        QCOMPARE(ReadIniBool(u"Main"_s, u"Key"_s, true, file), true);
        QVERIFY(!WriteIniString(u"Main"_s, u"Key"_s, u"x"_s, file));
        QVERIFY(!QFileInfo::exists(path(u"NoSuchFolder"_s)));
    }

    void integerRoundTrip_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("stored");
        // Each value is stored as plain decimal text, with the minus sign kept at int min.
        QTest::newRow("int min") << std::numeric_limits<int>::min() << u"-2147483648"_s;
        QTest::newRow("minus one") << -1 << u"-1"_s;
        QTest::newRow("zero") << 0 << u"0"_s;
        QTest::newRow("int max") << std::numeric_limits<int>::max() << u"2147483647"_s;
    }

    void integerRoundTrip()
    {
        QFETCH(int, value);
        QVERIFY(WriteIniInteger(u"Main"_s, u"WindowState"_s, value, path()));
        // Reads the raw text to check the stored form, then reads it again as an integer for the
        // round trip.
        QTEST(ReadIniString(u"Main"_s, u"WindowState"_s, QString(), path()), "stored");
        QCOMPARE(ReadIniInteger(u"Main"_s, u"WindowState"_s, 7, path()), value);
    }

    void boolRoundTrip_data()
    {
        QTest::addColumn<bool>("value");
        QTest::addColumn<QString>("stored");
        // Bools are stored as "1" and "0".
        QTest::newRow("yes") << true << u"1"_s;
        QTest::newRow("no") << false << u"0"_s;
    }

    void boolRoundTrip()
    {
        QFETCH(bool, value);
        // Written twice so the second write replaces a stored value rather than adding one.
        QVERIFY(WriteIniBool(u"Main"_s, u"ActiveSkin"_s, !value, path()));
        QVERIFY(WriteIniBool(u"Main"_s, u"ActiveSkin"_s, value, path()));
        QTEST(ReadIniString(u"Main"_s, u"ActiveSkin"_s, QString(), path()), "stored");
        // The default is the opposite of the expected value, so a pass shows the value came from
        // the file.
        QCOMPARE(ReadIniBool(u"Main"_s, u"ActiveSkin"_s, !value, path()), value);
    }

    // Names match in any letter case; a write keeps the key as spelled in the file, with the
    // blanks around '='.
    void namesAreCaseBlind()
    {
        // The section and key are written in lower and mixed case, and then read in upper case.
        QVERIFY(writeFile(path(), "[main]\nwindowState = 1\n"));
        QCOMPARE(ReadIniInteger(u"MAIN"_s, u"WINDOWSTATE"_s, 0, path()), 1);
        QVERIFY(WriteIniInteger(u"Main"_s, u"WindowState"_s, 0, path()));
        // The existing spelling "[main]", "windowState" and the " = " around it stay; only the
        // value changes.
        QCOMPARE(readFile(path()), QByteArray("[main]\nwindowState = 0\n"));
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("bom");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << false;
        QTest::newRow("UTF-8 with BOM") << QByteArray("UTF-8") << true;
        QTest::newRow("UTF-16LE with BOM") << QByteArray("UTF-16LE") << true;
        QTest::newRow("UTF-16BE with BOM") << QByteArray("UTF-16BE") << true;
        QTest::newRow("GB18030") << QByteArray("GB18030") << false;
    }

    // A file is read in its encoding and written back in the same one, BOM included.
    void encodings()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, bom);
        // Fails with the encoding name if this Qt build has no encoder for it.
        QVERIFY2(QStringEncoder(encoding.constData()).isValid(), encoding.constData());
        // The two texts differ only in the LastLogin value, and both use CRLF, so the expected
        // rewrite is the re-encoded after text.
        const QString before = u"[Main]\r\nCurrentLanguage=简体中文\r\nLastLogin=admin\r\n"_s;
        const QString after = u"[Main]\r\nCurrentLanguage=简体中文\r\nLastLogin=管理员\r\n"_s;
        const QByteArray bytes = encoded(encoding.constData(), before, bom);
        // The GB18030 bytes must fail as UTF-8. Otherwise the row would only test the UTF-8 path,
        // not the fallback.
        if (encoding == "GB18030") {
            QStringDecoder utf8(QStringConverter::Utf8);
            const QString decoded = utf8(bytes);
            QVERIFY(utf8.hasError());  // so it is read through the legacy fallback
        }
        QVERIFY(writeFile(path(), bytes));

        QCOMPARE(ReadIniString(u"Main"_s, u"CurrentLanguage"_s, QString(), path()), u"简体中文"_s);
        QVERIFY(WriteIniString(u"Main"_s, u"LastLogin"_s, u"管理员"_s, path()));
        // A rewrite keeps the encoding, the BOM and the CRLF line ends byte for byte.
        QCOMPARE(readFile(path()), encoded(encoding.constData(), after, bom));
        // Both UTF-8 rows, with or without BOM, report Utf8. The UTF-16 and GB18030 rows must
        // report another encoding.
        QCOMPARE(IniFile::load(path())->encoding() == IniFile::Encoding::Utf8, encoding == "UTF-8");
    }

    // A UTF-8 file with a character cut off at its end is still UTF-8: the Chinese settings read
    // as written, the bad bytes are reported once and survive a rewrite byte for byte.
    void mostlyUtf8StaysUtf8()
    {
        // Records the messages the helpers show, so the one warning about bad bytes can be
        // counted.
        TestSupport::RecordingSink sink;
        const QByteArray head = u"[Main]\nReceiptNOPre=青禾\nNote=备注"_s.toUtf8();
        const QByteArray bytes = head + QByteArray("\xE9\x9D", 2);  // "青" cut after two of its bytes
        QVERIFY(writeFile(path(), bytes));
        // The same bytes also decode as GB18030 without error. The helper must therefore choose
        // UTF-8 from the content, not from which decoder fails first.
        QStringDecoder gb18030("GB18030", QStringConverter::Flag::Stateless);
        const QString asGb18030 = gb18030(bytes);
        QVERIFY(!gb18030.hasError());  // clean GB18030 too, where "青禾" reads "闈掔"

        QCOMPARE(ReadIniString(u"Main"_s, u"ReceiptNOPre"_s, QString(), path()), u"青禾"_s);
        // The two cut-off bytes read as two replacement characters after the valid text.
        QCOMPARE(ReadIniString(u"Main"_s, u"Note"_s, QString(), path()), u"备注\uFFFD\uFFFD"_s);
        QVERIFY(WriteIniString(u"Main"_s, u"ReceiptNOBeginNum"_s, u"0002"_s, path()));
        // The file had no final line end, so the new key is added after a single "\n" and without
        // one at its end. The bad bytes stay unchanged.
        QCOMPARE(readFile(path()), bytes + "\nReceiptNOBeginNum=0002");
        QCOMPARE(IniFile::load(path())->encoding(), IniFile::Encoding::Utf8);

        // Lets any message posted through the event loop reach the sink before the messages are
        // counted.
        QCoreApplication::processEvents();
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY2(sink.messages.constFirst().text.contains(u"第 3 行有 2 个字节不是有效的 UTF-8 文字"_s),
                 qPrintable(sink.messages.constFirst().text));
        // a value that has no UTF-8 form is refused rather than written as something else
        QVERIFY(!WriteIniString(u"Main"_s, u"Note"_s, u"x"_s + QChar(0xDCE9), path()));
        // a key with a bad byte is found by the name the file lists for it
        QVERIFY(writeFile(path(), head
                                      + QByteArray("\nReceiptNOPr\xE5"
                                                   "Custom=A\n")));
        // Loads the file directly to see key names as IniFile reports them.
        const std::optional<IniFile> file = IniFile::load(path());
        QVERIFY(file);
        const QStringList keys = file->keys(u"Main"_s);
        // The third key of Main (after ReceiptNOPre and Note) shows its bad byte as U+FFFD.
        // Looking it up by that listed name still finds the value A.
        QCOMPARE(keys.value(2), u"ReceiptNOPr\uFFFDCustom"_s);
        QCOMPARE(file->value(u"Main"_s, keys.value(2)).value_or(u"<none>"_s), u"A"_s);
        // a byte order mark right after bad bytes (two files run together) survives a rewrite too
        const QByteArray joined = head
                                  + QByteArray("\xE9\x9D"
                                               "\xEF\xBB\xBF"
                                               "\n[Other]\nA=1\n");
        // A byte order mark in the middle of the file, after bad bytes, must not be dropped or
        // re-encoded when a later section is rewritten.
        QVERIFY(writeFile(path(), joined));
        QVERIFY(WriteIniString(u"Other"_s, u"A"_s, u"2"_s, path()));
        QCOMPARE(readFile(path()), head
                                       + QByteArray("\xE9\x9D"
                                                    "\xEF\xBB\xBF"
                                                    "\n[Other]\nA=2\n"));
        // a write that would leave the bad bytes without any other non-ASCII text is refused: the
        // file would no longer read as UTF-8, nor as anything else
        const QByteArray lastChinese = QByteArray("[Main]\nA=\xFF\nName=") + u"青禾"_s.toUtf8() + "\n";
        // Here the Name value is the only valid non-ASCII text; the A line holds an invalid byte.
        QVERIFY(writeFile(path(), lastChinese));
        // Replacing that value with ASCII would leave only the invalid byte. The write is refused,
        // and the next line shows the bytes unchanged.
        QVERIFY(!WriteIniString(u"Main"_s, u"Name"_s, u"x"_s, path()));
        QCOMPARE(readFile(path()), lastChinese);
        // A value that keeps valid Chinese text in the file is accepted.
        QVERIFY(WriteIniString(u"Main"_s, u"Name"_s, u"青"_s, path()));
        QCOMPARE(ReadIniString(u"Main"_s, u"Name"_s, QString(), path()), u"青"_s);
    }

    void writeKeepsLayout_data()
    {
        QTest::addColumn<QByteArray>("eol");
        QTest::addColumn<bool>("finalEol");
        QTest::newRow("LF") << QByteArray("\n") << true;
        QTest::newRow("CRLF") << QByteArray("\r\n") << true;
        QTest::newRow("no final line end") << QByteArray("\n") << false;
    }

    // Comments, blank and unknown lines, other sections, their order and the line-end style
    // survive writes; a new key goes to the end of its section before the blank lines, a new
    // section to the end of the file.
    void writeKeepsLayout()
    {
        QFETCH(QByteArray, eol);
        QFETCH(bool, finalEol);
        // Turns each "\n" into the row's line end and, for the no-final-line-end row, drops the
        // last one. For example, with CRLF, "Orphan=1\n" becomes "Orphan=1\r\n".
        const auto text = [&](const QString &lines) {
            QByteArray bytes = lines.toUtf8().replace('\n', eol);
            if (!finalEol)
                bytes.chop(eol.size());
            return bytes;
        };
        QVERIFY(writeFile(path(), text(u"Orphan=1\n"
                                       "; 青禾 settings\n"
                                       "# other comment style\n"
                                       "\n"
                                       "[Main]\n"
                                       "CurrentLanguage = 简体中文\n"
                                       "  Skin=Notes Sport\n"
                                       "not an entry line\n"
                                       "; comment inside Main\n"
                                       "\n"
                                       "[Other]\n"
                                       "Skin=Other value\n"_s)));

        // This changes an existing key that has leading blanks, adds a key to Main, and adds a new
        // section. Each of the three write calls works on the file the previous one left.
        QVERIFY(WriteIniString(u"Main"_s, u"Skin"_s, u"Office"_s, path()));
        QVERIFY(WriteIniInteger(u"Main"_s, u"WindowState"_s, 1, path()));
        QVERIFY(WriteIniBool(u"Print"_s, u"isPortrait"_s, false, path()));

        // The expected text goes through the same lambda, so the line end style, and a missing
        // final line end, must be kept.
        QCOMPARE(readFile(path()), text(u"Orphan=1\n"
                                        "; 青禾 settings\n"
                                        "# other comment style\n"
                                        "\n"
                                        "[Main]\n"
                                        "CurrentLanguage = 简体中文\n"
                                        "  Skin=Office\n"
                                        "not an entry line\n"
                                        "; comment inside Main\n"
                                        "WindowState=1\n"
                                        "\n"
                                        "[Other]\n"
                                        "Skin=Other value\n"
                                        "\n"
                                        "[Print]\n"
                                        "isPortrait=0\n"_s));
    }

    // A new file is UTF-8 without BOM with the platform's line end; Chinese names and '=' in
    // values read back as written.
    void writeCreatesFileAndSection()
    {
        // The first write creates the file and the Main section. The second adds a section after a
        // blank line.
        QVERIFY(WriteIniString(u"Main"_s, u"CurrentLanguage"_s, u"简体中文"_s, path()));
        QVERIFY(WriteIniString(u"打印设置"_s, u"标题"_s, u"青禾 培训=收据"_s, path()));

        const QByteArray eol = platformEol();
        // The expected bytes have no BOM and use platformEol between every line, including the
        // blank line before the second section.
        const QByteArray expected = "[Main]" + eol + u"CurrentLanguage=简体中文"_s.toUtf8() + eol + eol
                                    + u"[打印设置]"_s.toUtf8() + eol + u"标题=青禾 培训=收据"_s.toUtf8() + eol;
        QCOMPARE(readFile(path()), expected);
        QCOMPARE(ReadIniString(u"打印设置"_s, u"标题"_s, QString(), path()), u"青禾 培训=收据"_s);
    }

    // Of two sections with the same name only the first is read and written; within a section
    // the first entry of a key wins.
    void firstDuplicateWins()
    {
        // The file has a duplicate A in Main and a second Main section written as [MAIN], which
        // holds a B.
        QVERIFY(writeFile(path(), "[Main]\nA=1\nA=2\n[Other]\nA=3\n[MAIN]\nA=4\nB=5\n"));
        QCOMPARE(ReadIniInteger(u"Main"_s, u"A"_s, 7, path()), 1);
        // B exists only in the second, ignored [MAIN] section, so the read gives the default 7.
        QCOMPARE(ReadIniInteger(u"Main"_s, u"B"_s, 7, path()), 7);
        QVERIFY(WriteIniInteger(u"Main"_s, u"A"_s, 8, path()));
        QVERIFY(WriteIniInteger(u"Main"_s, u"B"_s, 9, path()));
        // A=8 replaces only the first A. B=9 becomes a new key at the end of the first Main
        // section, and [MAIN] stays unchanged.
        QCOMPARE(readFile(path()), QByteArray("[Main]\nA=8\nA=2\nB=9\n[Other]\nA=3\n[MAIN]\nA=4\nB=5\n"));
    }

    // Names and values that would not read back as written are refused and the file kept.
    void refusedWrites_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // A section name of only a blank is empty once trimmed.
        QTest::newRow("empty section") << u" "_s << u"Key"_s << u"v"_s;
        QTest::newRow("']' in section") << u"Ma]in"_s << u"Key"_s << u"v"_s;
        QTest::newRow("empty key") << u"Main"_s << QString() << u"v"_s;
        QTest::newRow("'=' in key") << u"Main"_s << u"K=ey"_s << u"v"_s;
        QTest::newRow("key like a comment") << u"Main"_s << u";Key"_s << u"v"_s;
        QTest::newRow("key like a section") << u"Main"_s << u"[Key]"_s << u"v"_s;
        QTest::newRow("line break in value") << u"Main"_s << u"Key"_s << u"one\r\ntwo"_s;
        QTest::newRow("line break in section") << u"Ma\nin"_s << u"Key"_s << u"v"_s;
    }

    void refusedWrites()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // Every row starts from the same valid file, so any change to it shows as a byte
        // difference.
        const QByteArray before("[Main]\nKey=old\n");
        QVERIFY(writeFile(path(), before));
        QVERIFY(!WriteIniString(section, key, value, path()));
        QCOMPARE(readFile(path()), before);
    }

    // Nothing is cached: a change made to the file by anyone is seen by the next read.
    void everyCallReadsTheFileAfresh()
    {
        QVERIFY(WriteIniInteger(u"Main"_s, u"ReceiptListFilter"_s, 1, path()));
        QCOMPARE(ReadIniInteger(u"Main"_s, u"ReceiptListFilter"_s, 0, path()), 1);
        // The file is changed behind the helpers' back. The next read must see 2, not the value it
        // wrote before.
        QVERIFY(writeFile(path(), "[Main]\nReceiptListFilter=2\n"));
        QCOMPARE(ReadIniInteger(u"Main"_s, u"ReceiptListFilter"_s, 0, path()), 2);
        QVERIFY(QFile::remove(path()));
        // Once the file is removed, the read returns the default 0.
        QCOMPARE(ReadIniInteger(u"Main"_s, u"ReceiptListFilter"_s, 0, path()), 0);
    }

    // Without a file name the operations work on the Data folder's Config.ini.
    void defaultFileIsTheConfigFile()
    {
        TestSupport::TempDataDir data(false);
        QVERIFY(data.isValid());
        // The write has no file name, so the helpers choose the file themselves.
        QVERIFY(WriteIniString(u"Main"_s, u"Skin"_s, u"Office"_s));
        // Reading by the relative name AppPaths::ConfigFileName must reach the same file the
        // default write created.
        QCOMPARE(ReadIniString(u"Main"_s, u"Skin"_s, QString(), QString::fromUtf16(AppPaths::ConfigFileName)),
                 u"Office"_s);
        const QByteArray expected = "[Main]" + platformEol() + "Skin=Office" + platformEol();
        // The new file is UTF-8 with platform line ends, like any file the helpers create.
        QCOMPARE(readFile(data.filePath(u"Config.ini"_s)), expected);
    }

    // What language files need of the document: a section's keys and values in file order.
    void sectionEntriesInFileOrder()
    {
        // The lower-case "caption" repeats Caption and the comment line is no entry, so each is
        // missing from the keys and entries.
        QVERIFY(writeFile(path(), u"[frmMain]\n; heading\nCaption = 主窗口\nbtnAdd=新增\ncaption=again\n"
                                  "\n[frmLogin]\nCaption=登录\n"_s.toUtf8()));
        const std::optional<IniFile> doc = IniFile::load(path());
        QVERIFY(doc);
        // Sections are listed in file order with their spelling in the file.
        QCOMPARE(doc->sections(), QStringList({u"frmMain"_s, u"frmLogin"_s}));
        // The section lookup ignores case. Keys come in file order, and the later "caption"
        // duplicate is dropped.
        QCOMPARE(doc->keys(u"FRMMAIN"_s), QStringList({u"Caption"_s, u"btnAdd"_s}));
        const QList<IniFile::Entry> entries = doc->entries(u"frmMain"_s);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).value, u"主窗口"_s);
        QCOMPARE(entries.at(1).value, u"新增"_s);
        QVERIFY(doc->keys(u"Missing"_s).isEmpty());
    }
};

QINGHE_TEST_CLASS(TestIniHelper)

#include "tst_IniHelper.moc"
