#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "kit/report/Pages.h"

namespace kit::report {

// A report file that cannot be written or read, or a printer that refuses, in the words the
// clerk is shown.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Saved pages in the engine's own format: a versioned header that says what the file holds
// and in which units, then one record per font and per page, each with its length, so that a
// reader skips what a later version adds. Reading trusts nothing: every count and length is
// checked against what is left of the file, and every value against its range.
namespace reportfile {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr qint64 kMaxFileBytes = qint64(512) << 20;
// What one page can show, and far more than any report lays out on one; a page beyond it is
// damage, refused before it costs the loading or the painting more than a page's work.
inline constexpr int kMaxRunsPerPage = 4096;
inline constexpr int kMaxFramesPerPage = 4096;
inline constexpr int kMaxTextPerPage = 32768;  // characters
inline constexpr int kMaxWrappedRunsPerPage = 1024;

// Told how far reading has got, in percent, after every megabyte read and every megabyte
// checked; false stops the reading.
using Progress = std::function<bool(int percent)>;

// Writes all pages to the file, replacing it only once the whole file is written.
void save(const QString& path, Pages& pages);
QByteArray encode(Pages& pages);

// The pages of a file, checked whole when it is read and decoded one by one when shown.
class FilePages : public Pages {
public:
    int count() const override { return int(offsets_.size()); }
    Page page(int n) override;

private:
    friend std::unique_ptr<FilePages> decode(const QByteArray& bytes, const Progress& progress);
    QByteArray bytes_;
    std::vector<qsizetype> offsets_;  // of each page record's payload
    std::vector<Font> fonts_;
};

// Throws ReportError saying what is wrong with the file; nothing when the progress stopped it.
std::unique_ptr<FilePages> load(const QString& path, const Progress& progress = {});
// The same on bytes; the text says what is wrong, without a file name.
std::unique_ptr<FilePages> decode(const QByteArray& bytes, const Progress& progress = {});

}  // namespace reportfile

}  // namespace kit::report
