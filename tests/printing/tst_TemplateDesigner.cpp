/*
 * Drives the template list window and the report designer through user-like steps. These cover
 * which files the grid lists, column widths, arrow-key moves and undo, memo text edited through
 * the field picker, property panel edits, inserting a QR code, opening a deleted template, and
 * refusing saves for non-administrators. Most tests load ShippedTemplate from a fresh TempDataDir
 * with ReportEngine, wrap it in a ReportDesigner and reach its document, canvas and property
 * panel. Dialogs that open modally and block the calling line are driven by onNextModal, which
 * must be called before the line that opens them. RecordingSink records shown messages and hands
 * back queued answers.
 */
#include "printing/ReceiptPrint.h"
#include "printing/report/ReportDesigner.h"
#include "printing/report/ReportDocument.h"
#include "printing/report/ReportEngine.h"
#include "printing/report/ReportPropertyPanel.h"
#include "printing/report/ReportTextEditor.h"
#include "printing/ufrmTemplate.h"
#include "session/Session.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The template that most tests open, edit and save inside their temporary data directory.
const QString ShippedTemplate = u"三等分（固定行数）"_s;

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// alike.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs action on the modal window that the next call opens, as soon as it is shown; the
// window is rejected afterwards if the action left it open, so a failing test cannot hang.
void onNextModal(std::function<void(QWidget *)> action)
{
    // singleShot(0) queues the lambda on the event loop. It can only run once the caller is
    // blocked inside the modal window's own loop, so activeModalWidget is that window by then. If
    // no modal is open, nothing happens. A QVERIFY failing inside action returns only from action,
    // so the reject below still runs and the blocked caller gets control back.
    QTimer::singleShot(0, qApp, [action = std::move(action)] {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        action(modal);
        // QPointer turns null if the action closed and deleted the window, so the cast never
        // touches a destroyed widget.
        if (auto *dialog = qobject_cast<QDialog *>(modal.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
}

// Returns the first child of the top-level item named dataSet whose first column equals field, or
// nullptr when either name is absent.
QTreeWidgetItem *fieldItem(QTreeWidget *tree, const QString &dataSet, const QString &field)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        if (top->text(0) != dataSet)
            continue;
        for (int k = 0; k < top->childCount(); ++k) {
            if (top->child(k)->text(0) == field)
                return top->child(k);
        }
    }
    return nullptr;
}

}  // namespace

// Each slot builds its own data directory and widgets, so the slots share nothing but the global
// user and role. savedByAdministratorsOnly puts the role back itself.
class TestTemplateDesigner : public QObject
{
    Q_OBJECT

private slots:
    void gridListsOnlyTemplates();
    void numberColumnKeepsItsWidth();
    void arrowMovesUndoAndSaveKeepUnknownParts();
    void memoTextEditedThroughFieldPicker();
    void propertyPanelEditsAreUndoSteps();
    void qrCodeInsertedAndItsContentEdited();
    void removedTemplateOpensEmptyDesigner();
    void savedByAdministratorsOnly_data();
    void savedByAdministratorsOnly();
};

void TestTemplateDesigner::gridListsOnlyTemplates()
{
    // This test creates the Template folder itself, so the grid sees only the four entries written
    // below.
    TestSupport::TempDataDir data(false);
    QVERIFY(data.isValid());
    const QDir folder(data.filePath(u"Template"_s));
    QVERIFY(QDir().mkpath(folder.path()));
    QVERIFY(writeFile(folder.filePath(u"收据模板.fr3"_s), "<Report/>"));
    QVERIFY(writeFile(folder.filePath(u"说明.txt"_s), "text"));
    QVERIFY(writeFile(folder.filePath(u"大写.FR3"_s), "<Report/>"));
    // A directory whose name ends in .fr3 must not be listed as a template.
    QVERIFY(QDir().mkpath(folder.filePath(u"子目录.fr3"_s)));

    QTableWidget grid(3, 2);
    BindTemplateGrid(&grid);

    // Only 收据模板.fr3 survives. The .txt has the wrong suffix, the upper-case .FR3 is left out too,
    // and the directory is not a file. The grid shrinks from its 3 rows to 1, numbered from 1,
    // with the name shown without its suffix.
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.item(0, 0)->text(), u"1"_s);
    QCOMPARE(grid.item(0, 1)->text(), u"收据模板"_s);
}

void TestTemplateDesigner::numberColumnKeepsItsWidth()
{
    TestSupport::TempDataDir data;
    TfrmTemplate window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window fills its grid on construction with the templates the data directory provides.
    QCOMPARE(window.sg->rowCount(), 8);  // the shipped templates

    window.resize(800, 562);
    QCOMPARE(window.sg->columnWidth(0), 60);
    const int wide = window.sg->columnWidth(1);
    // Column 1 takes whatever is left after 60 for column 0 and 30 more. If the grid is 700 wide,
    // column 1 is 610.
    QCOMPARE(wide, window.sg->width() - 60 - 30);

    window.resize(520, 562);
    QCOMPARE(window.sg->columnWidth(0), 60);
    QCOMPARE(window.sg->columnWidth(1), window.sg->width() - 60 - 30);
    // Narrowing the window shrinks only column 1, and column 0 keeps its 60.
    QVERIFY(window.sg->columnWidth(1) < wide);
}

void TestTemplateDesigner::arrowMovesUndoAndSaveKeepUnknownParts()
{
    TestSupport::TempDataDir data;
    TestSupport::RecordingSink sink;
    const QString file = TfrmTemplate::templateFile(ShippedTemplate);
    // Parts of a later version: an attribute of an object, an element in a band, an element of
    // the report.
    QByteArray xml = readFile(file);
    // The replace below needs this exact text. Without this check, a changed template would make
    // the edit silently do nothing.
    QVERIFY(xml.contains(R"(<Memo name="mmReceiptNO" )"));
    // Adds an attribute, a band child and a report child that the loader has no model for, so the
    // save can show they are carried through untouched.
    xml.replace(R"(<Memo name="mmReceiptNO" )", R"(<Memo name="mmReceiptNO" note="keep me" )");
    xml.replace(R"(<Band type="Header" height="7.5">)",
                R"(<Band type="Header" height="7.5"><Remark by="x">kept</Remark>)");
    xml.replace("</Report>", R"(<Extension name="later"/></Report>)");
    QVERIFY(writeFile(file, xml));

    ReportEngine report;
    QVERIFY(report.loadFromFile(file));
    ReportDesigner designer(report, file);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    ReportDocument *document = designer.document();
    ReportDesignCanvas *canvas = designer.canvas();
    const ObjectRef ref = document->findObject(u"mmReceiptNO"_s);
    QVERIFY(ref.isValid());
    // The original position is kept so the moves and the undo can be measured against it.
    const double x = document->object(ref)->rect.x();
    const double y = document->object(ref)->rect.y();

    // A click at the centre of the object's rect on the canvas selects it.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->objectRect(ref).center().toPoint());
    QCOMPARE(designer.selectedObject(), ref);

    // Two steps of one run: one undo step.
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
    // Two Ctrl+Right presses move 1.0 in total, so each is 0.5, as the single press below
    // confirms. The vertical position is untouched.
    QCOMPARE(document->object(ref)->rect.x(), x + 1.0);
    QCOMPARE(document->object(ref)->rect.y(), y);
    QVERIFY(designer.isWindowModified());
    // Consecutive arrow moves merge into one undo command, so the stack holds 1, not 2.
    QCOMPARE(document->undoStack()->count(), 1);

    designer.actUndo->trigger();
    QCOMPARE(document->object(ref)->rect.x(), x);
    // Undoing back to the loaded state clears the modified flag again.
    QVERIFY(!designer.isWindowModified());

    QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(document->object(ref)->rect.x(), x + 0.5);
    designer.actSave->trigger();
    QVERIFY(!designer.isWindowModified());
    // Saving asks nothing and shows no message.
    QVERIFY(sink.messages.isEmpty());

    QString error;
    ReportTemplate saved = ReportTemplate::fromFile(file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const ReportObject *moved = saved.findObject(u"mmReceiptNO"_s);
    QVERIFY(moved);
    // qFuzzyCompare because the position went through the file's text and back.
    QVERIFY(qFuzzyCompare(moved->rect.x(), x + 0.5));
    QCOMPARE(moved->extra.attributes.value(u"note"_s), u"keep me"_s);
    // In this template, band 2 of the object's page is the Header band, where the Remark was
    // inserted.
    const ReportBand &header = saved.pages.at(ref.page).bands.at(2);
    QCOMPARE(header.type, BandType::Header);
    QCOMPARE(header.extra.children.size(), 1);
    QCOMPARE(header.extra.children.at(0).name, u"Remark"_s);
    QCOMPARE(saved.extra.children.size(), 1);
    QCOMPARE(saved.extra.children.at(0).name, u"Extension"_s);
    // The template's data page keeps its three children across the save.
    QCOMPARE(saved.dataPage.children.size(), 3);

    // A later change is not saved when the user declines on closing.
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(designer.isWindowModified());
    const QByteArray onDisk = readFile(file);
    // Queues "No" as the answer to the Yes/No question that closing a modified designer asks. The
    // file on disk must stay as saved above.
    sink.answers = {MessageSink::Answer::No};
    designer.reject();
    QVERIFY(!designer.isVisible());
    QCOMPARE(sink.messages.size(), 1);
    QCOMPARE(sink.messages.at(0).buttons, MessageSink::Buttons::YesNo);
    QCOMPARE(readFile(file), onDisk);
}

void TestTemplateDesigner::memoTextEditedThroughFieldPicker()
{
    TestSupport::TempDataDir data;
    const QString file = TfrmTemplate::templateFile(ShippedTemplate);
    ReportEngine report;
    QVERIFY(report.loadFromFile(file));
    ReportDesigner designer(report, file);
    const ReceiptPrint::ReceiptData sample = ReceiptPrint::sampleReceipt(1);
    // Sample data sets give the field picker its Main, detail and Setting fields.
    designer.setDataSets({sample.main, sample.detail, sample.setting});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    ReportDocument *document = designer.document();
    const ObjectRef ref = document->findObject(u"mmReceiptNO"_s);
    const QString before = document->object(ref)->text;

    bool sawEditor = false;
    bool listsSettings = false;
    // Queued before the double click, which opens the text editor modally and blocks until it
    // closes.
    onNextModal([&](QWidget *modal) {
        auto *editor = qobject_cast<ReportTextEditor *>(modal);
        if (!editor)
            return;
        sawEditor = true;
        QCOMPARE(editor->text(), before);
        // The picker must also list the Setting data set, not only Main.
        listsSettings = fieldItem(editor->tvFields, u"Setting"_s, u"ReceiptTitle"_s) != nullptr;
        editor->edtText->clear();
        QTest::keyClicks(editor->edtText, u"No: "_s);
        QTreeWidgetItem *field = fieldItem(editor->tvFields, u"Main"_s, u"Weixin"_s);
        QVERIFY(field);
        editor->tvFields->setCurrentItem(field);
        QTest::mouseClick(editor->btnInsertField, Qt::LeftButton);
        // OK accepts the editor, and the new text goes back into the document.
        editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    const QPoint centre = designer.canvas()->objectRect(ref).center().toPoint();
    QTest::mouseDClick(designer.canvas(), Qt::LeftButton, {}, centre);

    QVERIFY(sawEditor);
    QVERIFY(listsSettings);
    // The field is inserted after the typed "No: " in the form [Main."Weixin"].
    QCOMPARE(document->object(ref)->text, u"No: [Main.\"Weixin\"]"_s);
    // The whole edit, typing and field insertion together, is one undo step.
    designer.actUndo->trigger();
    QCOMPARE(document->object(ref)->text, before);
}

void TestTemplateDesigner::propertyPanelEditsAreUndoSteps()
{
    TestSupport::TempDataDir data;
    const QString file = TfrmTemplate::templateFile(ShippedTemplate);
    ReportEngine report;
    QVERIFY(report.loadFromFile(file));
    ReportDesigner designer(report, file);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    ReportDocument *document = designer.document();
    ReportPropertyPanel *panel = designer.propertyPanel();
    const ObjectRef ref = document->findObject(u"mmReceiptNO"_s);
    QVERIFY(ref.isValid());
    const ReportObject before = *document->object(ref);
    // With nothing selected, the panel's inputs are disabled.
    QVERIFY(!panel->spnW->isEnabled());

    designer.selectObject(ref);
    QVERIFY(panel->spnW->isEnabled());
    QCOMPARE(panel->edtName->text(), u"mmReceiptNO"_s);
    QCOMPARE(panel->spnW->value(), before.rect.width());
    QCOMPARE(panel->chkBold->isChecked(), before.font.bold);
    // The status bar names the kind and name of the selected object.
    QVERIFY(designer.lblStatus->text().startsWith(u"文本 mmReceiptNO"_s));

    // Typing a width and ticking bold: two edits, two undo steps.
    panel->spnW->selectAll();
    QTest::keyClicks(panel->spnW, u"33.5"_s);
    QTest::keyClick(panel->spnW, Qt::Key_Return);
    QCOMPARE(document->object(ref)->rect.width(), 33.5);
    // Changing the width leaves x where it was.
    QCOMPARE(document->object(ref)->rect.x(), before.rect.x());
    QTest::keyClick(panel->chkBold, Qt::Key_Space);
    QCOMPARE(document->object(ref)->font.bold, !before.font.bold);
    QCOMPARE(document->undoStack()->count(), 2);

    // Undo shows the object as it was again.
    designer.actUndo->trigger();
    designer.actUndo->trigger();
    // After both undos, the object, the spin box and the modified flag are all back as before. So
    // the panel follows the document on undo, not only on user edits.
    QCOMPARE(document->object(ref)->rect, before.rect);
    QCOMPARE(document->object(ref)->font, before.font);
    QCOMPARE(panel->spnW->value(), before.rect.width());
    QVERIFY(!designer.isWindowModified());

    // An empty ObjectRef clears the selection, and the panel falls back to its placeholder.
    designer.selectObject({});
    QVERIFY(!panel->spnW->isEnabled());
    QCOMPARE(panel->lblKind->text(), u"（未选择对象）"_s);
}

// 插入二维码 adds a QR code of the receipt's signed text; the panel shows what it is and edits its
// content through the text editor, as a memo's; saved, it is a QRCode element.
void TestTemplateDesigner::qrCodeInsertedAndItsContentEdited()
{
    TestSupport::TempDataDir data;
    const QString file = TfrmTemplate::templateFile(ShippedTemplate);
    ReportEngine report;
    QVERIFY(report.loadFromFile(file));
    ReportDesigner designer(report, file);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    ReportDocument *document = designer.document();
    ReportPropertyPanel *panel = designer.propertyPanel();

    // The inserted QR code becomes the selection, with [Main."ReceiptQR"] as its content and a
    // disabled font size.
    designer.actInsertQRCode->trigger();
    const ObjectRef ref = designer.canvas()->selection();
    const ReportObject *code = document->object(ref);
    QVERIFY(code);
    QCOMPARE(code->kind, ObjectKind::QRCode);
    const QString name = code->name;
    QCOMPARE(panel->lblKind->text(), u"二维码"_s);
    QCOMPARE(panel->lblText->text(), u"[Main.\"ReceiptQR\"]"_s);
    QVERIFY(!panel->spnFontSize->isEnabled());

    onNextModal([](QWidget *modal) {
        auto *editor = qobject_cast<ReportTextEditor *>(modal);
        if (!editor)
            return;
        editor->edtText->clear();
        QTest::keyClicks(editor->edtText, u"[Main.\"ReceiptNO\"]"_s);
        editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // btnEditText opens the same modal text editor that memos use, and the queued action fills it
    // in.
    QTest::mouseClick(panel->findChild<QPushButton *>(u"btnEditText"_s), Qt::LeftButton);
    QCOMPARE(document->object(ref)->text, u"[Main.\"ReceiptNO\"]"_s);
    QCOMPARE(panel->lblText->text(), u"[Main.\"ReceiptNO\"]"_s);

    QVERIFY(designer.save());
    const ReportTemplate saved = ReportTemplate::fromFile(file, nullptr);
    const ReportObject *again = nullptr;
    // Finds the inserted object by its generated name in every band of the first page. If names
    // repeat, the last match wins.
    for (const ReportBand &band : saved.pages.at(0).bands) {
        for (const ReportObject &o : band.objects) {
            if (o.name == name)
                again = &o;
        }
    }
    QVERIFY(again);
    QCOMPARE(again->kind, ObjectKind::QRCode);
    QCOMPARE(again->text, u"[Main.\"ReceiptNO\"]"_s);
}

void TestTemplateDesigner::removedTemplateOpensEmptyDesigner()
{
    TestSupport::TempDataDir data;
    TestSupport::RecordingSink sink;
    TfrmTemplate window;
    // The grid is filled at construction, so the row exists before the file is removed.
    QList<QTableWidgetItem *> rows = window.sg->findItems(ShippedTemplate, Qt::MatchExactly);
    QCOMPARE(rows.size(), 1);
    const QString file = TfrmTemplate::templateFile(ShippedTemplate);
    // Removed after the row was found, so the double click below opens a template that no longer
    // exists.
    QVERIFY(QFile::remove(file));

    bool sawDesigner = false;
    int pages = -1;
    bool canSave = true;
    onNextModal([&](QWidget *modal) {
        auto *designer = qobject_cast<ReportDesigner *>(modal);
        if (!designer)
            return;
        sawDesigner = true;
        pages = designer->document()->pageCount();
        canSave = designer->actSave->isEnabled();
        // The designer must still render with zero pages.
        QVERIFY(!designer->grab().isNull());  // paints its message, no page
    });
    window.sg->setCurrentItem(rows.at(0));
    // Emitting the signal runs whatever is connected to a user's double click on column 1 of that
    // row.
    emit window.sg->cellDoubleClicked(rows.at(0)->row(), 1);

    QVERIFY(sawDesigner);
    QCOMPARE(pages, 0);
    QVERIFY(!canSave);
    QVERIFY(sink.messages.isEmpty());
    // Opening a missing template shows no message, offers no save, and does not recreate the file.
    QVERIFY(!QFile::exists(file));
}

// Saving a template is refused in the document itself for anyone but an administrator, and the
// file stays as it was.
void TestTemplateDesigner::savedByAdministratorsOnly_data()
{
    // power holds a role value that is assigned to CurrentPower before saving.
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("administrator") << RoleAdministrator() << QString();
    QTest::newRow("ordinary user") << RoleOrdinary() << u"只有管理员才能修改模板。"_s;
}

void TestTemplateDesigner::savedByAdministratorsOnly()
{
    QFETCH(QString, power);
    QFETCH(QString, refusal);
    TestSupport::TempDataDir data;
    const QString file = TfrmTemplate::templateFile(ShippedTemplate);
    const QByteArray before = readFile(file);
    ReportDocument document(ReportTemplate::fromFile(file, nullptr), file);
    CurrentPower = power;
    QString error;
    const bool saved = document.save(&error);
    // The role is reset right after the save, before any comparison can fail, so later tests do
    // not run as an ordinary user.
    CurrentPower = RoleAdministrator();
    QCOMPARE(saved, refusal.isEmpty());
    QCOMPARE(error, refusal);
    // A refused save must leave the file byte for byte as it was.
    if (!saved)
        QCOMPARE(readFile(file), before);
}

QINGHE_TEST_CLASS(TestTemplateDesigner)
#include "tst_TemplateDesigner.moc"
