/*
 * Checks that a school which chose English at first start sees English texts that fit in every
 * window it can reach. Some texts outside the allow-list may stay Chinese, and only the texts
 * built at run time that stay Chinese are tested as such. For each window, EnglishData prepares a
 * temporary data folder, and an Opener from windows() produces the window. Walk then inspects
 * every visible widget of that window and collects Chinese-text and clipped-text faults, which the
 * test prints and then fails on together. TestEnglishTexts covers audit details and the printed
 * statement separately, switching the current language directly.
 */
#include "accounts/StudentAccount.h"
#include "accounts/ufrmStudentAccount.h"
#include "admin/FirstStart.h"
#include "app/Calculator.h"
#include "app/ufrmFirstRun.h"
#include "app/ufrmLogin.h"
#include "app/ufrmMain.h"
#include "audit/AuditLogModel.h"
#include "masterdata/ufrmImportPreview.h"
#include "printing/ReceiptPrinter.h"
#include "printing/report/ReportDesigner.h"
#include "printing/report/ReportEngine.h"
#include "printing/report/ReportPreview.h"
#include "printing/ufrmPrintSetting.h"
#include "printing/ufrmTemplate.h"
#include "receipts/ReceiptHistoryPage.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ufrmRefund.h"
#include "session/Session.h"
#include "settings/IniHelper.h"
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "text/LanguageHelper.h"
#include "widgets/AutoHideMessage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace TestSupport;

namespace {

// Texts that stay Chinese in the English interface, each with its reason.
struct Allowed
{
    // An empty string matches any widget, because allowed() tests only its first character.
    const char *objectName;  // the widget showing it; empty: any widget
    // An empty text matches any text, so entries such as lblCapital allow whatever that widget
    // shows.
    const char16_t *text;    // the text; empty: any text of that widget
    const char *reason;
};
const Allowed AllowedChinese[] = {
    {"", u"简体中文", "each language is offered in its own name"},
    {"", u"切换语言 Language", "the language switch reads in both languages"},
    {"lblCapital", u"", "the total in Chinese capital numerals, as printed"},
    {"edtCapital", u"", "the total in Chinese capital numerals, as printed"},
    {"cbTemplate", u"", "template names are file names the school chooses"},
    {"cbbTemplate", u"", "template names are file names the school chooses"},
    {"edtPath", u"", "a folder on disk: the backup folder is named when the program first makes it"},
};

// Returns true as soon as one entry matches on both widget name and text. For example, a label
// named lblCapital passes with any text, and "简体中文" passes on any widget.
bool allowed(const QObject *widget, const QString &text)
{
    for (const Allowed &a : AllowedChinese) {
        const bool nameMatches = *a.objectName == 0 || widget->objectName() == QLatin1StringView(a.objectName);
        const bool textMatches = *a.text == 0 || text == QString::fromUtf16(a.text);
        if (nameMatches && textMatches)
            return true;
    }
    return false;
}

// Matches one character that is a Han ideograph, CJK symbols and punctuation (U+3000–U+303F) or a
// halfwidth/fullwidth form (U+FF00–U+FFEF), so fullwidth colons and brackets count as Chinese too.
// The static expression is compiled once and shared by every check.
const QRegularExpression &chineseText()
{
    static const QRegularExpression re(u"[\\p{Han}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]"_s);
    return re;
}

// Rich text is turned into plain text so that HTML tags and entities are neither searched for
// Chinese nor quoted in a fault.
QString plain(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Names the object in a fault by its objectName, or by its class name when it has none.
QString describe(const QObject *o)
{
    QString name = o->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(o->metaObject()->className());
    return name;
}

// Collects the faults of one shown window: Chinese texts outside the allow-list, texts that do
// not fit.
class Walk
{
public:
    // One line per fault, in the order found. The test prints them all before failing.
    QStringList faults;

    // Checks the title first, then each child widget. Widgets hidden inside w and widgets that
    // belong to another top-level window, such as popups or child dialogs, are skipped. Menu bars
    // are also walked through their actions so that items in closed menus are checked.
    void window(QWidget *w)
    {
        chinese(w, w->windowTitle(), u"window title"_s);
        const QList<QWidget *> all = w->findChildren<QWidget *>();
        for (QWidget *child : all) {
            if (!child->isVisibleTo(w) || child->window() != w)
                continue;
            widget(child);
        }
        for (QMenuBar *bar : w->findChildren<QMenuBar *>())
            menus(bar->actions());
    }

private:
    // Records a fault only when the text holds at least one matched character and no allow-list
    // entry covers this object and text.
    void chinese(const QObject *o, const QString &text, const QString &what)
    {
        if (text.contains(chineseText()) && !allowed(o, text))
            faults << u"%1 (%2): Chinese text \"%3\""_s.arg(describe(o), what, text);
    }

    // For example, needed 120 and has 100 records "… cut (100 px of 120)". Equal widths pass.
    void cut(const QObject *o, const QString &text, int needed, int has)
    {
        if (has < needed)
            faults << u"%1: \"%2\" cut (%3 px of %4)"_s.arg(describe(o), text).arg(has).arg(needed);
    }

    // Recurses into submenus, so every visible item at any depth is checked for Chinese.
    // Separators and hidden actions are skipped, along with their submenus.
    void menus(const QList<QAction *> &actions)
    {
        for (QAction *a : actions) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            chinese(a, a->text(), u"menu item"_s);
            if (a->menu())
                menus(a->menu()->actions());
        }
    }

    // The qobject_cast chain takes the first matching branch, so each widget gets exactly one kind
    // of check. Check boxes and radio buttons fall into the QAbstractButton branch.
    void widget(QWidget *w)
    {
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = plain(label->text());
            chinese(label, text, u"label"_s);
            // The width is compared only for unwrapped labels without a pixmap: a wrapped label
            // can take more lines instead of more width, and a pixmap label shows no text.
            if (!text.isEmpty() && !label->wordWrap() && label->pixmap().isNull())
                cut(label, text, label->sizeHint().width(), label->width());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            chinese(button, button->text(), u"button"_s);
            chinese(button, button->toolTip(), u"tool tip"_s);
            // Tool buttons are checked for Chinese only, not for width.
            if (!button->text().isEmpty() && !qobject_cast<QToolButton *>(button))
                cut(button, button->text(), button->sizeHint().width(), button->width());
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            chinese(group, group->title(), u"group title"_s);
            // The title's own width plus 12 px is required, for example a 100 px title needs a box
            // at least 112 px wide.
            if (!group->title().isEmpty())
                cut(group, group->title(), group->fontMetrics().horizontalAdvance(group->title()) + 12, group->width());
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                chinese(tabs, tabs->tabText(i), u"tab"_s);
                // Compares the text width alone against the tab's rectangle, with no margin added.
                cut(tabs, tabs->tabText(i), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)),
                    tabs->tabRect(i).width());
            }
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            chinese(edit, edit->placeholderText(), u"placeholder"_s);
            chinese(edit, edit->toolTip(), u"tool tip"_s);
            // The placeholder needs its width plus 8 px inside the edit.
            if (!edit->placeholderText().isEmpty())
                cut(edit, edit->placeholderText(), edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + 8,
                    edit->width());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                chinese(combo, combo->itemText(i), u"combo box item"_s);
            // Every item is checked for Chinese, but only the shown text of a non-editable box is
            // measured. It is measured against the style's edit field, which leaves out the
            // drop-down arrow.
            if (!combo->isEditable() && !combo->currentText().isEmpty()) {
                QStyleOptionComboBox option;
                option.initFrom(combo);
                const QRect field =
                    combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
                cut(combo, combo->currentText(), combo->fontMetrics().horizontalAdvance(combo->currentText()),
                    field.width());
            }
        } else if (auto *view = qobject_cast<QTableView *>(w)) {
            headings(view, view->horizontalHeader());
        } else if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
            headings(tree, tree->header());
        } else if (auto *bar = qobject_cast<QToolBar *>(w)) {
            for (QAction *a : bar->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                chinese(bar, a->text(), u"tool bar item"_s);
                chinese(bar, a->toolTip(), u"tool tip"_s);
            }
            // A visible extension button means the bar had too little room and moved actions into
            // its overflow menu.
            if (auto *more = bar->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s); more && more->isVisible())
                faults << u"%1: items behind the extension button"_s.arg(describe(bar));
        } else if (auto *menuBar = qobject_cast<QMenuBar *>(w)) {
            for (QAction *a : menuBar->actions()) {
                // An action with an empty geometry was not laid out in the bar, so it can only be
                // reached through the extension button.
                if (a->isVisible() && menuBar->actionGeometry(a).isEmpty())
                    faults << u"%1: \"%2\" behind the extension button"_s.arg(describe(menuBar), a->text());
            }
            if (auto *more = menuBar->findChild<QToolButton *>(u"qt_menubar_ext_button"_s); more && more->isVisible())
                faults << u"%1: items behind the extension button"_s.arg(describe(menuBar));
        }
    }

    // Reads the horizontal headings from the model. Hidden sections and sections of zero width are
    // not measured, and a view without a model is skipped.
    void headings(QAbstractItemView *view, QHeaderView *header)
    {
        QAbstractItemModel *model = view->model();
        if (!model)
            return;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QString text = model->headerData(c, Qt::Horizontal).toString();
            chinese(view, text, u"heading %1"_s.arg(c));
            if (!text.isEmpty() && header->sectionSize(c) > 0)
                cut(view, text, header->sectionSizeHint(c), header->sectionSize(c));
        }
    }
};

// The data a walk needs: an English Data folder as the first start leaves it when English was
// chosen, with one stored receipt.
struct EnglishData
{
    // Declared as a member so that it is set up before the constructor body, which means
    // first-start and the saved receipt write into the temporary folder.
    TempDataDir data;
    EnglishData()
    {
        // as the first-start dialog leaves it when English is chosen
        FirstStart::Apply({u"English"_s, u"Qinghe School"_s, QString()});
        // A session as the administrator, set through the global current-user values.
        CurrentUserName = u"admin"_s;
        CurrentRealName = u"Administrator"_s;
        CurrentPower = RoleAdministrator();
        // Numbering with prefix A starting at 001, so the saved receipt can carry the number A001
        // that the refund and preview openers ask for.
        UseNumbering(u"A"_s, u"001"_s);
        // Student S01, Wang Wu, is the one the student-account opener and the statement test load.
        // The two lines come to 4×25 + 2×100 = 300.
        Receipt r = MakeReceipt(u"A001"_s, QDateTime(QDate(2026, 12, 1), QTime(10, 0)), u"S01"_s, u"Wang Wu"_s,
                                {Line(u"C1"_s, u"Maths"_s, 4, 25), Line(u"C2"_s, u"English"_s, 2, 100)});
        ReceiptStore::SaveNewReceipt(r);
    }
    // Clears the global language and user so that the next test does not start in English or as
    // this user. The data folder is removed afterwards, when the member is destroyed.
    ~EnglishData()
    {
        CurrentLanguageName.clear();
        CurrentUserName.clear();
    }
};

using Opener = std::function<QWidget *(TfrmMain &main, std::vector<std::unique_ptr<QWidget>> &owned)>;

// Asks the main window for its window of that class. The main window keeps ownership, so nothing
// goes into owned.
Opener registered(const char *className)
{
    return [name = QString::fromLatin1(className)](TfrmMain &main, auto &) { return main.windowNamed(name); };
}

// Switches the main window's page control to the given page and checks the main window itself.
Opener mainPage(int page)
{
    return [page](TfrmMain &main, auto &) -> QWidget * {
        main.pgc1->setCurrentIndex(page);
        return &main;
    };
}

// For windows the test creates itself: the widget is moved into owned so it is deleted at the end
// of the test, and the opener returns a plain pointer to it.
template <typename Make>
Opener own(Make make)
{
    return [make](TfrmMain &main, std::vector<std::unique_ptr<QWidget>> &owned) -> QWidget * {
        owned.push_back(std::unique_ptr<QWidget>(make(main)));
        return owned.back().get();
    };
}

const QList<std::pair<const char *, Opener>> &windows()
{
    // Built once. Each first member is the data-row name, and each row's index selects its opener.
    static const QList<std::pair<const char *, Opener>> list{
        {"main window: receipt editor", mainPage(0)},
        {"main window: receipt history", mainPage(1)},
        {"users", registered("TfrmUser")},
        {"backup", registered("TfrmDatabaseBackup")},
        {"restore", registered("TfrmDatabaseRestore")},
        {"custom texts", registered("TfrmTranslate")},
        {"audit log", registered("TfrmAuditLog")},
        {"receipt number", registered("TfrmReceiptNO")},
        {"students", registered("TfrmStudent")},
        {"courses", registered("TfrmProduct")},
        {"schools", registered("TfrmSchool")},
        {"classes", registered("TfrmGrade")},
        {"subjects", registered("TfrmMajor")},
        {"teachers", registered("TfrmTeacher")},
        {"class times", registered("TfrmClasstime")},
        {"classrooms", registered("TfrmClassroom")},
        {"course units", registered("TfrmProductUnit")},
        {"payment methods", registered("TfrmPayType")},
        {"accountants", registered("TfrmAccountant")},
        {"reviewers", registered("TfrmReCheck")},
        {"cashiers", registered("TfrmCashier")},
        {"remarks", registered("TfrmRemark")},
        {"templates", registered("TfrmTemplate")},
        {"print settings", registered("TfrmPrintSetting")},
        {"print settings after a message",
         [](TfrmMain &main, auto &) -> QWidget * {
             // the title is the message line: after a message it shows the resting caption again
             auto *w = qobject_cast<TfrmPrintSetting *>(main.windowNamed(u"TfrmPrintSetting"_s));
             // The title is checked after the resting caption has come back, not while the message
             // is showing.
             w->tmrAutoHideMsg->showMessage(u"Saved."_s);
             w->tmrAutoHideMsg->showResting();
             return w;
         }},
        {"verify receipt", registered("TfrmVerifyReceipt")},
        {"receipt statistics", registered("TfrmStatReceipt")},
        {"sales statistics", registered("TfrmStatSale")},
        {"daily close", registered("TfrmDayClose")},
        {"help", registered("TfrmHelp")},
        {"about", registered("TfrmAbout")},
        {"designer", own([](TfrmMain &main) {
             // Static because the designer keeps working on this engine after the lambda returns.
             static ReportEngine report;
             const QString file = TfrmTemplate::templateFile(u"Third sheet (fixed rows)"_s);
             report.loadFromFile(file);
             return new ReportDesigner(report, file, &main);
         })},
        {"preview", own([](TfrmMain &main) {
             // Uses the template currently chosen in the receipt list, and release() hands the
             // preview over to owned.
             return ReceiptPrinter::createPreview(u"A001"_s, main.tsList->cbbTemplate->currentText(), &main).release();
         })},
        {"refund", own([](TfrmMain &main) { return new TfrmRefund(u"A001"_s, &main); })},
        {"student account", own([](TfrmMain &main) { return new TfrmStudentAccount(u"S01"_s, u"Wang Wu"_s, &main); })},
        {"calculator", own([](TfrmMain &main) { return new TfrmCalculator(&main); })},
        {"first run", own([](TfrmMain &) {
             auto *w = new TfrmFirstRun;
             // Chooses English so the first-start dialog is walked as it reads for an English
             // choice.
             w->cbLanguage->setCurrentIndex(w->cbLanguage->findText(u"English"_s));
             return w;
         })},
        {"login", own([](TfrmMain &) { return new TfrmLogin; })},
        {"import preview", own([](TfrmMain &main) -> QWidget * {
             // Writes a three-row student file into the temporary folder, one row without a
             // number. If the file cannot be opened, the opener returns nullptr and the test fails
             // at QVERIFY(w).
             const QString path = QDir::temp().filePath(u"english-walk-import.csv"_s);
             QFile csv(path);
             if (!csv.open(QIODevice::WriteOnly))
                 return nullptr;
             csv.write("Student No.,Name\nS02,Li Lei\nS01,Wang Wu\n,No Number\n");
             csv.close();
             return TfrmImportPreview::openFor(MasterDataImport::Kind::Students, path, &main);
         })},
    };
    return list;
}

}  // namespace

// Every window the menus and buttons reach, shown in English as a school that chose English at
// its first start sees it: no Chinese text but the allowed ones, and no text cut.
class TestEnglishWalk : public QObject
{
    Q_OBJECT

private slots:
    // Adds one data row per entry of windows(), named by the entry's label.
    void windowShowsEnglishThatFits_data()
    {
        QTest::addColumn<int>("window");
        for (int i = 0; i < windows().size(); ++i)
            QTest::newRow(windows().at(i).first) << i;
    }

    void windowShowsEnglishThatFits()
    {
        QFETCH(int, window);
        // Created before the main window so that the main window starts on the English data with
        // the session already set.
        EnglishData english;
        RecordingSink sink;
        TfrmMain main;
        // The main window is shown and exposed first, because page and registered openers return
        // it or windows it owns.
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Declared after main so it is destroyed first: owned widgets parented to main are deleted
        // while main still exists, and deleting them removes them from main's children.
        std::vector<std::unique_ptr<QWidget>> owned;
        QWidget *w = windows().at(window).second(main, owned);
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Lets pending layout and resize events run so that the widths the walk reads are final.
        QCoreApplication::processEvents();
        if (qEnvironmentVariableIsSet("QINGHE_WALK_SHOTS")) {
            // A screenshot file name from the row label, for example "main window: receipt editor"
            // becomes main-window-receipt-editor.png in the folder the variable names.
            const QString name = QString::fromLatin1(windows().at(window).first).replace(u' ', u'-').remove(u':');
            w->grab().save(qEnvironmentVariable("QINGHE_WALK_SHOTS") + u"/"_s + name + u".png"_s);
        }
        Walk walk;
        walk.window(w);
        // Requires the user and calculator toolbar items to be shown, because a hidden item would
        // pass the fit check trivially.
        if (w == &main)  // the title-bar items are there, not only fitting when hidden
            QVERIFY(main.tlbrCurrentUser->isVisible() && main.tlbrCalculator->isVisible());
        for (const QString &fault : walk.faults)
            qWarning("%s", qUtf8Printable(fault));
        // Fails once with the fault count after every fault has been printed, so one run lists all
        // faults of the window.
        QVERIFY2(walk.faults.isEmpty(), qPrintable(u"%1 faults in %2 (listed above)"_s.arg(walk.faults.size())
                                                       .arg(QString::fromLatin1(windows().at(window).first))));
        for (auto &o : owned)
            o->close();
    }
};

// Texts built at run time that the walk above cannot reach: the stored details of the audit
// trail, the printed student statement.
class TestEnglishTexts : public QObject
{
    Q_OBJECT

private slots:
    // Resets the global language after each test so that the next one starts without English.
    void cleanup() { CurrentLanguageName.clear(); }

    // Details stay stored as built (old rows and new rows alike) and are shown in English.
    void auditDetailShownInEnglish_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("saved receipt") << u"学生：S01 王五；合计：300.00；2 行"_s
                                       << u"Student: S01 王五; Total: 300.00; Lines: 2"_s;
        QTest::newRow("refund") << u"学生：S01 王五；合计：-50.00；1 行；原收据编号：A001"_s
                                << u"Student: S01 王五; Total: -50.00; Lines: 1; Original receipt: A001"_s;
        QTest::newRow("edit, captions and lines")
            << u"付款方式：现金 → 微信；第2行：（无） → C2 英语 2×100.00=200.00"_s
            << u"Payment Method: Cash → WeChat; Line 2: (none) → C2 英语 2×100.00=200.00"_s;
        QTest::newRow("print with copies") << u"第 2 次打印，3 联，2 份"_s << u"Print no. 2, parts: 3, copies: 2"_s;
        QTest::newRow("all deleted") << u"共删除 1 张收据"_s << u"Receipts deleted: 1"_s;
        QTest::newRow("counter") << u"前缀“A”的计数器：001 → 002"_s << u"Counter of prefix \"A\": 001 → 002"_s;
        QTest::newRow("user changed") << u"修改用户“li”：角色：普通用户 → 管理员；重设密码"_s
                                      << u"User \"li\" changed: Role: Ordinary User → Administrator; Password reset"_s;
        // A detail the translation does not recognise is shown unchanged.
        QTest::newRow("unknown part kept") << u"一段说明"_s << u"一段说明"_s;
        // A %2 inside a stored value stays literal and is not filled in by the translation.
        QTest::newRow("a value holding a placeholder") << u"学生：%2 王"_s << u"Student: %2 王"_s;
    }
    void auditDetailShownInEnglish()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        TempDataDir data;
        CurrentLanguageName = u"English"_s;
        // The same stored text is translated when the language is English and returned unchanged
        // in Chinese. Names and course names inside values, such as 王五, stay as stored.
        QCOMPARE(AuditLogModel::DetailText(stored), shown);
        CurrentLanguageName = u"简体中文"_s;
        QCOMPARE(AuditLogModel::DetailText(stored), stored);
    }

    // The statement is a Chinese form: its words stay Chinese when the screen is English.
    void printedStatementStaysChinese()
    {
        EnglishData english;
        const std::optional<StudentAccount::Account> account = StudentAccount::Load(u"S01"_s, u"Wang Wu"_s);
        QVERIFY(account && !account->entries.isEmpty());
        // The on-screen kind is English. Passing true asks for the Chinese word used on the
        // printed form.
        QCOMPARE(StudentAccount::KindText(account->entries.first()), u"Payment"_s);
        QCOMPARE(StudentAccount::KindText(account->entries.first(), true), u"收费"_s);
        QStringList warnings;
        // Prepares the statement on a fixed date after the receipt's date, and any warnings go
        // into the list.
        const PreparedReport report = TfrmStudentAccount::PrepareStatement(*account, QDate(2026, 12, 13), &warnings);
        QVERIFY(!report.pages.isEmpty());
        QStringList texts;
        // Collects the plain text of every draw item on every page, then expects the Chinese kind
        // and no English "Payment" anywhere.
        for (const PreparedPage &page : report.pages)
            for (const DrawItem &item : page.items)
                texts << item.plainText();
        QVERIFY2(texts.contains(u"收费"_s), qPrintable(texts.join(u" | "_s)));
        QVERIFY(!texts.join(u" "_s).contains(u"Payment"_s));
    }
};

QINGHE_TEST_CLASS(TestEnglishWalk)
QINGHE_TEST_CLASS(TestEnglishTexts)
#include "tst_EnglishWalk.moc"
