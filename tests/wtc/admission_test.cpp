// The pairing decision, case by case: stored pairings and their origins,
// multiple pairings, unidentified servers, and what a Yes or a No leaves in
// the store.
#include <gtest/gtest.h>

#include <optional>

#include "wtc/admission.h"
#include "wtc/memory_pairing_store.h"

namespace {

using wtc::Pairing;

struct Case {
    const char* what;
    std::vector<Pairing> stored;
    bool multi;
    wtc::AdmissionRequest request;
    std::optional<bool> userSays;  // nullopt: the user must not be asked
    bool admitted;
    std::vector<Pairing> storedAfter;
};

// "id=origin,origin;" for each pairing, for comparison and messages.
std::string Describe(const std::vector<Pairing>& pairings) {
    std::string text;
    for (const Pairing& p : pairings) {
        text += p.id.ToStdString() + "=";
        for (const wxString& origin : p.origins) {
            text += origin.ToStdString() + ",";
        }
        text += ";";
    }
    return text;
}

const wxString kErp = "https://erp.example.com";
const wxString kEvil = "https://evil.example.net";

TEST(Admission, DecisionTable) {
    const Case cases[] = {
        {"first server, user says yes: stored with its origin",
         {},
         false,
         {"srv-1", kErp, false},
         true,
         true,
         {{"srv-1", {kErp}}}},
        {"first server, user says no: nothing stored",
         {},
         false,
         {"srv-1", kErp, false},
         false,
         false,
         {}},
        {"stored pairing and origin: admitted without a question",
         {{"srv-1", {kErp}}},
         false,
         {"srv-1", kErp, false},
         std::nullopt,
         true,
         {{"srv-1", {kErp}}}},
        {"stored pairing, another origin: asked, no leaves it alone",
         {{"srv-1", {kErp}}},
         false,
         {"srv-1", kEvil, false},
         false,
         false,
         {{"srv-1", {kErp}}}},
        {"stored pairing, another origin: asked, yes adds the origin",
         {{"srv-1", {kErp}}},
         false,
         {"srv-1", kEvil, false},
         true,
         true,
         {{"srv-1", {kErp, kEvil}}}},
        {"pairing without origin, a page presents it: asked first (no: not bound)",
         {{"srv-1", {}}},
         false,
         {"srv-1", kEvil, false},
         false,
         false,
         {{"srv-1", {}}}},
        {"pairing without origin, user confirms: bound to that origin",
         {{"srv-1", {}}},
         false,
         {"srv-1", kErp, false},
         true,
         true,
         {{"srv-1", {kErp}}}},
        {"pairing without origin, a client without Origin: admitted as before",
         {{"srv-1", {}}},
         false,
         {"srv-1", "", false},
         std::nullopt,
         true,
         {{"srv-1", {}}}},
        {"bound pairing, a client without Origin: asked",
         {{"srv-1", {kErp}}},
         false,
         {"srv-1", "", false},
         false,
         false,
         {{"srv-1", {kErp}}}},
        {"second server without multiple pairings: refused, not asked",
         {{"srv-1", {kErp}}},
         false,
         {"srv-2", kErp, false},
         std::nullopt,
         false,
         {{"srv-1", {kErp}}}},
        {"second server with multiple pairings: asked and stored",
         {{"srv-1", {kErp}}},
         true,
         {"srv-2", kErp, false},
         true,
         true,
         {{"srv-1", {kErp}}, {"srv-2", {kErp}}}},
        {"later pairing with multiple pairings: admitted",
         {{"srv-1", {kErp}}, {"srv-2", {kErp}}},
         true,
         {"srv-2", kErp, false},
         std::nullopt,
         true,
         {{"srv-1", {kErp}}, {"srv-2", {kErp}}}},
        {"later pairing after multiple pairings were switched off: refused",
         {{"srv-1", {kErp}}, {"srv-2", {kErp}}},
         false,
         {"srv-2", kErp, false},
         std::nullopt,
         false,
         {{"srv-1", {kErp}}, {"srv-2", {kErp}}}},
        {"unidentified server, outdated servers refused",
         {},
         false,
         {"", kErp, false},
         std::nullopt,
         false,
         {}},
        {"unidentified server, outdated servers allowed: admitted, never stored",
         {},
         false,
         {"", kErp, true},
         std::nullopt,
         true,
         {}},
    };
    for (const Case& c : cases) {
        wtc::MemoryPairingStore store;
        for (const Pairing& p : c.stored) {
            store.Put(p);
        }
        store.SetAllowMultiPairing(c.multi);
        int asked = 0;
        const bool admitted = wtc::wtcDecideAdmission(store, c.request, [&] {
            ++asked;
            return c.userSays.value_or(true);
        });
        EXPECT_EQ(admitted, c.admitted) << c.what;
        EXPECT_EQ(asked, c.userSays ? 1 : 0) << c.what;
        EXPECT_EQ(Describe(store.Pairings()), Describe(c.storedAfter)) << c.what;
        EXPECT_EQ(store.SaveCount(), c.userSays.value_or(false) ? 1 : 0) << c.what;
    }
}

// What a Yes grants, and when a stored origin is asked about again.
TEST(Admission, CapabilitiesAndLifetime) {
    using wtc::Capability;
    using wtc::CapabilityBit;
    constexpr std::int64_t kNow = 1'800'000'000;
    constexpr std::int64_t kDay = 86400;
    struct GrantCase {
        const char* what;
        std::vector<wtc::CapabilityGrant> stored;  // empty: nothing stored
        bool storedWithoutGrants;                  // the origin predates capabilities
        std::optional<wtc::CapabilityMask> asked;
        int lifetimeDays;
        bool questionAsked;
        // After a Yes: capability and its grant time.
        std::vector<std::pair<Capability, std::int64_t>> after;
    };
    const GrantCase cases[] = {
        {"new origin asking for printing: granted printing, now",
         {},
         false,
         CapabilityBit(Capability::Printing),
         0,
         true,
         {{Capability::Printing, kNow}}},
        {"new origin naming nothing: granted everything",
         {},
         false,
         std::nullopt,
         0,
         true,
         {{Capability::Printing, kNow},
          {Capability::Files, kNow},
          {Capability::Programs, kNow},
          {Capability::Clipboard, kNow},
          {Capability::Network, kNow}}},
        {"stored origin lacking what it asks for: admitted, the commands ask",
         {{Capability::Printing, kNow - kDay, 0}},
         false,
         CapabilityBit(Capability::Files),
         0,
         false,
         {{Capability::Printing, kNow - kDay}}},
        {"grant within its lifetime: admitted",
         {{Capability::Files, kNow - 2 * kDay, 0}},
         false,
         CapabilityBit(Capability::Files),
         3,
         false,
         {{Capability::Files, kNow - 2 * kDay}}},
        {"grant past its lifetime: asked, renewed",
         {{Capability::Files, kNow - 3 * kDay, 0}},
         false,
         CapabilityBit(Capability::Files),
         3,
         true,
         {{Capability::Files, kNow}}},
        {"an expired grant the page does not ask for is dropped, a fresh one kept",
         {{Capability::Files, kNow - 9 * kDay, 0}, {Capability::Clipboard, kNow - kDay, 0}},
         false,
         CapabilityBit(Capability::Printing),
         3,
         true,
         {{Capability::Clipboard, kNow - kDay}, {Capability::Printing, kNow}}},
        {"origin stored without grants, no lifetime: admitted as before",
         {},
         true,
         CapabilityBit(Capability::Printing),
         0,
         false,
         {}},
        {"origin stored without grants, with a lifetime: its age is unknown, asked",
         {},
         true,
         CapabilityBit(Capability::Printing),
         30,
         true,
         {{Capability::Printing, kNow}}},
    };
    for (const GrantCase& c : cases) {
        wtc::MemoryPairingStore store;
        if (c.storedWithoutGrants) {
            store.Put({"srv-1", {kErp}});
        } else if (!c.stored.empty()) {
            store.Put({"srv-1", {kErp}, {c.stored}});
        }
        wtc::AdmissionRequest request{"srv-1", kErp, false, c.asked, kNow, c.lifetimeDays};
        bool asked = false;
        EXPECT_TRUE(wtc::wtcDecideAdmission(store, request, [&] { return asked = true; }))
            << c.what;
        EXPECT_EQ(asked, c.questionAsked) << c.what;
        const std::vector<Pairing> pairings = store.Pairings();
        ASSERT_EQ(pairings.size(), 1u) << c.what;
        const auto* grants = wtc::GrantsOf(pairings[0], kErp);
        if (c.after.empty()) {
            EXPECT_EQ(grants, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(grants, nullptr) << c.what;
        std::vector<std::pair<Capability, std::int64_t>> after;
        for (const wtc::CapabilityGrant& grant : *grants) {
            after.emplace_back(grant.capability, grant.grantedAt);
        }
        EXPECT_EQ(after, c.after) << c.what;
    }
}

}  // namespace
