/*
 * Draws a calibration report as text onto an A4 PDF page with QPainter. A single y, in the
 * writer's 300 dpi units, runs down the page: the row lambda draws a bold label and its value on
 * that baseline and then advances it. The order of the calls is therefore the order on the page,
 * and nothing starts a second page.
 */
#include "ui/calibration/CalibrationReportPdf.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

constexpr int Resolution = 300; // dots per inch of the page's coordinates
constexpr int TitlePoints = 16;
constexpr int TextPoints = 11;
constexpr double LabelColumnShare = 0.38;

QString Text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

QString HexByte(std::uint8_t byte)
{
    // Two digits, zero-filled and in capitals: 10 gives "0A".
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

bool WriteCalibrationReportPdf(const QString &path, const TCalibrationReport &report, char decimalSeparator)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setResolution(Resolution);
    writer.setTitle(QCoreApplication::translate("CalibrationReport", ReportTitle));
    writer.setCreator(QStringLiteral("Ostracfg"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;

    const int width = painter.viewport().width();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(TitlePoints);
    font.setBold(true);
    painter.setFont(font);
    // drawText takes y as the baseline, so starting at the ascent puts the top of the title at the
    // top margin.
    int y = QFontMetrics(font, &writer).ascent();
    painter.drawText(0, y, QCoreApplication::translate("CalibrationReport", ReportTitle));
    y += QFontMetrics(font, &writer).lineSpacing();

    font.setPointSize(TextPoints);
    // Measured against the writer, since metrics for the screen's resolution would not match the
    // page's units.
    const QFontMetrics metrics(font, &writer);
    // A quarter more than the font's spacing, in whole units: 46 gives 230 / 4 = 57.
    const int line = metrics.lineSpacing() * 5 / 4;
    const int valueColumn = static_cast<int>(width * LabelColumnShare);
    const auto row = [&](const QString &label, const QString &value) {
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(0, y, label);
        font.setBold(false);
        painter.setFont(font);
        painter.drawText(valueColumn, y, value);
        y += line;
    };

    y += line;
    for (const TReportRow &reportRow : CalibrationReportRows(report, decimalSeparator))
        row(Text(reportRow.Label), Text(reportRow.Value));

    y += line;
    row(QCoreApplication::translate("CalibrationReportPdf", "Blok / adresa"),
        QCoreApplication::translate("CalibrationReportPdf", "Bajt"));
    for (const TReportByte &byte : ReportBytes(report))
        row(QStringLiteral("%1 / %2").arg(byte.Block).arg(byte.Address), HexByte(byte.Value));

    y += 2 * line;
    row(QCoreApplication::translate("CalibrationReportPdf", "Kalibraci provedl"),
        QStringLiteral("...................................."));
    return painter.end();
}
