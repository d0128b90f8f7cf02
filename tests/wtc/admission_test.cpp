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

}  // namespace
