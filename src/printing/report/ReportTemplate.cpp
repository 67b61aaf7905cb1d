/*
 * Loads an object's picture from an image file, leaving the current picture untouched when the
 * file cannot be read, and finds an object by name by scanning pages, then bands, then objects in
 * order.
 */
#include "printing/report/ReportTemplate.h"

#include <utility>

bool ReportObject::loadPicture(const QString &fileName)
{
    QImage loaded(fileName);
    if (loaded.isNull())
        return false;
    image = std::move(loaded);
    return true;
}

ReportObject *ReportTemplate::findObject(const QString &name)
{
    for (ReportPage &page : pages) {
        for (ReportBand &band : page.bands) {
            for (ReportObject &o : band.objects) {
                if (o.name == name)
                    return &o;
            }
        }
    }
    return nullptr;
}
