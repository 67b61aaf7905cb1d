/*
 * Reads one entry of a zip file whole with libzip, opening the archive read-only and discarding it
 * afterward.
 */
#include "support/Zip.h"

#include <QFile>

#include <zip.h>

namespace TestSupport {

QByteArray zipEntry(const QString &path, const char *name)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) == 0) {
        if (zip_file_t *file = zip_fopen(archive, name, 0)) {
            out.resize(qsizetype(st.size));
            // A short read clears the buffer, so a partly read entry comes back empty, just like a
            // missing one.
            if (zip_fread(file, out.data(), st.size) != zip_int64_t(st.size))
                out.clear();
            zip_fclose(file);
        }
    }
    zip_discard(archive);
    return out;
}

}  // namespace TestSupport
