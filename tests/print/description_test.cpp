// The description rules: which PPD facts fill which members, the members that
// only appear with the printer's ability, the status codes, and a real PPD
// file read through the print system's parser.
#include <gtest/gtest.h>

#include "json/json.h"
#include "print/cups_queue.h"
#include "print/printer_info.h"

namespace print_tests {
namespace {

util::JsonValue Parse(const std::string& text) {
    util::JsonValue value;
    EXPECT_EQ(util::JsonReader::Parse(wxString::FromUTF8(text.c_str()), value, false), 0) << text;
    return value;
}

const util::JsonValue& OnlyPrinter(const util::JsonValue& root) {
    return root["printers"].Item(0);
}

TEST(Description, InitialRecordWithoutPpd) {
    print::PrinterInfo info;
    info.name = "ufficio";
    print::ApplyPpdFacts(info, nullptr);
    EXPECT_EQ(print::toJSON({info}),
              "{\"printers\": [{\"name\": \"ufficio\", \"port\": \"\", \"driver\": \"\", "
              "\"driver_version\": 0, \"printer_number\": 0, \"is_default\": 0, \"quality\": 0, "
              "\"copies\": 0, \"orientation\": 0, \"duplex\": 0, \"collate\": 0, \"color\": 0, "
              "\"papers\": [9], \"paperSize\": 9, \"curr_tray\": 0}]}");
}

TEST(Description, CurrentMembersOnlyWithTheAbility) {
    struct Case {
        const char* what;
        int manualCopies, landscape, flipDuplex, colorDevice;
        std::optional<std::string> duplex, colorSpace;
        // Expected members and values; -1: absent.
        int currCopies, currOrientation, currDuplex, currColor;
    } cases[] = {
        {"every ability", 0, 1, 0, 1, "DuplexTumble", "RGB", 0, 1, 2, 1},
        {"copies made by the host", 1, 1, 0, 1, "duplexnotumble", "Gray", -1, 1, 3, 0},
        {"no landscape", 0, 0, 0, 0, "None", std::nullopt, 0, -1, 1, -1},
        {"flip duplex, no DefaultDuplex", 0, 0, 1, 0, std::nullopt, "gray", 0, -1, -1, -1},
        {"no DefaultDuplex", 0, 0, 0, 1, std::nullopt, std::nullopt, 0, -1, 0, 0},
        {"colour flag 2 is no colour", 0, 0, 0, 2, std::nullopt, "RGB", 0, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        print::PpdFacts ppd;
        ppd.manualCopies = c.manualCopies;
        ppd.landscape = c.landscape;
        ppd.flipDuplex = c.flipDuplex;
        ppd.colorDevice = c.colorDevice;
        ppd.defaultDuplex = c.duplex;
        ppd.defaultColorSpace = c.colorSpace;
        print::PrinterInfo info;
        print::ApplyPpdFacts(info, &ppd);
        const util::JsonValue root = Parse(print::toJSON({info}));
        const util::JsonValue& p = OnlyPrinter(root);
        const std::pair<const char*, int> members[] = {{"curr_copies", c.currCopies},
                                                       {"curr_orientation", c.currOrientation},
                                                       {"curr_duplex", c.currDuplex},
                                                       {"curr_color", c.currColor}};
        for (const auto& [name, value] : members) {
            if (value < 0) {
                EXPECT_FALSE(p.HasMember(name)) << name;
            } else {
                EXPECT_EQ(p[name].AsInt(-99), value) << name;
            }
        }
        EXPECT_FALSE(p.HasMember("curr_collate"));
    }
}

TEST(Description, AttributeValues) {
    struct Case {
        const char* version;
        const char* resolution;
        const char* pageSize;
        const char* inputSlot;
        int driverVersion, quality, paperSize, tray;
    } cases[] = {
        {"1.4", "600dpi", "a4", "Tray-1", 140, 600, 9, -10},
        {"2.35", "300x600dpi", "A4.Transverse", "Upper", 235, 300, 0, 1},
        {"abc", "high", "Letter", "tray1", 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        print::PpdFacts ppd;
        ppd.cupsVersion = c.version;
        ppd.defaultResolution = c.resolution;
        ppd.defaultPageSize = c.pageSize;
        ppd.defaultInputSlot = c.inputSlot;
        print::PrinterInfo info;
        print::ApplyPpdFacts(info, &ppd);
        EXPECT_EQ(info.driver_version, c.driverVersion) << c.version;
        EXPECT_EQ(info.quality, c.quality) << c.resolution;
        EXPECT_EQ(info.paperSize, c.paperSize) << c.pageSize;
        EXPECT_EQ(info.curr_tray, c.tray) << c.inputSlot;
    }
}

TEST(Description, ListsEveryRecordInOrder) {
    print::PrinterInfo a, b;
    a.name = "\xc3\xa0-uno";  // UTF-8 names stay UTF-8
    a.printer_number = 1;
    a.is_default = 5;
    b.name = "due";
    b.printer_number = 2;
    b.papers = {9, 8, 0, 11};
    const util::JsonValue root = Parse(print::toJSON({a, b}));
    ASSERT_EQ(root["printers"].Size(), 2u);
    EXPECT_EQ(root["printers"].Item(0)["name"].AsString(), wxString::FromUTF8("\xc3\xa0-uno"));
    EXPECT_EQ(root["printers"].Item(0)["is_default"].AsInt(), 1);
    EXPECT_EQ(root["printers"].Item(1)["papers"].Size(), 2u);
    EXPECT_EQ(print::toJSON({}), "{\"printers\": []}");
}

TEST(Status, StatesAndBinding) {
    struct Case {
        const char* state;
        unsigned long status;
        bool bindable;
    } cases[] = {
        {"3", 0, true},       {"4", 0x4000, true}, {"5", 1, false},
        {"7", 0x1000, false}, {"", 0x1000, false}, {nullptr, 0x1000, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print::StatusOfState(c.state), c.status) << (c.state ? c.state : "none");
        EXPECT_EQ(print::IsBindableState(c.state), c.bindable) << (c.state ? c.state : "none");
    }
}

TEST(PpdFile, TheTestPpdAsTheParserReadsIt) {
    const std::optional<print::PpdFacts> ppd = print::ReadPpdFile(TestPpd("office.ppd").c_str());
    ASSERT_TRUE(ppd.has_value());
    EXPECT_EQ(ppd->defaultPageSize, "a4");
    EXPECT_EQ(ppd->defaultInputSlot, "Tray-1");
    EXPECT_EQ(ppd->cupsVersion, "1.4");
    EXPECT_EQ(ppd->inputSlots,
              (std::vector<std::string>{"Tray1", "tray1", "Tray-1", "Upper", "Manual", "Tray2"}));
    EXPECT_EQ(ppd->manualCopies, 0);
    EXPECT_EQ(ppd->colorDevice, 1);
    EXPECT_FALSE(print::ReadPpdFile("/nonexistent/quorix.ppd").has_value());
}

}  // namespace
}  // namespace print_tests
