/*
 * Checks that text put into a certificate PDF leaves no raw line end inside a string. A UTF-16
 * code unit with a 0D or 0A byte would do so; PdfStringSafe is tried on such letters alone, then a
 * whole certificate is written and its bytes are scanned by RawLineEndInAString.
 */
#include "printout/CertificatePdf.h"

#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// The PDF's literal strings outside its streams, each checked for a raw CR or LF, which a
// reader would take for a line end; the first such string, or "".
std::string RawLineEndInAString(const std::string &pdf)
{
    for (std::size_t at = 0; at < pdf.size(); ++at) {
        // After a d the word is the tail of endstream, not the start of a stream.
        if (pdf.compare(at, 6, "stream") == 0 && (at == 0 || pdf[at - 1] != 'd')) {
            at = pdf.find("endstream", at);
            if (at == std::string::npos)
                return "unended stream";
            // Eight on is the last letter of endstream; the loop's own step then passes it.
            at += 8;
        } else if (pdf[at] == '%') {
            // A comment runs to the line end, so a bracket inside it opens no string.
            at = pdf.find_first_of("\r\n", at);
            if (at == std::string::npos)
                break;
        } else if (pdf[at] == '(') {
            const std::size_t begin = at;
            // Balanced brackets may stand unescaped in a PDF string, so it ends where the depth is
            // back at zero. A backslash takes the next byte with it, so an escaped bracket is not
            // counted.
            for (int depth = 1; depth > 0 && ++at < pdf.size();) {
                if (pdf[at] == '\\')
                    ++at;
                else if (pdf[at] == '(')
                    ++depth;
                else if (pdf[at] == ')')
                    --depth;
                else if (pdf[at] == '\r' || pdf[at] == '\n')
                    return pdf.substr(begin, at - begin + 1);
            }
        }
    }
    return "";
}

TEST(CertificatePdfTest, NoInfoStringHoldsACodeUnitWithALineEndByte)
{
    const struct {
        const char16_t *Text, *Safe;
    } cases[] = {
        {u"Protokol č. 7", u"Protokol c\u030C. 7"}, // č is 01 0D
        {u"Ċ", u"C\u0307"},                         // 01 0A
        {u"ď ž Ř", u"ď ž Ř"},                       // 01 0F, 01 7E, 01 58
        {u"\u0D0A", u"\uFFFD"},                     // no decomposition without the byte
        {u"\u200D", u"\uFFFD"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PdfStringSafe(QString::fromUtf16(c.Text)), QString::fromUtf16(c.Safe));
}

TEST(CertificatePdfTest, ACertificateWithLettersThatWouldBreakItsTitleHasNoRawLineEnd)
{
    TemporaryFolder folder;
    TCalibrationCertificate certificate;
    certificate.Number = "ČĊ1-20270103-0001"; // a station prefix of both troublesome letters
    certificate.Software = "Ostracfg č";
    certificate.Report.TypeName = "KV-430";
    certificate.Report.Work.Record = {0, 3333, 10000, 0x83};
    const auto pdf = folder.Path() / "protokol.pdf";
    std::string error;
    ASSERT_TRUE(WriteCertificatePdf(pdf.string(), certificate, ',', error)) << error;
    std::ifstream file(pdf, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_EQ(RawLineEndInAString(bytes), "");
    // Without a title in the file the scan above could pass for want of anything to find.
    EXPECT_NE(bytes.find("/Title"), std::string::npos);
}

} // namespace
