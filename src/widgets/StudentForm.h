#pragma once

#include "domain/StudentRecord.h"

#include <QList>

class QWidget;

// The text fields of a student on a form, one widget per field in field order (a line edit, or a
// combo box whose text is typed or picked). The tuition, a number, is each form's own business.
class StudentForm
{
public:
    StudentForm() = default;
    // Exactly StudentTextFieldCount widgets, each a QLineEdit or a QComboBox.
    explicit StudentForm(QList<QWidget *> textFields);

    QList<QWidget *> widgets() const { return m_fields; }
    // The texts as shown (the tuition stays 0).
    GlobalHelper::StudentRecord read() const;
    // Shows the texts of the student (the tuition is left alone). An editable combo box shows a
    // text even when its list does not offer it.
    void show(const GlobalHelper::StudentRecord &student) const;
    // Empties every text field; a combo box also loses its selection.
    void clear() const;

private:
    QList<QWidget *> m_fields;
};
