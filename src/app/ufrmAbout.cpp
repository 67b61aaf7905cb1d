/*
 * Supplies the facts shown in the About dialog and the line printed for --version, and builds that
 * dialog. The constructor only lays out empty value labels. showEvent calls ShowFacts on every
 * show, so the database path is current, then resizes the dialog to fit and centres it on its
 * owner.
 */
#include "app/ufrmAbout.h"

#include "app/Version.h"
#include "db/ADOHelper.h"
#include "settings/AppPaths.h"
#include "text/LanguageHelper.h"
#include "widgets/WindowHelper.h"

#include <QDate>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace About {

QString version()
{
    return QStringLiteral(QINGHE_VERSION);
}

QString buildDate()
{
    // __DATE__ is "Mmm dd yyyy" with the day padded by a blank.
    const QDate date = QDate::fromString(QString::fromLatin1(__DATE__).simplified(), u"MMM d yyyy"_s);
    // If parsing fails, the raw compiler text is shown instead of an ISO date.
    return date.isValid() ? date.toString(Qt::ISODate) : QString::fromLatin1(__DATE__);
}

QString qtVersion()
{
    return QString::fromLatin1(qVersion());
}

QString databaseKind()
{
    // When the query cannot run or returns no row, only the engine name is returned.
    QSqlQuery query;
    if (ADOHelper::select(query, u"select sqlite_version()"_s) && query.next())
        return u"SQLite "_s + query.value(0).toString();
    return u"SQLite"_s;
}

QString versionLine()
{
    return u"qinghe-receipts "_s + version();
}

}  // namespace About

TfrmAbout::TfrmAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmAbout"_s);
    setWindowTitle(u"关于"_s);

    auto *layout = new QVBoxLayout(this);
    lblTitle = new QLabel(u"青禾培训收据助手"_s, this);
    lblTitle->setObjectName(u"lblTitle"_s);
    QFont titleFont = lblTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    layout->addWidget(lblTitle);

    auto *facts = new QFormLayout;
    // Makes a value label that is selectable by mouse and named so it can be found by object name;
    // its text comes only from ShowFacts.
    auto value = [this](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        LanguageHelper::KeepBuiltInText(label);  // data, not a caption
        return label;
    };
    // Caption labels are left to the language handling, unlike value labels.
    auto caption = [this](const QString &text) { return new QLabel(text, this); };
    lblVersion = value("lblVersion");
    lblBuildDate = value("lblBuildDate");
    lblQtVersion = value("lblQtVersion");
    lblDatabase = value("lblDatabase");
    lblDatabaseFile = value("lblDatabaseFile");
    // a path has no blanks to break at: the window takes its width instead
    facts->addRow(caption(u"版本"_s), lblVersion);
    facts->addRow(caption(u"构建日期"_s), lblBuildDate);
    facts->addRow(caption(u"Qt 版本"_s), lblQtVersion);
    facts->addRow(caption(u"数据库"_s), lblDatabase);
    facts->addRow(caption(u"数据库位置"_s), lblDatabaseFile);
    layout->addLayout(facts);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnClose = new QPushButton(u"关闭"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    // Sets a floor on the width; adjustSize in showEvent can widen the dialog past it for a long
    // path.
    setMinimumWidth(420);
    WindowHelper::CloseOnEscape(this);
}

void TfrmAbout::ShowFacts()
{
    lblVersion->setText(About::version());
    lblBuildDate->setText(About::buildDate());
    lblQtVersion->setText(About::qtVersion());
    lblDatabase->setText(About::databaseKind());
    lblDatabaseFile->setText(QDir::toNativeSeparators(AppPaths::databaseFile()));
}

void TfrmAbout::showEvent(QShowEvent *event)
{
    ShowFacts();
    // Must follow ShowFacts, because the size is computed from the texts just set.
    adjustSize();  // wide enough for the database's path
    QDialog::showEvent(event);
    // Centring happens after the base class has handled the event and the size is final.
    WindowHelper::CentreOnOwner(this);
}
