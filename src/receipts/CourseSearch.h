#pragma once

#include "masterdata/ProductHelper.h"

#include <QList>
#include <QString>

// The course search behind the editor's popup: the courses whose code or content contains the
// typed text, a page at a time. The course whose code is the text comes first, then those whose
// code starts with it, then the others; within each group in code order (a blank text lists
// every course in code order).
//
// The text is first looked up in the substring index (SQLite's FTS5 trigram table tb_ProductSearch
// for three characters or more; a server's GIN index of every course's letters and letter pairs
// for any length): when few courses match, they are sorted at once. Otherwise (a common text, a
// shorter one on SQLite, no index) the three groups are read one after the other in code order
// from the index on the code, so a page stops as soon as it is full. Either way the matches are
// those of the plain comparison.
namespace CourseSearch {

// A course as the catalogue keeps it.
using Course = ProductHelper::ProductRecord;

// At most limit matches after the first offset ones; a blank text matches every course. The
// text is matched literally ("%" and "_" are plain characters). Empty when the database cannot
// be read (after the data layer's report).
QList<Course> Find(const QString &text, int limit, int offset = 0);

}  // namespace CourseSearch
