// Saved reports: a save followed by a load gives the same pages, printed the same; a truncated,
// corrupted or hostile file is refused with a message that says so, and the preview keeps the
// pages it had.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include "PdfWords.h"
#include "ReportRun.h"
#include "kit/report/Preview.h"
#include "kit/report/Report.h"
#include "kit/report/ReportFile.h"
#include "kit/report/SnapshotPages.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Guard.h"
#include "reports/Utprintpost.h"
#include "support/MessageRecorder.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using namespace kit::report;

namespace {

class ReportFile : public ::testing::Test {
protected:
    void SetUp() override {
        kit::ui::useProgramLook();
        // Two pages of the supplier-goods report, with its bold and centred captions.
        store.exec(
            u"INSERT INTO postavshik VALUES (1, 'Орлов', 'Олег', 'Петрович', 'ул. Лесная, 1', 1, 2, 'o@a.ru')"_s);
        for (int id = 100; id < 150; ++id)
            store.exec(u"INSERT INTO Tovar VALUES (?, ?, 'шт.', 5, 1, 1, 5)"_s, {id, u"Деталь %1"_s.arg(id)});
        holder = std::make_unique<Tfmprintpost>();
    }

    QByteArray saved() {
        SnapshotPages pages(holder->QuickRep1->layout(), *holder->QuickRep1->dataSet());
        return reportfile::encode(pages);
    }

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
            QTimer::singleShot(0, [&, title] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->windowTitle(), title);
                dialog->selectFile(dir.filePath(u"viaPreview.trp"_s));
                QMetaObject::invokeMethod(dialog, "accept");
            });
        };
        answer(u"Save Report"_s);
        preview->action(u"Save Report"_s)->trigger();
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
    ASSERT_NO_THROW(reportfile::decode(good));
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
    for (qsizetype at = firstPage; at < std::min(good.size(), firstPage + 400); ++at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x5a);
        try {
            auto pages = reportfile::decode(b);
            for (int n = 0; n < pages->count(); ++n) pages->page(n);
        } catch (const ReportError&) {
        }
    }
}

TEST_F(ReportFile, LoadingADamagedFileInThePreviewShowsTheMessageAndKeepsThePages) {
    const QString path = write(saved().left(300), u"Отчёт.trp"_s);
    MessageRecorder messages;
    whilePreviewed(holder->QuickRep1, [&](Preview* preview) {
        preview->showPage(1);
        EXPECT_FALSE(kit::ui::guarded([&] { preview->loadFrom(path); }));
        EXPECT_EQ(preview->statusText(), u"Page 2 of 2"_s);
    });
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].kind, kit::ui::MessageKind::Error);
    EXPECT_EQ(messages.texts()[0], u"Файл «Отчёт.trp» не открыт как отчёт: файл обрезан или повреждён."_s);
}

}  // namespace
