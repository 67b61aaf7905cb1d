#include "text/LanguageHelper.h"

#include "settings/Settings.h"

#include "settings/AppPaths.h"
#include "settings/IniHelper.h"
#include "text/Guard.h"
#include "text/LanguageText.h"
#include "text/MessageSink.h"
#include "text/MyHelper.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

#include <functional>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace LanguageHelper {
namespace {

constexpr char KeepProperty[] = "qingheKeepBuiltInText";

QString section()
{
    return QString::fromUtf16(TranslationsSection);
}

bool isKept(const QObject *object)
{
    return object->property(KeepProperty).toBool();
}

// Qt names the parts it builds inside its own controls "qt_..." (scroll bars, tab bar scroll
// buttons, the menu bar's overflow button); their texts are not the program's.
bool isQtPart(const QObject *object)
{
    return object->objectName().startsWith(u"qt_"_s);
}

// Controls whose children are Qt's own parts, never components of the window.
bool isClosedControl(const QObject *object)
{
    return qobject_cast<const QAbstractItemView *>(object) || qobject_cast<const QComboBox *>(object)
           || qobject_cast<const QAbstractSpinBox *>(object) || qobject_cast<const QCalendarWidget *>(object)
           || qobject_cast<const QLineEdit *>(object) || qobject_cast<const QTextEdit *>(object)
           || qobject_cast<const QPlainTextEdit *>(object) || qobject_cast<const QTabBar *>(object);
}

// A column whose translated heading is wider than the column is widened to show it whole; a
// column the header sizes itself (stretched, or sized to its contents) is left to the header.
void fitHeading(QTableView *view, int column)
{
    QHeaderView *header = view->horizontalHeader();
    const QHeaderView::ResizeMode mode = header->sectionResizeMode(column);
    if (view->isColumnHidden(column) || (mode != QHeaderView::Interactive && mode != QHeaderView::Fixed))
        return;
    const int wanted = header->sectionSizeHint(column);
    if (view->columnWidth(column) < wanted)
        view->setColumnWidth(column, wanted);
}

// Visits every text TranslateForm translates. apply gets the current text and returns the text
// to show; a different result is written back into the control.
class TextWalker
{
public:
    using Apply = std::function<QString(const QString &)>;

    explicit TextWalker(Apply apply)
        : m_apply(std::move(apply))
    {}

    void walkWindow(QWidget *window)
    {
        text(window->windowTitle(), [window](const QString &t) { window->setWindowTitle(t); });
        walkChildren(window);
    }

private:
    template <typename Set>
    void text(const QString &current, Set &&set)
    {
        if (!CanBeKey(current))
            return;
        const QString shown = m_apply(current);
        if (shown != current)
            set(shown);
    }

    void walkChildren(QObject *object)
    {
        const QObjectList children = object->children();  // creation order
        for (QObject *child : children)
            walkObject(child);
    }

    void walkObject(QObject *object)
    {
        if (isKept(object))
            return;
        if (auto *widget = qobject_cast<QWidget *>(object)) {
            // Another window parented to this one translates itself at its own creation.
            if (widget->isWindow() && !qobject_cast<QMenu *>(widget))
                return;
        }
        if (auto *menuBar = qobject_cast<QMenuBar *>(object)) {
            walkMenuItems(menuBar->actions());
            // The corner widgets are the title-bar items, which show texts the program sets.
            const QObject *left = menuBar->cornerWidget(Qt::TopLeftCorner);
            const QObject *right = menuBar->cornerWidget(Qt::TopRightCorner);
            const QObjectList children = menuBar->children();
            for (QObject *child : children) {
                if (child != left && child != right)
                    walkObject(child);
            }
            return;
        }
        if (auto *menu = qobject_cast<QMenu *>(object)) {
            walkMenuItems(menu->actions());
        } else if (auto *view = qobject_cast<QTableView *>(object)) {
            walkHeadings(view);
        } else if (!isQtPart(object)) {
            walkControl(object);
        }
        if (!isClosedControl(object))
            walkChildren(object);
    }

    void walkControl(QObject *object)
    {
        if (auto *label = qobject_cast<QLabel *>(object)) {
            if (label->objectName() != u"lblMsg"_s)
                text(label->text(), [label](const QString &t) { label->setText(t); });
        } else if (auto *button = qobject_cast<QAbstractButton *>(object)) {
            walkButton(button);
        } else if (auto *pages = qobject_cast<QTabWidget *>(object)) {
            for (int i = 0; i < pages->count(); ++i)
                text(pages->tabText(i), [pages, i](const QString &t) { pages->setTabText(i, t); });
        } else if (auto *group = qobject_cast<QGroupBox *>(object)) {
            text(group->title(), [group](const QString &t) { group->setTitle(t); });
        }
    }

    void walkButton(QAbstractButton *button)
    {
        // A tool button that shows an action takes its texts from the action.
        if (auto *tool = qobject_cast<QToolButton *>(button); tool && tool->defaultAction())
            return;
        text(button->text(), [button](const QString &t) { button->setText(t); });
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            return;
        text(button->toolTip(), [button](const QString &t) { button->setToolTip(t); });
    }

    // Items in menu order, then the items of each sub-menu. An item shared by several menus is
    // translated once.
    void walkMenuItems(const QList<QAction *> &items)
    {
        for (QAction *item : items) {
            if (m_seenItems.contains(item) || isKept(item) || item->isSeparator())
                continue;
            m_seenItems.insert(item);
            text(item->text(), [item](const QString &t) { item->setText(t); });
            if (QMenu *sub = item->menu(); sub && !isKept(sub))
                walkMenuItems(sub->actions());
        }
    }

    // Row 0 of a grid: the header. A QTableWidget's headings are its header items (a column
    // without one shows a number, not a text); another view's are the string headings of its
    // model. A model shared by several views is translated once.
    void walkHeadings(QTableView *view)
    {
        if (auto *grid = qobject_cast<QTableWidget *>(view)) {
            for (int c = 0; c < grid->columnCount(); ++c) {
                if (QTableWidgetItem *heading = grid->horizontalHeaderItem(c))
                    text(heading->text(), [grid, heading, c](const QString &t) {
                        heading->setText(t);
                        fitHeading(grid, c);
                    });
            }
            return;
        }
        QAbstractItemModel *model = view->model();
        if (!model || m_seenModels.contains(model))
            return;
        m_seenModels.insert(model);
        for (int c = 0; c < model->columnCount(); ++c) {
            const QVariant heading = model->headerData(c, Qt::Horizontal, Qt::DisplayRole);
            if (heading.typeId() != QMetaType::QString)
                continue;
            text(heading.toString(), [view, model, c](const QString &t) {
                model->setHeaderData(c, Qt::Horizontal, t);
                fitHeading(view, c);
            });
        }
    }

    Apply m_apply;
    QSet<const QAction *> m_seenItems;
    QSet<const QAbstractItemModel *> m_seenModels;
};

std::optional<IniFile> loadExisting(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    return IniFile::load(path);
}

}  // namespace

void TranslateForm(QWidget *window)
{
    const std::optional<IniFile> file = loadExisting(LanguageFilePath(CurrentLanguageName));
    if (file)
        TranslateForm(window, *file);
}

void TranslateForm(QWidget *window, const IniFile &file)
{
    TextWalker([&file](const QString &t) { return TranslateText(file, t); }).walkWindow(window);
}

QStringList CollectTranslatableTexts(QWidget *window)
{
    QStringList texts;
    TextWalker([&texts](const QString &t) {
        const QString key = t.trimmed();
        if (!texts.contains(key))
            texts.append(key);
        return t;
    }).walkWindow(window);
    return texts;
}

void KeepBuiltInText(QObject *object)
{
    object->setProperty(KeepProperty, true);
}

QString LanguageOfMenuItem(const QAction *item)
{
    const QVariant name = item->data();
    return name.typeId() == QMetaType::QString ? name.toString() : item->text();
}

void BuildLanguageMenu(QMenu *mniLanguage, QObject *owner)
{
    for (const QString &name : GetLanguageList()) {
        auto *item = new QAction(name, owner);
        item->setData(name);
        item->setCheckable(true);
        item->setChecked(name == CurrentLanguageName);
        mniLanguage->addAction(item);
        QObject::connect(item, &QAction::triggered, mniLanguage,
                         [mniLanguage, item] { RunGuarded([&] { LanguageMenuClick(mniLanguage, item); }); });
    }
}

void LanguageMenuClick(QMenu *mniLanguage, QAction *item)
{
    const QString name = LanguageOfMenuItem(item);
    const QList<QAction *> items = mniLanguage->actions();
    if (!Settings::CurrentLanguage.write(name)) {
        // A checkable item has already toggled itself; put the mark back on the language in use.
        for (QAction *other : items)
            other->setChecked(LanguageOfMenuItem(other) == CurrentLanguageName);
        MyHelper::ShowTipMsg(Tr(u"无法保存语言设置，请检查设置文件 Config.ini 是否可写。"_s));
        return;
    }
    CurrentLanguageName = name;
    for (QAction *other : items)
        other->setChecked(false);
    item->setChecked(true);
    MessageSink::show({MessageSink::Icon::None, MessageSink::applicationTitle(), Tr(u"设置成功，重启软件后生效！"_s),
                       MessageSink::Buttons::Ok});
}

}  // namespace LanguageHelper
