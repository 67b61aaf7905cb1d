#pragma once

#include <QString>
#include <QStringList>

// The ten built-in skins, chosen by name. A skin is the shared style sheet filled with the
// skin's palette; "美化界面" off means no style sheet (the plain Fusion look).
namespace Skins {

// The skin names in menu order ("Cold" … "Wood").
QStringList names();

// The internal name of a skin: the menu caption with " (internal)" appended.
QString internalName(const QString &name);

// The style sheet of a skin; empty for an unknown name.
QString styleSheet(const QString &name);

// Applies the skin to the whole application, or removes every skin when on is false.
// Returns false for an unknown name (then nothing changes).
bool apply(const QString &name, bool on);

}  // namespace Skins
