#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QTableWidget;

// Lists the files of a folder into a combo box or a grid (the print templates, mainly).
namespace SearchFileHelper {

// The accepted files of folder, sorted by name: folders are never listed; with a non-empty
// extension only names whose last four characters equal it exactly (case matters). With strip,
// the name loses its last four characters.
QStringList SearchFiles(const QString &folder, bool strip, const QString &extension);

// Empties the combo box's items, then adds one item per accepted file.
void SearchFilesToCombo(const QString &folder, QComboBox *combo, bool strip, const QString &extension);

// Empties the grid's rows, then appends one row per accepted file: column 0 the row number
// (1, 2, ...), column 1 the name.
void SearchFilesToGrid(const QString &folder, QTableWidget *grid, bool strip, const QString &extension);

// The template names of Data/Template (".fr3", stripped); the first selected when there is one.
void BindTemplateCombo(QComboBox *combo);

// The extension of print templates.
inline QString TemplateExtension()
{
    return QStringLiteral(".fr3");
}

}  // namespace SearchFileHelper
