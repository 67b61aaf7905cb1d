#include "admin/FirstStart.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "schema/Schema.h"
#include "session/PasswordHash.h"
#include "settings/AppPaths.h"
#include "settings/Settings.h"
#include "text/LanguageFiles.h"
#include "text/LanguageText.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace FirstStart {

QString ReceiptTitle(const QString &schoolName)
{
    return schoolName.trimmed() + u"收款收据"_s;
}

namespace {

// The rows a new database starts with (payment methods, course units, admin's full name) in the
// chosen language: each row still as it was seeded takes its translation. The school's own
// entries are never touched.
ADOHelper::Result translateSeededRows()
{
    ADOHelper::Result r;
    r.ok = true;
    for (const auto &[table, names] : Schema::starterLists()) {
        for (const QString &name : names) {
            if (const QString shown = Tr(name); shown != name) {
                r = ADOHelper::exec(u" update "_s + table + u" set Name = ? where Name = ?"_s, {shown, name});
                if (!r)
                    return r;
            }
        }
    }
    const QString admin = Schema::seededAdminName();
    if (const QString shown = Tr(admin); shown != admin)
        r = ADOHelper::exec(u" update tb_User set RealName = ? where UserName = 'admin' and RealName = ?"_s,
                            {shown, admin});
    return r;
}

// The shipped templates in the chosen language: each file still under its shipped name takes the
// translated name, unless a file of that name is there already. A file that cannot be renamed
// keeps its name (the template works under either).
void translateTemplateNames()
{
    const QDir dir(AppPaths::templateDir());
    const QStringList files = dir.entryList({u"*.fr3"_s}, QDir::Files);
    for (const QString &file : files) {
        const QString name = file.chopped(4);
        const QString shown = Tr(name);
        if (shown == name || shown.contains(u'/') || shown.contains(u'\\'))
            continue;
        if (!dir.exists(shown + u".fr3"_s))
            QFile::rename(dir.filePath(file), dir.filePath(shown + u".fr3"_s));
    }
}

}  // namespace

QString Apply(const Choices &choices)
{
    if (!choices.language.isEmpty() && !Settings::CurrentLanguage.write(choices.language))
        return Tr(u"无法写入 %1"_s).arg(QDir::toNativeSeparators(AppPaths::configFile()));
    CurrentLanguageName = choices.language;
    const bool otherLanguage =
        !choices.language.isEmpty() && choices.language != Settings::CurrentLanguage.defaultValue();
    if (otherLanguage)
        translateTemplateNames();
    const QString school = choices.schoolName.trimmed();
    if (school.isEmpty() && choices.password.isEmpty() && !otherLanguage)
        return {};
    QString hash;
    if (!choices.password.isEmpty()) {
        hash = PasswordHash::hash(choices.password);
        if (hash.isEmpty())
            return Tr(u"无法生成密码的散列值。"_s);
    }
    const ADOHelper::Result r = ADOHelper::transaction([&]() -> ADOHelper::Result {
        if (otherLanguage) {
            const ADOHelper::Result seeded = translateSeededRows();
            if (!seeded)
                return seeded;
        }
        if (!school.isEmpty()) {
            const ADOHelper::Result title =
                ADOHelper::exec(u" update tb_PrintSetting set ReceiptTitle = ? where id = 1"_s, {ReceiptTitle(school)});
            if (!title)
                return title;
        }
        if (hash.isEmpty()) {
            ADOHelper::Result done;
            done.ok = true;
            return done;
        }
        const ADOHelper::Result password =
            ADOHelper::exec(u" update tb_User set PWD = ? where UserName = 'admin'"_s, {hash});
        if (!password)
            return password;
        return AuditTrail::Append(AuditTrail::ActionUser(), {}, Tr(u"首次启动：设置 admin 的密码"_s));
    });
    return r ? QString() : r.error;
}

}  // namespace FirstStart
