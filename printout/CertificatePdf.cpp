/*
 * Lays a calibration certificate out as a list of unsplit blocks, spreads them over A4 pages and
 * paints them into a PDF. TCertificateLayout measures each title, heading, field and table row as
 * it is added and stores a closure that paints it later at a given height. Pages then assigns the
 * blocks to pages, so the page count is known before the first footer is drawn. The closures hold
 * the layout's address and Pages returns pointers into its block list: add every block first, then
 * keep the layout in place until the last one is drawn.
 */
#include "printout/CertificatePdf.h"

#include "printout/DrawingApplication.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Resolution = 300; // dots per inch of the page's coordinates
constexpr int TitlePoints = 15;
constexpr int HeadingPoints = 12;
constexpr int TextPoints = 10;
constexpr int EnglishPoints = 8;
constexpr double LabelColumnShare = 0.40;
const QColor EnglishColour(90, 90, 90);

QString Text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// One piece of the page that is not split: a title, a field, a table row.
struct TBlock {
    // In the writer's dots and with the block's own spacing included, since Pages stacks the
    // blocks without adding any.
    int Height = 0;
    // Paints the block with its upper edge at top. It has to stay within Height, because the next
    // block starts right there.
    std::function<void(QPainter &, int top)> Draw;
    bool KeepWithNext = false; // a heading stays with what it heads
};

class TCertificateLayout {
public:
    // The writer is kept by reference and must outlive the layout; width is the printable width in
    // the writer's dots.
    TCertificateLayout(QPdfWriter &writer, int width) : Writer(writer), Width(width)
    {
        Regular = FontOf(TextPoints, false, false);
        Bold = FontOf(TextPoints, true, false);
        English = FontOf(EnglishPoints, false, true);
        // A third of a text line is the unit of spacing between blocks and the padding of table
        // cells, so both follow the font's size.
        Gap = Metrics(Regular).lineSpacing() / 3;
        ValueColumn = static_cast<int>(Width * LabelColumnShare);
    }

    void Title(const QString &czech, const QString &english)
    {
        const QFont title = FontOf(TitlePoints, true, false);
        const QFont subtitle = FontOf(TextPoints, false, true);
        const int titleHeight = Metrics(title).lineSpacing();
        const int height = titleHeight + Metrics(subtitle).lineSpacing() + 2 * Gap;
        // Fonts, texts and heights are captured by value: the locals and the caller's strings are
        // gone by the time the block is drawn.
        Blocks.push_back({height, [=, this](QPainter &painter, int top) {
                              DrawLine(painter, title, Qt::black, 0, top, czech);
                              DrawLine(painter, subtitle, EnglishColour, 0, top + titleHeight, english);
                          }});
    }

    void Heading(const QString &czech, const QString &english)
    {
        const QFont heading = FontOf(HeadingPoints, true, false);
        const int headingHeight = Metrics(heading).lineSpacing();
        // Two gaps above set the heading off from what came before. The one below holds the rule,
        // drawn half a gap above the block's lower edge.
        const int height = 2 * Gap + headingHeight + Metrics(English).lineSpacing() + Gap;
        Blocks.push_back({height,
                          [=, this](QPainter &painter, int top) {
                              DrawLine(painter, heading, Qt::black, 0, top + 2 * Gap, czech);
                              DrawLine(painter, English, EnglishColour, 0, top + 2 * Gap + headingHeight,
                                       english);
                              painter.drawLine(0, top + height - Gap / 2, Width, top + height - Gap / 2);
                          },
                          true});
    }

    void Field(const TReportRow &row)
    {
        const QString label = Text(row.Label);
        const QString english = Text(row.English);
        const QString value = Text(row.Value);
        const int valueWidth = Width - ValueColumn;
        const int labelHeight = Metrics(Bold).lineSpacing() + Metrics(English).lineSpacing();
        const int valueHeight = WrappedHeight(Regular, valueWidth, value);
        // The taller side decides: the two label lines on the left or the wrapped value on the
        // right. Only the value wraps.
        const int height = std::max(labelHeight, valueHeight) + Gap;
        Blocks.push_back({height, [=, this](QPainter &painter, int top) {
                              DrawLine(painter, Bold, Qt::black, 0, top, label);
                              DrawLine(painter, English, EnglishColour, 0, top + Metrics(Bold).lineSpacing(),
                                       english);
                              painter.setFont(Regular);
                              painter.drawText(QRect(ValueColumn, top, valueWidth, valueHeight),
                                               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, value);
                          }});
    }

    // Adds one block for the header and one for each row, so a long table can break between rows.
    // The header is kept with the first row and is not repeated on the following pages.
    void Table(const TCertificateTable &table)
    {
        const int columns = static_cast<int>(table.Columns.size());
        const int padding = Gap;
        const std::vector<int> left = ColumnStarts(table, padding);
        // ColumnStarts returns one entry more than there are columns, so left[c + 1] exists for
        // the last column too.
        const auto cellWidth = [left](int c) { return left[c + 1] - left[c]; };
        // A heading wraps within its column: the columns are as wide as their values need.
        int headerHeight = 0;
        for (int c = 0; c < columns; ++c)
            headerHeight = std::max(
                headerHeight,
                WrappedHeight(Bold, cellWidth(c) - 2 * padding, Text(table.Columns[c].Label)) +
                    WrappedHeight(English, cellWidth(c) - 2 * padding, Text(table.Columns[c].English)));
        headerHeight += 2 * padding;
        // Capturing the reference `table` by value copies the whole table, so the block no longer
        // depends on the certificate section it came from.
        Blocks.push_back({headerHeight,
                          [=, this](QPainter &painter, int top) {
                              painter.fillRect(QRect(0, top, Width, headerHeight), QColor(235, 235, 235));
                              for (int c = 0; c < columns; ++c) {
                                  const int width = cellWidth(c) - 2 * padding;
                                  const QString label = Text(table.Columns[c].Label);
                                  // Measured again for each column, because the English text
                                  // starts where this column's own label ends, and labels may wrap
                                  // to different numbers of lines.
                                  const int labelHeight = WrappedHeight(Bold, width, label);
                                  painter.setFont(Bold);
                                  painter.drawText(
                                      QRect(left[c] + padding, top + padding, width, labelHeight),
                                      Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label);
                                  painter.setFont(English);
                                  painter.setPen(EnglishColour);
                                  painter.drawText(QRect(left[c] + padding, top + padding + labelHeight,
                                                         width, headerHeight - labelHeight),
                                                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                                   Text(table.Columns[c].English));
                                  // The next label, the frame and the rows set no colour of their
                                  // own and expect a black pen.
                                  painter.setPen(Qt::black);
                              }
                              painter.drawRect(QRect(0, top, Width, headerHeight));
                          },
                          true});
        for (const std::vector<std::string> &row : table.Rows) {
            int rowHeight = 0;
            // A row shorter than the header leaves its last cells blank; values beyond the last
            // column are left out, here and in the drawing below.
            for (int c = 0; c < columns && c < static_cast<int>(row.size()); ++c)
                rowHeight =
                    std::max(rowHeight, WrappedHeight(Regular, cellWidth(c) - 2 * padding, Text(row[c])));
            rowHeight += 2 * padding;
            Blocks.push_back({rowHeight, [=, this](QPainter &painter, int top) {
                                  painter.setFont(Regular);
                                  for (int c = 0; c < columns && c < static_cast<int>(row.size()); ++c)
                                      painter.drawText(
                                          QRect(left[c] + padding, top + padding, cellWidth(c) - 2 * padding,
                                                rowHeight - 2 * padding),
                                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, Text(row[c]));
                                  painter.drawRect(QRect(0, top, Width, rowHeight));
                              }});
        }
    }

    // Places the blocks on pages of the height, a block that heads the next never last on a page.
    std::vector<std::vector<std::pair<const TBlock *, int>>> Pages(int pageHeight) const
    {
        std::vector<std::vector<std::pair<const TBlock *, int>>> pages(1);
        int y = 0;
        for (std::size_t b = 0; b < Blocks.size(); ++b) {
            // A block kept with the next one needs room for the whole chain. A heading of 150
            // dots, a table header of 120 and a first row of 60 need 330 together, so at y = 2900
            // on a page of 3100 all three go to the next page.
            int needed = Blocks[b].Height;
            for (std::size_t next = b; Blocks[next].KeepWithNext && next + 1 < Blocks.size(); ++next)
                needed += Blocks[next + 1].Height;
            // On a page that is still empty the block is placed whatever its height, so one higher
            // than the page does not leave a blank page before it.
            if (y > 0 && y + needed > pageHeight) {
                pages.emplace_back();
                y = 0;
            }
            pages.back().emplace_back(&Blocks[b], y);
            y += Blocks[b].Height;
        }
        return pages;
    }

    // Each column as wide as its widest text, the spare width shared out evenly; the last start
    // is the table's right edge.
    std::vector<int> ColumnStarts(const TCertificateTable &table, int padding) const
    {
        // There must be at least one column, since the spare width is divided by their number.
        const std::size_t columns = table.Columns.size();
        std::vector<int> natural(columns, 0);
        for (std::size_t c = 0; c < columns; ++c) {
            // A heading needs its longest word; its lines wrap.
            for (const auto &[font, text] : {std::pair{&Bold, Text(table.Columns[c].Label)},
                                             std::pair{&English, Text(table.Columns[c].English)}})
                for (const QString &word : text.split(QLatin1Char(' ')))
                    natural[c] = std::max(natural[c], Metrics(*font).horizontalAdvance(word));
            for (const std::vector<std::string> &row : table.Rows)
                if (c < row.size())
                    for (const QString &line : Text(row[c]).split(QLatin1Char('\n')))
                        natural[c] = std::max(natural[c], Metrics(Regular).horizontalAdvance(line));
            // Adds the padding on both sides, which Table takes off the cell width again, and one
            // dot more.
            natural[c] += 2 * padding + 1;
        }
        int total = 0;
        for (const int width : natural)
            total += width;
        // For a width of 2000 and columns of 300, 500 and 400 the spare is 800 / 3 = 266, and the
        // starts are 0, 566, 1332 and 1998. Where the columns need more than the width, the spare
        // is negative and each column gives up the same amount.
        const int spare = (Width - total) / static_cast<int>(columns);
        std::vector<int> starts{0};
        for (std::size_t c = 0; c < columns; ++c)
            starts.push_back(starts.back() + natural[c] + spare);
        // The last column takes what the integer division dropped, in the example 1998 becomes
        // 2000, so that the cells end at the table's frame.
        starts.back() = Width;
        return starts;
    }

    // One line of the small font with two gaps. WriteCertificatePdf takes this off the page height
    // before it asks for the pages.
    int FooterHeight() const { return Metrics(English).lineSpacing() + 2 * Gap; }
    const QFont &FooterFont() const { return English; }

private:
    QFont FontOf(int points, bool bold, bool italic) const
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(points);
        font.setBold(bold);
        font.setItalic(italic);
        // No ligatures: the text must come out of the PDF letter for letter ("Offset", not "Oﬀset").
        font.setStyleStrategy(QFont::PreferNoShaping);
        return font;
    }

    // Measures for the writer and not for a screen: at 300 dots per inch 10 points are about 42
    // dots, and screen metrics would make the blocks far too low.
    QFontMetrics Metrics(const QFont &font) const { return QFontMetrics(font, &Writer); }

    // The rectangle is so high (1 << 20 dots) that only the width limits the text. Drawing has to
    // use the same font and width, or the text may break into more lines than the block has room
    // for.
    int WrappedHeight(const QFont &font, int width, const QString &text) const
    {
        return Metrics(font).boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height();
    }

    void DrawLine(QPainter &painter, const QFont &font, const QColor &colour, int left, int top,
                  const QString &text) const
    {
        painter.setFont(font);
        painter.setPen(colour);
        // drawText takes the baseline, so the ascent is added to get there from the line's upper
        // edge.
        painter.drawText(left, top + Metrics(font).ascent(), text);
        // Table text, frames and the heading's rule are drawn with whatever pen is set, so black
        // is put back after each coloured line.
        painter.setPen(Qt::black);
    }

    // Serves only as the device for font metrics; painting goes through the painter handed to
    // Draw.
    QPdfWriter &Writer;
    int Width;
    QFont Regular, Bold, English;
    int Gap = 0;
    int ValueColumn = 0;
    std::vector<TBlock> Blocks;
};

} // namespace

QString PdfStringSafe(const QString &text)
{
    // Qt writes the document's Info strings as UTF-16 and escapes only the parentheses and the
    // backslash: a code unit with a CR or LF byte ("č" is 01 0D) would stand raw in the string,
    // where a reader takes it for a line end. Such a letter goes in its decomposed form ("c" and
    // the combining caron), which reads the same; Qt writes the XMP title from the same text.
    const auto unsafe = [](QChar c) {
        const unsigned low = c.unicode() & 0xFFu, high = c.unicode() >> 8;
        return low == 0x0A || low == 0x0D || high == 0x0A || high == 0x0D;
    };
    QString safe;
    for (const QChar c : text) {
        if (!unsafe(c)) {
            safe += c;
            continue;
        }
        // "č" becomes U+0063 and U+030C, neither of which has a CR or LF byte.
        const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
        // The decomposed form is checked as well. U+0A05 has 0x0A as its high byte and no
        // decomposition, so it becomes U+FFFD, and so does a line break itself.
        safe += std::any_of(decomposed.begin(), decomposed.end(), unsafe) ? QChar(QChar::ReplacementCharacter)
                                                                          : decomposed;
    }
    return safe;
}

namespace {

} // namespace

bool WriteCertificatePdf(const std::string &path, const TCalibrationCertificate &certificate,
                         char decimalSeparator, std::string &error)
{
    // Declared first and so destroyed last, after the fonts and the painter that need an
    // application. Null where the program already has one.
    const auto application = ApplicationForDrawing();
    const QString file = QString::fromStdString(path);
    {
        // The inner scope destroys the writer before the file is examined below, so that the check
        // sees the finished file.
        QPdfWriter writer(file);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 15, 20, 15), QPageLayout::Millimeter);
        // Page size, margins and resolution are set before the painter begins, since the viewport
        // that gives the layout its width and height is computed from them.
        writer.setResolution(Resolution);
        writer.setTitle(PdfStringSafe(Text(CertificateTitle(certificate.Number))));
        writer.setCreator(PdfStringSafe(Text(certificate.Software)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            error = path + ": nelze zapsat";
            return false;
        }
        const QRect page = painter.viewport();
        TCertificateLayout layout(writer, page.width());
        layout.Title(Text(ReportTitle), QString::fromUtf8(CertificateEnglishTitle));
        layout.Field({"Číslo protokolu", "Certificate number", certificate.Number});
        for (const TCertificateSection &section : CertificateSections(certificate, decimalSeparator)) {
            layout.Heading(Text(section.Heading), Text(section.English));
            for (const TReportRow &field : section.Fields)
                layout.Field(field);
            if (section.Table)
                layout.Table(*section.Table);
        }
        const int footer = layout.FooterHeight();
        // The footer's strip is taken off first, so a block that fits the remaining height stays
        // clear of the page line.
        const auto pages = layout.Pages(page.height() - footer);
        for (std::size_t p = 0; p < pages.size(); ++p) {
            // The writer starts with its first page open; a call before page one would leave an
            // empty sheet in front.
            if (p > 0)
                writer.newPage();
            for (const auto &[block, top] : pages[p])
                block->Draw(painter, top);
            painter.setFont(layout.FooterFont());
            painter.drawText(QRect(0, page.height() - footer, page.width(), footer),
                             Qt::AlignRight | Qt::AlignBottom,
                             Text(CertificatePageLine(certificate.Number, static_cast<int>(p) + 1,
                                                      static_cast<int>(pages.size()))));
        }
        // Ended by hand because the painter's destructor would finish the document without telling
        // whether that worked.
        if (!painter.end()) {
            error = path + ": nelze zapsat";
            return false;
        }
    }
    // The writer reports no failure to open its file; the file tells.
    if (!QFile::exists(file) || QFile(file).size() == 0) {
        error = path + ": nelze zapsat";
        return false;
    }
    return true;
}
