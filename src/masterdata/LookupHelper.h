#pragma once

#include <QList>
#include <QString>

#include <optional>

// The twelve short lists of names (schools, teachers, payment methods, ...) that the operator
// picks from elsewhere. Each is a table (ID, Name); other records copy the Name text, never the
// ID, so renaming or deleting an entry changes no stored student, course or receipt.
namespace LookupHelper {

enum class LookupKind {
    School,
    Grade,
    Major,
    Teacher,
    Classtime,
    Classroom,
    ProductUnit,
    PayType,
    Accountant,
    ReCheck,
    Cashier,
    Remark,
};

// What tells one list window from another.
struct LookupMember
{
    LookupKind kind;
    QString className;        // the window's class name, e.g. "TfrmSchool"
    QString table;            // the table it edits, e.g. "tb_School"
    QString caption;          // window caption and heading of the name column
    int menuTag;              // tag of its entry in the main menu "基础资料"
    QString mainCombo;        // main-window combo box refreshed after a change; empty for none
    bool disableAfterChange;  // 修改 and 删除 disabled again after a successful update or delete
    QString initialMessage;   // message line text at creation until the first countdown ends
};

// The twelve members, in the order of the main menu.
const QList<LookupMember> &LookupMembers();
const LookupMember &Member(LookupKind kind);

struct LookupRow
{
    qint64 id = 0;
    QString name;
};

// The whole table, newest first. nullopt when the list cannot be read (the data layer has shown
// its report where it shows one); the caller then keeps what it showed before.
std::optional<QList<LookupRow>> LookupRows(const QString &table);

// The changes; each is true when it affected a row. The name is stored with leading and trailing
// blanks removed and otherwise as given; an empty name and a name already in the list are
// accepted. Failures of the statement are shown by the data layer.
bool InsertLookupName(const QString &table, const QString &name);
bool UpdateLookupName(const QString &table, qint64 id, const QString &name);
bool DeleteLookupName(const QString &table, qint64 id);

}  // namespace LookupHelper
