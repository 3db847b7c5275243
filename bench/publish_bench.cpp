// Publishing a book made by our own import of a real-size document as an HTML folder with the
// mobile version, with zoom on (the book's default largest zoom, 5: the document goes into the book
// for sharp zoom) and off (largest zoom 1), both in the same run, against what a user would do
// instead to get the same files: "cp -r" of the work folder plus the same pictures (thumbnail and
// the two mobile pictures of every page) made from the PDF with pdftoppm, the fastest common tool
// for it, run as one process per page range on as many cores as publishing uses, plus, with zoom
// on, a copy of the document.
//
// The document is what LibreOffice makes of a long text with pictures (the license texts every
// Debian system carries, and photo-like pictures drawn here), about 300 pages (TOVEX_BENCH_PAGES
// sets another count); it is converted as the program's office import does.
//
// Counters: "on_s" / "off_s" and "on_MB" / "off_MB" are our time and the published folder's size
// with zoom on and off, "time_on_vs_off" and "size_on_vs_off" their ratios; "baseline_s" is the
// user's way with zoom on, "vs_baseline" our zoom-on time divided by it; "pages" the page count.
// TOVEX_BENCH_BOOK names a folder to copy the zoom-on book into afterwards, for the browser
// benchmarks (tests/browser/first_page_bench.js, zoom_bench.js) to read a book made from a real
// document. TOVEX_BENCH_SCANS=n makes the document n pages of 600 dpi colour scans instead (pages
// of several MB each, as a scanner's PDF holds them).
#include "common/folders.h"
#include "engine/import/office_print.h"
#include "engine/publish/publish_thread.h"
#include "imported_book.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

int wantedPages()
{
    const char *value = std::getenv("TOVEX_BENCH_PAGES");
    const int pages = value ? std::atoi(value) : 0;
    return pages > 0 ? pages : 300;
}

void run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed");
}

QString output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A photo-like picture: soft light patches over a gradient, with fine grain.
void drawPicture(const QString &path, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(1200, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 90, 230));
    sky.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 160, 90));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int k = 0; k < 40; ++k) {
        const QPointF centre(random.bounded(1200), random.bounded(800));
        QRadialGradient patch(centre, 40 + random.bounded(200));
        patch.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), int(random.bounded(255)), 255, 170));
        patch.setColorAt(1, QColor(0, 0, 0, 0));
        painter.setBrush(patch);
        painter.drawEllipse(centre, 260, 260);
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.bounded(25)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                           std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    if (!image.save(path, "JPEG", 85))
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A long text with pictures, as LibreOffice makes a PDF of it: chapters of the license texts with a
// picture every few paragraphs, about `pages` pages.
QString makeLongDocument(const QDir &dir, int pages)
{
    QStringList paragraphs;
    for (const char *name : {"GPL-3", "GFDL-1.3", "Apache-2.0", "MPL-2.0", "LGPL-2.1", "Artistic"}) {
        QFile file(QStringLiteral("/usr/share/common-licenses/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.fileName().toStdString());
        for (const QString &paragraph :
             QString::fromUtf8(file.readAll()).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
            if (!paragraph.trimmed().isEmpty())
                paragraphs << paragraph.simplified().toHtmlEscaped();
    }
    constexpr int Pictures = 6;
    for (int k = 0; k < Pictures; ++k)
        drawPicture(dir.filePath(QStringLiteral("picture%1.jpg").arg(k)), quint32(k + 1));
    // 28 paragraphs with three pictures make about 3.4 pages of this text.
    const int chapters = int(std::ceil(pages / 3.4));
    QString html =
        QStringLiteral("<html><head><meta charset=\"utf-8\"><style>body{font-family:\"DejaVu Serif\";font-size:11pt}"
                       "h1{font-size:18pt}</style></head><body>\n");
    int next = 0;
    for (int chapter = 1; chapter <= chapters; ++chapter) {
        html += QStringLiteral("<h1>Chapter %1</h1>\n").arg(chapter);
        for (int n = 0; n < 28; ++n, ++next) {
            html += QStringLiteral("<p>%1</p>\n").arg(paragraphs[next % paragraphs.size()]);
            if (n % 9 == 4)
                html += QStringLiteral("<p><img src=\"picture%1.jpg\" width=\"480\" height=\"320\"></p>\n")
                            .arg(next % Pictures);
        }
    }
    html += QStringLiteral("</body></html>\n");
    const QString source = dir.filePath(QStringLiteral("long.html"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0)
        throw std::runtime_error("cannot write " + source.toStdString());
    file.close();
    const QString office = OfficeConverterPath();
    if (office.isEmpty())
        throw std::runtime_error("LibreOffice (soffice) is not installed");
    run(office, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("office-profile")),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf:writer_pdf_Export"),
                 QStringLiteral("--outdir"), dir.path(), source});
    return dir.filePath(QStringLiteral("long.pdf"));
}

// n pages of A4 scanned at 600 dpi, each a JPEG of a page of text lines on paper with grain, as a
// scanner stores them (one picture a page, the JPEG bytes kept as they are).
QString makeScanDocument(const QDir &dir, int pages)
{
    constexpr int Width = 4960, Height = 7016; // A4 at 600 dpi
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    QByteArray kids;
    QRandomGenerator random(7);
    for (int p = 0; p < pages; ++p) {
        QImage image(Width, Height, QImage::Format_RGB32);
        image.fill(QColor(246, 243, 232));
        QPainter painter(&image);
        for (int line = 0; line < 52; ++line)
            for (int x = 600; x < Width - 600;) {
                const int word = 120 + int(random.bounded(420));
                painter.fillRect(x, 700 + line * 110, std::min(word, Width - 600 - x), 60, QColor(40, 38, 36));
                x += word + 60;
            }
        painter.end();
        for (int y = 0; y < Height; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < Width; ++x) {
                const int grain = int(random.bounded(17)) - 8;
                const QRgb c = row[x];
                row[x] = qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                              std::clamp(qBlue(c) + grain, 0, 255));
            }
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", 85))
            throw std::runtime_error("cannot encode a scan");
        const int picture = int(objects.size()) + 1;
        objects << "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(Width) + " /Height " +
                       QByteArray::number(Height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode " +
                       "/Length " + QByteArray::number(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream";
        const QByteArray content = "q 595.28 0 0 841.89 0 0 cm /S Do Q";
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /XObject << /S " +
                       QByteArray::number(picture) + " 0 R >> >> /Contents " + QByteArray::number(picture + 1) +
                       " 0 R >>";
        kids += QByteArray::number(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>";
    QByteArray pdf = "%PDF-1.4\n";
    QByteArray xref = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int i = 0; i < objects.size(); ++i) {
        xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const QByteArray xrefAt = QByteArray::number(pdf.size());
    pdf += xref + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           xrefAt + "\n%%EOF\n";
    const QString path = dir.filePath(QStringLiteral("scans.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

int pdfPages(const QString &document)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(output(QStringLiteral("pdfinfo"), {document}));
    if (!match.hasMatch())
        throw std::runtime_error("pdfinfo gives no page count");
    return match.captured(1).toInt();
}

// A work folder as our import leaves it for the document.
class WorkFolder
{
public:
    WorkFolder()
    {
        SetTempDir(m_dir.filePath(QStringLiteral("tmp")));
        const int scans = qEnvironmentVariableIntValue("TOVEX_BENCH_SCANS");
        m_document = scans > 0 ? makeScanDocument(QDir(m_dir.path()), scans)
                               : makeLongDocument(QDir(m_dir.path()), wantedPages());
        m_pages = pdfPages(m_document);
        ImportBenchPdf(m_project, m_book, m_document, m_pages);
        m_defaultZoom = m_book.zoommaxscale;
    }

    QString scratch(const QString &name) const { return m_dir.filePath(QStringLiteral("out/") + name); }

    QTemporaryDir m_dir;
    QString m_document;
    int m_pages = 0;
    TMBook m_book;
    double m_defaultZoom = 0; // the largest zoom a new book has
    TFBProject m_project;
};

WorkFolder &workFolder()
{
    static WorkFolder folder;
    return folder;
}

// cp -r of the work folder, then the thumbnails and the two mobile pictures of every page with
// pdftoppm, one process per page range on every core; with zoom, the document copied too.
double baseline(const WorkFolder &work, const QString &target, bool zoom)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    QElapsedTimer timer;
    timer.start();
    run(QStringLiteral("cp"), {QStringLiteral("-r"), GetWorkRoot(true), target});
    if (zoom)
        run(QStringLiteral("cp"), {work.m_document, target + QStringLiteral("/document.pdf")});
    const int thumbWidth = static_cast<int>(std::nearbyint(work.m_book.pagewidth * work.m_book.thumbscale));
    const int thumbHeight = static_cast<int>(std::nearbyint(work.m_book.pageheight * work.m_book.thumbscale));
    const int cores = QThread::idealThreadCount();
    const int perRange = (work.m_pages + cores - 1) / cores;
    const QList<QStringList> kinds{{QStringLiteral("-png"), QStringLiteral("-scale-to-x"), QString::number(thumbWidth),
                                    QStringLiteral("-scale-to-y"), QString::number(thumbHeight), work.m_document,
                                    target + QStringLiteral("/t")},
                                   {QStringLiteral("-jpeg"), QStringLiteral("-scale-to"), QStringLiteral("800"),
                                    work.m_document, target + QStringLiteral("/m800")},
                                   {QStringLiteral("-jpeg"), QStringLiteral("-scale-to"), QStringLiteral("1600"),
                                    work.m_document, target + QStringLiteral("/m1600")}};
    // Each kind of picture as one process per page range on every core at once.
    for (const QStringList &kind : kinds) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (int first = 1; first <= work.m_pages; first += perRange) {
            auto process = std::make_unique<QProcess>();
            process->setStandardOutputFile(QProcess::nullDevice());
            process->start(pdftoppm, QStringList{QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"),
                                                 QString::number(std::min(work.m_pages, first + perRange - 1))} +
                                         kind);
            running.push_back(std::move(process));
        }
        for (auto &process : running)
            if (!process->waitForFinished(-1) || process->exitCode() != 0)
                throw std::runtime_error("pdftoppm failed");
    }
    return timer.nsecsElapsed() / 1e9;
}

// The size of the files under folder, in megabytes.
double folderMegabytes(const QString &folder)
{
    qint64 bytes = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return double(bytes) / (1024.0 * 1024.0);
}

// Publishes the work folder's book with the largest zoom given; returns the seconds it took.
double publish(WorkFolder &work, double zoom, const QString &name)
{
    work.m_book.zoommaxscale = zoom;
    TPublishOptions options;
    options.openOutput = false;
    QElapsedTimer timer;
    timer.start();
    TPublishThread job(WindowHandle(), work.m_project, work.m_book, work.scratch(QString()), name, options);
    job.execute();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!job.errorText().isEmpty())
        throw std::runtime_error(job.errorText().toStdString());
    return seconds;
}

void BM_PublishHtmlZoomOnAndOffVsCopyAndPdftoppm(benchmark::State &state)
{
    WorkFolder &work = workFolder();
    const double defaultZoom = work.m_defaultZoom;
    double on = 0, off = 0, theirs = 0, onSize = 0, offSize = 0;
    for (auto _ : state) {
        DeleteFolder(work.scratch(QString()));
        QDir().mkpath(work.scratch(QStringLiteral("theirs")));
        try {
            on += publish(work, defaultZoom, QStringLiteral("On"));
            off += publish(work, 1, QStringLiteral("Off"));
            theirs += baseline(work, work.scratch(QStringLiteral("theirs/copy")), true);
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            return;
        }
        onSize = folderMegabytes(work.scratch(QStringLiteral("On")));
        offSize = folderMegabytes(work.scratch(QStringLiteral("Off")));
    }
    if (const QString keep = qEnvironmentVariable("TOVEX_BENCH_BOOK"); !keep.isEmpty()) {
        DeleteFolder(keep);
        if (!CopyFolder(work.scratch(QStringLiteral("On")), keep))
            state.SkipWithError("cannot copy the book to TOVEX_BENCH_BOOK");
    }
    const double n = double(state.iterations());
    state.counters["pages"] = work.m_pages;
    state.counters["largest_zoom"] = defaultZoom;
    state.counters["on_s"] = on / n;
    state.counters["off_s"] = off / n;
    state.counters["time_on_vs_off"] = on / off;
    state.counters["on_MB"] = onSize;
    state.counters["off_MB"] = offSize;
    state.counters["size_on_vs_off"] = onSize / offSize;
    state.counters["baseline_s"] = theirs / n;
    state.counters["vs_baseline"] = on / theirs;
}
BENCHMARK(BM_PublishHtmlZoomOnAndOffVsCopyAndPdftoppm)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
