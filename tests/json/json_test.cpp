// JSON trees: the tolerant and the strict reader, reading members as texts
// and integers, building trees and the compact writer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "json/json.h"

namespace util {

// Failures show trees as their text.
void PrintTo(const JsonValue& value, std::ostream* out) {
    *out << (value.IsMissing() ? std::string("<missing>")
                               : std::string(JsonWriter::Write(value).utf8_str()));
}

}  // namespace util

namespace {

using util::JsonReader;
using util::JsonValue;
using util::JsonWriter;

// The tree of a text that must be valid JSON.
JsonValue Valid(const wxString& text) {
    JsonValue value;
    EXPECT_EQ(JsonReader::Parse(text, value, false), 0) << text;
    return value;
}

struct Reading {
    JsonValue tree;
    int errors;
};

Reading Read(const wxString& text, bool tolerant) {
    Reading reading;
    reading.errors = JsonReader::Parse(text, reading.tree, tolerant);
    return reading;
}

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

TEST(JsonReaderTest, TolerantModeForgivesWhatStrictModeCounts) {
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;  // the same tree, as valid JSON
    };
    const Case cases[] = {
        // Comments.
        {L"// leading\n{\"a\": 1} // trailing", L"{\"a\": 1}"},
        {L"{/* x */\"a\"/**/:/* y */1/* z */}", L"{\"a\": 1}"},
        {L"[1, // one\n 2 /* two */]", L"[1, 2]"},
        // Literals in any case.
        {L"[TRUE, False, NULL, tRuE, nUlL]", L"[true, false, null, true, null]"},
        {L"{\"response\": True}", L"{\"response\": true}"},
        // Closing brackets missing at the end.
        {L"{\"a\": [1, 2", L"{\"a\": [1, 2]}"},
        {L"{\"a\": {\"b\": \"c\"", L"{\"a\": {\"b\": \"c\"}}"},
        {L"[[[", L"[[[]]]"},
        {L"{\"pid\": \"P1\", \"servername\": \"srv\"",
         L"{\"pid\": \"P1\", \"servername\": \"srv\"}"},
        // Closing brackets of the wrong kind: an enclosing container's
        // bracket closes the inner one too; a stray one closes this one.
        {L"{\"a\": [1, 2}", L"{\"a\": [1, 2]}"},
        {L"[{\"a\": 1]", L"[{\"a\": 1}]"},
        {L"[1, 2}", L"[1, 2]"},
        {L"{\"a\": 1]", L"{\"a\": 1}"},
        {L"{\"a\": [{\"b\": [1}, 2]}", L"{\"a\": [{\"b\": [1]}, 2]}"},
        // A string split into adjacent pieces, also as a member name.
        {L"[\"ab\" \"cd\"]", L"[\"abcd\"]"},
        {L"{\"pi\" \"d\": \"x\" /* c */ \"y\"\n\"z\"}", L"{\"pid\": \"xyz\"}"},
        {L"\"ab\"\"\"\"cd\"", L"\"abcd\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        const JsonValue expected = Valid(c.expected);
        const Reading tolerant = Read(c.text, true);
        EXPECT_EQ(tolerant.errors, 0);
        EXPECT_EQ(tolerant.tree, expected) << Utf8(JsonWriter::Write(tolerant.tree));
        const Reading strict = Read(c.text, false);
        EXPECT_GT(strict.errors, 0);
        EXPECT_EQ(strict.tree, expected) << Utf8(JsonWriter::Write(strict.tree));
    }
}

TEST(JsonReaderTest, ErrorsAreCountedInBothModesAndTheRestIsKept) {
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"", L"null"},
        {L"  \n\t ", L"null"},
        {L"// nothing but a comment", L"null"},
        {L"]", L"null"},
        {L"}{", L"null"},
        {L"garbage", L"null"},
        // Text after the value.
        {L"{\"a\": 1} xyz", L"{\"a\": 1}"},
        {L"{\"a\": 1}}", L"{\"a\": 1}"},
        {L"[1] [2]", L"[1]"},
        {L"[1] /* unterminated", L"[1]"},
        // Separators.
        {L"[1 2]", L"[1, 2]"},
        {L"[1,,2]", L"[1, 2]"},
        {L"[,1]", L"[1]"},
        {L"[1,]", L"[1]"},
        {L"{\"a\": 1,}", L"{\"a\": 1}"},
        {L"{\"a\": 1 \"b\": 2}", L"{\"a\": 1, \"b\": 2}"},
        // Member names and values.
        {L"{a: 1, \"b\": 2}", L"{\"b\": 2}"},
        {L"{\"a\" 1, \"b\": 2}", L"{\"b\": 2}"},
        {L"{\"a\": , \"b\": 2}", L"{\"b\": 2}"},
        {L"{\"a\": }", L"{}"},
        {L"{\"a\": yes, \"b\": truely}", L"{}"},
        {L"{[1, 2]: 3, \"c\": 4}", L"{\"c\": 4}"},
        {L"[#, 1, @@]", L"[1]"},
        // Malformed and out-of-range numbers.
        {L"[01, 1.5.2, -, 1., .5, 1e, 2]", L"[2]"},
        {L"[1e999, -1e999, 3]", L"[3]"},
        // Strings.
        {L"[\"abc", L"[\"abc\"]"},
        {L"[\"tab\there\"]", L"[\"tab\\there\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        const JsonValue expected = Valid(c.expected);
        for (const bool tolerant : {true, false}) {
            const Reading reading = Read(c.text, tolerant);
            EXPECT_GT(reading.errors, 0) << "tolerant " << tolerant;
            EXPECT_EQ(reading.tree, expected) << Utf8(JsonWriter::Write(reading.tree));
        }
    }
}

TEST(JsonReaderTest, StrictModeAcceptsValidJson) {
    const JsonValue tree = Valid(
        L" { \"a\" : [ 1 , -2.5e3 , true , false , null , \"x\" ] ,\r\n\t\"b\" : { } , \"c\" : "
        L"[ ] , \"\" : \"\" } ");
    ASSERT_TRUE(tree.IsObject());
    EXPECT_EQ(tree.Size(), 4u);
    EXPECT_EQ(tree["a"].Size(), 6u);
    EXPECT_EQ(tree["a"].Item(1).AsDouble(), -2500.0);
    EXPECT_TRUE(tree["b"].IsObject());
    EXPECT_TRUE(tree["c"].IsArray());
    EXPECT_TRUE(tree[""].IsString());
    // Any value may stand alone.
    EXPECT_EQ(Valid(L"\"x\"").AsString(), "x");
    EXPECT_EQ(Valid(L"7").AsInt(), 7);
}

TEST(JsonReaderTest, NestingDeeperThanTheLimitEndsTheReading) {
    const int limit = JsonReader::kMaxDepth;
    const wxString deepest = wxString(L'[', limit) + wxString(L']', limit);
    const JsonValue tree = Valid(deepest);
    EXPECT_EQ(JsonWriter::Write(tree), deepest);

    for (const bool tolerant : {true, false}) {
        SCOPED_TRACE(tolerant);
        const Reading tooDeep =
            Read(wxString(L'[', limit + 1) + wxString(L']', limit + 1), tolerant);
        EXPECT_GT(tooDeep.errors, 0);
        // The levels up to the limit are kept; the rest of the text is not read.
        EXPECT_EQ(JsonWriter::Write(tooDeep.tree), deepest);

        // Far beyond any stack: must end, with an error, without a crash.
        wxString hostileText = "{";
        for (int i = 0; i < 20000; ++i) {
            hostileText += "\"a\":[{\"a\":";
        }
        const Reading hostile = Read(hostileText, tolerant);
        EXPECT_GT(hostile.errors, 0);
        EXPECT_TRUE(hostile.tree.IsObject());
    }
}

TEST(JsonReaderTest, ReadsEscapes) {
    struct Case {
        const wchar_t* text;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", L"\"\\/\b\f\n\r\t"},
        {L"\"\\u0041\\u00e8\\u20AC\"", L"A\u00e8\u20ac"},
        {L"\"\\ud83d\\ude00!\"", L"\U0001F600!"},
        {L"\"\\uDBFF\\uDFFF\"", L"\U0010FFFF"},
        {L"\"a\\u0000b\"", std::wstring(L"a\0b", 3)},
        {L"\"\u00e8\U0001F600\"", L"\u00e8\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        const JsonValue tree = Valid(c.text);
        EXPECT_EQ(tree.AsString().ToStdWstring(), c.expected);
    }
}

TEST(JsonReaderTest, InvalidEscapesCountOneErrorAndKeepWhatTheyCan) {
    struct Case {
        const wchar_t* text;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"\"\\ud83d\"", L"\ufffd"},          // high surrogate alone
        {L"\"\\ude00x\"", L"\ufffdx"},        // low surrogate alone
        {L"\"\\ud83d\\u0041\"", L"\ufffdA"},  // high surrogate, then no low one
        {L"\"\\ud83d\\ud83d\\ude00\"", L"\ufffd\U0001F600"},
        {L"\"\\u12\"", L"u12"},  // too few hex digits
        {L"\"\\uZZZZ\"", L"uZZZZ"},
        {L"\"\\x41\\'\"", L"x41'"},  // two invalid escapes
        {L"\"a\\", L"a"},            // backslash at the end, unterminated
    };
    const int expectedErrors[] = {1, 1, 1, 1, 1, 1, 2, 2};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(Utf8(cases[i].text));
        for (const bool tolerant : {true, false}) {
            const Reading reading = Read(cases[i].text, tolerant);
            EXPECT_EQ(reading.errors, expectedErrors[i]);
            EXPECT_EQ(reading.tree.AsString().ToStdWstring(), cases[i].expected);
        }
    }
}

TEST(JsonReaderTest, ReadsNumbers) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    struct IntCase {
        const wchar_t* text;
        std::int64_t expected;
    };
    const IntCase ints[] = {
        {L"0", 0},
        {L"-0", 0},
        {L"42", 42},
        {L"-42", -42},
        {L"9223372036854775807", kMax},
        {L"-9223372036854775808", kMin},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(Utf8(c.text));
        const JsonValue value = Valid(c.text);
        EXPECT_TRUE(value.IsInt());
        EXPECT_EQ(value.AsInt64(), c.expected);
    }
    struct DoubleCase {
        const wchar_t* text;
        double expected;
    };
    // Integers beyond 64 bits, fractions and exponents become doubles.
    const DoubleCase doubles[] = {
        {L"9223372036854775808", 9223372036854775808.0},
        {L"-9223372036854775809", -9223372036854775808.0},
        {L"123456789012345678901234567890", 1.2345678901234568e29},
        {L"1.5", 1.5},
        {L"-2.5e-3", -0.0025},
        {L"1E2", 100.0},
        {L"1e+2", 100.0},
        {L"0.1", 0.1},
        {L"-0.0", 0.0},
    };
    for (const DoubleCase& c : doubles) {
        SCOPED_TRACE(Utf8(c.text));
        const JsonValue value = Valid(c.text);
        EXPECT_TRUE(value.IsDouble());
        EXPECT_EQ(value.AsDouble(), c.expected);
    }
}

TEST(JsonValueTest, ReadsMembersAsText) {
    JsonValue tree;
    ASSERT_EQ(JsonReader::Parse(L"{\"pid\": \"P1\", \"servername\": 5, \"username\": null, "
                                L"\"a\": false, \"b\": 1.5, \"c\": [1], \"d\": {\"e\": 1}}",
                                tree, true),
              0);
    EXPECT_EQ(tree["pid"].AsString(), "P1");
    EXPECT_EQ(tree["servername"].AsString(), "5");
    EXPECT_EQ(tree["username"].AsString(), "null");
    EXPECT_EQ(tree["a"].AsString(), "false");
    EXPECT_EQ(tree["b"].AsString(), "1.5");
    EXPECT_EQ(tree["c"].AsString(), "");
    EXPECT_EQ(tree["d"].AsString(), "");
    // A member that is missing reads as "true", at any depth.
    EXPECT_FALSE(tree.HasMember("loginname"));
    EXPECT_TRUE(tree["loginname"].IsMissing());
    EXPECT_EQ(tree["loginname"].AsString(), "true");
    EXPECT_EQ(tree["d"]["x"]["y"].AsString(), "true");
    EXPECT_EQ(tree["c"].Item(3).AsString(), "true");
    EXPECT_TRUE(tree["c"].Item(0).IsInt());
    // Looking a member up does not add it.
    EXPECT_EQ(tree.Size(), 7u);
}

TEST(JsonValueTest, ATextThatIsNotAnObjectReadsEveryMemberAsTrue) {
    for (const wchar_t* text : {L"", L"not json", L"[\"pid\"]", L"\"pid\"", L"}"}) {
        SCOPED_TRACE(Utf8(text));
        JsonValue tree;
        JsonReader::Parse(text, tree, true);
        for (const char* member : {"pid", "servername", "username", "loginname"}) {
            EXPECT_FALSE(tree.HasMember(member));
            EXPECT_EQ(tree[member].AsString(), "true");
        }
    }
}

TEST(JsonValueTest, ReadsIntegersWithAFallback) {
    const JsonValue tree = Valid(
        L"{\"n\": -7, \"big\": 4294967296, \"whole\": 3.0, \"fraction\": 3.5, \"huge\": 1e30, "
        L"\"text\": \"5\", \"flag\": true, \"none\": null}");
    EXPECT_EQ(tree["n"].AsInt(), -7);
    EXPECT_EQ(tree["whole"].AsInt(), 3);
    EXPECT_EQ(tree["whole"].AsInt64(), 3);
    EXPECT_EQ(tree["big"].AsInt(99), 99);  // beyond 32 bits
    EXPECT_EQ(tree["big"].AsInt64(), 4294967296);
    for (const char* member : {"fraction", "huge", "text", "flag", "none", "absent"}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(tree[member].AsInt(7), 7);
        EXPECT_EQ(tree[member].AsInt64(-1), -1);
    }
    EXPECT_EQ(tree["absent"].AsInt(), 0);
    EXPECT_TRUE(tree["flag"].AsBool());
    EXPECT_TRUE(tree["n"].AsBool(true));
    EXPECT_EQ(Valid(L"-2147483648").AsInt(1), std::numeric_limits<int>::min());
    EXPECT_EQ(Valid(L"2147483648").AsInt(1), 1);
}

TEST(JsonValueTest, BuildsObjectsInInsertionOrder) {
    JsonValue answer;
    answer.Member("result") = true;
    answer.Member("value") = -1;
    answer.Set("files", JsonValue::Array());
    answer.Member("files").Append("a");
    answer.Member("files").Append(JsonValue::Missing());  // stored as null
    answer.Member("files").Append(2.5);
    answer.Member("error").Member("msg") = L"Non \u00e8 stato specificato";
    answer.Set("value", 3);  // keeps its place
    EXPECT_EQ(JsonWriter::Write(answer),
              L"{\"result\": true, \"value\": 3, \"files\": [\"a\", null, 2.5], "
              L"\"error\": {\"msg\": \"Non \u00e8 stato specificato\"}}");
    EXPECT_TRUE(answer.Remove("value"));
    EXPECT_FALSE(answer.Remove("value"));
    answer.Set("value", 4);  // a removed member comes back at the end
    EXPECT_EQ(JsonWriter::Write(answer),
              L"{\"result\": true, \"files\": [\"a\", null, 2.5], "
              L"\"error\": {\"msg\": \"Non \u00e8 stato specificato\"}, \"value\": 4}");
    EXPECT_EQ(answer["files"].AsString(), "");

    // A member that a text names twice keeps its first place and its last value.
    EXPECT_EQ(JsonWriter::Write(Valid(L"{\"a\": 1, \"b\": 2, \"a\": 3}")), "{\"a\": 3, \"b\": 2}");
}

TEST(JsonWriterTest, WritesTheShapesOfTheFixedAnswers) {
    JsonValue response;
    response.Member("response") = true;
    EXPECT_EQ(JsonWriter::Write(response), "{\"response\": true}");
    JsonValue media;
    media.Member("response").Member("trays") = JsonValue::Array();
    media.Member("response").Member("trays").Append(15);
    media.Member("response").Member("trays").Append(1u);
    media.Member("response").Member("papers") = JsonValue::Array();
    EXPECT_EQ(JsonWriter::Write(media), "{\"response\": {\"trays\": [15, 1], \"papers\": []}}");
    EXPECT_EQ(JsonWriter::Write(JsonValue::Object()), "{}");
    EXPECT_EQ(JsonWriter::Write(JsonValue()), "null");
    EXPECT_EQ(JsonWriter::Write(JsonValue::Missing()), "null");
    EXPECT_EQ(JsonWriter::Write(JsonValue(false)), "false");
    EXPECT_EQ(JsonWriter::Write(JsonValue(std::numeric_limits<long long>::min())),
              "-9223372036854775808");
    EXPECT_EQ(JsonWriter::Write(JsonValue(std::numeric_limits<unsigned long long>::max())),
              "18446744073709551616.0");
}

TEST(JsonWriterTest, EscapesStringsAndKeepsNonAscii) {
    using namespace std::string_literals;
    // Counted by the literal itself: U+1F600 is one wchar_t on Linux, two on Windows.
    const std::wstring text = L"q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\u00e8\u20ac\U0001F600\0z"s;
    JsonValue object;
    object.Member(wxString(L"k\"\n")) = wxString(text);
    const wxString written = JsonWriter::Write(object);
    EXPECT_EQ(written.ToStdWstring(),
              L"{\"k\\\"\\n\": \"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\u00e8\u20ac"
              L"\U0001F600\\u0000z\"}");
    EXPECT_EQ(written.Find('\n'), wxNOT_FOUND);
    EXPECT_EQ(Valid(written), object);
}

TEST(JsonWriterTest, WritesDoublesThatReadBackAsTheSameDoubles) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0.1, "0.1"},           {100.0, "100.0"},
        {-0.0, "-0.0"},         {1e300, "1e+300"},
        {5e-324, "5e-324"},     {1.0 / 3.0, "0.3333333333333333"},
        {std::nan(""), "null"}, {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const wxString written = JsonWriter::Write(JsonValue(c.value));
        EXPECT_EQ(written, c.expected);
        EXPECT_EQ(JsonValue(c.value).AsString(), c.expected);
        if (std::isfinite(c.value)) {
            const JsonValue back = Valid(written);
            EXPECT_TRUE(back.IsDouble());
            EXPECT_EQ(back.AsDouble(), c.value);
        }
    }
}

TEST(JsonWriterTest, WrittenTreesReadBackStrictlyAsTheSameTrees) {
    const wchar_t* texts[] = {
        L"{\"a\": [1, -2, 3.25, 1e+100, true, false, null, \"\\u0001\\\"\"], \"b\": {}, "
        L"\"\u00e8\": {\"c\": [[], [{}]]}}",
        L"[\"ab\" \"cd\", TRUE, /* c */ {\"x\": [1, 2}",  // tolerant input
        L"\"\\ud83d\"",
        L"-9223372036854775808",
        L"18446744073709551616",
    };
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(Utf8(text));
        JsonValue tree;
        JsonReader::Parse(text, tree, true);
        const wxString written = JsonWriter::Write(tree);
        EXPECT_EQ(Valid(written), tree) << Utf8(written);
    }
}

}  // namespace
