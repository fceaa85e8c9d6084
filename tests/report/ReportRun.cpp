#include "ReportRun.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QTimer>

#include "kit/report/Pages.h"
#include "kit/report/Preview.h"
#include "kit/report/Report.h"

void whilePreviewed(kit::Report* report, const std::function<void(kit::report::Preview*)>& steps) {
    bool ran = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        kit::report::Preview* preview = report->preview();
        if (ran || !preview || !preview->pages()) return;
        ran = true;
        poll.stop();
        steps(preview);
        if (report->preview()) report->preview()->close();
    });
    poll.start();
    report->start();
    EXPECT_TRUE(ran) << "the preview never showed its first page";
}

void printToPdf(kit::Report* report, const QString& path) {
    report->printer().setOutputFormat(QPrinter::PdfFormat);
    report->printer().setOutputFileName(path);
    whilePreviewed(report, [](kit::report::Preview* preview) { EXPECT_TRUE(preview->print()); });
}
