#pragma once

#include "masterdata/ProductHelper.h"

#include <QList>
#include <QString>

// The course search behind the editor's popup: the courses whose code or content contains the
// typed text, newest first, a page at a time, so one keystroke costs the same with a hundred
// courses or a hundred thousand.
namespace CourseSearch {

// A course as the catalogue keeps it.
using Course = ProductHelper::ProductRecord;

// At most limit matches after the first offset ones; a blank text matches every course. The
// text is matched literally ("%" and "_" are plain characters). Empty when the database cannot
// be read (after the data layer's report).
QList<Course> Find(const QString &text, int limit, int offset = 0);

}  // namespace CourseSearch
