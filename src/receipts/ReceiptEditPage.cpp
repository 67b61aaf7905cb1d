/*
 * Builds the receipt editor from its designer form and gives it its behaviour: a registered
 * student's data fill the form from a name, lookup combo boxes reload from their tables, a course
 * grid with a search popup fills lines, and totals and their capital text follow every change. The
 * constructor first copies the designer's widgets into the public members, then wires the form,
 * the grid and the popup, each step using pointers the one before set. Two strings carry the
 * number field's state: m_proposedNO is the last number proposed, and m_rememberedNO is a loaded
 * receipt's number, or "0" for none. Saving is left to listeners of the button signals, which read
 * the form through CollectReceiptValues and fill it through LoadReceipt.
 */
#include "receipts/ReceiptEditPage.h"
#include "ui_ReceiptEditPage.h"

#include "db/ADOHelper.h"
#include "masterdata/StudentRegister.h"
#include "receipts/GlobalHelperGrid.h"
#include "receipts/ReceiptNOHelper.h"
#include "receipts/ReceiptStore.h"
#include "settings/IniHelper.h"
#include "settings/Settings.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "widgets/ADOHelperCombo.h"
#include "widgets/DecimalKeyFilter.h"
#include "widgets/MyHelperWidgets.h"
#include "widgets/StudentForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

using namespace GlobalHelper::LineGrid;

namespace {

// Hands the events of the objects it watches to a function, which returns true for an event it
// has dealt with (the object then never sees it).
class EventHook : public QObject
{
public:
    using Handler = std::function<bool(QObject *watched, QEvent *event)>;

    // Parented to owner, so Qt deletes the hook along with the page unless the destructor deletes
    // it first.
    EventHook(QObject *owner, Handler handler)
        : QObject(owner)
        , m_handler(std::move(handler))
    {}

protected:
    // Whatever the handler returns is passed straight back to Qt: true stops the event before the
    // watched object sees it.
    bool eventFilter(QObject *watched, QEvent *event) override { return m_handler(watched, event); }

private:
    // Both hooks this file makes capture the page pointer, which is why the destructor removes
    // them before the page's own parts are destroyed.
    Handler m_handler;
};

}  // namespace

ReceiptEditPage::ReceiptEditPage(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ReceiptEditPage>())
{
    setObjectName(u"tsEdit"_s);
    // the form, then the lines, then the buttons: the tab order is the .ui file's
    ui->setupUi(this);
    // hints of controls the window translation leaves alone (it translates buttons' hints only)
    ui->chkUpdateCurTime->setToolTip(Tr(u"选择后将会自动更新当前时间！"_s));
    ui->cbbRemarkMain->setToolTip(Tr(u"当收据模板不支持每个产品分别备注时使用"_s));
    // Must run before the wiring steps, which read the member pointers it sets.
    takeControls();
    wireForm();
    wireLineGrid();
    buildPopup();

    // Ticks every second from construction on, but tmrCurTimeTimer changes nothing unless the box
    // is checked and no loaded receipt is shown.
    tmrCurTime = new QTimer(this);
    tmrCurTime->setObjectName(u"tmrCurTime"_s);
    tmrCurTime->setInterval(1000);
    connect(tmrCurTime, &QTimer::timeout, this, &ReceiptEditPage::tmrCurTimeTimer);
    tmrCurTime->start();
}

// The hooks go first: the fields they watch send events while QWidget deletes them, and by then
// this page is no longer a ReceiptEditPage to hand them to.
ReceiptEditPage::~ReceiptEditPage()
{
    // Works on a copy of the list, because deleting a child removes it from the page's live list.
    // A child that is not a hook casts to null, and deleting null does nothing.
    const QObjectList children = this->children();
    for (QObject *child : children)
        delete dynamic_cast<EventHook *>(child);
}

void ReceiptEditPage::takeControls()
{
    // The public members point at widgets the page owns through Qt parenting. The ui object only
    // gives access to them.
    edtStudentNO = ui->edtStudentNO;
    cbbStudentName = ui->cbbStudentName;
    edtStudentPhone = ui->edtStudentPhone;
    edtFatherPhone = ui->edtFatherPhone;
    edtMotherPhone = ui->edtMotherPhone;
    edtWeixin = ui->edtWeixin;
    edtQQ = ui->edtQQ;
    edtEmail = ui->edtEmail;
    edtIDCard = ui->edtIDCard;
    edtAddress = ui->edtAddress;
    cbbSchool = ui->cbbSchool;
    cbbGrade = ui->cbbGrade;
    cbbMajor = ui->cbbMajor;
    cbbTeacher = ui->cbbTeacher;
    cbbClasstime = ui->cbbClasstime;
    cbbClassroom = ui->cbbClassroom;
    edtTuition = ui->edtTuition;
    edtReceiptNO = ui->edtReceiptNO;
    edtReceiptDate = ui->edtReceiptDate;
    stmpckrReceiptTime = ui->stmpckrReceiptTime;
    chkUpdateCurTime = ui->chkUpdateCurTime;
    cbbPayType = ui->cbbPayType;
    cbbAccountant = ui->cbbAccountant;
    cbbRecheck = ui->cbbRecheck;
    cbbCashier = ui->cbbCashier;
    cbbRemarkMain = ui->cbbRemarkMain;
    edtTotalMoneyBig = ui->edtTotalMoneyBig;
    edtTotalMoney = ui->edtTotalMoney;
    btnOnlyAdd = ui->btnOnlyAdd;
    btnAddPrint = ui->btnAddPrint;
    btnEdit = ui->btnEdit;
    btnClean = ui->btnClean;
    sgAdd = ui->sgAdd;
}

void ReceiptEditPage::wireForm()
{
    // Everything the form reads, shows and clears goes through these sixteen student widgets.
    // Tuition is not among them and is handled apart, in showStudent and CollectReceiptValues.
    m_studentForm = StudentForm({edtStudentNO, cbbStudentName, edtStudentPhone, edtFatherPhone, edtMotherPhone,
                                 edtWeixin, edtQQ, edtEmail, edtIDCard, edtAddress, cbbSchool, cbbGrade, cbbMajor,
                                 cbbTeacher, cbbClasstime, cbbClassroom});
    DecimalKeyFilter::install(edtTuition);
    // set here: the lines of this hint are parted by a carriage return and line feed, and a .ui
    // string loses the carriage return
    edtReceiptNO->setToolTip(Tr(u"单击: 获取最新收据编号\r\n双击: 重新设置收据编号"_s));
    // a click proposes the number again, a double click opens the numbering window
    edtReceiptNO->installEventFilter(
        new EventHook(this, [this](QObject *, QEvent *event) { return numberFieldEvent(event); }));

    // The combo boxes with a refresh icon, and the table behind each.
    struct Bound
    {
        QComboBox *combo;
        QToolButton *refresh;
        const char16_t *table;
    };
    const Bound bound[] = {
        {cbbStudentName, ui->imgRefreshStudentName, u"tb_Student"},
        {cbbSchool, ui->imgRefreshSchool, u"tb_School"},
        {cbbGrade, ui->imgRefreshGrade, u"tb_Grade"},
        {cbbMajor, ui->imgRefreshMajor, u"tb_Major"},
        {cbbTeacher, ui->imgRefreshTeacher, u"tb_Teacher"},
        {cbbClasstime, ui->imgRefreshClasstime, u"tb_Classtime"},
        {cbbClassroom, ui->imgRefreshClassroom, u"tb_Classroom"},
        {cbbPayType, ui->imgRefreshPayType, u"tb_PayType"},
        {cbbAccountant, ui->imgRefreshAccountant, u"tb_Accountant"},
        {cbbRecheck, ui->imgRefreshRecheck, u"tb_Recheck"},
        {cbbCashier, ui->imgRefreshCashier, u"tb_Cashier"},
        {cbbRemarkMain, ui->imgRefreshRemarkMain, u"tb_Remark"},
    };
    for (const Bound &b : bound) {
        // Each closure gets its own QString copy of the table name. RefreshLookupCombo later finds
        // the combo again through m_lookupCombos.
        const QString table = QString::fromUtf16(b.table);
        m_lookupCombos.append({b.combo, table});
        b.refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        connect(b.refresh, &QToolButton::clicked, this, [this, table] {
            RefreshLookupCombo(table);
            // After the student list reloads, the name still typed is looked up again, so the form
            // shows that student's current data.
            if (table == QLatin1String("tb_Student"))
                LoadStudentByName();
        });
    }

    // The buttons only emit signals. Nothing on this page writes to the database.
    connect(btnOnlyAdd, &QPushButton::clicked, this, &ReceiptEditPage::addRequested);
    connect(btnAddPrint, &QPushButton::clicked, this, &ReceiptEditPage::addPrintRequested);
    connect(btnEdit, &QPushButton::clicked, this, &ReceiptEditPage::editRequested);
    connect(btnClean, &QPushButton::clicked, this, [this] {
        Clear();
        FocusStudentName();
    });
    // Picking an entry from the drop-down list loads that student at once.
    connect(cbbStudentName, &QComboBox::activated, this, &ReceiptEditPage::LoadStudentByName);
    // Names are offered in a list under the field, never completed into it: a new student whose
    // name starts like a registered one ("张伟" and "张伟华") keeps the name typed.
    if (QCompleter *completer = cbbStudentName->completer()) {
        completer->setCompletionMode(QCompleter::PopupCompletion);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        connect(completer, qOverload<const QString &>(&QCompleter::activated), this,
                &ReceiptEditPage::LoadStudentByName);
    }
    // Enter while that list shows reaches the field's editor, not the field
    connect(cbbStudentName->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { QMetaObject::invokeMethod(this, &ReceiptEditPage::studentNameEntered, Qt::QueuedConnection); });
    // Runs whether the total changes by recalc, by LoadReceipt or by typing.
    connect(edtTotalMoney, &QLineEdit::textChanged, this, &ReceiptEditPage::updateCapital);
    // clicked fires only on a user action, so setting the box from code does not write the
    // setting.
    connect(chkUpdateCurTime, &QCheckBox::clicked, this, [](bool on) { Settings::UpdateCurTime.write(on); });

    // Enter in a field runs "新增并打印", the page's default action; in the name it goes on to
    // the lines.
    const QList<QWidget *> fields = {edtStudentNO, cbbStudentName, edtStudentPhone, edtFatherPhone, edtMotherPhone,
                                     edtWeixin,    edtQQ,          edtEmail,        edtIDCard,      edtAddress,
                                     cbbSchool,    cbbGrade,       cbbMajor,        cbbTeacher,     cbbClasstime,
                                     cbbClassroom, edtTuition,     edtReceiptNO,    edtReceiptDate, stmpckrReceiptTime,
                                     cbbPayType,   cbbAccountant,  cbbRecheck,      cbbCashier,     cbbRemarkMain};
    // One hook serves every field. The handler receives the watched field and tells the name field
    // apart from the others.
    auto *enterHook =
        new EventHook(this, [this](QObject *field, QEvent *event) { return formFieldEvent(field, event); });
    for (QWidget *w : fields)
        w->installEventFilter(enterHook);

    // The number follows the receipt's day (past midnight, or a date typed) while it is the
    // proposed one; a number typed by hand stays.
    connect(edtReceiptDate, &QDateEdit::dateChanged, this, [this] {
        // Example: a number proposed for one day is proposed again for the new day when the timer
        // moves the date past midnight. Once the operator edits the number, it no longer equals
        // m_proposedNO and is left alone.
        if (!holdsLoadedReceipt() && edtReceiptNO->text() == m_proposedNO)
            ProposeReceiptNO();
    });

    // The keys of the buttons, shown in their hints.
    struct Key
    {
        QPushButton *button;
        QList<QKeySequence> keys;
    };
    const Key keys[] = {
        {btnOnlyAdd, {QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {btnAddPrint, {QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {btnClean, {QKeySequence(Qt::CTRL | Qt::Key_N)}},
    };
    // Each sequence gets its own shortcut, active anywhere inside the page. A shortcut does
    // nothing while its button is disabled.
    for (const Key &k : keys) {
        QStringList names;
        for (const QKeySequence &sequence : k.keys) {
            auto *shortcut = new QShortcut(sequence, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, k.button, [button = k.button] {
                if (button->isEnabled())
                    button->click();
            });
            names << sequence.toString(QKeySequence::PortableText);
        }
        // A hint "X" becomes "X  (F2 / Ctrl+S)". An empty hint becomes just "(Ctrl+N)", with no
        // leading spaces.
        k.button->setToolTip(k.button->toolTip() + (k.button->toolTip().isEmpty() ? QString() : u"  "_s) + u"("_s
                             + names.join(u" / "_s) + u")"_s);
    }

    // "清空学生信息" on the form.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *clearStudent = new QAction(Tr(u"清空学生信息"_s), this);
    clearStudent->setObjectName(u"mniClearStudent"_s);
    connect(clearStudent, &QAction::triggered, this, &ReceiptEditPage::ClearStudentSection);
    addAction(clearStudent);
}

void ReceiptEditPage::wireLineGrid()
{
    // Each edit of a code cell searches again and places the popup at that row.
    connect(sgAdd, &LineGridTable::codeEdited, this, [this](int row, const QString &text) {
        SearchCourses(text);
        sgSelect->showAtLine(row);
    });
    // The typed text is written into the cell before recalc, so amounts and the total change with
    // every keystroke, before the editor commits.
    connect(sgAdd, &LineGridTable::numberEdited, this, [this](int row, int column, const QString &text) {
        // live amounts while a quantity or price is typed
        sgAdd->setCellText(row, column, text);
        recalc();
    });
    connect(sgAdd, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Clicking a code cell runs the search again on the text already in the cell. A click on
        // any other column closes the popup.
        if (column == ColCode) {
            SearchCourses(sgAdd->cellText(row, column).trimmed());
            sgSelect->showAtLine(row);
        } else {
            sgSelect->hide();
        }
    });
    connect(sgAdd, &LineGridTable::editorClosing, this,
            [this](QWidget *editor, const QModelIndex &index, QAbstractItemDelegate::EndEditHint hint) {
                // RevertModelCache is the hint an editor closes with on Esc.
                const bool revert = hint == QAbstractItemDelegate::RevertModelCache;
                // Esc: a number typed live into its cell goes back to what the cell held
                if (revert && editor->objectName() == QLatin1String("edtLineNumber") && index.isValid()) {
                    // The cell gets back the text the editor recorded in its originalText
                    // property, undoing the live writes made above.
                    sgAdd->setCellText(index.row(), index.column(), editor->property("originalText").toString());
                    recalc();
                }
                // Esc and Tab leave the course search without picking anything
                if (editor->objectName() == QLatin1String("edtLineCode")
                    && (revert || hint == QAbstractItemDelegate::EditNextItem
                        || hint == QAbstractItemDelegate::EditPreviousItem))
                    sgSelect->hide();
            });
    // Only quantity and price enter the amounts. Edits to the other columns cause no
    // recalculation.
    connect(sgAdd, &QTableWidget::cellChanged, this, [this](int, int column) {
        if (column == ColQuantity || column == ColPrice)
            recalc();
    });

    sgAdd->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *clearLines = new QAction(Tr(u"清空全部明细"_s), sgAdd);
    clearLines->setObjectName(u"mniClearLines"_s);
    connect(clearLines, &QAction::triggered, this, &ReceiptEditPage::ClearLines);
    auto *deleteLine = new QAction(Tr(u"删除当前行"_s), sgAdd);
    deleteLine->setObjectName(u"mniDeleteLine"_s);
    // The context is the grid and its children, so Ctrl+Delete also works while a cell editor has
    // focus.
    deleteLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    deleteLine->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // currentRow is -1 when no cell is current, and DeleteLine then returns without doing
    // anything.
    connect(deleteLine, &QAction::triggered, this, [this] { DeleteLine(sgAdd->currentRow()); });
    sgAdd->addAction(deleteLine);
    sgAdd->addAction(clearLines);
}

void ReceiptEditPage::buildPopup()
{
    sgSelect = new CoursePopup(sgAdd, this);
    sgSelect->setObjectName(u"sgSelect"_s);
    // Picking a match fills the grid's current row, not the row the popup was opened at.
    connect(sgSelect, &CoursePopup::matchChosen, this, &ReceiptEditPage::FillLineFromPopup);
    // the code editor's keys steer the popup
    connect(sgAdd, &LineGridTable::codeEditorOpened, sgSelect, &CoursePopup::steerFrom);
}

void ReceiptEditPage::BindCombos()
{
    // Reloads each recorded table in turn. RefreshLookupCombo finds the combo that belongs to each
    // one.
    for (const LookupCombo &c : std::as_const(m_lookupCombos))
        RefreshLookupCombo(c.table);
}

void ReceiptEditPage::RefreshLookupCombo(const QString &table)
{
    for (const LookupCombo &c : std::as_const(m_lookupCombos)) {
        // Any spelling that differs only in letter case matches, which is how "tb_ReCheck" finds
        // the combo registered as tb_Recheck.
        if (c.table.compare(table, Qt::CaseInsensitive) != 0)  // tb_Recheck is also written tb_ReCheck
            continue;
        if (table == QLatin1String("tb_Student")) {
            // the list is new, the name typed stays (none stays none)
            const QString typed = c.combo->currentText();
            MyHelper::BindRecentCombo(table, u"StudentName"_s, c.combo);
            // MatchFixedString ignores case. If the typed text is not in the new list, the index
            // becomes -1, and setEditText then puts back the exact text that was typed.
            c.combo->setCurrentIndex(c.combo->findText(typed, Qt::MatchFixedString));
            c.combo->setEditText(typed);
        } else
            MyHelper::BindNameCombo(table, c.combo);
    }
}

void ReceiptEditPage::ProposeReceiptNO()
{
    // the number of the receipt's own day, past the numbers already stored
    const auto number = ReceiptStore::NextFreeReceiptNO(edtReceiptDate->date());
    // Only a successful proposal changes the field and m_proposedNO. On failure both keep their
    // earlier values.
    if (number) {
        edtReceiptNO->setText(*number);
        m_proposedNO = *number;
        return;
    }
    MyHelper::ShowTipMsg(number.error);
}

bool ReceiptEditPage::HoldsProposedNO() const
{
    // False after any edit by hand, and false while a loaded receipt is shown, even one whose
    // number equals the proposed text.
    return !holdsLoadedReceipt() && edtReceiptNO->text() == m_proposedNO;
}

void ReceiptEditPage::RefreshProposedNO()
{
    if (HoldsProposedNO())
        ProposeReceiptNO();
}

void ReceiptEditPage::SetCurrentDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The date is set first, so its dateChanged handler can propose a new number before the time
    // is set.
    edtReceiptDate->setDate(now.date());
    stmpckrReceiptTime->setTime(now.time());
}

void ReceiptEditPage::tmrCurTimeTimer()
{
    // a receipt loaded for editing keeps its stored date and time
    if (chkUpdateCurTime->isChecked() && !holdsLoadedReceipt())
        SetCurrentDateTime();
}

bool ReceiptEditPage::holdsLoadedReceipt() const
{
    // An empty string and "0" both mean that no receipt is loaded. The constructor and
    // ClearStudentSection store "0".
    const QString &remembered = m_rememberedNO;
    return !remembered.isEmpty() && remembered != QLatin1String("0");
}

void ReceiptEditPage::LoadStudentByName()
{
    const QString name = cbbStudentName->currentText().trimmed();
    // A blank name, or a name that is not registered, leaves the form as it is, so data typed for
    // a new student stays.
    if (name.isEmpty())
        return;
    const auto student = GlobalHelper::FindStudentByName(name);
    if (!student)
        return;
    showStudent(*student);
}

void ReceiptEditPage::showStudent(const GlobalHelper::StudentRecord &s)
{
    m_studentForm.show(s);
    // Tuition is outside StudentForm and is written here on its own.
    edtTuition->setText(s.tuition.text());
}

void ReceiptEditPage::SearchCourses(const QString &text)
{
    sgSelect->search(text);
}

void ReceiptEditPage::FillLineFromPopup()
{
    const int pick = sgSelect->currentRow();
    const int row = sgAdd->currentRow();
    // Without a picked match and a current line there is nothing to fill, so the popup just
    // closes.
    if (pick < 0 || pick >= sgSelect->rowCount() || row < 0) {
        sgSelect->hide();
        return;
    }
    auto picked = [this](CoursePopup::Column column) { return sgSelect->currentText(column); };
    const QString price = picked(CoursePopup::ColPrice);
    const QSignalBlocker blocker(sgAdd);  // one recalculation at the end, not one per cell
    sgAdd->setCellText(row, ColCode, picked(CoursePopup::ColCode));
    sgAdd->setCellText(row, ColMajor, picked(CoursePopup::ColMajor));
    sgAdd->setCellText(row, ColTeacher, picked(CoursePopup::ColTeacher));
    sgAdd->setCellText(row, ColClasstime, picked(CoursePopup::ColClasstime));
    sgAdd->setCellText(row, ColClassroom, picked(CoursePopup::ColClassroom));
    sgAdd->setCellText(row, ColUnit, picked(CoursePopup::ColUnit));
    // A new line starts at quantity 1, so its amount equals the price. For example, a price of 300
    // gives an amount of 300 until the quantity changes.
    sgAdd->setCellText(row, ColQuantity, u"1"_s);
    sgAdd->setCellText(row, ColPrice, price);
    sgAdd->setCellText(row, ColAmount, price);
    sgAdd->setCellText(row, ColRemark, picked(CoursePopup::ColRemark));
    sgSelect->hide();
    sgAdd->viewport()->update();
    // Needed because the blocker above swallowed the cellChanged signals that would otherwise have
    // called recalc.
    recalc();
    // the quantity is what the operator types next
    sgAdd->setCurrentCell(row, ColQuantity);
    sgAdd->setFocus();
}

void ReceiptEditPage::FocusStudentName()
{
    cbbStudentName->setFocus(Qt::ShortcutFocusReason);
    cbbStudentName->lineEdit()->selectAll();
}

void ReceiptEditPage::studentNameEntered()
{
    LoadStudentByName();
    // the first line without an amount: line 1 on a new receipt
    int row = 0;
    while (row + 1 < LineCount && !sgAdd->cellText(row, ColAmount).trimmed().isEmpty())
        ++row;
    sgSelect->hide();
    sgAdd->setCurrentCell(row, ColCode);
    sgAdd->setFocus(Qt::OtherFocusReason);
}

void ReceiptEditPage::recalc()
{
    // The line amounts and the total field are both recomputed from the grid's quantity and price
    // cells.
    GlobalHelper::RecalcLineAndTotal(sgAdd, edtTotalMoney);
}

void ReceiptEditPage::updateCapital()
{
    const auto value = Money::parse(edtTotalMoney->text());
    // A total that cannot be parsed leaves the capital field empty. A parsed total whose capitals
    // fail shows the error text in the field instead.
    if (!value) {
        edtTotalMoneyBig->setText(QString());
        return;
    }
    const auto capital = value->capitals();
    edtTotalMoneyBig->setText(capital ? *capital : capital.error);
}

void ReceiptEditPage::ClearStudentSection()
{
    m_studentForm.clear();
    cbbRemarkMain->setCurrentIndex(-1);
    cbbRemarkMain->setEditText(QString());
    // Set to "0" rather than left blank, because CollectReceiptValues refuses an empty tuition.
    edtTuition->setText(u"0"_s);
    // Releases the loaded receipt, so the timer updates the date and time again and date changes
    // once more propose numbers.
    m_rememberedNO = u"0"_s;
}

void ReceiptEditPage::ClearLines()
{
    sgAdd->clearLines();
    sgSelect->hide();
    recalc();
    sgAdd->setCurrentCell(0, ColCode);
}

void ReceiptEditPage::DeleteLine(int row)
{
    // Guards against -1 from currentRow and against rows past the grid.
    if (row < 0 || row >= LineCount)
        return;
    // Commits an open cell editor before removeLine moves the rows below it up.
    FinishEditing();
    sgAdd->removeLine(row);
    sgSelect->hide();
    // The same row index now holds the line that moved up from below.
    sgAdd->setCurrentCell(row, ColCode);
    recalc();
}

void ReceiptEditPage::FinishEditing()
{
    sgAdd->finishEditing();
}

void ReceiptEditPage::Clear()
{
    // Student data, remark and tuition first, then the lines. The receipt number, date and payment
    // fields are left untouched.
    ClearStudentSection();
    ClearLines();
}

bool ReceiptEditPage::HasAmounts() const
{
    return sgAdd->hasAmounts();
}

QString ReceiptEditPage::rememberedReceiptNO() const
{
    return m_rememberedNO;
}

GlobalHelper::Checked<Receipt> ReceiptEditPage::CollectReceiptValues() const
{
    using Result = GlobalHelper::Checked<Receipt>;
    Receipt r;
    r.receiptNO = edtReceiptNO->text();
    // A number made only of spaces is refused, but a valid number is kept as typed, with its
    // spaces.
    if (r.receiptNO.trimmed().isEmpty())
        return Result::failure(Tr(u"收据编号不能为空！"_s));
    // The receipt's moment joins the two editors, date from one and time from the other.
    r.receiptDate = QDateTime(edtReceiptDate->date(), stmpckrReceiptTime->time());
    r.payType = cbbPayType->currentText();
    r.accountant = cbbAccountant->currentText();
    r.recheck = cbbRecheck->currentText();
    r.cashier = cbbCashier->currentText();
    r.remark = cbbRemarkMain->currentText();

    if (edtTuition->text().trimmed().isEmpty())
        return Result::failure(Tr(u"学费不能为空，没有学费请填 0。"_s));
    const auto tuition = Money::parse(edtTuition->text());
    if (!tuition)
        return Result::failure(Tr(u"学费无法识别：%1"_s).arg(tuition.error));

    r.student = m_studentForm.read();
    // The parsed tuition replaces the value the form read.
    r.student.tuition = *tuition;

    const auto lines = sgAdd->readLines();
    if (!lines)
        return Result::failure(lines.error);
    r.lines = *lines;
    // the total is the core's sum of the lines, not the text the total field shows
    return ReceiptMath::Computed(r);
}

void ReceiptEditPage::LoadReceipt(const Receipt &r)
{
    edtReceiptNO->setText(r.receiptNO);
    // Set before the date, so the dateChanged signal from setDate already sees a loaded receipt
    // and does not overwrite the stored number with a proposal.
    m_rememberedNO = r.receiptNO;
    edtReceiptDate->setDate(r.receiptDate.date());
    stmpckrReceiptTime->setTime(r.receiptDate.time());
    edtTotalMoney->setText(r.total.text());
    showStudent(r.student);
    ADOHelper::SetComboBoxItemIndex(cbbPayType, r.payType);
    ADOHelper::SetComboBoxItemIndex(cbbAccountant, r.accountant);
    ADOHelper::SetComboBoxItemIndex(cbbRecheck, r.recheck);
    ADOHelper::SetComboBoxItemIndex(cbbCashier, r.cashier);
    ADOHelper::SetComboBoxItemIndex(cbbRemarkMain, r.remark);

    sgAdd->showLines(r.lines);
}

bool ReceiptEditPage::numberFieldEvent(const QEvent *event)
{
    // A double click arrives as a press followed by a double-click event, so the number is
    // proposed first and then the numbering window is requested.
    if (event->type() == QEvent::MouseButtonPress)
        ProposeReceiptNO();
    else if (event->type() == QEvent::MouseButtonDblClick)
        emit numberSettingsRequested();
    // The field always receives the mouse event too, so clicking still places the cursor.
    return false;
}

bool ReceiptEditPage::formFieldEvent(QObject *field, const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // Accepts both the main Return key and the keypad Enter key.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // not while a drop-down list is open: there Enter picks an entry
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->view()->isVisible())
        return false;
    // Enter in the name field moves on to the lines instead of saving.
    if (field == cbbStudentName) {
        studentNameEntered();
        return true;
    }
    // Swallows the key after clicking, so the field itself never handles this Enter.
    btnAddPrint->click();
    return true;
}
