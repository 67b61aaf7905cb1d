#include "widgets/SearchFileHelper.h"

#include "settings/AppPaths.h"

#include <QComboBox>
#include <QDir>
#include <QTableWidget>

#include <algorithm>

namespace SearchFileHelper {
namespace {

// Natural order: runs of digits compare by value ("收据2" before "收据10"), the rest by code.
bool naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            // compare by value: strip leading zeros, then length, then digits
            QStringView da = QStringView(a).sliced(i, ei - i), db = QStringView(b).sliced(j, ej - j);
            while (da.size() > 1 && da.front() == u'0')
                da = da.sliced(1);
            while (db.size() > 1 && db.front() == u'0')
                db = db.sliced(1);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (const int c = da.compare(db); c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

}  // namespace

QStringList SearchFiles(const QString &folder, bool strip, const QString &extension)
{
    // Hidden and system files count as files; "." and ".." and folders never do.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    QStringList names;
    for (const QFileInfo &info : entries) {
        if (info.isDir())
            continue;
        const QString name = info.fileName();
        if (!extension.isEmpty() && !name.endsWith(extension, Qt::CaseSensitive))
            continue;
        names.append(strip ? name.left(name.size() - 4) : name);
    }
    // A stable order whatever the file system lists first, so a remembered index keeps meaning
    // the same template.
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

void SearchFilesToCombo(const QString &folder, QComboBox *combo, bool strip, const QString &extension)
{
    combo->clear();
    combo->addItems(SearchFiles(folder, strip, extension));
}

void SearchFilesToGrid(const QString &folder, QTableWidget *grid, bool strip, const QString &extension)
{
    const QStringList names = SearchFiles(folder, strip, extension);
    grid->setRowCount(0);
    grid->setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        grid->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        grid->setItem(row, 1, new QTableWidgetItem(names.at(row)));
    }
}

void BindTemplateCombo(QComboBox *combo)
{
    SearchFilesToCombo(AppPaths::templateDir(), combo, true, TemplateExtension());
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

}  // namespace SearchFileHelper
