// The template reader: ReportTemplate::fromXml, the road of every .fr3 print template the program
// or the user opens.
//
// Properties: a template that reads is written (toXml) as a file that reads again with the same
// pages, bands and objects, and saving it once more writes the very same file, so opening and
// saving a template in the designer loses nothing and changes nothing on a second round.

#include "FuzzSupport.h"

#include "printing/report/ReportTemplate.h"

using namespace Qt::StringLiterals;

using FuzzSupport::check;

namespace {

// Pages, bands and objects, counted: "2 bands (3 4)" per page.
QString shape(const ReportTemplate &t)
{
    QString out;
    for (const ReportPage &page : t.pages) {
        out += QString::number(page.bands.size()) + u" bands ("_s;
        for (const ReportBand &band : page.bands)
            out += QString::number(band.objects.size()) + u' ';
        out += u") "_s;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::quietQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    QString error;
    ReportTemplate first = ReportTemplate::fromXml(input, &error);
    if (first.pages.isEmpty())
        return 0;

    // Whatever the model holds is reachable as the designer and the engine reach it.
    for (ReportPage &page : first.pages) {
        for (ReportBand &band : page.bands) {
            for (ReportObject &object : band.objects) {
                if (!object.name.isEmpty())
                    check(first.findObject(object.name) != nullptr, "a named object is found", object.name);
            }
        }
    }

    // The first save may normalise what XML itself normalises (a carriage return written out
    // inside a text reads back as a line feed); from then on a save changes nothing.
    const QByteArray written = first.toXml();
    QString againError;
    const ReportTemplate second = ReportTemplate::fromXml(written, &againError);
    check(!second.pages.isEmpty(), "a template that was read is written as one that reads again",
          againError + u'\n' + QString::fromUtf8(written));
    check(shape(second) == shape(first), "the written template has the same pages, bands and objects",
          shape(first) + u" -> "_s + shape(second));
    const QByteArray rewritten = second.toXml();
    const ReportTemplate third = ReportTemplate::fromXml(rewritten, &againError);
    check(!third.pages.isEmpty(), "a saved template saves again", againError);
    check(third.toXml() == rewritten, "a template saved twice is the same file",
          QString::fromUtf8(rewritten) + u"\n--- saved again ---\n"_s + QString::fromUtf8(third.toXml()));
    return 0;
}
