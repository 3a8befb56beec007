/*
 * Turns JSON text into a tree of values by recursive descent and answers typed lookups on that
 * tree. Parse runs one parser over one text: Document reads a single value through Value, which
 * picks a reader by the first character, and Object and Array call back into Value for what they
 * hold. The readers share one Position that moves only forward, and a false from any of them ends
 * the whole parse. The lookups treat an absent member and one of the wrong kind alike.
 */
#include "records/JsonValue.h"

#include "abi/Utf8.h"

#include <charconv>
#include <cstdint>

// Holds a view, so the text must live until Document returns; the values keep their own copies of
// strings. Position is not rewound, so a parser is good for one Document call.
class TJsonParser {
public:
    explicit TJsonParser(std::string_view text) : Text(text) {}

    std::optional<TJsonValue> Document()
    {
        TJsonValue value;
        if (!Value(value, 0))
            return std::nullopt;
        SkipBlanks();
        // Anything but blanks after the value refuses the text, so "{} x" is no document.
        if (Position != Text.size())
            return std::nullopt;
        return value;
    }

private:
    // Bounds the recursion, so that deeply nested text fails instead of using up the stack. The
    // outermost value has depth 0, and a value at depth 65 is refused.
    static constexpr int MaximumDepth = 64;

    void SkipBlanks()
    {
        while (Position < Text.size() && (Text[Position] == ' ' || Text[Position] == '\t' ||
                                          Text[Position] == '\n' || Text[Position] == '\r'))
            ++Position;
    }

    // Blanks are skipped even when the character then does not match, so this suits the marks
    // between values but not the inside of a string or number.
    bool Take(char c)
    {
        SkipBlanks();
        if (Position < Text.size() && Text[Position] == c) {
            ++Position;
            return true;
        }
        return false;
    }

    // Leaves Position alone on a mismatch, so that alternatives can be tried in turn. What follows
    // the word is not looked at: "nullx" passes here and fails in the caller, which expects a
    // comma, a bracket or the end.
    bool Word(std::string_view word)
    {
        if (Text.substr(Position, word.size()) != word)
            return false;
        Position += word.size();
        return true;
    }

    bool Value(TJsonValue &value, int depth)
    {
        if (depth > MaximumDepth)
            return false;
        SkipBlanks();
        if (Position >= Text.size())
            return false;
        const char c = Text[Position];
        if (c == '{')
            return Object(value, depth);
        if (c == '[')
            return Array(value, depth);
        if (c == '"') {
            value.Kind_ = TJsonValue::TKind::String;
            return String(value.String_);
        }
        if (Word("true") || Word("false")) {
            value.Kind_ = TJsonValue::TKind::Boolean;
            // c was read before Word moved Position, so it still tells true from false.
            value.Boolean_ = c == 't';
            return true;
        }
        if (Word("null")) {
            value.Kind_ = TJsonValue::TKind::Null;
            return true;
        }
        // Whatever is left must be a number; a stray letter fails there for want of a digit.
        return Number(value);
    }

    bool Object(TJsonValue &value, int depth)
    {
        value.Kind_ = TJsonValue::TKind::Object;
        ++Position;
        // The empty object is taken here because the loop demands a member on each round. That
        // also refuses "{"a":1,}", where no name follows the comma.
        if (Take('}'))
            return true;
        do {
            SkipBlanks();
            std::string name;
            // The quote must be tested before String is called, since String steps over the first
            // character without looking at it.
            if (Position >= Text.size() || Text[Position] != '"' || !String(name) || !Take(':'))
                return false;
            TJsonValue member;
            if (!Value(member, depth + 1))
                return false;
            value.Members_.emplace_back(std::move(name), std::move(member));
        } while (Take(','));
        return Take('}');
    }

    bool Array(TJsonValue &value, int depth)
    {
        value.Kind_ = TJsonValue::TKind::Array;
        ++Position;
        if (Take(']'))
            return true;
        do {
            TJsonValue item;
            if (!Value(item, depth + 1))
                return false;
            value.Items_.push_back(std::move(item));
        } while (Take(','));
        return Take(']');
    }

    // Checks the JSON grammar by hand before converting, because from_chars alone also takes forms
    // JSON forbids, such as "1.", "01" and "inf".
    bool Number(TJsonValue &value)
    {
        const std::size_t start = Position;
        if (Position < Text.size() && Text[Position] == '-')
            ++Position;
        const auto digits = [&] {
            const std::size_t first = Position;
            while (Position < Text.size() && Text[Position] >= '0' && Text[Position] <= '9')
                ++Position;
            return Position > first;
        };
        const std::size_t whole = Position;
        // A leading zero must stand alone: "0" and "-0.5" have one whole digit and pass, "01" has
        // two and is refused.
        if (!digits() || (Text[whole] == '0' && Position - whole > 1))
            return false;
        if (Position < Text.size() && Text[Position] == '.') {
            ++Position;
            if (!digits())
                return false;
        }
        if (Position < Text.size() && (Text[Position] == 'e' || Text[Position] == 'E')) {
            ++Position;
            if (Position < Text.size() && (Text[Position] == '+' || Text[Position] == '-'))
                ++Position;
            if (!digits())
                return false;
        }
        const auto [end, failure] =
            std::from_chars(Text.data() + start, Text.data() + Position, value.Number_);
        value.Kind_ = TJsonValue::TKind::Number;
        // A number beyond the range of double, such as 1e999, fails here although its form is
        // right.
        return failure == std::errc() && end == Text.data() + Position;
    }

    // Shifts the digits so far up by four bits for each new one: "00e9" ends as 0xE9.
    bool Hex4(std::uint32_t &code)
    {
        if (Position + 4 > Text.size())
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Text[Position++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Expects Position on the opening quote and leaves it after the closing one. Text is appended
    // piece by piece, so after a failure it may hold a part, which goes unused as the whole parse
    // fails.
    bool String(std::string &text)
    {
        ++Position;
        while (Position < Text.size()) {
            const char c = Text[Position++];
            if (c == '"')
                return true;
            // JSON wants control characters escaped. The cast keeps UTF-8 bytes from 0x80 up,
            // negative where char is signed, from being taken for them.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                text += c;
                continue;
            }
            if (Position >= Text.size())
                return false;
            const char escaped = Text[Position++];
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                text += escaped;
                break;
            case 'b':
                text += '\b';
                break;
            case 'f':
                text += '\f';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'u': {
                std::uint32_t code = 0;
                if (!Hex4(code))
                    return false;
                if (code >= 0xD800 && code < 0xDC00) {
                    std::uint32_t low = 0;
                    if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low >= 0xE000)
                        return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code < 0xE000) {
                    return false;
                }
                AppendUtf8(text, static_cast<char32_t>(code));
                break;
            }
            default:
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    std::string_view Text;
    std::size_t Position = 0;
};

std::optional<double> TJsonValue::Number() const
{
    if (Kind_ != TKind::Number)
        return std::nullopt;
    return Number_;
}

std::optional<std::string> TJsonValue::String() const
{
    if (Kind_ != TKind::String)
        return std::nullopt;
    return String_;
}

// The pointer leads into this value and holds only while the value lives unchanged. A value that
// is no object has no members, so the answer is null.
const TJsonValue *TJsonValue::Member(std::string_view name) const
{
    for (const auto &[memberName, value] : Members_)
        if (memberName == name)
            return &value;
    return nullptr;
}

// A member that is there but holds a number, say, gives the fallback too; nothing is converted to
// text.
std::string TJsonValue::StringOf(std::string_view name, const std::string &fallback) const
{
    const TJsonValue *member = Member(name);
    const auto text = member ? member->String() : std::nullopt;
    return text ? *text : fallback;
}

std::optional<double> TJsonValue::NumberOf(std::string_view name) const
{
    const TJsonValue *member = Member(name);
    return member ? member->Number() : std::nullopt;
}

std::optional<TJsonValue> TJsonValue::Parse(std::string_view text)
{
    return TJsonParser(text).Document();
}
