#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A JSON value as read from one line of the journal. Plain and small: the journal's reader needs
// objects, arrays, strings and numbers, and a line that is not JSON must be told apart.
class TJsonValue {
public:
    enum class TKind { Null, Boolean, Number, String, Array, Object };

    TKind Kind() const { return Kind_; }
    bool IsObject() const { return Kind_ == TKind::Object; }
    // Nothing of another kind.
    std::optional<double> Number() const;
    std::optional<std::string> String() const;
    const std::vector<TJsonValue> &Items() const { return Items_; }
    // The member of an object, or nothing; the first of a repeated name.
    const TJsonValue *Member(std::string_view name) const;
    // A member's text or number, or the fallback.
    std::string StringOf(std::string_view name, const std::string &fallback = {}) const;
    std::optional<double> NumberOf(std::string_view name) const;

    // The whole text is one value (blanks around it allowed); nesting deeper than 64 is refused.
    static std::optional<TJsonValue> Parse(std::string_view text);

private:
    friend class TJsonParser;

    TKind Kind_ = TKind::Null;
    bool Boolean_ = false;
    double Number_ = 0.0;
    std::string String_;
    std::vector<TJsonValue> Items_;                           // an array's items
    std::vector<std::pair<std::string, TJsonValue>> Members_; // an object's members in order
};
