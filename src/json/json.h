// JSON value trees, a reader with a strict and a tolerant mode, and a compact
// writer. Request texts of the pages are read into trees; answers are built
// as trees and written as one line of text.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace util {

// One JSON value. Besides the six JSON types there is the missing value: what
// a look-up of an absent member or element gives. A missing value is never
// stored inside a tree (Append and Set store null in its place).
//
// Reading as text (AsString):
//   missing -> "true"   (an absent member, or any member of a text that did
//                        not parse to an object, reads as "true": kept from
//                        the agent's earlier JSON kit, which read its invalid
//                        value so; the session opening's identity texts rely
//                        on it)
//   null    -> "null",  bool -> "true" / "false"
//   integer -> decimal digits, double -> as the writer writes it
//   string  -> the string itself, array and object -> the empty text
//
// Objects keep their members in insertion order; a member set again keeps its
// place and takes the new value.
class JsonValue {
  public:
    enum class Type { Missing, Null, Bool, Int, Double, String, Array, Object };
    // Names and strings are held as std::wstring: unlike wxString it moves
    // without copying, so trees are built without deep copies.
    using MemberPair = std::pair<std::wstring, JsonValue>;

    JsonValue() = default;  // null
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value);
    // Unsigned values above the 64-bit signed range are stored as doubles.
    JsonValue(int value);
    JsonValue(unsigned int value);
    JsonValue(long value);
    JsonValue(unsigned long value);
    JsonValue(long long value);
    JsonValue(unsigned long long value);
    JsonValue(double value);
    JsonValue(const wxString& value);
    JsonValue(const char* value);  // ASCII or UTF-8
    JsonValue(const wchar_t* value);

    static JsonValue Missing();
    static JsonValue Array();
    static JsonValue Object();

    Type GetType() const { return type_; }
    bool IsMissing() const { return type_ == Type::Missing; }
    bool IsNull() const { return type_ == Type::Null; }
    bool IsBool() const { return type_ == Type::Bool; }
    bool IsInt() const { return type_ == Type::Int; }
    bool IsDouble() const { return type_ == Type::Double; }
    bool IsNumber() const { return IsInt() || IsDouble(); }
    bool IsString() const { return type_ == Type::String; }
    bool IsArray() const { return type_ == Type::Array; }
    bool IsObject() const { return type_ == Type::Object; }

    // See the class comment.
    wxString AsString() const;
    // The text of a string value, without a copy (empty for other types).
    const std::wstring& StringText() const { return string_; }
    // An integer, or a double with an integral value, that fits the result
    // type; anything else (text, bool, fraction, out of range) gives fallback.
    int AsInt(int fallback = 0) const;
    std::int64_t AsInt64(std::int64_t fallback = 0) const;
    // Any number as a double; anything else gives fallback.
    double AsDouble(double fallback = 0.0) const;
    // A bool; anything else gives fallback.
    bool AsBool(bool fallback = false) const;

    // Elements of an array or members of an object; 0 for any other type.
    std::size_t Size() const;

    bool HasMember(const wxString& key) const;
    // The member's value, or the missing value when this is not an object or
    // has no such member.
    const JsonValue& operator[](const wxString& key) const;
    const JsonValue& operator[](const char* key) const { return (*this)[wxString(key)]; }
    // The member for building, created as null when absent. A value that is
    // not an object becomes an empty object first (debug builds assert unless
    // it was null or missing). Reading goes through operator[], which never
    // adds a member, so that an absent member keeps reading as missing.
    JsonValue& Member(const wxString& key);
    // The element, or the missing value when this is not an array or the
    // index is out of range.
    const JsonValue& Item(std::size_t index) const;

    // Appends an element; a value that is not an array becomes an empty array
    // first (as with Member). Returns the stored element.
    JsonValue& Append(JsonValue value);
    // Sets a member (see Member). Returns the stored member value.
    JsonValue& Set(const wxString& key, JsonValue value);
    // Removes a member; false when there was none.
    bool Remove(const wxString& key);

    // The elements of an array, the members of an object (empty otherwise).
    const std::vector<JsonValue>& Items() const { return items_; }
    const std::vector<MemberPair>& Members() const { return members_; }

    // Same type and same contents; object members compare in order.
    bool operator==(const JsonValue& other) const;

  private:
    explicit JsonValue(Type type) : type_(type) {}
    void MakeContainer(Type type);

    Type type_ = Type::Null;
    bool bool_ = false;
    std::int64_t int_ = 0;
    double double_ = 0.0;
    std::wstring string_;
    std::vector<JsonValue> items_;
    std::vector<MemberPair> members_;
    std::map<std::wstring, std::size_t> index_;  // member name -> position
};

class JsonReader {
  public:
    // Containers nested deeper than this end the reading with an error, so
    // that a hostile text cannot exhaust the stack.
    static constexpr int kMaxDepth = 256;

    // Reads text into out and returns the number of errors. Whatever the
    // count, out holds the tree of what could be read (null when nothing
    // could); the reader recovers at the next separator or bracket.
    //
    // The tolerant mode forgives, without counting an error: comments ("//"
    // to the end of the line and "/* */"); true, false and null in any case;
    // closing brackets missing at the end of the text, or of the wrong kind;
    // a string split into adjacent quoted pieces ("ab" "cd" is "abcd", also as
    // a member name). The strict mode counts each of these as an error.
    //
    // In both modes an error is counted for: an empty text, text after the
    // value, a missing or extra separator, a member name that is not a
    // string, an unknown word, a malformed or out-of-range number, an invalid
    // escape (the character after the backslash is kept), an unpaired
    // surrogate escape (read as U+FFFD), a control character inside a string
    // (kept), an unterminated string or comment, and too deep nesting.
    //
    // Integers that fit 64 bits are read as integers, larger ones and numbers
    // with a fraction or exponent as doubles.
    static int Parse(const wxString& text, JsonValue& out, bool tolerant);
};

class JsonWriter {
  public:
    // Writes the value as one line: no indentation and no line feeds, ", "
    // between elements and members and ": " after a member name, as in
    // {"response": true, "value": [1, 2]}; empty containers as {} and [].
    // Strings escape the quote, the backslash and the control characters
    // (\b \f \n \r \t, else \u00XX); every other character, non-ASCII
    // included, is written as itself, so the caller chooses the byte
    // encoding. Doubles are written in their shortest form that reads back to
    // the same value, always with a "." or an exponent; infinities and NaN,
    // which JSON cannot express, as null. A missing value is written as null.
    static wxString Write(const JsonValue& value);
};

}  // namespace util
