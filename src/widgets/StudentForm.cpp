/*
 * Moves a student's text fields between a StudentRecord and the form's widgets; widget i pairs
 * with entry i of StudentFields(), whose text member pointer picks the record's QString, so the
 * widget list must follow that table's order.
 */
#include "widgets/StudentForm.h"

#include <QComboBox>
#include <QLineEdit>

using GlobalHelper::StudentFields;
using GlobalHelper::StudentRecord;

StudentForm::StudentForm(QList<QWidget *> textFields)
    : m_fields(std::move(textFields))
{
    Q_ASSERT(m_fields.size() == GlobalHelper::StudentTextFieldCount);
}

StudentRecord StudentForm::read() const
{
    StudentRecord s;
    for (int i = 0; i < m_fields.size(); ++i) {
        // A widget that is neither a line edit nor a combo box leaves this field as the freshly
        // built record had it.
        QString &text = s.*StudentFields()[std::size_t(i)].text;
        if (const auto *edit = qobject_cast<const QLineEdit *>(m_fields[i]))
            text = edit->text();
        else if (const auto *combo = qobject_cast<const QComboBox *>(m_fields[i]))
            text = combo->currentText();
    }
    return s;
}

void StudentForm::show(const StudentRecord &student) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString &text = student.*StudentFields()[std::size_t(i)].text;
        if (auto *edit = qobject_cast<QLineEdit *>(m_fields[i]))
            edit->setText(text);
        else if (auto *combo = qobject_cast<QComboBox *>(m_fields[i]))
            combo->setCurrentText(text);  // the edit text of an editable one, else the matching item
    }
}

void StudentForm::clear() const
{
    for (QWidget *field : m_fields) {
        if (auto *edit = qobject_cast<QLineEdit *>(field)) {
            edit->clear();
        } else if (auto *combo = qobject_cast<QComboBox *>(field)) {
            // Index -1 drops the selection; the edit text is cleared too because an editable combo
            // can still hold typed text.
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
        }
    }
}
