/*
 * Manages the student register window: it binds the designer widgets to public members, adds the
 * 学生账户 and 导入 buttons, and wires every button, the list and the search box to private handlers.
 * Each showing refills the six lookup combos and the list model; a list click copies one student
 * into the fields and stores its ID in m_selectionId, which 修改 and 删除 then act on. Add, update,
 * delete and import all finish with FillList, so the list and its count title follow the stored
 * data. The search text, sort order and headers held by the model are also what the export writes,
 * so the workbook matches the list on screen.
 */
#include "masterdata/ufrmStudent.h"

#include "exports/XlsxExport.h"
#include "widgets/StudentForm.h"

#include "accounts/ufrmStudentAccount.h"
#include "masterdata/MasterDataHelper.h"
#include "masterdata/StudentListModel.h"
#include "masterdata/ufrmImportPreview.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "ui_ufrmStudent.h"
#include "widgets/AutoHideMessage.h"
#include "widgets/DecimalKeyFilter.h"
#include "widgets/MyHelperWidgets.h"
#include "widgets/WindowHelper.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;
using namespace StudentHelper;

TfrmStudent::TfrmStudent(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , ui(new Ui::TfrmStudent)
    , m_model(new StudentListModel(this))
{
    ui->setupUi(this);
    // hints of controls the window translation leaves alone (it translates buttons' hints only)
    ui->edtStudentNO->setToolTip(Tr(u"【学生编号】必须唯一"_s));
    ui->edtStudentName->setToolTip(Tr(u"【学生姓名】必填"_s));
    setObjectName(u"frmStudent"_s);
    grpCtrl = ui->grpCtrl;
    edtStudentNO = ui->edtStudentNO;
    edtStudentName = ui->edtStudentName;
    edtStudentPhone = ui->edtStudentPhone;
    edtFatherPhone = ui->edtFatherPhone;
    edtMotherPhone = ui->edtMotherPhone;
    edtWeixin = ui->edtWeixin;
    edtQQ = ui->edtQQ;
    edtEmail = ui->edtEmail;
    edtIDcard = ui->edtIDcard;
    edtAddress = ui->edtAddress;
    cbbSchool = ui->cbbSchool;
    cbbGrade = ui->cbbGrade;
    cbbMajor = ui->cbbMajor;
    cbbTeacher = ui->cbbTeacher;
    cbbClasstime = ui->cbbClasstime;
    cbbClassroom = ui->cbbClassroom;
    edtTuition = ui->edtTuition;
    lblTuition = ui->lblTuition;
    imgRefreshSchool = ui->imgRefreshSchool;
    imgRefreshGrade = ui->imgRefreshGrade;
    imgRefreshMajor = ui->imgRefreshMajor;
    imgRefreshTeacher = ui->imgRefreshTeacher;
    imgRefreshClasstime = ui->imgRefreshClasstime;
    imgRefreshClassroom = ui->imgRefreshClassroom;
    lblMsg = ui->lblMsg;
    // the message line shows its resting text in the chosen language from the start
    lblMsg->setText(Tr(u"提示："_s));
    ui->edtSearch->setPlaceholderText(Tr(u"学生编号、姓名或电话"_s));
    btnAdd = ui->btnAdd;
    btnUpdate = ui->btnUpdate;
    btnDelete = ui->btnDelete;
    btnClean = ui->btnClean;
    btnRefreshStudent = ui->btnRefreshStudent;
    btnExportExcel = ui->btnExportExcel;
    // 学生账户 goes just before 导出; 导入 is placed after it below, computing the export button's index
    // only once the account button has shifted it.
    btnAccount = new QPushButton(Tr(u"学生账户"_s), this);
    btnAccount->setObjectName(u"btnAccount"_s);
    ui->layoutButtons->insertWidget(ui->layoutButtons->indexOf(btnExportExcel), btnAccount);
    btnImport = new QPushButton(Tr(u"导入"_s), this);
    btnImport->setObjectName(u"btnImport"_s);
    ui->layoutButtons->insertWidget(ui->layoutButtons->indexOf(btnExportExcel) + 1, btnImport);
    grpList = ui->grpList;
    edtSearch = ui->edtSearch;
    sgList = ui->sgList;
    tmrSearch = new QTimer(this);
    tmrSearch->setObjectName(u"tmrSearch"_s);
    tmrSearch->setSingleShot(true);
    // Single-shot, so each restart by textChanged pushes the search back another SearchDelayMs
    // (300 ms) and only the last pause fires it.
    tmrSearch->setInterval(SearchDelayMs);

    // The count starts at 0: the first caption stays until an action restarts the countdown.
    tmrAutoHideMsg = AutoHideMessage::forLabel(lblMsg, Tr(u"提示:"_s), 0);
    DecimalKeyFilter::install(edtTuition);

    sgList->setModel(m_model);
    sgList->verticalHeader()->setVisible(false);
    sgList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgList->verticalHeader()->setDefaultSectionSize(RowHeight);
    sgList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgList->horizontalHeader()->setStretchLastSection(true);
    sgList->setColumnWidth(ColNumber, 60);
    sgList->setColumnHidden(ColID, true);
    for (int c = ColStudentNO; c < ColumnCount; ++c)
        sgList->setColumnWidth(c, 100);
    // A header click sorts the whole register in SQL; the first order is newest first.
    sgList->horizontalHeader()->setSortIndicator(ColNumber, Qt::AscendingOrder);
    // Enabling sorting applies the indicator set above at once, so the model receives its first
    // sort request here, before the first refill.
    sgList->setSortingEnabled(true);

    const QIcon refreshIcon = style()->standardIcon(QStyle::SP_BrowserReload);
    for (const LookupCombo &c : lookupCombos()) {
        c.refresh->setIcon(refreshIcon);
        // The tool tip comes from the designer file, so the button's accessible name matches its
        // hint.
        c.refresh->setAccessibleName(c.refresh->toolTip());
        const QString table = c.table;
        QComboBox *combo = c.combo;
        // The table name and combo are copied into the lambda because c refers to an element of
        // the temporary list from lookupCombos().
        connect(c.refresh, &QToolButton::clicked, this, [this, table, combo] {
            MyHelper::BindNameCombo(table, combo);
            tmrAutoHideMsg->showMessage(lblMsg->text());  // restarts the countdown, no new message
        });
    }

    connect(btnAdd, &QPushButton::clicked, this, &TfrmStudent::btnAddClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmStudent::btnUpdateClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmStudent::btnDeleteClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmStudent::btnCleanClick);
    connect(btnRefreshStudent, &QPushButton::clicked, this, &TfrmStudent::btnRefreshStudentClick);
    connect(btnExportExcel, &QPushButton::clicked, this, &TfrmStudent::btnExportExcelClick);
    connect(btnImport, &QPushButton::clicked, this, &TfrmStudent::btnImportClick);
    connect(btnAccount, &QPushButton::clicked, this, [this] {
        const QModelIndex current = sgList->currentIndex();
        // Without a current cell, or when the model has no student at that row, studentAt is not
        // trusted and the operator is asked to pick one first.
        const auto row = current.isValid() ? m_model->studentAt(current.row()) : std::nullopt;
        if (!row) {
            MyHelper::ShowTipMsg(Tr(u"请先在列表中选择学生。"_s));
            return;
        }
        TfrmStudentAccount window(row->record.studentNO, row->record.studentName, this);
        // The account window is modal and lives only for this exec call; it gets the student's
        // number and name, not the row ID.
        window.exec();
    });
    connect(sgList, &QTableView::clicked, this, &TfrmStudent::sgListClick);
    // The list follows the search box once typing pauses, so a long register is not read again
    // for every letter.
    connect(edtSearch, &QLineEdit::textChanged, tmrSearch, qOverload<>(&QTimer::start));
    connect(tmrSearch, &QTimer::timeout, this, &TfrmStudent::edtSearchChange);
    // Enter in the search box searches at once; it must not reach the default button 增加.
    edtSearch->installEventFilter(this);
    // Moving through the list with the keyboard selects students as clicks do.
    connect(sgList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Only keyboard moves count: a current-row change caused by refilling or sorting
                // the model, while the table lacks focus, leaves the fields untouched.
                if (sgList->hasFocus())
                    sgListClick(current);
            });

    // The defaults are set after construction so a test can replace either function before
    // pressing the buttons.
    chooseExportFile = [this](const QString &proposed) { return askSaveFile(proposed); };
    chooseImportFile = [this] { return TfrmImportPreview::AskImportFile(this); };

    WindowHelper::CloseOnEscape(this);
}

TfrmStudent::~TfrmStudent()
{
    delete ui;
}

QList<TfrmStudent::LookupCombo> TfrmStudent::lookupCombos() const
{
    return {{cbbSchool, imgRefreshSchool, u"tb_School"_s},
            {cbbGrade, imgRefreshGrade, u"tb_Grade"_s},
            {cbbMajor, imgRefreshMajor, u"tb_Major"_s},
            {cbbTeacher, imgRefreshTeacher, u"tb_Teacher"_s},
            {cbbClasstime, imgRefreshClasstime, u"tb_Classtime"_s},
            {cbbClassroom, imgRefreshClassroom, u"tb_Classroom"_s}};
}

StudentForm TfrmStudent::studentForm() const
{
    // Tuition is not among these widgets; ReadFields and ClearFields handle edtTuition themselves.
    return StudentForm({edtStudentNO, edtStudentName, edtStudentPhone, edtFatherPhone, edtMotherPhone, edtWeixin, edtQQ,
                        edtEmail, edtIDcard, edtAddress, cbbSchool, cbbGrade, cbbMajor, cbbTeacher, cbbClasstime,
                        cbbClassroom});
}

void TfrmStudent::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring and refilling happen on every show, so the combos and the list pick up changes made
    // elsewhere while the window was hidden.
    WindowHelper::CentreOnOwner(this);
    FormShow();
}

void TfrmStudent::FormShow()
{
    for (const LookupCombo &c : lookupCombos())
        MyHelper::BindNameCombo(c.table, c.combo);
    FillList();
}

void TfrmStudent::FillList()
{
    // When refill reports failure, the title keeps the previous count rather than showing the row
    // count of a model that was not reloaded.
    if (m_model->refill())
        grpList->setTitle(Tr(u"记录总数: %1"_s).arg(m_model->rowCount()));
}

void TfrmStudent::edtSearchChange()
{
    // Stopping the timer lets Enter cancel a pending timeout, so the same search is not run twice.
    tmrSearch->stop();
    // An unchanged search (for example text typed and then deleted again before the pause) does
    // not reread the register.
    if (edtSearch->text() == m_model->search())
        return;
    m_model->setSearch(edtSearch->text());
    FillList();
}

bool TfrmStudent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edtSearchChange();
            // Returning true consumes the key, so Enter never reaches the dialog's default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmStudent::ShowMsg(const QString &text)
{
    tmrAutoHideMsg->showMessage(text);
}

std::optional<StudentRecord> TfrmStudent::ReadFields()
{
    // Tuition is checked first: a bad figure stops the read before any other field is taken, and
    // the focused, selected text lets the operator retype it at once.
    const auto tuition = MasterDataHelper::ReadAmountField(lblTuition->text(), edtTuition->text());
    if (!tuition) {
        MyHelper::ShowTipMsg(tuition.error);
        edtTuition->setFocus();
        edtTuition->selectAll();
        return std::nullopt;
    }
    StudentRecord s = studentForm().read();
    s.tuition = *tuition;
    return Trimmed(s);
}

void TfrmStudent::ClearFields()
{
    studentForm().clear();
    // Tuition resets to "0" rather than empty, so the next ReadFields finds a number. The
    // selection ID and button states are left as they are.
    edtTuition->setText(u"0"_s);
}

void TfrmStudent::btnAddClick()
{
    const std::optional<StudentRecord> student = ReadFields();
    if (!student)
        return;
    // On a duplicate or a failure the fields stay filled so the operator can correct them; only a
    // successful add clears them and reloads the list.
    switch (AddStudent(*student)) {
    case AddResult::PairExists: ShowMsg(Tr(u"提示: 【学生编号+学生姓名】的组合已存在！"_s)); break;
    case AddResult::Added:
        ShowMsg(Tr(u"提示: 增加成功！"_s));
        FillList();
        ClearFields();
        break;
    case AddResult::Failed: ShowMsg(Tr(u"提示: 增加失败！"_s)); break;
    }
}

void TfrmStudent::btnUpdateClick()
{
    const std::optional<StudentRecord> student = ReadFields();
    if (!student)
        return;
    bool ok = false;
    // An empty m_selectionId (nothing clicked yet) fails toLongLong, so the update is reported as
    // failed without reaching the database.
    const qint64 id = m_selectionId.toLongLong(&ok);
    if (ok && UpdateStudent(id, *student)) {
        ShowMsg(Tr(u"提示: 修改成功！"_s));
        FillList();
        ClearFields();
        // After a successful update the fields no longer show a listed student, so 修改 and 删除 wait
        // for the next list click.
        btnUpdate->setEnabled(false);
        btnDelete->setEnabled(false);
    } else {
        ShowMsg(Tr(u"提示: 修改失败！"_s));
    }
}

void TfrmStudent::btnDeleteClick()
{
    bool ok = false;
    // As in update: without a parsable ID the delete is reported as failed and nothing is sent to
    // storage.
    const qint64 id = m_selectionId.toLongLong(&ok);
    if (ok && DeleteStudent(id)) {
        ShowMsg(Tr(u"提示: 删除成功！"_s));
        FillList();
        ClearFields();
        btnUpdate->setEnabled(false);
        btnDelete->setEnabled(false);
    } else {
        ShowMsg(Tr(u"提示: 删除失败！"_s));
    }
}

void TfrmStudent::btnCleanClick()
{
    ClearFields();
}

void TfrmStudent::btnRefreshStudentClick()
{
    FillList();
    ShowMsg(Tr(u"提示: 刷新成功！"_s));
}

void TfrmStudent::sgListClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // studentAt can return nullopt for a valid index, for example a row not yet loaded, so the
    // guard stays.
    const std::optional<StudentRow> row = m_model->studentAt(index.row());
    if (!row)
        return;
    m_selectionId = QString::number(row->id);
    studentForm().show(row->record);
    // The tuition comes as text already prepared by the model, not formatted from a number here.
    edtTuition->setText(row->tuitionText);
    btnUpdate->setEnabled(true);
    btnDelete->setEnabled(true);
}

QString TfrmStudent::askSaveFile(const QString &proposedFileName)
{
    QFileDialog dlgSave(this, windowTitle());
    dlgSave.setObjectName(u"dlgSave"_s);
    dlgSave.setAcceptMode(QFileDialog::AcceptSave);
    dlgSave.setFileMode(QFileDialog::AnyFile);
    dlgSave.setDefaultSuffix(u"xlsx"_s);
    dlgSave.setNameFilter(Tr(u"Excel文件 (*.xlsx)"_s));
    // The first export proposes the Documents folder; later ones within this window's life start
    // in the folder last chosen.
    dlgSave.setDirectory(m_exportDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                               : m_exportDir);
    dlgSave.selectFile(proposedFileName);
    // Cancelling, or accepting with no file, gives the empty text that btnExportExcelClick treats
    // as "do nothing".
    if (dlgSave.exec() != QDialog::Accepted || dlgSave.selectedFiles().isEmpty())
        return {};
    const QString chosen = dlgSave.selectedFiles().constFirst();
    m_exportDir = QFileInfo(chosen).absolutePath();
    return chosen;
}

void TfrmStudent::btnExportExcelClick()
{
    // The proposed name is built from the window title and today(), so a test fixing today() gets
    // a predictable name.
    const QString path = chooseExportFile(XlsxExport::ProposedFileName(windowTitle(), today()));
    // A blank answer, whether from the dialog or a test, is treated as a cancel.
    if (path.trimmed().isEmpty())
        return;
    // The model's headers, sort order and search are passed so the workbook holds the same
    // students in the same order as the list.
    const auto written = ExportStudents(path, windowTitle(), m_model->headers(), m_model->order(), m_model->search());
    if (written)
        MyHelper::ShowDoneMsg(Tr(u"导出成功！"_s));
    else
        MyHelper::ShowTipMsg(Tr(u"导出失败：%1"_s).arg(written.error));
}

void TfrmStudent::btnImportClick()
{
    const QString path = chooseImportFile();
    if (path.trimmed().isEmpty())
        return;
    // openFor may return null, in which case nothing is connected; otherwise the list is refilled
    // only when the preview is accepted.
    if (TfrmImportPreview *preview = TfrmImportPreview::openFor(MasterDataImport::Kind::Students, path, this))
        connect(preview, &QDialog::accepted, this, &TfrmStudent::FillList);
}
