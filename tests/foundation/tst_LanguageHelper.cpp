/*
 * Checks LanguageHelper. TranslateForm replaces a window's built-in texts from the [Translations]
 * section of the current language file. CollectTranslatableTexts lists the same texts, and Tr
 * translates run-time strings line by line. Further tests cover the language list and menu, the
 * TfrmTranslate editing window, and the shipped language files. init gives each test a new
 * temporary data folder, a message sink and no current language. A test chooses a language by
 * writing a file into AppPaths::languageDir() and setting CurrentLanguageName to its base name.
 * The probes table drives the translateForm rows and also gives the expected list for
 * CollectTranslatableTexts. runtimeTexts scans the sources for literal Tr calls.
 */
#include "admin/UfrmTranslate.h"
#include "admin/ufrmDatabaseBackup.h"
#include "admin/ufrmDatabaseRestore.h"
#include "admin/ufrmUser.h"
#include "app/ufrmAbout.h"
#include "app/ufrmHelp.h"
#include "app/ufrmLogin.h"
#include "app/ufrmMain.h"
#include "dayclose/ufrmDayClose.h"
#include "masterdata/ufrmLookup.h"
#include "masterdata/ufrmProduct.h"
#include "masterdata/ufrmStudent.h"
#include "printing/ufrmPrintSetting.h"
#include "printing/ufrmTemplate.h"
#include "receipts/ufrmReceiptNO.h"
#include "settings/AppPaths.h"
#include "settings/IniFile.h"
#include "settings/IniHelper.h"
#include "signing/ufrmVerifyReceipt.h"
#include "statistics/ufrmStatReceipt.h"
#include "statistics/ufrmStatSale.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "text/LanguageHelper.h"
#include "text/LanguageText.h"
#include "widgets/ufrmBaseForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace LanguageHelper;

namespace {

// Writes UTF-8 with no BOM. Success only means the write did not fail; the length written is not
// compared.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// A window with one component of every kind TranslateForm knows, and a few it must leave alone.
std::unique_ptr<QMainWindow> buildSampleWindow()
{
    // Each probe below reads one text of this window, by object name or menu position, before and
    // after translation.
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(u"样例窗口"_s);

    QMenu *mniFile = window->menuBar()->addMenu(u"文件"_s);
    mniFile->addAction(u"打开"_s)->setObjectName(u"mniOpen"_s);
    mniFile->addSeparator();
    QMenu *mniRecent = mniFile->addMenu(u"最近"_s);
    mniRecent->addAction(u"清空"_s)->setObjectName(u"mniClear"_s);
    // A pop-up menu owned by the window but not on the menu bar. Its item must still be
    // translated.
    auto *pmGrid = new QMenu(window.get());
    pmGrid->addAction(u"复制"_s)->setObjectName(u"mniCopy"_s);

    // Placed as the menu bar's corner widget. The probes expect its text and hint to stay in
    // Chinese.
    auto *tlbrCalc = new QToolButton(window->menuBar());
    tlbrCalc->setObjectName(u"tlbrCalc"_s);
    tlbrCalc->setText(u"计算器"_s);
    tlbrCalc->setToolTip(u"打开系统计算器"_s);
    window->menuBar()->setCornerWidget(tlbrCalc);

    auto *central = new QWidget(window.get());
    auto *layout = new QVBoxLayout(central);
    window->setCentralWidget(central);
    // Sets the object name that child<T> later uses to find the widget.
    const auto add = [layout](QWidget *w, const QString &name) {
        w->setObjectName(name);
        layout->addWidget(w);
    };
    add(new QLabel(u"姓名"_s), u"lblName"_s);
    add(new QLabel(u"提示"_s), u"lblMsg"_s);
    add(new QLabel(u"a=b"_s), u"lblFormula"_s);
    auto *lblNumber = new QLabel(u"0"_s);
    // Marked before translation. The sample file has an entry 0=X, so an unchanged "0" shows the
    // mark is respected.
    KeepBuiltInText(lblNumber);
    add(lblNumber, u"lblNumber"_s);
    add(new QLabel(u"备注"_s), u"lblRemark"_s);
    auto *btnSave = new QPushButton(u"保存"_s);
    btnSave->setToolTip(u"保存当前记录"_s);
    add(btnSave, u"btnSave"_s);
    add(new QPushButton(u"  刷新  "_s), u"btnRefresh"_s);
    add(new QPushButton(u"学校"_s), u"btnSchool"_s);
    auto *chkActive = new QCheckBox(u"启用"_s);
    chkActive->setToolTip(u"启用提示"_s);
    add(chkActive, u"chkActive"_s);
    add(new QRadioButton(u"男"_s), u"rbtnMale"_s);
    // The heading "名称" is translated, but the cell with the same text must stay, so only headings
    // are looked up.
    auto *sgList = new QTableWidget(2, 2);
    sgList->setHorizontalHeaderLabels({u"序号"_s, u"名称"_s});
    sgList->setItem(0, 1, new QTableWidgetItem(u"名称"_s));
    add(sgList, u"sgList"_s);
    auto *pgc = new QTabWidget;
    pgc->addTab(new QWidget, u"第一页"_s);
    auto *page2 = new QWidget;
    // The group box sits on the second, hidden page and must be translated anyway.
    auto *gbInfo = new QGroupBox(u"分组"_s, page2);
    gbInfo->setObjectName(u"gbInfo"_s);
    pgc->addTab(page2, u"第二页"_s);
    add(pgc, u"pgc"_s);
    add(new QLineEdit(u"姓名"_s), u"edtName"_s);
    auto *cbbSex = new QComboBox;
    cbbSex->addItem(u"男"_s);
    add(cbbSex, u"cbbSex"_s);
    return window;
}

// The sample language: every text of the sample window translated, one value blank only, one
// key and value padded with blanks.
QString sampleLanguageFile()
{
    // It also holds entries for texts that must stay unchanged (提示, a, 0, 启用提示, and the edit and
    // combo texts). A kept text therefore shows it was skipped, not just missing. 备注 has a value
    // of only blanks, and the 学校 line pads both the key and the value.
    return u"[Translations]\n"
           "样例窗口=Sample\n文件=File\n打开=Open\n最近=Recent\n清空=Clear\n复制=Copy\n"
           "计算器=Calc\n打开系统计算器=Open calculator\n"
           "姓名=Name\n提示=Tip\na=X\n0=X\n备注=   \n保存=Save\n保存当前记录=Save this record\n"
           "  学校  =  School  \n启用=Enabled\n启用提示=Enabled tip\n男=Male\n"
           "序号=No.\n名称=Title\n第一页=Page 1\n第二页=Page 2\n分组=Group\n"_s;
}

template <typename T>
T *child(QMainWindow &w, const QString &name)
{
    // qFatal stops the run if the sample window lacks the name, so a probe never reads through a
    // null pointer.
    T *found = w.findChild<T *>(name);
    if (!found)
        qFatal("sample window has no %s", qPrintable(name));
    return found;
}

QString actionText(QMainWindow &w, const QString &name)
{
    return child<QAction>(w, name)->text();
}

// One row of translateForm: a text of the sample window, what it shows before and after
// translation, and whether it is collected.
struct Probe
{
    // Row name for the data-driven tests, used in failure messages.
    const char *what;
    QString builtIn;
    QString translated;  // shown after TranslateForm with the sample language
    bool lookedUp;       // whether TranslateForm looks the text up at all
    // Reads the current text from a window built by buildSampleWindow.
    std::function<QString(QMainWindow &)> read;
};

const QList<Probe> &probes()
{
    // Built once, so that row indices stay stable between translateForm_data and translateForm.
    // The sub-menu title is action 2 because the separator is action 1.
    static const QList<Probe> list = {
        {"window caption", u"样例窗口"_s, u"Sample"_s, true, [](QMainWindow &w) { return w.windowTitle(); }},
        {"menu bar title", u"文件"_s, u"File"_s, true,
         [](QMainWindow &w) { return w.menuBar()->actions().at(0)->text(); }},
        {"menu item", u"打开"_s, u"Open"_s, true, [](QMainWindow &w) { return actionText(w, u"mniOpen"_s); }},
        {"sub-menu title", u"最近"_s, u"Recent"_s, true,
         [](QMainWindow &w) { return w.menuBar()->actions().at(0)->menu()->actions().at(2)->text(); }},
        {"sub-menu item", u"清空"_s, u"Clear"_s, true, [](QMainWindow &w) { return actionText(w, u"mniClear"_s); }},
        {"pop-up menu item", u"复制"_s, u"Copy"_s, true, [](QMainWindow &w) { return actionText(w, u"mniCopy"_s); }},
        {"label", u"姓名"_s, u"Name"_s, true, [](QMainWindow &w) { return child<QLabel>(w, u"lblName"_s)->text(); }},
        {"message line kept", u"提示"_s, u"提示"_s, false,
         [](QMainWindow &w) { return child<QLabel>(w, u"lblMsg"_s)->text(); }},
        {"text that cannot be a key", u"a=b"_s, u"a=b"_s, false,
         [](QMainWindow &w) { return child<QLabel>(w, u"lblFormula"_s)->text(); }},
        {"blank-only value ignored", u"备注"_s, u"备注"_s, true,
         [](QMainWindow &w) { return child<QLabel>(w, u"lblRemark"_s)->text(); }},
        {"button caption", u"保存"_s, u"Save"_s, true,
         [](QMainWindow &w) { return child<QPushButton>(w, u"btnSave"_s)->text(); }},
        {"button hint", u"保存当前记录"_s, u"Save this record"_s, true,
         [](QMainWindow &w) { return child<QPushButton>(w, u"btnSave"_s)->toolTip(); }},
        {"padded caption without entry is trimmed", u"  刷新  "_s, u"刷新"_s, true,
         [](QMainWindow &w) { return child<QPushButton>(w, u"btnRefresh"_s)->text(); }},
        {"padded key and value", u"学校"_s, u"School"_s, true,
         [](QMainWindow &w) { return child<QPushButton>(w, u"btnSchool"_s)->text(); }},
        {"check box caption", u"启用"_s, u"Enabled"_s, true,
         [](QMainWindow &w) { return child<QCheckBox>(w, u"chkActive"_s)->text(); }},
        {"check box hint kept", u"启用提示"_s, u"启用提示"_s, false,
         [](QMainWindow &w) { return child<QCheckBox>(w, u"chkActive"_s)->toolTip(); }},
        {"radio button caption", u"男"_s, u"Male"_s, true,
         [](QMainWindow &w) { return child<QRadioButton>(w, u"rbtnMale"_s)->text(); }},
        {"grid heading 0", u"序号"_s, u"No."_s, true,
         [](QMainWindow &w) { return child<QTableWidget>(w, u"sgList"_s)->horizontalHeaderItem(0)->text(); }},
        {"grid heading 1", u"名称"_s, u"Title"_s, true,
         [](QMainWindow &w) { return child<QTableWidget>(w, u"sgList"_s)->horizontalHeaderItem(1)->text(); }},
        {"grid cell kept", u"名称"_s, u"名称"_s, false,
         [](QMainWindow &w) { return child<QTableWidget>(w, u"sgList"_s)->item(0, 1)->text(); }},
        {"page caption 0", u"第一页"_s, u"Page 1"_s, true,
         [](QMainWindow &w) { return child<QTabWidget>(w, u"pgc"_s)->tabText(0); }},
        {"page caption 1", u"第二页"_s, u"Page 2"_s, true,
         [](QMainWindow &w) { return child<QTabWidget>(w, u"pgc"_s)->tabText(1); }},
        {"group box on a page", u"分组"_s, u"Group"_s, true,
         [](QMainWindow &w) { return child<QGroupBox>(w, u"gbInfo"_s)->title(); }},
        {"edit content kept", u"姓名"_s, u"姓名"_s, false,
         [](QMainWindow &w) { return child<QLineEdit>(w, u"edtName"_s)->text(); }},
        {"combo item kept", u"男"_s, u"男"_s, false,
         [](QMainWindow &w) { return child<QComboBox>(w, u"cbbSex"_s)->itemText(0); }},
        {"title-bar item kept", u"计算器"_s, u"计算器"_s, false,
         [](QMainWindow &w) { return child<QToolButton>(w, u"tlbrCalc"_s)->text(); }},
        {"title-bar item's hint kept", u"打开系统计算器"_s, u"打开系统计算器"_s, false,
         [](QMainWindow &w) { return child<QToolButton>(w, u"tlbrCalc"_s)->toolTip(); }},
        {"marked control kept", u"0"_s, u"0"_s, false,
         [](QMainWindow &w) { return child<QLabel>(w, u"lblNumber"_s)->text(); }},
    };
    return list;
}

// Cell texts of the custom text window, by row.
QString cell(const TfrmTranslate &w, int row, int column)
{
    // A cell without an item reads as an empty string.
    const QTableWidgetItem *item = w.sg->item(row, column);
    return item ? item->text() : QString();
}

int rowOf(const TfrmTranslate &w, const QString &builtIn)
{
    // Returns the first row whose built-in column matches exactly, or -1 if none does.
    for (int row = 0; row < w.sg->rowCount(); ++row)
        if (cell(w, row, TfrmTranslate::ColDefault) == builtIn)
            return row;
    return -1;
}

bool isRed(const TfrmTranslate &w, int row)
{
    const QColor red = TfrmTranslate::differentTextColor();
    // A foreground with no brush set counts as not red, whatever colour its default would be.
    const auto redAt = [&](int column) {
        const QBrush brush = w.sg->item(row, column)->foreground();
        return brush.style() != Qt::NoBrush && brush.color() == red;
    };
    // A row counts as red only when both the built-in and the custom column are red.
    return redAt(TfrmTranslate::ColDefault) && redAt(TfrmTranslate::ColCustom);
}

bool isPlain(const TfrmTranslate &w, int row)
{
    // Plain means no foreground brush is set on either column.
    return w.sg->item(row, TfrmTranslate::ColDefault)->foreground().style() == Qt::NoBrush
           && w.sg->item(row, TfrmTranslate::ColCustom)->foreground().style() == Qt::NoBrush;
}

// Scrolls the cell into view first: rows further down are outside the viewport.
QPoint cellCentre(const TfrmTranslate &w, int row, int column)
{
    w.sg->scrollToItem(w.sg->item(row, column));
    return w.sg->visualItemRect(w.sg->item(row, column)).center();
}

// A double click as a mouse makes it: press, release, double click, release. (A widget-level
// double click alone does not open an item view's editor: the view wants the press first.)
void doubleClickCell(const TfrmTranslate &w, int row, int column)
{
    const QPoint at = cellCentre(w, row, column);
    QTest::mouseClick(w.sg->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.sg->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(w.sg->viewport(), Qt::LeftButton, {}, at);
}

// Empty when the language file cannot be loaded or lacks the key. Otherwise it is the text stored
// now, read again from disk.
std::optional<QString> storedTranslation(const QString &language, const QString &key)
{
    const std::optional<IniFile> file = IniFile::load(LanguageFilePath(language));
    return file ? file->value(u"Translations"_s, key) : std::nullopt;
}

// Every window that translates its texts at creation, built as the program builds it. The
// shipped language file must hold every text these windows look up.
struct TranslatedWindow
{
    // Window class name, used as the row name and in warnings.
    const char *name;
    // Builds a new window of that class, owned by the caller.
    std::function<std::unique_ptr<QWidget>()> create;
};

const QList<TranslatedWindow> &translatedWindows()
{
    static const QList<TranslatedWindow> list = {
        {"TfrmMain", [] { return std::unique_ptr<QWidget>(new TfrmMain); }},
        {"TfrmBaseForm", [] { return std::unique_ptr<QWidget>(new TfrmBaseForm); }},
        {"TfrmReceiptNO", [] { return std::unique_ptr<QWidget>(new TfrmReceiptNO); }},
        {"TfrmHelp", [] { return std::unique_ptr<QWidget>(new TfrmHelp); }},
        {"TfrmStudent", [] { return std::unique_ptr<QWidget>(new TfrmStudent); }},
        {"TfrmProduct", [] { return std::unique_ptr<QWidget>(new TfrmProduct); }},
        {"TfrmSchool", [] { return std::unique_ptr<QWidget>(new TfrmSchool); }},
        {"TfrmGrade", [] { return std::unique_ptr<QWidget>(new TfrmGrade); }},
        {"TfrmMajor", [] { return std::unique_ptr<QWidget>(new TfrmMajor); }},
        {"TfrmTeacher", [] { return std::unique_ptr<QWidget>(new TfrmTeacher); }},
        {"TfrmClasstime", [] { return std::unique_ptr<QWidget>(new TfrmClasstime); }},
        {"TfrmClassroom", [] { return std::unique_ptr<QWidget>(new TfrmClassroom); }},
        {"TfrmProductUnit", [] { return std::unique_ptr<QWidget>(new TfrmProductUnit); }},
        {"TfrmPayType", [] { return std::unique_ptr<QWidget>(new TfrmPayType); }},
        {"TfrmAccountant", [] { return std::unique_ptr<QWidget>(new TfrmAccountant); }},
        {"TfrmReCheck", [] { return std::unique_ptr<QWidget>(new TfrmReCheck); }},
        {"TfrmCashier", [] { return std::unique_ptr<QWidget>(new TfrmCashier); }},
        {"TfrmRemark", [] { return std::unique_ptr<QWidget>(new TfrmRemark); }},
        {"TfrmPrintSetting", [] { return std::unique_ptr<QWidget>(new TfrmPrintSetting); }},
        {"TfrmTemplate", [] { return std::unique_ptr<QWidget>(new TfrmTemplate); }},
        {"TfrmUser", [] { return std::unique_ptr<QWidget>(new TfrmUser); }},
        {"TfrmStatReceipt", [] { return std::unique_ptr<QWidget>(new TfrmStatReceipt); }},
        {"TfrmStatSale", [] { return std::unique_ptr<QWidget>(new TfrmStatSale); }},
        {"TfrmDatabaseBackup", [] { return std::unique_ptr<QWidget>(new TfrmDatabaseBackup); }},
        {"TfrmDatabaseRestore", [] { return std::unique_ptr<QWidget>(new TfrmDatabaseRestore); }},
        {"TfrmAbout", [] { return std::unique_ptr<QWidget>(new TfrmAbout); }},
        {"TfrmLogin", [] { return std::unique_ptr<QWidget>(new TfrmLogin); }},
        {"TfrmVerifyReceipt", [] { return std::unique_ptr<QWidget>(new TfrmVerifyReceipt); }},
        {"TfrmDayClose", [] { return std::unique_ptr<QWidget>(new TfrmDayClose); }},
        // ---- Add every further window here as it is written. ----
        // (TfrmTranslate keeps its built-in texts.)
    };
    return list;
}

const QRegularExpression &chineseText()
{
    // Matches Han ideographs, CJK symbols and punctuation (U+3000–U+303F), and half-width and
    // full-width forms (U+FF00–U+FFEF).
    static const QRegularExpression re(u"[\\p{Han}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]"_s);
    return re;
}

// The value of a C++ string literal's body (between its quotes).
QString unescaped(const QString &body)
{
    QString text;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body.at(i) != u'\\' || i + 1 == body.size()) {
            text += body.at(i);
            continue;
        }
        const QChar next = body.at(++i);
        text += next == u'n' ? u'\n' : next == u'r' ? u'\r' : next == u't' ? u'\t' : next;
    }
    return text;
}

struct RuntimeText
{
    QString file;  // relative to src/
    QString text;  // one line of a text the file translates with Tr
};

// Every line of every literal the sources pass to Tr (u"…"_s, also split over several quoted
// pieces, u"…" "…"_s or u"…" u"…"_s), each once.
QList<RuntimeText> runtimeTexts()
{
    // Only calls whose argument is made of string literals ending in _s match. Group 1 holds all
    // the quoted pieces with their u prefixes and the blanks between them.
    static const QRegularExpression call(uR"re(\bTr\(\s*((?:u?"(?:[^"\\]|\\.)*"\s*)+)_s\s*\))re"_s);
    // Captures one piece's body. Escaped quotes inside it do not end the match.
    static const QRegularExpression piece(uR"re("((?:[^"\\]|\\.)*)")re"_s);
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    // Paths are stored relative to this root, so warnings name files as they appear in the source
    // tree.
    const QDir root(QStringLiteral(QINGHE_SOURCE_DIR));
    QList<RuntimeText> texts;
    QStringList seen;
    QDirIterator it(root.path(), {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        // The source is decoded as UTF-8 so the Chinese literals compare with the language file
        // keys.
        const QString source = QString::fromUtf8(file.readAll());
        for (auto m = call.globalMatch(source); m.hasNext();) {
            QString text;
            for (auto p = piece.globalMatch(m.next().captured(1)); p.hasNext();)
                text += unescaped(p.next().captured(1));
            // Splits on every kind of line break, since each line is looked up as its own key.
            for (const QString &line : text.split(lineBreak)) {
                // Texts are trimmed, and each is reported once, under the first file found to use
                // it.
                if (line.trimmed().isEmpty() || seen.contains(line.trimmed()))
                    continue;
                seen << line.trimmed();
                texts.append({root.relativeFilePath(path), line.trimmed()});
            }
        }
    }
    return texts;
}

// The placeholders %1 … %9 of a text, sorted.
QStringList placeholders(const QString &text)
{
    // Only single digits 1–9 are matched. Sorting lets a translation use the placeholders in
    // another order, so "%2 %1" and "%1 %2" compare equal.
    static const QRegularExpression re(u"%[1-9]"_s);
    QStringList found;
    for (auto m = re.globalMatch(text); m.hasNext();)
        found << m.next().captured();
    found.sort();
    return found;
}

}  // namespace

class TestLanguageHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void translateForm_data();
    void translateForm();
    void collectListsExactlyWhatIsLookedUp();
    void translatedHeadingWidensItsColumn();
    void noUsableLanguageFileChangesNothing_data();
    void noUsableLanguageFileChangesNothing();
    void languageList();
    void languageMenuSwitchesByFileNameNotCaption();
    void translateWindowEditAndRestore();
    void translateWindowEscape();
    void translateWindowFileGoneWhileOpen();
    void shippedFilesCoverEveryWindow_data();
    void shippedFilesCoverEveryWindow();
    void englishWindowsShowNoChinese_data();
    void englishWindowsShowNoChinese();
    void runtimeText_data();
    void runtimeText();
    void runtimeTextFollowsFileAndLanguage();
    void shippedFilesHoldEveryRuntimeText_data();
    void shippedFilesHoldEveryRuntimeText();

private:
    // A new temporary data folder for each test. Language files and Config.ini are written there.
    std::unique_ptr<TestSupport::TempDataDir> m_data;
    // Collects the messages the code under test shows, so tests can count them or read the last
    // one.
    std::unique_ptr<TestSupport::RecordingSink> m_sink;
};

void TestLanguageHelper::init()
{
    m_data = std::make_unique<TestSupport::TempDataDir>();
    QVERIFY(m_data->isValid());
    m_sink = std::make_unique<TestSupport::RecordingSink>();
    // No language is chosen at the start. Tests set CurrentLanguageName themselves, and cleanup
    // clears it so the shared value does not carry over.
    CurrentLanguageName.clear();
}

void TestLanguageHelper::cleanup()
{
    CurrentLanguageName.clear();
    m_sink.reset();
    m_data.reset();
}

void TestLanguageHelper::translateForm_data()
{
    QTest::addColumn<int>("probe");
    for (int i = 0; i < probes().size(); ++i)
        QTest::newRow(probes().at(i).what) << i;
}

void TestLanguageHelper::translateForm()
{
    // Row index into probes(). The sample window and language file are rebuilt for each row.
    QFETCH(int, probe);
    const Probe &p = probes().at(probe);
    QVERIFY(writeFile(QDir(AppPaths::languageDir()).filePath(u"样例.ini"_s), sampleLanguageFile()));
    // A language is chosen by the file's base name without ".ini".
    CurrentLanguageName = u"样例"_s;

    const std::unique_ptr<QMainWindow> window = buildSampleWindow();
    // Checks the built-in text first, so a change to the sample window cannot pass as a
    // translation.
    QCOMPARE(p.read(*window), p.builtIn);
    TranslateForm(window.get());
    QCOMPARE(p.read(*window), p.translated);
}

void TestLanguageHelper::collectListsExactlyWhatIsLookedUp()
{
    // Duplicates are dropped after trimming. 名称, 男 and 姓名 each appear in two probes, and "  刷新  "
    // is listed as 刷新. Both lists are sorted because collection order is not part of the contract.
    QStringList expected;
    for (const Probe &p : probes())
        if (p.lookedUp && !expected.contains(p.builtIn.trimmed()))
            expected << p.builtIn.trimmed();
    const std::unique_ptr<QMainWindow> window = buildSampleWindow();
    QStringList collected = CollectTranslatableTexts(window.get());
    collected.sort();
    expected.sort();
    QCOMPARE(collected, expected);
}

// A grid column sized for its built-in heading grows to show a longer translation; a column
// whose heading is not translated keeps its width.
void TestLanguageHelper::translatedHeadingWidensItsColumn()
{
    QVERIFY(writeFile(QDir(AppPaths::languageDir()).filePath(u"样例.ini"_s),
                      u"[Translations]\n序号=Number of the line in the list\n"_s));
    CurrentLanguageName = u"样例"_s;
    QWidget window;
    auto *sgList = new QTableWidget(1, 2, &window);
    sgList->setHorizontalHeaderLabels({u"序号"_s, u"名称"_s});
    // Both columns start at 30 pixels. Only heading 0 has an entry, so only column 0 may grow, to
    // its header's size hint.
    sgList->setColumnWidth(0, 30);
    sgList->setColumnWidth(1, 30);
    TranslateForm(&window);
    QCOMPARE(sgList->horizontalHeaderItem(0)->text(), u"Number of the line in the list"_s);
    QVERIFY(sgList->columnWidth(0) > 30);
    QCOMPARE(sgList->columnWidth(0), sgList->horizontalHeader()->sectionSizeHint(0));
    QCOMPARE(sgList->columnWidth(1), 30);
}

void TestLanguageHelper::noUsableLanguageFileChangesNothing_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("file missing") << u"不存在"_s;
    QTest::newRow("no language chosen yet") << QString();
    QTest::newRow("name reaching outside the language folder") << u"../样例"_s;
}

void TestLanguageHelper::noUsableLanguageFileChangesNothing()
{
    QFETCH(QString, language);
    // A translating file right outside the language folder must never be read.
    QVERIFY(writeFile(m_data->filePath(u"样例.ini"_s), sampleLanguageFile()));
    // An empty name, a missing file and a path outside the folder must all leave the window as
    // built.
    CurrentLanguageName = language;

    const std::unique_ptr<QMainWindow> window = buildSampleWindow();
    TranslateForm(window.get());
    // Even "  刷新  " keeps its blanks. Without a usable file nothing is touched, not even trimmed.
    for (const Probe &p : probes())
        QVERIFY2(p.read(*window) == p.builtIn, p.what);
}

void TestLanguageHelper::languageList()
{
    const QDir dir(AppPaths::languageDir());
    // Only regular files ending in lower-case .ini are listed. readme.txt, Upper.INI and the
    // folder named Folder.ini are left out. 简体中文 is not written here, so it comes from the data
    // folder that init prepared.
    QVERIFY(writeFile(dir.filePath(u"English.ini"_s), u"[Translations]\n"_s));
    QVERIFY(writeFile(dir.filePath(u"readme.txt"_s), u"x"_s));
    QVERIFY(writeFile(dir.filePath(u"Upper.INI"_s), u"[Translations]\n"_s));
    QVERIFY(dir.mkdir(u"Folder.ini"_s));
    QCOMPARE(GetLanguageList(), (QStringList{u"English"_s, u"简体中文"_s}));
}

void TestLanguageHelper::languageMenuSwitchesByFileNameNotCaption()
{
    QVERIFY(writeFile(QDir(AppPaths::languageDir()).filePath(u"English.ini"_s), u"[Translations]\n"_s));
    CurrentLanguageName = u"简体中文"_s;
    QObject owner;
    QMenu mniLanguage;
    // One checkable item per listed language, with the current language's item checked.
    BuildLanguageMenu(&mniLanguage, &owner);

    const QList<QAction *> items = mniLanguage.actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)->text(), u"English"_s);
    QVERIFY(!items.at(0)->isChecked());
    QVERIFY(items.at(1)->isChecked());

    // A language file may rename the item; the item still chooses its file.
    items.at(0)->setText(u"英语"_s);
    items.at(0)->trigger();
    // Triggering the item switches the language by its file name, even though the item now shows
    // the renamed text.
    QCOMPARE(CurrentLanguageName, u"English"_s);
    QVERIFY(items.at(0)->isChecked());
    QVERIFY(!items.at(1)->isChecked());
    // The choice is saved in [Main] CurrentLanguage of the default config file.
    QCOMPARE(IniHelper::ReadIniString(u"Main"_s, u"CurrentLanguage"_s, QString()), u"English"_s);
    // The message says the setting succeeded and takes effect after restarting the software.
    QCOMPARE(m_sink->lastText(), u"设置成功，重启软件后生效！"_s);
}

void TestLanguageHelper::translateWindowEditAndRestore()
{
    const QString language = u"简体中文"_s;
    // Gives 帮助 a custom text that differs from its key, so its row starts out red.
    QVERIFY(WriteTranslation(u"Translations"_s, u"帮助"_s, u"说明"_s));
    // The grid lists one row per key, in this order, numbered from 1.
    const QStringList keys = GetTranslationKeys();

    TfrmTranslate w;
    w.show();
    // The window must be shown and exposed before cell rectangles and mouse events are valid.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), u"自定义文字"_s);
    QCOMPARE(w.sg->rowCount(), keys.size());
    QCOMPARE(cell(w, 0, TfrmTranslate::ColNo), u"1"_s);
    QCOMPARE(cell(w, 0, TfrmTranslate::ColDefault), keys.at(0));
    QVERIFY(isRed(w, rowOf(w, u"帮助"_s)));
    QVERIFY(isPlain(w, rowOf(w, u"学生信息"_s)));

    // Double-click the custom text, type a new one, finish with Enter: written at once, trimmed.
    const int row = rowOf(w, u"学生信息"_s);
    // A real double click on the custom column opens a line edit inside the viewport.
    doubleClickCell(w, row, TfrmTranslate::ColCustom);
    auto *editor = w.sg->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, u"  Reload "_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits an edit finished with Enter from the event loop.
    QTRY_COMPARE(storedTranslation(language, u"学生信息"_s), std::optional(u"Reload"_s));
    // The stored and shown text is trimmed from "  Reload ". The row turns red because it now
    // differs from the built-in text.
    QCOMPARE(cell(w, row, TfrmTranslate::ColCustom), u"Reload"_s);
    QVERIFY(isRed(w, row));

    // The built-in column is not editable; a double click there restores the default text.
    doubleClickCell(w, row, TfrmTranslate::ColDefault);
    // No editor may be open, or a hidden leftover one may remain.
    QVERIFY(!w.sg->viewport()->findChild<QLineEdit *>() || !w.sg->viewport()->findChild<QLineEdit *>()->isVisible());
    QCOMPARE(cell(w, row, TfrmTranslate::ColCustom), u"学生信息"_s);
    QCOMPARE(storedTranslation(language, u"学生信息"_s), std::optional(u"学生信息"_s));
    // The restored text is written to the file, and the row's colour is removed.
    QVERIFY(isPlain(w, row));

    // An edit elsewhere shows after 刷新数据.
    QVERIFY(WriteTranslation(u"Translations"_s, u"序号"_s, u"No."_s));
    // The window does not notice the outside write until 刷新数据 is clicked.
    QCOMPARE(cell(w, rowOf(w, u"序号"_s), TfrmTranslate::ColCustom), u"序号"_s);
    QTest::mouseClick(w.btnRefresh, Qt::LeftButton);
    QCOMPARE(cell(w, rowOf(w, u"序号"_s), TfrmTranslate::ColCustom), u"No."_s);
    QVERIFY(isRed(w, rowOf(w, u"序号"_s)));
    // The whole edit-and-restore cycle shows no message.
    QVERIFY(m_sink->messages.isEmpty());
}

void TestLanguageHelper::translateWindowEscape()
{
    TfrmTranslate w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int row = rowOf(w, u"学生信息"_s);
    doubleClickCell(w, row, TfrmTranslate::ColCustom);
    auto *editor = w.sg->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // Typing into the editor changes only the editor. Nothing is committed before Esc.
    QTest::keyClicks(editor, u"X"_s);

    // Esc first cancels the open edit, then closes the window.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    // The cancelled edit must not reach the file, which still maps the key to itself.
    QCOMPARE(storedTranslation(u"简体中文"_s, u"学生信息"_s), std::optional(u"学生信息"_s));
    // With no editor open, Esc on the grid closes the window.
    QTest::keyClick(w.sg, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestLanguageHelper::translateWindowFileGoneWhileOpen()
{
    // The window is never shown. Its rows are already loaded when it is constructed.
    TfrmTranslate w;
    QVERIFY(w.sg->rowCount() > 0);
    QVERIFY(QFile::remove(LanguageFilePath(u"简体中文"_s)));

    // Changing a custom cell starts a write. With the file gone, exactly one message titled 提示
    // appears, the grid is emptied, and the file is not created again.
    w.sg->item(0, TfrmTranslate::ColCustom)->setText(u"改"_s);
    QCOMPARE(m_sink->messages.size(), 1);
    QCOMPARE(m_sink->messages.at(0).caption, u"提示"_s);
    QCOMPARE(w.sg->rowCount(), 0);
    QVERIFY(!QFile::exists(LanguageFilePath(u"简体中文"_s)));
}

void TestLanguageHelper::shippedFilesCoverEveryWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("简体中文") << u"简体中文"_s;
    QTest::newRow("English") << u"English"_s;
}

// Each shipped language file holds every text the windows look up. The Chinese file maps each
// built-in text to itself; any other file has the same keys, each with a real translation: no
// Chinese character is left in it, except in the names of the languages, which every language
// shows in their own words.
void TestLanguageHelper::shippedFilesCoverEveryWindow()
{
    QFETCH(QString, language);
    // Shipped files are read from the program's resources, not from the temporary data folder.
    const QString folder = u":/defaults/Language/"_s;
    const QString shippedPath = folder + language + u".ini"_s;
    const std::optional<IniFile> shipped = IniFile::load(shippedPath);
    // The resource must both load and exist.
    QVERIFY(shipped && QFile::exists(shippedPath));
    const QList<IniFile::Entry> entries = shipped->entries(u"Translations"_s);
    if (language == u"简体中文"_s) {
        for (const IniFile::Entry &entry : entries)
            QVERIFY2(entry.value == entry.key, qPrintable(u"shipped text not mapped to itself: "_s + entry.key));
    } else {
        const std::optional<IniFile> chinese = IniFile::load(folder + u"简体中文.ini"_s);
        QVERIFY(chinese);
        QStringList keys;
        QStringList chineseKeys;
        for (const IniFile::Entry &entry : entries)
            keys << entry.key;
        for (const IniFile::Entry &entry : chinese->entries(u"Translations"_s))
            chineseKeys << entry.key;
        // The other language must list exactly the Chinese file's keys, in the same order.
        QCOMPARE(keys, chineseKeys);

        // The language names are the base names of the shipped .ini files, after chopping the 4
        // characters of ".ini".
        QStringList languageNames = QDir(folder).entryList({u"*.ini"_s}, QDir::Files);
        for (QString &name : languageNames)
            name.chop(4);
        const QRegularExpression chineseText(u"[\\p{Han}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]"_s);
        for (const IniFile::Entry &entry : entries) {
            // An entry whose key is a language name must keep that name unchanged. Every other
            // value must contain no Chinese character.
            if (languageNames.contains(entry.key))
                QCOMPARE(entry.value, entry.key);
            else
                QVERIFY2(!entry.value.contains(chineseText),
                         qPrintable(u"not translated: "_s + entry.key + u"="_s + entry.value));
        }
    }

    // Each missing text is named on a line of its own (a failure message is cut at 1 KB).
    qsizetype missing = 0;
    for (const TranslatedWindow &tw : translatedWindows()) {
        // Each window is built as the program builds it. The texts it would look up are then
        // checked against the shipped file.
        const std::unique_ptr<QWidget> window = tw.create();
        for (const QString &text : CollectTranslatableTexts(window.get())) {
            // A key that is present is enough, even with an empty value. Each missing key is
            // warned and counted.
            if (shipped->value(u"Translations"_s, text))
                continue;
            ++missing;
            qWarning("Data/Language/%s.ini lacks %s: %s", qUtf8Printable(language), tw.name, qUtf8Printable(text));
        }
    }
    QVERIFY2(missing == 0,
             qPrintable(u"%1 texts are missing from the shipped language file (listed above)"_s.arg(missing)));
}

void TestLanguageHelper::englishWindowsShowNoChinese_data()
{
    QTest::addColumn<int>("window");
    for (int i = 0; i < translatedWindows().size(); ++i)
        QTest::newRow(translatedWindows().at(i).name) << i;
}

// Translated with the English file, a window shows no Chinese text where the file reaches
// (captions, hints, menus, headings), except the language menu's name of the Chinese language.
void TestLanguageHelper::englishWindowsShowNoChinese()
{
    QFETCH(int, window);
    // Written to the config file because the main window reads the language from there, not only
    // from CurrentLanguageName.
    QVERIFY(IniHelper::WriteIniString(u"Main"_s, u"CurrentLanguage"_s, u"English"_s));  // for the main window
    CurrentLanguageName = u"English"_s;
    const std::unique_ptr<QWidget> w = translatedWindows().at(window).create();
    TranslateForm(w.get());
    const QRegularExpression chineseText(u"[\\p{Han}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]"_s);
    QStringList left;
    // Collects the texts after translation. Any text with a Chinese character left in it was not
    // translated.
    for (const QString &text : CollectTranslatableTexts(w.get())) {
        // 简体中文 is allowed, because the language menu shows each language's name in its own words.
        if (text.contains(chineseText) && text != u"简体中文"_s)
            left << text;
    }
    QVERIFY2(left.isEmpty(), qPrintable(u"still in Chinese: "_s + left.join(u", "_s)));
}

void TestLanguageHelper::runtimeText_data()
{
    QTest::addColumn<QString>("builtIn");
    QTest::addColumn<QString>("shown");
    // Tr translates each line on its own and keeps each line break as it was. Blanks around a line
    // stay while the trimmed line is looked up. Keys ignore case, so "ok" finds OK. A missing key,
    // a value of only blanks, or text that cannot be a key returns the text unchanged.
    QTest::newRow("one line") << u"保存成功！"_s << u"Saved."_s;
    QTest::newRow("placeholder kept for the caller") << u"记录总数: %1"_s << u"Records: %1"_s;
    QTest::newRow("lines with \\r, \\r\\n and \\n, each translated")
        << u"保存成功！\r\r记录总数: %1\r\n未知\n保存成功！"_s << u"Saved.\r\rRecords: %1\r\n未知\nSaved."_s;
    QTest::newRow("blanks around a line kept") << u"  保存成功！ "_s << u"  Saved. "_s;
    QTest::newRow("key compared without regard to case") << u"ok"_s << u"Fine"_s;
    QTest::newRow("missing key") << u"未知"_s << u"未知"_s;
    QTest::newRow("blank-only value") << u"备注"_s << u"备注"_s;
    QTest::newRow("text that cannot be a key") << u"a=b"_s << u"a=b"_s;
}

void TestLanguageHelper::runtimeText()
{
    QFETCH(QString, builtIn);
    QFETCH(QString, shown);
    // The 记录总数 entry has blanks around '=', which are trimmed from both the key and the value.
    QVERIFY(writeFile(QDir(AppPaths::languageDir()).filePath(u"样例.ini"_s),
                      u"[Translations]\n保存成功！=Saved.\n记录总数: %1 = Records: %1\nOK=Fine\n备注=  \na=X\n"_s));
    // With no language chosen yet, Tr returns its argument.
    QCOMPARE(Tr(builtIn), builtIn);  // no language chosen yet
    CurrentLanguageName = u"样例"_s;
    QCOMPARE(Tr(builtIn), shown);
}

// A text is looked up in the file of the language in use, as it is now.
void TestLanguageHelper::runtimeTextFollowsFileAndLanguage()
{
    const QString path = QDir(AppPaths::languageDir()).filePath(u"样例.ini"_s);
    QVERIFY(writeFile(path, u"[Translations]\n保存成功！=Saved.\n"_s));
    CurrentLanguageName = u"样例"_s;
    QCOMPARE(Tr(u"保存成功！"_s), u"Saved."_s);
    // The rewritten file is seen by the very next Tr call.
    QVERIFY(writeFile(path, u"[Translations]\n保存成功！=Saved it.\n"_s));
    QCOMPARE(Tr(u"保存成功！"_s), u"Saved it."_s);
    // A missing file, or a name outside the language folder, makes Tr return the built-in text.
    CurrentLanguageName = u"不存在"_s;
    QCOMPARE(Tr(u"保存成功！"_s), u"保存成功！"_s);
    CurrentLanguageName = u"../样例"_s;
    QCOMPARE(Tr(u"保存成功！"_s), u"保存成功！"_s);
}

// Each shipped language file holds every line of every text the sources translate at run time
// (messages, counts, status lines, list items), and a translation keeps the key's placeholders.
void TestLanguageHelper::shippedFilesHoldEveryRuntimeText_data()
{
    // Uses the same language rows as the window coverage test.
    shippedFilesCoverEveryWindow_data();
}

void TestLanguageHelper::shippedFilesHoldEveryRuntimeText()
{
    QFETCH(QString, language);
    const std::optional<IniFile> shipped = IniFile::load(u":/defaults/Language/"_s + language + u".ini"_s);
    QVERIFY(shipped);
    // An empty list would mean the source scan found nothing, so the test fails instead of passing
    // vacuously.
    const QList<RuntimeText> texts = runtimeTexts();
    QVERIFY(!texts.isEmpty());
    qsizetype faults = 0;
    for (const RuntimeText &t : texts) {
        // Only texts with a Chinese character need an entry. ASCII-only texts are skipped.
        if (!t.text.contains(chineseText()))
            continue;
        const std::optional<QString> value =
            CanBeKey(t.text) ? shipped->value(u"Translations"_s, t.text) : std::nullopt;
        if (!CanBeKey(t.text))
            qWarning("%s: text that cannot be a key: %s", qUtf8Printable(t.file), qUtf8Printable(t.text));
        else if (!value)
            qWarning("Data/Language/%s.ini lacks %s: %s", qUtf8Printable(language), qUtf8Printable(t.file),
                     qUtf8Printable(t.text));
        else if (placeholders(*value) != placeholders(t.text))
            qWarning("Data/Language/%s.ini: placeholders differ: %s=%s", qUtf8Printable(language),
                     qUtf8Printable(t.text), qUtf8Printable(*value));
        else
            continue;
        // Counts every warned text. Texts that passed every check skipped this with continue.
        ++faults;
    }
    QVERIFY2(faults == 0, qPrintable(u"%1 run-time texts are missing or wrong (listed above)"_s.arg(faults)));
}

QINGHE_TEST_CLASS(TestLanguageHelper)
#include "tst_LanguageHelper.moc"
