// An imported office opened by the program itself: the real window set on a real X server shows
// the suppliers as they were in the Paradox files.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "ParadoxOffice.h"
#include "app/WindowSet.h"
#include "editing/Utpost.h"
#include "kit/dbcontrols/DBGrid.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

TEST(ImportRoundTrip, TheSuppliersGridShowsTheImportedOffice) {
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s);
    TempStore store(TempStore::Content::None);  // the alias names the directory the import fills
    MessageRecorder messages;
    QTemporaryDir work;
    paradox::smallOffice().write(work.path());
    QProcess tool;
    tool.start(QStringLiteral(TARVELO_DB), {u"import"_s, work.path(), store.dir()});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    app::createWindowSet();
    QList<QStringList> rows;
    whileShown(Fmpost, [&] {
        kit::DBGrid* grid = Fmpost->DBGrid1;
        for (int row = 0; row < 3; ++row) {
            QStringList cells;
            for (int column = 0; column < 8; ++column) cells.append(grid->cellOf(row, column).data().toString());
            rows.append(cells);
        }
        if (const QByteArray dir = qgetenv("E2E_ARTIFACT_DIR"); !dir.isEmpty())
            Fmpost->grab().save(QString::fromLocal8Bit(dir) + u"/imported-suppliers.png"_s);
    });
    app::destroyWindowSet();

    // Numbers in the program's general number format.
    const QList<QStringList> expected = {
        {u"1"_s, u"Ёлкина-Тихомирова"_s, u"Алёна"_s, u"Сергеевна"_s, u"Тверь, ул. Садовая, 5, кв. №12"_s,
         u"4957231845"_s, u"4,070281011E+16"_s, u"elkina@kanc.ru"_s},
        {u"2"_s, u"Белов"_s, u"Иван"_s, u"Петрович"_s, u"пр-т Мира, д. 1"_s, u""_s, u"-7"_s, u"belov@a.ru"_s},
        {u"3"_s, u"Щукин"_s, u""_s, u""_s, u""_s, u"0"_s, u"1E+15"_s, u""_s},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
}
