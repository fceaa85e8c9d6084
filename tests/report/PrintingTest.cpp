// Printing as the clerk does it, through "Printer setup" and "Print": with no printer installed the
// preview says so, and a print that could not start, was refused or was cancelled leaves the report
// able to print. Through a print service of the test's own the report comes out of a real CUPS
// queue, read back with poppler as the same pages as printed to a file.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "PdfWords.h"
#include "PrintService.h"
#include "ReportRun.h"
#include "kit/report/Preview.h"
#include "kit/report/Report.h"
#include "kit/ui/Controls.h"
#include "reports/Utprinttovar.h"
#include "support/CaseName.h"
#include "support/MessageRecorder.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using kit::report::Preview;

namespace {

const QString kNoPrinter =
    u"Принтер не установлен. Чтобы напечатать отчёт в файл PDF, выберите печать в файл в окне «Printer setup»."_s;

class Printing : public ::testing::Test {
public:
    QString path(const QString& name) const { return dir.filePath(name); }

protected:
    void SetUp() override {
        kit::ui::useProgramLook();
        // Three pages of the goods report.
        for (int id = 1; id <= 80; ++id)
            store.exec(u"INSERT INTO Tovar VALUES (?, ?, 'шт.', 1, 10, 1, 10)"_s, {id, u"Изделие-%1"_s.arg(id)});
        holder = std::make_unique<Tfmprinttovar>();
    }

    kit::Report* report() const { return holder->QuickRep1; }
    static void print(Preview* preview) { preview->action(u"Print"_s)->trigger(); }

    TempStore store{TempStore::Content::Empty};
    QTemporaryDir dir;
    MessageRecorder messages;
    std::unique_ptr<Tfmprinttovar> holder;
};

// Clicks "Cancel" of the printing progress once the first page is printed.
class CancelAfterOnePage {
public:
    CancelAfterOnePage() {
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || w->windowTitle() != u"Printing progress"_s) continue;
                if (w->findChild<QProgressBar*>()->value() < 1) continue;
                w->findChild<QPushButton*>()->click();
                clicked_ = true;
            }
        });
        watch_.start(0);
    }
    bool clicked() const { return clicked_; }

private:
    QTimer watch_;
    bool clicked_ = false;
};

struct Failure {
    const char* name;
    // Prepares the first "Print" in the open preview; the message it shows, empty for none.
    std::function<void(Printing&, Preview*, std::unique_ptr<CancelAfterOnePage>&)> arrange;
    std::function<QString(const Printing&)> message;
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class AfterAFailedPrint : public Printing, public ::testing::WithParamInterface<Failure> {};

const Failure kFailures[] = {
    {"no printer installed", [](Printing&, Preview*, auto&) {}, [](const Printing&) { return kNoPrinter; }},
    {"a folder removed before printing",
     [](Printing& t, Preview* preview, auto&) {
         ASSERT_TRUE(QDir(t.path({})).mkdir(u"gone"_s));
         printerSetup(preview, [&](QPrintDialog* d) { choosePrintToFile(d, t.path(u"gone/report.pdf"_s)); });
         ASSERT_TRUE(QDir(t.path(u"gone"_s)).removeRecursively());
     },
     [](const Printing& t) { return u"Не удалось начать печать в файл «%1»"_s.arg(t.path(u"gone/report.pdf"_s)); }},
    {"cancel in the middle",
     [](Printing& t, Preview* preview, auto& cancel) {
         printerSetup(preview, [&](QPrintDialog* d) { choosePrintToFile(d, t.path(u"cancelled.pdf"_s)); });
         cancel = std::make_unique<CancelAfterOnePage>();
     },
     [](const Printing&) { return QString(); }},
};

TEST_P(AfterAFailedPrint, TheNextSetupAndPrintWork) {
    // Nothing listens on the test's print socket: no printer is installed.
    printservice::stop();
    const Failure& f = GetParam();
    const QString after = path(u"after.pdf"_s);
    whilePreviewed(report(), [&](Preview* preview) {
        std::unique_ptr<CancelAfterOnePage> cancel;
        f.arrange(*this, preview, cancel);
        ASSERT_FALSE(HasFatalFailure());
        print(preview);
        if (cancel) {
            EXPECT_TRUE(cancel->clicked()) << "the print ended before its Cancel";
        }
        cancel.reset();
        const QString said = f.message(*this);
        EXPECT_EQ(messages.texts(), said.isEmpty() ? QStringList() : QStringList{said});
        messages.clear();

        printerSetup(preview, [&](QPrintDialog* d) { choosePrintToFile(d, after); });
        EXPECT_EQ(report()->printer().outputFileName(), after) << "the setup's choice was dropped";
        print(preview);
        EXPECT_EQ(messages.texts(), QStringList());
    });
    EXPECT_EQ(readPdf(after).pages, 3);
}

INSTANTIATE_TEST_SUITE_P(Failures, AfterAFailedPrint, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return caseNameOf(info.param.name); });

constexpr int kDpi = 40;

struct CupsCase {
    const char* name;
    bool installedWhileOpen;                     // the service starts only after a first "Print" found no printer
    std::function<void(QPrintDialog*)> choices;  // none: "Print" without "Printer setup"
    QList<int> pages;                            // the report's pages that come out, in order
};

void PrintTo(const CupsCase& c, std::ostream* os) { *os << c.name; }

class PrintingThroughCups : public Printing, public ::testing::WithParamInterface<CupsCase> {};

// A PDF printed from a report is titled by the report's caption, as a viewer's title bar shows it.
TEST_F(Printing, APdfIsTitledByTheReportsCaption) {
    EXPECT_EQ(report()->caption(), u"Товар"_s);
    printToPdf(report(), path(u"goods.pdf"_s));
    QProcess info;
    info.start(u"pdfinfo"_s, {path(u"goods.pdf"_s)});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString said = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(said.startsWith(u"Title:           Товар\n"_s) || said.contains(u"\nTitle:           Товар\n"_s))
        << said.toStdString();
}

TEST_P(PrintingThroughCups, TheQueuePrintsThePagesAsTheyPrintToAFile) {
    const CupsCase& c = GetParam();
    // The same report printed to a file, as the reference.
    {
        Tfmprinttovar reference;
        printToPdf(reference.QuickRep1, path(u"file.pdf"_s));
    }
    const QList<QImage> file = renderPdf(path(u"file.pdf"_s), kDpi);
    ASSERT_EQ(file.size(), 3);

    if (c.installedWhileOpen)
        printservice::stop();
    else
        ASSERT_NO_FATAL_FAILURE(printservice::start());
    whilePreviewed(report(), [&](Preview* preview) {
        if (c.installedWhileOpen) {
            print(preview);
            EXPECT_EQ(messages.texts(), QStringList{kNoPrinter});
            messages.clear();
            ASSERT_NO_FATAL_FAILURE(printservice::start());
        }
        if (c.choices) printerSetup(preview, c.choices);
        print(preview);
        EXPECT_EQ(messages.texts(), QStringList());
    });
    EXPECT_EQ(report()->printer().outputFormat(), QPrinter::NativeFormat);
    EXPECT_EQ(report()->printer().printerName(), printservice::kQueue);
    const QStringList jobs = printservice::finishedJobs();
    ASSERT_EQ(jobs.size(), 1);
    // The queue names the job after the report's caption; cups-pdf writes its bytes in octal.
    QStringList bytes;
    for (const char b : report()->caption().toUtf8()) bytes.append(QString::number(uchar(b), 8));
    EXPECT_TRUE(QFileInfo(jobs[0]).fileName().startsWith(bytes.join(u'_') + u"-job_"_s)) << jobs[0].toStdString();
    // Read back as drawn pages: cups-pdf's Ghostscript keeps the characters of only some of the
    // glyphs, so the text is no measure. Each page looks as its page of the file, on A4, and
    // unlike the other pages.
    const QList<QImage> printed = renderPdf(jobs[0], kDpi);
    ASSERT_EQ(printed.size(), c.pages.size());
    for (int n = 0; n < printed.size(); ++n) {
        EXPECT_EQ(printed[n].size(), file[0].size()) << "page " << n + 1;
        for (int k = 0; k < file.size(); ++k) {
            const double difference = meanDifference(printed[n], file[k]);
            // A page differs from itself by a few levels of grey at the glyphs' edges, from
            // another page by twenty and more.
            if (k == c.pages[n])
                EXPECT_LT(difference, 6) << "printed page " << n + 1 << " is not page " << k + 1;
            else
                EXPECT_GT(difference, 12) << "printed page " << n + 1 << " looks like page " << k + 1;
        }
    }
}

const CupsCase kCupsCases[] = {
    {"print without setup on the default printer", false, {}, {0, 1, 2}},
    {"pages 2 to 3 twice", false, [](QPrintDialog* d) { choosePagesAndCopies(d, 2, 3, 2); }, {1, 2, 1, 2}},
    {"a printer installed while the preview is open", true, {}, {0, 1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Queue, PrintingThroughCups, ::testing::ValuesIn(kCupsCases),
                         [](const auto& info) { return caseNameOf(info.param.name); });

}  // namespace
