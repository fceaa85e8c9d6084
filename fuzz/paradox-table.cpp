// A Paradox table from anywhere, as the import reads it: whatever its header and first block say,
// the table is refused with a reason, or every record and every value of it is read; never a crash,
// a read outside a buffer, a hang or memory out of proportion to the file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ParadoxTable.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The table is read by its name, as the import reads it; a file in memory gives it one.
    static const int file = ::memfd_create("paradox-table", MFD_CLOEXEC);
    static const QString path = u"/proc/self/fd/%1"_s.arg(file);
    if (file < 0 || ::ftruncate(file, 0) != 0 || ::pwrite(file, data, size, 0) != ssize_t(size)) std::abort();
    for (const QString& codePage : {QString(), u"UTF-8"_s}) {
        import::ParadoxTable table(path, codePage);
        if (!table.problem().isEmpty()) continue;
        while (table.next())
            for (qsizetype field = 0; field < table.fields().size(); ++field) (void)table.value(int(field));
    }
    return 0;
}
