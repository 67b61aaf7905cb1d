/*
 * Builds application-wide style sheets from one template resource and a fixed table of named
 * colour palettes. templateText reads the template once and caches it; styleSheet finds a palette
 * by its exact name and replaces each @key@ placeholder in the template with that palette's colour
 * at the same index; apply installs the result on the whole application or clears it. Keys and
 * every palette's colours are parallel arrays, so their order must match. An unknown name gives an
 * empty sheet, and apply then returns false without touching the current sheet.
 */
#include "app/Skins.h"

#include <QApplication>
#include <QFile>
#include <QHash>

using namespace Qt::StringLiterals;

namespace Skins {
namespace {

// window, panel, text, muted, bar, barText, accent, accentText, border, input, header, headerText,
// alternate, grid, button, buttonText, buttonBorder, buttonHover, scroll
struct Palette
{
    const char *name;
    // Holds 19 colour strings in the order of Keys: colours[i] replaces the placeholder @Keys[i]@.
    const char *colours[19];
};

// Holds the placeholder names without their @ marks. Adding a key means adding a colour at the
// same position in every palette and raising the array sizes and the loop bound in styleSheet.
constexpr const char *Keys[19] = {"window",     "panel",        "text",        "muted",  "bar",
                                  "barText",    "accent",       "accentText",  "border", "input",
                                  "header",     "headerText",   "alternate",   "grid",   "button",
                                  "buttonText", "buttonBorder", "buttonHover", "scroll"};

// The table's order is the order names() returns.
constexpr Palette Palettes[] = {
    {"Cold",
     {"#eef3f8", "#f7fafc", "#1f2d3d", "#8a99a8", "#dde7f0", "#1f2d3d", "#4a7fb5", "#ffffff", "#c3d2e0", "#ffffff",
      "#dbe6f1", "#24415f", "#f2f7fb", "#dbe4ec", "#f4f8fb", "#1f2d3d", "#b7c8d8", "#e3edf6", "#b7c8d8"}},
    {"Emerald",
     {"#edf6f0", "#f7fbf8", "#17301f", "#87a08f", "#1f7a4d", "#ffffff", "#1f8a5b", "#ffffff", "#b9d6c3", "#ffffff",
      "#d5eadc", "#17492e", "#f1f8f3", "#d9e9de", "#f3f9f5", "#17301f", "#a9cdb6", "#dff0e5", "#a9cdb6"}},
    {"Notes Leather",
     {"#f3ece3", "#faf6f1", "#3b2a1c", "#a08b78", "#6e4a2e", "#fbeee0", "#8b5a2b", "#ffffff", "#d6c3ad", "#fffdf9",
      "#eadbc8", "#4e3320", "#f8f1e8", "#e6d8c6", "#f7efe4", "#3b2a1c", "#cdb497", "#efe2d0", "#cdb497"}},
    {"Notes Sport",
     {"#eff5f4", "#f8fbfb", "#18302c", "#86a29c", "#1f6f63", "#ffffff", "#1f8a70", "#ffffff", "#bcd6d0", "#ffffff",
      "#2a8c79", "#ffffff", "#eef7f5", "#d6e7e3", "#f2f8f7", "#18302c", "#a9cbc3", "#dceee9", "#a9cbc3"}},
    {"Notes Wood",
     {"#f6efe0", "#fcf8ef", "#3a2e1a", "#a79878", "#b58a4c", "#ffffff", "#a0712f", "#ffffff", "#dccaa4", "#fffdf7",
      "#efe1bf", "#4d3a18", "#faf3e3", "#e9dcbe", "#f9f1df", "#3a2e1a", "#d3bb8b", "#f1e4c4", "#d3bb8b"}},
    {"Sapphire",
     {"#edf0fa", "#f7f8fd", "#161f3d", "#8791b0", "#1d3582", "#ffffff", "#2747a8", "#ffffff", "#bcc6e6", "#ffffff",
      "#d8def4", "#1d2f6b", "#f1f3fb", "#d9def0", "#f3f5fc", "#161f3d", "#aab6df", "#e1e6f7", "#aab6df"}},
    {"The Frog",
     {"#f2f7ea", "#f9fcf4", "#22300f", "#93a27a", "#4e8a17", "#ffffff", "#5c9a1b", "#ffffff", "#c9dcaa", "#ffffff",
      "#e0eec8", "#2f4a0f", "#f4f9ec", "#dde9c9", "#f5faee", "#22300f", "#b8d391", "#e6f2d3", "#b8d391"}},
    {"Ubuntu",
     {"#f6f4f3", "#fbfaf9", "#2c2c2c", "#9a9490", "#5e2750", "#ffffff", "#e95420", "#ffffff", "#d9d2cf", "#ffffff",
      "#ece6e3", "#5e2750", "#f8f5f4", "#e7e1de", "#f7f4f2", "#2c2c2c", "#d1c8c4", "#f1e9e6", "#cfc6c2"}},
    {"Vista",
     {"#eef3f9", "#f8fbfe", "#1b2836", "#8b9aab", "#dce8f5", "#1b2836", "#3c7fb1", "#ffffff", "#b7cbe0", "#ffffff",
      "#e3eef9", "#1f4e79", "#f3f8fd", "#dce6f0", "#f1f6fc", "#1b2836", "#9fbbd8", "#dcebf8", "#a9c1da"}},
    {"Wood",
     {"#ede2cf", "#f7f0e4", "#33230f", "#a08c70", "#5c3a18", "#f5e6cf", "#7a4e26", "#ffffff", "#cdb791", "#fffaf1",
      "#e1cfae", "#44290c", "#f6eddd", "#e0d0b2", "#f3e8d4", "#33230f", "#c2a77a", "#ead9bb", "#c2a77a"}},
};

// Does a linear search with an exact, case-sensitive comparison; the first palette with that name
// wins, and the result is null when none matches.
const Palette *find(const QString &name)
{
    for (const Palette &p : Palettes)
        if (name == QLatin1String(p.name))
            return &p;
    return nullptr;
}

QString templateText()
{
    // The template is read on the first call only and kept for the life of the process. If the
    // resource cannot be opened, the cached text is empty, so every style sheet comes out empty
    // and apply returns false for every name.
    static const QString text = [] {
        QFile file(u":/skins/template.qss"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

}  // namespace

QStringList names()
{
    QStringList list;
    for (const Palette &p : Palettes)
        list << QString::fromLatin1(p.name);
    return list;
}

// Appends the suffix without checking that the name is a known skin: "Wood" gives "Wood
// (internal)".
QString internalName(const QString &name)
{
    return name + u" (internal)"_s;
}

QString styleSheet(const QString &name)
{
    const Palette *p = find(name);
    if (!p)
        return QString();
    QString sheet = templateText();
    // The bound 19 must equal the length of Keys and of colours. Each replace changes every
    // occurrence: for "Cold", every @window@ becomes "#eef3f8".
    for (int i = 0; i < 19; ++i)
        sheet.replace(QLatin1Char('@') + QLatin1String(Keys[i]) + QLatin1Char('@'), QLatin1String(p->colours[i]));
    return sheet;
}

bool apply(const QString &name, bool on)
{
    // When on is false, the name is ignored, any application sheet is cleared, and the result is
    // true.
    if (!on) {
        qApp->setStyleSheet(QString());
        return true;
    }
    const QString sheet = styleSheet(name);
    // An empty sheet means an unknown name or an unreadable template; the current sheet stays as
    // it is.
    if (sheet.isEmpty())
        return false;
    qApp->setStyleSheet(sheet);
    return true;
}

}  // namespace Skins
