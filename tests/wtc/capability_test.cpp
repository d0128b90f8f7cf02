// What each command needs of a pairing, and taking one capability back from
// an origin.
#include <gtest/gtest.h>

#include <optional>

#include "wtc/capability.h"
#include "wtc/command_capability.h"
#include "wtc/pairing_store.h"

namespace {

using wtc::Capability;

TEST(CommandCapability, FamiliesAndInvokeActions) {
    struct Case {
        unsigned short family;
        unsigned short command;
        const char* action;
        std::optional<Capability> needs;
    };
    const Case cases[] = {
        {1, 1, "", Capability::Printing},
        {1, 4, "", Capability::Printing},
        {2, 3, "", Capability::Files},
        {4, 1, "", Capability::Programs},
        {100, 2, "", Capability::Programs},
        {6, 1, "", Capability::Clipboard},
        {7, 1, "", Capability::Network},
        {111, 1, "", std::nullopt},
        {111, 9, "", std::nullopt},
        {250, 1, "", std::nullopt},
        {0, 0, "", std::nullopt},
        // Another family's action member means nothing.
        {2, 1, "getHostName", Capability::Files},
        {120, 1, "getHostName", std::nullopt},
        {120, 1, "GETSPECIALFOLDERS", std::nullopt},
        {120, 1, "printScreen", Capability::Printing},
        {120, 1, "printremotepdf", Capability::Printing},
        {120, 1, "getFiles", Capability::Files},
        {120, 1, "saveUrl", Capability::Files},
        {120, 1, "mailTo", Capability::Programs},
        {120, 1, "saveUrlX", std::nullopt},
        {120, 1, "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wtc::CommandCapability(c.family, c.command, c.action), c.needs)
            << c.family << "/" << c.command << " " << c.action;
    }
}

TEST(Capability, NamesRoundTrip) {
    for (Capability each : wtc::kAllCapabilities) {
        EXPECT_EQ(wtc::CapabilityFromName(wtc::CapabilityName(each)), each);
    }
    EXPECT_EQ(wtc::CapabilityFromName("Printing"), std::nullopt);
    EXPECT_EQ(wtc::CapabilityFromName(""), std::nullopt);
}

std::vector<Capability> Held(const wtc::Pairing& pairing, size_t origin) {
    std::vector<Capability> held;
    for (const wtc::CapabilityGrant& grant : pairing.grants.at(origin)) {
        held.push_back(grant.capability);
    }
    return held;
}

TEST(RevokeIn, TakesOneCapabilityFromOneOrigin) {
    std::vector<wtc::Pairing> pairings = {
        {"srv-1",
         {"https://a.example", "https://b.example"},
         {{{Capability::Printing, 10, 20}, {Capability::Files, 11, 0}},
          {{Capability::Files, 12, 0}}}}};
    EXPECT_TRUE(wtc::RevokeIn(pairings, "srv-1", "https://a.example", Capability::Files));
    EXPECT_EQ(Held(pairings[0], 0), std::vector<Capability>{Capability::Printing});
    EXPECT_EQ(pairings[0].grants[0][0].grantedAt, 10);
    EXPECT_EQ(pairings[0].grants[0][0].lastUsedAt, 20);
    EXPECT_EQ(Held(pairings[0], 1), std::vector<Capability>{Capability::Files});
    // Nothing left to take, unknown origin or pairing: nothing changes.
    EXPECT_FALSE(wtc::RevokeIn(pairings, "srv-1", "https://a.example", Capability::Files));
    EXPECT_FALSE(wtc::RevokeIn(pairings, "srv-1", "https://c.example", Capability::Printing));
    EXPECT_FALSE(wtc::RevokeIn(pairings, "srv-2", "https://a.example", Capability::Printing));
    EXPECT_EQ(Held(pairings[0], 0), std::vector<Capability>{Capability::Printing});
}

TEST(RevokeIn, OriginStoredWithoutCapabilitiesKeepsTheOthers) {
    // The second origin was stored before capabilities: everything was its.
    std::vector<wtc::Pairing> pairings = {
        {"srv-1", {"https://a.example", "https://b.example"}, {{{Capability::Printing, 1, 0}}}}};
    EXPECT_TRUE(wtc::RevokeIn(pairings, "srv-1", "https://b.example", Capability::Network));
    ASSERT_EQ(pairings[0].grants.size(), 2u);
    EXPECT_EQ(Held(pairings[0], 0), std::vector<Capability>{Capability::Printing});
    EXPECT_EQ(Held(pairings[0], 1),
              (std::vector<Capability>{Capability::Printing, Capability::Files,
                                       Capability::Programs, Capability::Clipboard}));

    // Neither origin has grants: the one after the revoked origin keeps all.
    std::vector<wtc::Pairing> older = {{"srv-1", {"https://a.example", "https://b.example"}}};
    EXPECT_TRUE(wtc::RevokeIn(older, "srv-1", "https://a.example", Capability::Files));
    ASSERT_EQ(older[0].grants.size(), 2u);
    EXPECT_EQ(Held(older[0], 0),
              (std::vector<Capability>{Capability::Printing, Capability::Programs,
                                       Capability::Clipboard, Capability::Network}));
    EXPECT_EQ(Held(older[0], 1), std::vector<Capability>(std::begin(wtc::kAllCapabilities),
                                                         std::end(wtc::kAllCapabilities)));
}

}  // namespace
