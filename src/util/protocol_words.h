// The fixed texts of the agent's wire protocol and endpoints. Pages, the page
// library, the tests and the agent all use exactly these.
#pragma once

namespace wtc {

// What tells the builds apart, each build's own (nix-build_words.cpp,
// win-build_words.cpp): the version ("20180300" / "20180701": the greeting,
// the user agent, the instance record), the greeting's platform word
// ("LINUX" / "WIN") and whether the restart and stop requests of other
// agents are served (the Windows program has no such endpoints).
extern const char kVersion[9];
extern const char kPlatform[];
extern const bool kControlRequestsServed;

// HTTP paths.
inline constexpr char kDiscoveryPath[] = "/discovery";
inline constexpr char kCertificateAcceptedPath[] = "/certcheck";
inline constexpr char kLocalFilePrefix[] = "/localfs:";  // 9 characters
inline constexpr char kPingPath[] = "/ping";
inline constexpr char kRestartPath[] = "/wtc_restart";
inline constexpr char kStopPath[] = "/wtc_stop";
// The restart and stop requests act only with this header (value "1"): a web
// page cannot send it cross-origin without a preflight the agent never grants.
inline constexpr char kControlHeader[] = "X-Quorix-Control";

// Session opening.
inline constexpr char kCheckWord[] = "QRX1";
inline constexpr char kVersionTokenPrefix[] = "ver=";
inline constexpr char kIdentityTokenPrefix[] = "idt=";
// The capabilities a page asks for: "cap=printing+files" ("cap=" asks for
// none); an opening without it asks for all of them.
inline constexpr char kCapabilitiesTokenPrefix[] = "cap=";
inline constexpr char kCapabilitiesSeparator = '+';
inline constexpr char kPairingIdMember[] = "pid";
inline constexpr char kServerNameMember[] = "servername";
inline constexpr char kUserNameMember[] = "username";
inline constexpr char kLoginNameMember[] = "loginname";
inline constexpr char kChallengePrefix[] = "QRXCHAL:";
inline constexpr char kWaitingReply[] = "WAITING";
inline constexpr char kAcceptedReply[] = "OK";
inline constexpr char kRefusedReply[] = "KO";

// Built-in defaults of the two shared handshake keys; an administrator can
// replace them in the per-user or the system-wide file.
inline constexpr char kDefaultIdentifiedKey[] =
    "wE1ag7r6fbktmbriGunrKU1FtlwQXEMFyOdfezEIky611nXykXahESKMnrYJM3BdzrWoHJ9TPk1a4KY3heXYKMUpW6iM"
    "yiaS5rXCz8BezUHKwg0CU9B2iYYAsxncCOhZLAhGmFwTNvpJwh5RYcwl92zLnd82TlAxTa7KjVzBAdq8PzCng4TyhyTr"
    "ND41KtRhYhIUtyAligFENqq1gwSatxF7A378fJGCT8cB8xWRrhWz52gw6EzwvDZW9VAa2kL6";
inline constexpr char kDefaultAnonymousKey[] =
    "KDSQn8tFvNgIliP8P43csnbYwEKvWQubmMGCAuJZ8OILS11PaOJMZS1iMUPzRMZcu92eqdlRGRYlHTCjIVqYeh78rrJh"
    "cd0OhDcgB5tF93gsyHeRb5cT5vZ3dFad3vXGaQCUssy9CgCBT1hiS09xGaWeQ72OAhwX5jWSzvYGLwqdTV4CTY4FmeFa"
    "fsS9iY7DW7ATtxbBFZgoHd8eGn7LsEF3TqDO78mJFIJAXTzi7GR3ZQ5V0Ngyf3nPciFLkVkd";

}  // namespace wtc
