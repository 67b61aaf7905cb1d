/*
 * Runs the first-start dialog, where the user picks the interface language, a school name and an
 * optional admin password. Every caption is set in retranslate, which runs once at construction
 * and again on each language change, after CurrentLanguageName has been updated. OK checks that
 * the two password fields match, then passes the language, the school name and the trimmed
 * password to FirstStart::Apply. A non-empty returned message is shown and the dialog stays open;
 * otherwise the dialog is accepted. Skip rejects it without applying anything.
 */
#include "app/ufrmFirstRun.h"

#include "admin/FirstStart.h"
#include "settings/Settings.h"
#include "text/LanguageFiles.h"
#include "text/LanguageText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

TfrmFirstRun::TfrmFirstRun(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"TfrmFirstRun"_s);
    m_intro = new QLabel(this);
    m_intro->setWordWrap(true);
    cbLanguage = new QComboBox(this);
    cbLanguage->setObjectName(u"cbLanguage"_s);
    // each language in its own words
    for (const QString &language : LanguageHelper::GetLanguageList())
        cbLanguage->addItem(language, language);
    // the system's language preselected: Chinese for a Chinese desktop, English for any other
    const bool chinese = QLocale::system().uiLanguages().value(0).startsWith(u"zh"_s, Qt::CaseInsensitive);
    // The Chinese case looks for the setting's default value as item data. If the wanted language
    // is not in the list, findData gives -1 and the first item is used.
    const int chosen = cbLanguage->findData(chinese ? Settings::CurrentLanguage.defaultValue() : u"English"_s);
    cbLanguage->setCurrentIndex(chosen >= 0 ? chosen : 0);
    edtSchoolName = new QLineEdit(this);
    edtSchoolName->setObjectName(u"edtSchoolName"_s);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(u"edtPassword"_s);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword2 = new QLineEdit(this);
    edtPassword2->setObjectName(u"edtPassword2"_s);
    edtPassword2->setEchoMode(QLineEdit::Password);
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(u"lblMsg"_s);
    lblMsg->setStyleSheet(u"color: #b00020;"_s);
    btnOK = new QPushButton(this);
    btnOK->setObjectName(u"btnOK"_s);
    // As the default button, OK is pressed by Enter from the line edits.
    btnOK->setDefault(true);
    btnSkip = new QPushButton(this);
    btnSkip->setObjectName(u"btnSkip"_s);

    m_lblLanguage = new QLabel(this);
    m_lblSchool = new QLabel(this);
    m_lblPassword = new QLabel(this);
    m_lblPassword2 = new QLabel(this);
    // Buddies let each caption's mnemonic move focus to its field.
    m_lblLanguage->setBuddy(cbLanguage);
    m_lblSchool->setBuddy(edtSchoolName);
    m_lblPassword->setBuddy(edtPassword);
    m_lblPassword2->setBuddy(edtPassword2);

    auto *form = new QFormLayout;
    form->addRow(m_lblLanguage, cbLanguage);
    form->addRow(m_lblSchool, edtSchoolName);
    form->addRow(m_lblPassword, edtPassword);
    form->addRow(m_lblPassword2, edtPassword2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnSkip);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_intro);
    layout->addLayout(form);
    layout->addWidget(lblMsg);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    // Updates the current language name first, so the captions are redrawn after it changes.
    connect(cbLanguage, &QComboBox::currentIndexChanged, this, [this] {
        CurrentLanguageName = cbLanguage->currentData().toString();
        retranslate();
    });
    connect(btnOK, &QPushButton::clicked, this, &TfrmFirstRun::btnOKClick);
    connect(btnSkip, &QPushButton::clicked, this, &QDialog::reject);
    // The index was set before this connection existed, so no change signal fired; this first pass
    // gives the captions their initial text.
    CurrentLanguageName = cbLanguage->currentData().toString();
    retranslate();
}

void TfrmFirstRun::retranslate()
{
    setWindowTitle(Tr(u"欢迎使用青禾培训收据助手"_s));
    m_intro->setText(Tr(
        u"第一次启动：请选择界面语言，填写学校名称（印在收据标题上），并可为 admin 设置密码。以后可以在菜单里修改。"_s));
    m_lblLanguage->setText(Tr(u"语言"_s));
    m_lblSchool->setText(Tr(u"学校名称"_s));
    m_lblPassword->setText(Tr(u"admin 的密码（可不填）"_s));
    m_lblPassword2->setText(Tr(u"再输入一次密码"_s));
    edtSchoolName->setPlaceholderText(Tr(u"例如：青禾培训学校"_s));
    btnOK->setText(Tr(u"确定"_s));
    btnSkip->setText(Tr(u"跳过"_s));
    // Clears any earlier error, since it was written in the language just replaced.
    lblMsg->clear();
}

void TfrmFirstRun::btnOKClick()
{
    // Compares the untrimmed texts while Apply receives the trimmed first field, so "abc " and
    // "abc" count as different here.
    if (edtPassword->text() != edtPassword2->text()) {
        lblMsg->setText(Tr(u"两次输入的密码不一致。"_s));
        edtPassword2->setFocus();
        return;
    }
    // The argument order is language data, school name, then password; an empty result means
    // success.
    const QString error =
        FirstStart::Apply({cbLanguage->currentData().toString(), edtSchoolName->text(), edtPassword->text().trimmed()});
    if (!error.isEmpty()) {
        lblMsg->setText(error);
        return;
    }
    accept();
}
