#include "receipts/ReceiptEditPage.h"

#include "helpers/ADOHelper.h"
#include "helpers/ADOHelperCombo.h"
#include "helpers/DecimalKeyFilter.h"
#include "helpers/GlobalHelperGrid.h"
#include "helpers/IniHelper.h"
#include "helpers/MyHelper.h"
#include "helpers/MyHelperWidgets.h"
#include "helpers/StudentForm.h"
#include "receipts/ReceiptNOHelper.h"
#include "receipts/ReceiptStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace GlobalHelper::LineGrid;

namespace {

const QString Main = QStringLiteral("Main");

} // namespace

ReceiptEditPage::ReceiptEditPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsEdit"));
    buildForm();
    buildLineGrid();
    buildPopup();
    // the form, then the lines, then the buttons
    setTabOrder(cbbRemarkMain, sgAdd);
    setTabOrder(sgAdd, btnOnlyAdd);
    setTabOrder(btnOnlyAdd, btnAddPrint);
    setTabOrder(btnAddPrint, btnEdit);
    setTabOrder(btnEdit, btnClean);

    tmrCurTime = new QTimer(this);
    tmrCurTime->setObjectName(QStringLiteral("tmrCurTime"));
    tmrCurTime->setInterval(1000);
    connect(tmrCurTime, &QTimer::timeout, this, &ReceiptEditPage::tmrCurTimeTimer);
    tmrCurTime->start();
}

void ReceiptEditPage::buildForm()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(5);
    outer->addLayout(form);

    auto label = [this](const QString &caption, QWidget *buddy) {
        auto *l = new QLabel(caption, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(buddy);
        return l;
    };
    // Puts a caption and its field at pair position (row, pair); a field may span pairs.
    auto place = [&](const QString &caption, QWidget *field, int row, int pair, int pairSpan = 1) {
        form->addWidget(label(caption, field), row, pair * 2);
        form->addWidget(field, row, pair * 2 + 1, 1, pairSpan * 2 - 1);
    };
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto combo = [this](const char *name, bool editable) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        if (editable)
            c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumContentsLength(6);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return c;
    };
    // A combo box with its refresh icon beside it.
    auto withRefresh = [this](QComboBox *c, const char *iconName, const QString &caption) {
        auto *box = new QWidget(this);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addWidget(c, 1);
        auto *refresh = new QToolButton(box);
        refresh->setObjectName(QString::fromLatin1(iconName));
        refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        refresh->setToolTip(QStringLiteral("刷新"));
        refresh->setAccessibleName(QStringLiteral("刷新") + caption);
        refresh->setCursor(Qt::PointingHandCursor);
        refresh->setAutoRaise(true);
        refresh->setFocusPolicy(Qt::NoFocus);
        row->addWidget(refresh);
        c->setAccessibleName(caption);
        return std::pair<QWidget *, QToolButton *>{box, refresh};
    };

    QFont bold = font();
    bold.setBold(true);

    edtStudentNO = edit("edtStudentNO");
    edtStudentNO->setFont(bold);
    cbbStudentName = combo("cbbStudentName", true);
    edtStudentPhone = edit("edtStudentPhone");
    edtFatherPhone = edit("edtFatherPhone");
    edtMotherPhone = edit("edtMotherPhone");
    edtWeixin = edit("edtWeixin");
    edtQQ = edit("edtQQ");
    edtEmail = edit("edtEmail");
    edtIDCard = edit("edtIDCard");
    edtAddress = edit("edtAddress");
    cbbSchool = combo("cbbSchool", true);
    cbbGrade = combo("cbbGrade", true);
    cbbMajor = combo("cbbMajor", true);
    cbbTeacher = combo("cbbTeacher", true);
    cbbClasstime = combo("cbbClasstime", true);
    cbbClassroom = combo("cbbClassroom", true);
    m_studentForm = StudentForm({edtStudentNO, cbbStudentName, edtStudentPhone, edtFatherPhone, edtMotherPhone, edtWeixin,
                                 edtQQ, edtEmail, edtIDCard, edtAddress, cbbSchool, cbbGrade, cbbMajor, cbbTeacher,
                                 cbbClasstime, cbbClassroom});
    edtTuition = edit("edtTuition");
    edtTuition->setText(QStringLiteral("0"));
    DecimalKeyFilter::install(edtTuition);

    edtReceiptNO = edit("edtReceiptNO");
    edtReceiptNO->setFont(bold);
    edtReceiptNO->setToolTip(QStringLiteral("单击: 获取最新收据编号\r\n双击: 重新设置收据编号"));
    edtReceiptNO->installEventFilter(this);
    edtReceiptDate = new QDateEdit(this);
    edtReceiptDate->setObjectName(QStringLiteral("edtReceiptDate"));
    edtReceiptDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    edtReceiptDate->setCalendarPopup(true);
    stmpckrReceiptTime = new QTimeEdit(this);
    stmpckrReceiptTime->setObjectName(QStringLiteral("stmpckrReceiptTime"));
    stmpckrReceiptTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    stmpckrReceiptTime->setButtonSymbols(QAbstractSpinBox::NoButtons);  // typed or changed with the arrow keys
    chkUpdateCurTime = new QCheckBox(QStringLiteral("自动"), this);
    chkUpdateCurTime->setObjectName(QStringLiteral("chkUpdateCurTime"));
    chkUpdateCurTime->setToolTip(QStringLiteral("选择后将会自动更新当前时间！"));
    cbbPayType = combo("cbbPayType", false);
    cbbAccountant = combo("cbbAccountant", false);
    cbbRecheck = combo("cbbRecheck", false);
    cbbCashier = combo("cbbCashier", false);
    cbbRemarkMain = combo("cbbRemarkMain", true);
    cbbRemarkMain->setToolTip(QStringLiteral("当收据模板不支持每个产品分别备注时使用"));
    edtTotalMoneyBig = edit("edtTotalMoneyBig");
    edtTotalMoneyBig->setText(QStringLiteral("零元零角零分"));
    edtTotalMoneyBig->setReadOnly(true);
    edtTotalMoneyBig->setEnabled(false);
    edtTotalMoney = edit("edtTotalMoney");
    edtTotalMoney->setText(QStringLiteral("0.00"));
    edtTotalMoney->setReadOnly(true);
    edtTotalMoney->setEnabled(false);
    edtTotalMoney->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Shown, not edited: the totals stay easy to read although the fields are disabled.
    for (QLineEdit *e : {edtTotalMoneyBig, edtTotalMoney})
        e->setStyleSheet(QStringLiteral("QLineEdit:disabled { color: #14532d; font-weight: bold; }"));
    lblReceiptNO = new QLabel(QStringLiteral("0"), this);
    lblReceiptNO->setObjectName(QStringLiteral("lblReceiptNO"));
    lblReceiptNO->setVisible(false);

    struct Bound
    {
        QComboBox *combo;
        const char *icon;
        const char16_t *caption;
        const char16_t *table;
    };
    const Bound bound[] = {
        {cbbStudentName, "imgRefreshStudentName", u"学生姓名", u"tb_Student"},
        {cbbSchool, "imgRefreshSchool", u"学校信息", u"tb_School"},
        {cbbGrade, "imgRefreshGrade", u"班级信息", u"tb_Grade"},
        {cbbMajor, "imgRefreshMajor", u"上课内容", u"tb_Major"},
        {cbbTeacher, "imgRefreshTeacher", u"上课老师", u"tb_Teacher"},
        {cbbClasstime, "imgRefreshClasstime", u"上课时间", u"tb_Classtime"},
        {cbbClassroom, "imgRefreshClassroom", u"上课地点", u"tb_Classroom"},
        {cbbPayType, "imgRefreshPayType", u"付款方式", u"tb_PayType"},
        {cbbAccountant, "imgRefreshAccountant", u"会计老师", u"tb_Accountant"},
        {cbbRecheck, "imgRefreshRecheck", u"复核老师", u"tb_Recheck"},
        {cbbCashier, "imgRefreshCashier", u"出纳老师", u"tb_Cashier"},
        {cbbRemarkMain, "imgRefreshRemarkMain", u"收据备注", u"tb_Remark"},
    };
    QHash<QComboBox *, QWidget *> boxes;
    for (const Bound &b : bound) {
        const QString caption = QString::fromUtf16(b.caption);
        auto [box, refresh] = withRefresh(b.combo, b.icon, caption);
        boxes.insert(b.combo, box);
        const QString table = QString::fromUtf16(b.table);
        m_lookupCombos.append({b.combo, table});
        connect(refresh, &QToolButton::clicked, this, [this, table] {
            RefreshLookupCombo(table);
            if (table == QLatin1String("tb_Student"))
                LoadStudentByName();
        });
    }

    auto *timeBox = new QWidget(this);
    auto *timeRow = new QHBoxLayout(timeBox);
    timeRow->setContentsMargins(0, 0, 0, 0);
    timeRow->addWidget(stmpckrReceiptTime, 1);
    timeRow->addWidget(chkUpdateCurTime);

    place(QStringLiteral("学生编号"), edtStudentNO, 0, 0);
    place(QStringLiteral("学生姓名"), boxes[cbbStudentName], 0, 1);
    place(QStringLiteral("学生电话"), edtStudentPhone, 0, 2);
    place(QStringLiteral("学费"), edtTuition, 0, 3);
    place(QStringLiteral("父亲电话"), edtFatherPhone, 1, 0);
    place(QStringLiteral("母亲电话"), edtMotherPhone, 1, 1);
    place(QStringLiteral("微信"), edtWeixin, 1, 2);
    place(QStringLiteral("QQ"), edtQQ, 1, 3);
    place(QStringLiteral("Email"), edtEmail, 2, 0);
    place(QStringLiteral("身份证号"), edtIDCard, 2, 1);
    place(QStringLiteral("现在住址"), edtAddress, 2, 2, 2);
    place(QStringLiteral("学校信息"), boxes[cbbSchool], 3, 0);
    place(QStringLiteral("班级信息"), boxes[cbbGrade], 3, 1);
    place(QStringLiteral("上课内容"), boxes[cbbMajor], 3, 2);
    place(QStringLiteral("上课老师"), boxes[cbbTeacher], 3, 3);
    place(QStringLiteral("上课时间"), boxes[cbbClasstime], 4, 0);
    place(QStringLiteral("上课地点"), boxes[cbbClassroom], 4, 1);
    place(QStringLiteral("收据编号"), edtReceiptNO, 4, 2);
    place(QStringLiteral("开单日期"), edtReceiptDate, 4, 3);
    place(QStringLiteral("开单时间"), timeBox, 5, 0);
    place(QStringLiteral("付款方式"), boxes[cbbPayType], 5, 1);
    place(QStringLiteral("会计老师"), boxes[cbbAccountant], 5, 2);
    place(QStringLiteral("复核老师"), boxes[cbbRecheck], 5, 3);
    place(QStringLiteral("出纳老师"), boxes[cbbCashier], 6, 0);
    place(QStringLiteral("收据备注"), boxes[cbbRemarkMain], 6, 1, 3);
    place(QStringLiteral("合计总额"), edtTotalMoneyBig, 7, 0, 2);
    place(QStringLiteral("合计小写"), edtTotalMoney, 7, 2);
    for (int c = 1; c < 8; c += 2)
        form->setColumnStretch(c, 1);

    btnOnlyAdd = new QPushButton(QStringLiteral("新增"), this);
    btnOnlyAdd->setObjectName(QStringLiteral("btnOnlyAdd"));
    btnOnlyAdd->setToolTip(QStringLiteral("添加并打印收据"));
    btnAddPrint = new QPushButton(QStringLiteral("新增并打印"), this);
    btnAddPrint->setObjectName(QStringLiteral("btnAddPrint"));
    btnAddPrint->setToolTip(QStringLiteral("添加并打印收据"));
    btnAddPrint->setDefault(true);
    btnEdit = new QPushButton(QStringLiteral("修改"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnEdit->setEnabled(false);
    btnClean = new QPushButton(QStringLiteral("清空"), this);
    btnClean->setObjectName(QStringLiteral("btnClean"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    for (QPushButton *b : {btnOnlyAdd, btnAddPrint, btnEdit, btnClean}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    form->addLayout(buttons, 7, 6, 1, 2);

    connect(btnOnlyAdd, &QPushButton::clicked, this, &ReceiptEditPage::addRequested);
    connect(btnAddPrint, &QPushButton::clicked, this, &ReceiptEditPage::addPrintRequested);
    connect(btnEdit, &QPushButton::clicked, this, &ReceiptEditPage::editRequested);
    connect(btnClean, &QPushButton::clicked, this, &ReceiptEditPage::Clear);
    connect(cbbStudentName, &QComboBox::activated, this, &ReceiptEditPage::LoadStudentByName);
    connect(edtTotalMoney, &QLineEdit::textChanged, this, &ReceiptEditPage::updateCapital);
    connect(chkUpdateCurTime, &QCheckBox::clicked, this, [](bool on) {
        IniHelper::WriteIniBool(Main, QStringLiteral("UpdateCurTime"), on);
    });

    // Enter in a field runs "新增并打印", the page's default action.
    const QList<QWidget *> fields = {edtStudentNO, cbbStudentName, edtStudentPhone, edtFatherPhone, edtMotherPhone,
                                     edtWeixin, edtQQ, edtEmail, edtIDCard, edtAddress, cbbSchool, cbbGrade, cbbMajor,
                                     cbbTeacher, cbbClasstime, cbbClassroom, edtTuition, edtReceiptNO, edtReceiptDate,
                                     stmpckrReceiptTime, cbbPayType, cbbAccountant, cbbRecheck, cbbCashier, cbbRemarkMain};
    for (QWidget *w : fields)
        w->installEventFilter(this);
    for (int i = 1; i < fields.size(); ++i)
        setTabOrder(fields.at(i - 1), fields.at(i));

    // The number follows the receipt's day (past midnight, or a date typed) while it is the
    // proposed one; a number typed by hand stays.
    connect(edtReceiptDate, &QDateEdit::dateChanged, this, [this] {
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
        k.button->setToolTip(k.button->toolTip() + (k.button->toolTip().isEmpty() ? QString() : QStringLiteral("  "))
                             + QStringLiteral("(") + names.join(QStringLiteral(" / ")) + QStringLiteral(")"));
    }

    // "清空学生信息" on the form.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *clearStudent = new QAction(QStringLiteral("清空学生信息"), this);
    clearStudent->setObjectName(QStringLiteral("mniClearStudent"));
    connect(clearStudent, &QAction::triggered, this, &ReceiptEditPage::ClearStudentSection);
    addAction(clearStudent);
}

void ReceiptEditPage::buildLineGrid()
{
    sgAdd = new LineGridTable(this);
    sgAdd->setObjectName(QStringLiteral("sgAdd"));
    layout()->addWidget(sgAdd);
    static_cast<QVBoxLayout *>(layout())->setStretch(1, 1);

    connect(sgAdd, &LineGridTable::codeEdited, this, [this](int row, const QString &text) {
        SearchCourses(text);
        sgSelect->showAtLine(row);
    });
    connect(sgAdd, &LineGridTable::numberEdited, this, [this](int row, int column, const QString &text) {
        // live amounts while a quantity or price is typed
        sgAdd->setCellText(row, column, text);
        recalc();
    });
    connect(sgAdd, &LineGridTable::codeEditorOpened, this,
            [this](QLineEdit *editor) { editor->installEventFilter(this); });
    connect(sgAdd, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == ColCode) {
            SearchCourses(sgAdd->cellText(row, column).trimmed());
            sgSelect->showAtLine(row);
        } else {
            sgSelect->hide();
        }
    });
    connect(sgAdd, &LineGridTable::editorClosing, this,
            [this](QWidget *editor, const QModelIndex &index, QAbstractItemDelegate::EndEditHint hint) {
                const bool revert = hint == QAbstractItemDelegate::RevertModelCache;
                // Esc: a number typed live into its cell goes back to what the cell held
                if (revert && editor->objectName() == QLatin1String("edtLineNumber") && index.isValid()) {
                    sgAdd->setCellText(index.row(), index.column(), editor->property("originalText").toString());
                    recalc();
                }
                // Esc and Tab leave the course search without picking anything
                if (editor->objectName() == QLatin1String("edtLineCode")
                    && (revert || hint == QAbstractItemDelegate::EditNextItem
                        || hint == QAbstractItemDelegate::EditPreviousItem))
                    sgSelect->hide();
            });
    connect(sgAdd, &QTableWidget::cellChanged, this, [this](int, int column) {
        if (column == ColQuantity || column == ColPrice)
            recalc();
    });

    sgAdd->installEventFilter(this);
    sgAdd->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *clearLines = new QAction(QStringLiteral("清空全部明细"), sgAdd);
    clearLines->setObjectName(QStringLiteral("mniClearLines"));
    connect(clearLines, &QAction::triggered, this, &ReceiptEditPage::ClearLines);
    auto *deleteLine = new QAction(QStringLiteral("删除当前行"), sgAdd);
    deleteLine->setObjectName(QStringLiteral("mniDeleteLine"));
    deleteLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    deleteLine->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(deleteLine, &QAction::triggered, this, [this] { DeleteLine(sgAdd->currentRow()); });
    sgAdd->addAction(deleteLine);
    sgAdd->addAction(clearLines);
}

void ReceiptEditPage::buildPopup()
{
    sgSelect = new CoursePopup(sgAdd, this);
    sgSelect->setObjectName(QStringLiteral("sgSelect"));
    sgSelect->installEventFilter(this);
    connect(sgSelect, &CoursePopup::matchClicked, this, &ReceiptEditPage::FillLineFromPopup);
}

void ReceiptEditPage::BindCombos()
{
    for (const LookupCombo &c : std::as_const(m_lookupCombos))
        RefreshLookupCombo(c.table);
}

void ReceiptEditPage::RefreshLookupCombo(const QString &table)
{
    for (const LookupCombo &c : std::as_const(m_lookupCombos)) {
        if (c.table.compare(table, Qt::CaseInsensitive) != 0)  // tb_Recheck is also written tb_ReCheck
            continue;
        if (table == QLatin1String("tb_Student"))
            MyHelper::BindRecentCombo(table, QStringLiteral("StudentName"), c.combo);
        else
            MyHelper::BindNameCombo(table, c.combo);
    }
}

void ReceiptEditPage::ProposeReceiptNO()
{
    // the number of the receipt's own day, past the numbers already stored
    const auto number = ReceiptStore::NextFreeReceiptNO(edtReceiptDate->date());
    if (number) {
        edtReceiptNO->setText(*number);
        m_proposedNO = *number;
        return;
    }
    MyHelper::ShowTipMsg(number.error);
}

void ReceiptEditPage::SetCurrentDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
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
    const QString remembered = lblReceiptNO->text();
    return !remembered.isEmpty() && remembered != QLatin1String("0");
}

void ReceiptEditPage::LoadStudentByName()
{
    const QString name = cbbStudentName->currentText().trimmed();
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
    edtTuition->setText(GlobalHelper::MoneyText(s.tuition));
}

void ReceiptEditPage::SearchCourses(const QString &text)
{
    sgSelect->search(text);
}

void ReceiptEditPage::FillLineFromPopup()
{
    const int pick = sgSelect->currentRow();
    const int row = sgAdd->currentRow();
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
    sgAdd->setCellText(row, ColQuantity, QStringLiteral("1"));
    sgAdd->setCellText(row, ColPrice, price);
    sgAdd->setCellText(row, ColAmount, price);
    sgAdd->setCellText(row, ColRemark, picked(CoursePopup::ColRemark));
    sgSelect->hide();
    sgAdd->viewport()->update();
    recalc();
    // the quantity is what the operator types next
    sgAdd->setCurrentCell(row, ColQuantity);
    sgAdd->setFocus();
}

void ReceiptEditPage::recalc()
{
    GlobalHelper::RecalcLineAndTotal(sgAdd, edtTotalMoney);
}

void ReceiptEditPage::updateCapital()
{
    const auto value = GlobalHelper::ParseNumber(edtTotalMoney->text());
    if (!value) {
        edtTotalMoneyBig->setText(QString());
        return;
    }
    const auto capital = GlobalHelper::AmountToCapital(*value);
    edtTotalMoneyBig->setText(capital ? *capital : capital.error);
}

void ReceiptEditPage::ClearStudentSection()
{
    m_studentForm.clear();
    cbbRemarkMain->setCurrentIndex(-1);
    cbbRemarkMain->setEditText(QString());
    edtTuition->setText(QStringLiteral("0"));
    lblReceiptNO->setText(QStringLiteral("0"));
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
    if (row < 0 || row >= LineCount)
        return;
    FinishEditing();
    sgAdd->removeLine(row);
    sgSelect->hide();
    sgAdd->setCurrentCell(row, ColCode);
    recalc();
}

void ReceiptEditPage::FinishEditing()
{
    sgAdd->finishEditing();
}

void ReceiptEditPage::Clear()
{
    ClearStudentSection();
    ClearLines();
}

bool ReceiptEditPage::HasAmounts() const
{
    return sgAdd->hasAmounts();
}

QString ReceiptEditPage::rememberedReceiptNO() const
{
    return lblReceiptNO->text();
}

GlobalHelper::Checked<Receipt> ReceiptEditPage::CollectReceiptValues() const
{
    using Result = GlobalHelper::Checked<Receipt>;
    Receipt r;
    r.receiptNO = edtReceiptNO->text();
    if (r.receiptNO.trimmed().isEmpty())
        return Result::failure(QStringLiteral("收据编号不能为空！"));
    r.receiptDate = QDateTime(edtReceiptDate->date(), stmpckrReceiptTime->time());
    r.payType = cbbPayType->currentText();
    r.accountant = cbbAccountant->currentText();
    r.recheck = cbbRecheck->currentText();
    r.cashier = cbbCashier->currentText();
    r.remark = cbbRemarkMain->currentText();

    const auto total = GlobalHelper::ParseNumber(edtTotalMoney->text());
    if (!total)
        return Result::failure(QStringLiteral("合计金额无法识别：") + total.error);
    r.total = *total;
    if (edtTuition->text().trimmed().isEmpty())
        return Result::failure(QStringLiteral("学费不能为空，没有学费请填 0。"));
    const auto tuition = GlobalHelper::ParseNumber(edtTuition->text());
    if (!tuition)
        return Result::failure(QStringLiteral("学费无法识别：") + tuition.error);

    r.student = m_studentForm.read();
    r.student.tuition = *tuition;

    const auto lines = sgAdd->readLines();
    if (!lines)
        return Result::failure(lines.error);
    r.lines = *lines;
    return Result::success(r);
}

void ReceiptEditPage::LoadReceipt(const Receipt &r)
{
    edtReceiptNO->setText(r.receiptNO);
    lblReceiptNO->setText(r.receiptNO);
    edtReceiptDate->setDate(r.receiptDate.date());
    stmpckrReceiptTime->setTime(r.receiptDate.time());
    edtTotalMoney->setText(GlobalHelper::MoneyText(r.total));
    showStudent(r.student);
    ADOHelper::SetComboBoxItemIndex(cbbPayType, r.payType);
    ADOHelper::SetComboBoxItemIndex(cbbAccountant, r.accountant);
    ADOHelper::SetComboBoxItemIndex(cbbRecheck, r.recheck);
    ADOHelper::SetComboBoxItemIndex(cbbCashier, r.cashier);
    ADOHelper::SetComboBoxItemIndex(cbbRemarkMain, r.remark);

    sgAdd->showLines(r.lines);
}

bool ReceiptEditPage::eventFilter(QObject *watched, QEvent *event)
{

    if (watched == edtReceiptNO) {
        if (event->type() == QEvent::MouseButtonPress)
            ProposeReceiptNO();
        else if (event->type() == QEvent::MouseButtonDblClick)
            emit numberSettingsRequested();
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;

    // The course code editor drives the popup: arrows move in it, Enter picks, Esc closes it.
    if (watched->objectName() == QLatin1String("edtLineCode")) {
        if (!sgSelect->isVisible())
            return false;
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            const int next = std::clamp(sgSelect->currentRow() + step, 0, std::max(0, sgSelect->rowCount() - 1));
            if (sgSelect->rowCount() > 0)
                sgSelect->setCurrentCell(next, 1);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            sgSelect->hide();
            return false;
        }
        if (enter) {
            if (sgSelect->rowCount() == 0)
                sgSelect->hide();
            else
                // after the editor has committed what was typed
                QMetaObject::invokeMethod(this, &ReceiptEditPage::FillLineFromPopup, Qt::QueuedConnection);
            return false;
        }
        return false;
    }
    // Keys on the line grid itself. A key a cell editor did not take (Enter in a line edit) comes
    // on to the grid as well: that one belongs to the editor, which closes by itself; acting on it
    // here would close the editor under the delegate's feet.
    if (QWidget *focus = QApplication::focusWidget(); watched == sgAdd && focus != sgAdd && sgAdd->isAncestorOf(focus))
        return false;
    if (watched == sgAdd && sgSelect->isVisible()) {
        if (enter) {
            if (sgSelect->rowCount() == 0 || sgAdd->currentColumn() != ColCode)
                sgSelect->hide();
            else
                FillLineFromPopup();
            return true;
        }
        if (key->key() == Qt::Key_Escape && sgAdd->currentColumn() == ColCode) {
            sgSelect->hide();
            return true;
        }
        return false;
    }
    if (watched == sgAdd)
        return false;
    if (watched == sgSelect) {
        if (enter) {
            FillLineFromPopup();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            sgSelect->hide();
            sgAdd->setFocus();
            return true;
        }
        return false;
    }
    // Enter in a form field saves and prints, unless a drop-down list is open.
    if (enter) {
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->view()->isVisible())
            return false;
        btnAddPrint->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
