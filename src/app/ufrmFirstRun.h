#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The first start's questions, asked once before the login: the language (its texts switch as
// soon as one is picked), the school's name for the receipt title and, optionally, a password
// for "admin". 确定 writes them (FirstStart::Apply); 跳过 keeps the defaults.
class TfrmFirstRun : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmFirstRun(QWidget *parent = nullptr);

    QComboBox *cbLanguage;
    QLineEdit *edtSchoolName;
    QLineEdit *edtPassword;
    QLineEdit *edtPassword2;
    QLabel *lblMsg;
    QPushButton *btnOK;
    QPushButton *btnSkip;

private:
    void retranslate();
    void btnOKClick();

    QLabel *m_intro;
    QLabel *m_lblLanguage;
    QLabel *m_lblSchool;
    QLabel *m_lblPassword;
    QLabel *m_lblPassword2;
};
