/*
 * Reads a certificate's fields from any source of texts and sorts them into details, settings,
 * missing keys and the first invalid field. CertificateFields is the single table of keys;
 * ReadCertificateFields walks it, asks the source for each text and picks the target by key.
 * Checks that need several fields together, such as the reference's uncertainty and its
 * completeness, wait until the walk is over. Errors do not stop the reading, so Details and
 * Settings are fit for use only when both Missing and Invalid are empty.
 */
#include "calibration/CertificateFields.h"

#include "abi/TranslationMark.h"
#include "platform/DecimalText.h"

#include <algorithm>
#include <cmath>

namespace {

// Takes a copy so that the comma can be replaced: "0,05" and "0.05" give the same number. Because
// each comma becomes a point, a comma cannot serve as a thousands separator.
std::optional<double> Number(std::string text)
{
    std::replace(text.begin(), text.end(), ',', '.');
    return ParseDecimal(text, '.');
}

bool Named(const std::string &key, const char *name)
{
    return key == name;
}

} // namespace

// Built on the first call and kept for the whole run, so references to its entries stay valid. The
// order is also the order in which the source is asked and missing keys are listed. A new key
// needs a matching branch in ReadCertificateFields as well, or its text is dropped without an
// error.
const std::vector<TCertificateField> &CertificateFields()
{
    static const std::vector<TCertificateField> fields{
        {"laboratory", KV_TRANSLATE_NOOP("CertificateFields", "Laboratoř"), true},
        {"laboratory-address", KV_TRANSLATE_NOOP("CertificateFields", "Adresa laboratoře"), true},
        {"place", KV_TRANSLATE_NOOP("CertificateFields", "Místo kalibrace"), true},
        {"authorised", KV_TRANSLATE_NOOP("CertificateFields", "Schválil"), true},
        {"authorised-role", KV_TRANSLATE_NOOP("CertificateFields", "Funkce schvalujícího"), true},
        {"tolerance", KV_TRANSLATE_NOOP("CertificateFields", "Tolerance"), false},
        {"decision-rule", KV_TRANSLATE_NOOP("CertificateFields", "Rozhodovací pravidlo"), false},
        {"points", KV_TRANSLATE_NOOP("CertificateFields", "Kontrolní body"), false},
        {"samples", KV_TRANSLATE_NOOP("CertificateFields", "Počet čtení"), false},
        {"temperature-coefficient", KV_TRANSLATE_NOOP("CertificateFields", "Teplotní součinitel"), false},
        {"technician", nullptr, true},
        {"customer", nullptr, true},
        {"tag", nullptr, false},
        {"deviations", nullptr, false},
        {"ambient", nullptr, true},
        {"humidity", nullptr, true},
        {"reference", nullptr, false},
        {"reference-serial", nullptr, false},
        {"reference-certificate", nullptr, false},
        {"reference-issuer", nullptr, false},
        {"reference-due", nullptr, false},
        {"reference-uncertainty-percent", nullptr, false},
        {"reference-uncertainty-absolute", nullptr, false},
        {"reference-k", nullptr, false},
    };
    return fields;
}

TCertificateInput ReadCertificateFields(const TFieldSource &source)
{
    TCertificateInput input;
    // These are references into the result, so storing through them fills the input that is
    // returned.
    TCertificateDetails &details = input.Details;
    TCertificateSettings &settings = input.Settings;
    TReferenceInstrument &reference = details.Reference;
    // Held back until the walk ends, because the three together make one uncertainty and any of
    // them may be absent.
    std::optional<double> percent, absolute, coverage;
    // Keeps the first error only; later calls change nothing. Callers may thus report a failure
    // again without overwriting the more exact reason.
    const auto invalid = [&](const std::string &key, const char *why) {
        if (!input.Invalid.empty())
            return;
        input.Invalid = key + ": " + why;
        input.InvalidKey = key;
    };
    // Both limits are allowed values. On failure it records the error and returns nothing, so the
    // caller leaves the setting at its default.
    const auto number = [&](const std::string &key, const std::string &text, double lowest, double highest) {
        const auto value = Number(text);
        if (!value || *value < lowest || *value > highest) {
            invalid(key, "not a number in its range");
            return std::optional<double>();
        }
        return value;
    };
    for (const TCertificateField &field : CertificateFields()) {
        const std::string key = field.Key;
        const std::string text = source(field);
        // An empty text counts as not given: it is never parsed, so it can be missing but not
        // invalid, and an optional setting keeps its default.
        if (text.empty()) {
            if (field.Required)
                input.Missing.push_back(key);
            continue;
        }
        // Fields taken over as they are, without a check of their content; the due date is checked
        // after the loop. The pointers lead into the result, so one assignment serves them all.
        const std::pair<const char *, std::string *> texts[] = {
            {"laboratory", &settings.Laboratory},
            {"laboratory-address", &settings.LaboratoryAddress},
            {"place", &settings.Place},
            {"authorised", &settings.AuthorisedName},
            {"authorised-role", &settings.AuthorisedRole},
            {"technician", &details.Technician},
            {"customer", &details.Customer},
            {"tag", &details.ModuleTag},
            {"deviations", &details.Deviations},
            {"reference", &reference.Name},
            {"reference-serial", &reference.SerialNumber},
            {"reference-certificate", &reference.Certificate},
            {"reference-issuer", &reference.Issuer},
            {"reference-due", &reference.DueDate},
        };
        const auto plain = std::find_if(std::begin(texts), std::end(texts),
                                        [&](const auto &entry) { return Named(key, entry.first); });
        if (plain != std::end(texts)) {
            *plain->second = text;
            continue;
        }
        if (key == "tolerance") {
            // The lower limit is just above zero, so a tolerance of 0 is refused as invalid.
            if (const auto value = number(key, text, 1e-6, 100.0))
                settings.TolerancePercent = *value;
        } else if (key == "decision-rule") {
            if (const auto rule = ParseDecisionRule(text))
                settings.Rule = *rule;
            else
                invalid(key, "simple or guarded");
        } else if (key == "points") {
            if (const auto points = ParseTestPoints(text))
                settings.TestPoints = *points;
            else
                invalid(key,
                        "ascending % of span from 0 to 100 with a point between, for example 0;25;50;75;100");
        } else if (key == "samples") {
            // The number must also be whole: "10" is taken, while "2.5" passes the range check and
            // fails here. When number() has already recorded an error, the second call to
            // invalid() has no effect.
            if (const auto value = number(key, text, 1, MostPointSamples);
                value && *value == std::floor(*value))
                settings.Samples = static_cast<int>(*value);
            else
                invalid(key, "a whole number of readings");
        } else if (key == "temperature-coefficient") {
            if (const auto value = number(key, text, 0.0, 100.0))
                settings.TemperatureCoefficient = *value;
        } else if (key == "ambient") {
            // Assigned even on failure, which leaves the temperature empty next to the recorded
            // error.
            details.Temperature = number(key, text, -50.0, 100.0);
        } else if (key == "humidity") {
            details.Humidity = number(key, text, 0.0, 100.0);
        } else if (key == "reference-uncertainty-percent") {
            percent = number(key, text, 0.0, 100.0);
        } else if (key == "reference-uncertainty-absolute") {
            absolute = number(key, text, 0.0, 1000.0);
        } else if (key == "reference-k") {
            coverage = number(key, text, 1.0, 10.0);
        }
    }
    // Runs after the loop, so an error in another field is reported before a bad date, even if
    // that field comes later in the table.
    if (!reference.DueDate.empty() && !IsIsoDate(reference.DueDate))
        invalid("reference-due", "a date YYYY-MM-DD");
    // One of the two parts is enough and the other counts as zero: an absolute part of 0.002 alone
    // gives 0 %, 0.002 and a coverage factor of 2. A coverage factor given alone makes no
    // uncertainty.
    if (percent || absolute)
        reference.Uncertainty =
            TReferenceUncertainty{percent.value_or(0.0), absolute.value_or(0.0), coverage.value_or(2.0)};
    // Must follow the step above, since it asks whether an uncertainty was made. Either part
    // satisfies it, but when both are absent only the percent key is listed as missing. Without a
    // reference name none of these fields is demanded.
    if (!reference.Name.empty()) {
        const std::pair<const char *, bool> needed[] = {
            {"reference-serial", !reference.SerialNumber.empty()},
            {"reference-certificate", !reference.Certificate.empty()},
            {"reference-issuer", !reference.Issuer.empty()},
            {"reference-due", !reference.DueDate.empty()},
            {"reference-uncertainty-percent", reference.Uncertainty.has_value()},
        };
        for (const auto &[key, given] : needed)
            if (!given)
                input.Missing.push_back(key);
    }
    return input;
}
