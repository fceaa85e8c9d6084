// Saved reports: a save followed by a load gives the same pages, printed the same; a truncated,
// corrupted or hostile file is refused with a message that says so, and the preview keeps the
// pages it had.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include "PdfWords.h"
#include "ReportRun.h"
#include "kit/report/Pages.h"
#include "kit/report/Preview.h"
#include "kit/report/Report.h"
#include "kit/report/ReportFile.h"
#include "kit/report/SnapshotPages.h"
#include "kit/store/HeldFiles.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Guard.h"
#include "reports/Utprintpost.h"
#include "support/HeldLocks.h"
#include "support/MessageRecorder.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using namespace kit::report;

namespace {

// Pages made to order.
class MadePages : public Pages {
public:
    // Serves a fixed list of pages, so that a test can encode pages no real report would lay out.
    // page() indexes the list unchecked: n must stay within 0 to count() - 1.
    explicit MadePages(QList<Page> pages) : pages_(std::move(pages)) {}
    int count() const override { return int(pages_.size()); }
    Page page(int n) override { return pages_[n]; }

private:
    QList<Page> pages_;
};

// A page of texts of the given length, wrapped in boxes or on one line, and of frames.
Page madePage(int runs, int characters, bool wrap, int frames) {
    // Texts stand 190 to a row, 100 apart: text 189 is at x 19900, and text 190 starts the next
    // row at x 1000, y 1100. Frames repeat from the 271st on, at the top positions 1000 to 27900.
    // So a page can be given very many items while their coordinates stay small.
    Page page;
    for (int i = 0; i < runs; ++i)
        page.runs.append(TextRun{QRect(1000 + i % 190 * 100, 1000 + i / 190 * 100, 500, 400), QString(characters, u'w'),
                                 Font{}, Align::Left, wrap});
    for (int i = 0; i < frames; ++i) page.frames.append(QRect(1000, 1000 + i % 270 * 100, 19000, 100));
    return page;
}

// Members are destroyed in reverse order, so the report's holder goes before the store declared
// above it. The holder is a pointer because it is made only in SetUp, once the rows are in the
// store.
class ReportFile : public ::testing::Test {
protected:
    void SetUp() override {
        kit::ui::useProgramLook();
        // Two pages of the supplier-goods report, with its bold and centred captions.
        store.exec(
            u"INSERT INTO postavshik VALUES (1, 'Орлов', 'Олег', 'Петрович', 'ул. Лесная, 1', 1, 2, 'o@a.ru')"_s);
        // Fifty goods, 100 to 149. Tests below count on the two pages they make, so another number
        // of rows may break the expected "of 2".
        for (int id = 100; id < 150; ++id)
            store.exec(u"INSERT INTO Tovar VALUES (?, ?, 'шт.', 5, 1, 1, 5)"_s, {id, u"Деталь %1"_s.arg(id)});
        holder = std::make_unique<Tfmprintpost>();
    }

    // Lays the report out anew and encodes it in memory, without touching a file.
    QByteArray saved() {
        SnapshotPages pages(holder->QuickRep1->layout(), *holder->QuickRep1->dataSet());
        return reportfile::encode(pages);
    }

    // Opening truncates, so a loop may write the same name again. The file is flushed and closed
    // when f goes out of scope, before the caller gets to use the returned path. The default name
    // is the one the page limit test expects to read in the message.
    QString write(const QByteArray& bytes, const QString& name = u"r.trp"_s) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    TempStore store{TempStore::Content::Empty};
    QTemporaryDir dir;
    std::unique_ptr<Tfmprintpost> holder;
};

TEST_F(ReportFile, ASaveFollowedByALoadGivesTheSamePagesAndPrintsTheSame) {
    SnapshotPages original(holder->QuickRep1->layout(), *holder->QuickRep1->dataSet());
    ASSERT_EQ(original.count(), 2);
    const QString path = dir.filePath(u"saved.trp"_s);
    reportfile::save(path, original);
    auto loaded = reportfile::load(path);
    ASSERT_EQ(loaded->count(), original.count());
    for (int n = 0; n < original.count(); ++n) EXPECT_EQ(loaded->page(n), original.page(n)) << "page " << n + 1;

    // Through the preview: print, save, load, print again; both PDFs read the same.
    const auto words = [](const PdfText& pdf) {
        // Each word becomes one line of page, text, left and top, with the positions rounded to a
        // hundredth of a millimetre. Comparing the lists thus checks the order of the words as
        // well as their places.
        QStringList out;
        for (const PdfWord& w : pdf.words)
            out.append(u"%1 %2 %3 %4"_s.arg(w.page).arg(w.text).arg(w.left, 0, 'f', 2).arg(w.top, 0, 'f', 2));
        return out;
    };
    kit::Report* report = holder->QuickRep1;
    report->printer().setOutputFormat(QPrinter::PdfFormat);
    whilePreviewed(report, [&](Preview* preview) {
        report->printer().setOutputFileName(dir.filePath(u"before.pdf"_s));
        EXPECT_TRUE(preview->print());
        // "Save Report" and "Load Report" ask for the file in a dialog.
        const auto answer = [&](const QString& title) {
            // Must be queued before the action is triggered: the dialog holds up the trigger()
            // call, and the timer fires inside the dialog's own event loop. The title is captured
            // by value because the lambda runs after answer() has returned.
            QTimer::singleShot(0, [&, title] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->windowTitle(), title);
                dialog->selectFile(dir.filePath(u"viaPreview.trp"_s));
                // Goes through the meta-object because accept() is protected in QFileDialog.
                QMetaObject::invokeMethod(dialog, "accept");
            });
        };
        answer(u"Save Report"_s);
        preview->action(u"Save Report"_s)->trigger();
        // Leaves the first page, so that "Page 1 of 2" after the load shows that the loaded pages
        // were taken and not just that nothing moved.
        preview->showPage(1);
        answer(u"Load Report"_s);
        preview->action(u"Load Report"_s)->trigger();
        EXPECT_EQ(preview->statusText(), u"Page 1 of 2"_s);
        report->printer().setOutputFileName(dir.filePath(u"after.pdf"_s));
        EXPECT_TRUE(preview->print());
    });
    const PdfText before = readPdf(dir.filePath(u"before.pdf"_s));
    EXPECT_EQ(before.pages, 2);
    EXPECT_EQ(words(readPdf(dir.filePath(u"after.pdf"_s))), words(before));
}

TEST_F(ReportFile, ADamagedFileIsRefusedWithAMessageThatSaysWhy) {
    const QByteArray good = saved();
    // The undamaged bytes must decode, or the refusals below would prove nothing about the damage.
    ASSERT_NO_THROW(reportfile::decode(good));
    // Overwrites as many bytes as it is given, so the length and all later offsets stay as they
    // were. For example, patched(21, u32(3)) changes only bytes 21 to 24, and the header then says
    // three pages where the file holds two.
    const auto patched = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    const auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // Offsets in the file: magic 0-7, version 8-11, the header record's kind 12 and length 13-16,
    // its unit 17-20 and page count 21-24.
    const struct {
        const char* what;
        QByteArray bytes;
        // A part of the message that tells this damage from the others. A cut to 20 bytes keeps
        // bytes 0 to 19 and so ends within the unit field, which is why it has to be told as a cut
        // file and not as another format.
        QString why;
    } cases[] = {
        {"empty", QByteArray(), u"это не файл отчёта"_s},
        {"another format", QByteArray("%PDF-1.4 ") + good.mid(9), u"это не файл отчёта"_s},
        {"cut in the header", good.left(20), u"обрезан"_s},
        {"cut in a page", good.left(good.size() / 2), u"обрезан"_s},
        {"cut before the end", good.left(good.size() - 3), u"обрезан"_s},
        {"a later major version", patched(8, QByteArray("\x02\x00", 2)), u"версия формата 2"_s},
        {"a record longer than the file", patched(13, u32(0xfffffff0)), u"обрезан"_s},
        {"more pages said than there are", patched(21, u32(3)), u"страниц меньше"_s},
        {"a billion pages said", patched(21, u32(1'000'000'000)), u"страниц меньше"_s},
        {"garbage after the end", good + QByteArray(5, 'x'), u"после конца"_s},
    };
    // A case that is accepted or gives the wrong message is recorded and the loop goes on. An
    // exception of another type is not caught here and fails the test.
    for (const auto& c : cases) {
        try {
            reportfile::decode(c.bytes);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ReportError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.why)) << c.what << ": " << e.what();
        }
    }

    // Every byte of a page record flipped in turn: refused or read, never a crash or a hang.
    const qsizetype firstPage = good.indexOf(char(3), 25);
    // The search for the page record starts at byte 25, the first one after the header's page
    // count. At most 400 bytes are tried, which bounds the test's time, and each round starts from
    // a fresh copy, so one byte is damaged at a time.
    for (qsizetype at = firstPage; at < std::min(good.size(), firstPage + 400); ++at) {
        QByteArray b = good;
        // XOR with a value other than zero changes the byte whatever it held.
        b[at] = char(b[at] ^ 0x5a);
        try {
            auto pages = reportfile::decode(b);
            // The pages are fetched too, so that damage which decode() lets through is also met
            // when a page is read. What they hold does not matter here.
            for (int n = 0; n < pages->count(); ++n) pages->page(n);
        } catch (const ReportError&) {
        }
    }
}

// Each limit is tried from both sides: a page exactly at it must come back equal, and a page
// beyond it must be refused for that limit's own reason. The text limit is passed by one more run
// of 4096 letters, since a single run cannot hold more bytes than that.
TEST_F(ReportFile, APageHoldsNoMoreThanAPageCanShow) {
    using namespace reportfile;
    const struct {
        const char* what;
        Page page;
        QString why;  // empty: read
    } cases[] = {
        {"as many texts as a page shows", madePage(kMaxRunsPerPage, 1, false, 0), {}},
        {"one text more", madePage(kMaxRunsPerPage + 1, 1, false, 0), u"больше надписей"_s},
        {"as many frames as a page shows", madePage(1, 1, false, kMaxFramesPerPage), {}},
        {"one frame more", madePage(1, 1, false, kMaxFramesPerPage + 1), u"больше рамок"_s},
        {"as much text as a page shows", madePage(kMaxTextPerPage / 4096, 4096, false, 0), {}},
        {"one character more", madePage(kMaxTextPerPage / 4096 + 1, 4096, false, 0), u"больше текста"_s},
        {"as many wrapped texts as a page shows", madePage(kMaxWrappedRunsPerPage, 10, true, 0), {}},
        {"one wrapped text more", madePage(kMaxWrappedRunsPerPage + 1, 10, true, 0), u"больше переносимых надписей"_s},
    };
    for (const auto& c : cases) {
        // An ordinary page goes first, so the page under test is the second, at index 1.
        MadePages pages({madePage(1, 5, false, 1), c.page});
        // Encoding stands outside the try: it has to write even a page beyond the limits, because
        // it is the reading that must refuse it.
        const QString path = write(encode(pages));
        try {
            auto loaded = load(path);
            EXPECT_TRUE(c.why.isEmpty()) << c.what << ": read";
            if (loaded) {
                EXPECT_EQ(loaded->page(1), c.page) << c.what;
            }
        } catch (const ReportError& e) {
            const QString said = QString::fromUtf8(e.what());
            // This check catches the refusal of a page that should be read. The next one cannot do
            // so for the reason alone, as every string contains the empty one.
            EXPECT_FALSE(c.why.isEmpty()) << c.what << ": " << e.what();
            EXPECT_TRUE(said.startsWith(u"Файл «r.trp» не открыт как отчёт: на странице "_s) && said.contains(c.why))
                << c.what << ": " << e.what();
        }
    }
}

TEST_F(ReportFile, ATextLongerThanARunHoldsIsSavedCutAtAWholeCharacter) {
    // 6001 bytes of UTF-8, of which the 4096th is the first half of a letter.
    Page page = madePage(1, 1, false, 0);
    // The one-byte "w" shifts the two-byte letters to odd offsets, so that a cut at 4096 bytes
    // falls inside a letter.
    page.runs[0].text = u"w"_s + QString(3000, u'ж');
    MadePages pages({page});
    const auto loaded = reportfile::decode(reportfile::encode(pages));
    // 1 + 2047 * 2 = 4095 bytes are kept. One more letter would make 4097, past the 4096 a run
    // holds, so the last byte stays unused.
    EXPECT_EQ(loaded->page(0).runs[0].text, u"w"_s + QString(2047, u'ж'));
}

// A large file is read while the preview paints and answers; its commands wait until it is read,
// and closing the preview stops the reading.
TEST_F(ReportFile, LoadingALargeFileKeepsThePreviewAnsweringAndClosingItStops) {
    QList<Page> many;
    // 160,000 texts in all. The file has to be big enough for several timer ticks to come while it
    // is read; the check of more than 4 MiB below guards that.
    for (int n = 0; n < 40; ++n) many.append(madePage(4000, 8, false, 40));
    MadePages large(many);
    const QString path = write(reportfile::encode(large), u"large.trp"_s);
    ASSERT_GT(QFileInfo(path).size(), 4 << 20);
    // The first round lets the reading finish, the second closes the preview during it.
    for (const bool close : {false, true}) {
        MessageRecorder messages;
        QStringList seen;
        whilePreviewed(holder->QuickRep1, [&](Preview* preview) {
            bool loading = true;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, [&] {
                if (!loading) return;
                // Each tick notes the status text and whether "Print" is enabled, as 1 or 0.
                // Entries that end in "% print 0" show progress with the command held back.
                seen.append(u"%1 print %2"_s.arg(preview->statusText()).arg(preview->action(u"Print"_s)->isEnabled()));
                // The size equals 2 on one tick only, so the button is clicked once, after the
                // preview has already answered twice.
                if (close && seen.size() == 2) preview->closeButton()->click();
            });
            // A timer of 0 ms fires whenever events are processed. As loadFrom() returns only when
            // the reading has ended, ticks seen before that prove that it lets events through.
            tick.start(0);
            preview->loadFrom(path);
            // Ticks after this point are not recorded; they would show "Print" enabled again and
            // fail the check of the entries.
            loading = false;
            if (close) {
                EXPECT_FALSE(preview->isVisible());
                EXPECT_EQ(preview->pages()->count(), 2) << "the pages were replaced";
            } else {
                EXPECT_EQ(preview->statusText(), u"Page 1 of 40"_s);
                EXPECT_TRUE(preview->action(u"Print"_s)->isEnabled());
            }
        });
        // Closing the preview during a load is no error, so neither round may show a message.
        EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join(u"; "_s).toStdString();
        ASSERT_GE(seen.size(), close ? 2 : 4) << "the preview did not answer while the file was read";
        for (const QString& s : seen) EXPECT_TRUE(s.endsWith(u"% print 0"_s)) << s.toStdString();
    }
}

TEST_F(ReportFile, LoadingADamagedFileInThePreviewShowsTheMessageAndKeepsThePages) {
    const QString path = write(saved().left(300), u"Отчёт.trp"_s);
    MessageRecorder messages;
    whilePreviewed(holder->QuickRep1, [&](Preview* preview) {
        // On the second page, so that the status afterwards shows that both the pages and the
        // clerk's place among them were kept.
        preview->showPage(1);
        EXPECT_FALSE(kit::ui::guarded([&] { preview->loadFrom(path); }));
        EXPECT_EQ(preview->statusText(), u"Page 2 of 2"_s);
    });
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].kind, kit::ui::MessageKind::Error);
    EXPECT_EQ(messages.texts()[0], u"Файл «Отчёт.trp» не открыт как отчёт: файл обрезан или повреждён."_s);
}

// What tells a file that was written over or replaced from the one that was there.
QString identityOf(const QString& path) {
    // stat() follows links, so a link is described by the file it leads to. A replaced file shows
    // by its inode, one written in place by its size or its modification time in nanoseconds.
    struct stat file {};
    ::stat(QFile::encodeName(path).constData(), &file);
    return u"%1 %2 %3.%4"_s.arg(file.st_ino).arg(file.st_size).arg(file.st_mtim.tv_sec).arg(file.st_mtim.tv_nsec);
}

// The data file the program works on, named as it is, by its journal's name or through a link, is
// never read as a report, saved over or printed into: reading it would drop the program's locks on
// it, writing it would lose the clerk's data.
TEST_F(ReportFile, TheOpenDataFileIsNeitherLoadedNorWrittenOver) {
    const QString dataFile = store.dataFile();
    const QString link = dir.filePath(u"link.trp"_s);
    ASSERT_TRUE(QFile::link(dataFile, link));
    kit::Report* report = holder->QuickRep1;
    report->printer().setOutputFormat(QPrinter::PdfFormat);
    whilePreviewed(report, [&](Preview* preview) {
        const QStringList locks = locksHeld(::getpid(), dataFile);
        // Without a lock to begin with, the comparison after each attempt would hold for two empty
        // lists and prove nothing.
        ASSERT_FALSE(locks.isEmpty()) << "the program holds no lock on its data file";
        const QString shown = identityOf(dataFile), wal = identityOf(dataFile + u"-wal"_s);
        const std::pair<const char*, std::function<void(const QString&)>> touches[] = {
            {"load", [&](const QString& path) { preview->loadFrom(path); }},
            {"save", [&](const QString& path) { preview->saveTo(path); }},
            {"print", [&](const QString& path) {
                 report->printer().setOutputFileName(path);
                 preview->print();
             }},
        };
        // Three names by three commands: nine attempts, each of which must be refused. All run in
        // one open preview, so a lock or a page lost in one of them shows at the latest in the
        // checks that follow.
        for (const QString& path : {dataFile, dataFile + u"-wal"_s, link})
            for (const auto& [name, touch] : touches) {
                SCOPED_TRACE(name + (" " + path.toStdString()));
                // A new recorder for each attempt, so that exactly one message is expected every
                // time.
                MessageRecorder messages;
                EXPECT_FALSE(kit::ui::guarded([&] { touch(path); }));
                ASSERT_EQ(messages.messages.size(), 1);
                EXPECT_TRUE(messages.texts()[0].contains(kit::heldfiles::kWhyRefused)) << messages.texts()[0].toStdString();
                // POSIX record locks go when the process closes any descriptor of the file. A load
                // that opened the data file and only then refused it would therefore show here,
                // though the file itself is unchanged.
                EXPECT_EQ(locksHeld(::getpid(), dataFile), locks);
                EXPECT_EQ(identityOf(dataFile), shown);
                EXPECT_EQ(identityOf(dataFile + u"-wal"_s), wal);
            }
        EXPECT_EQ(preview->statusText(), u"Page 1 of 2"_s);
    });
}

}  // namespace
