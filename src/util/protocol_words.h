// The fixed texts of the agent's wire protocol and endpoints. Pages, the page
// library, the tests and the agent all use exactly these.
#pragma once

namespace wtc {

inline constexpr char kVersion[] = "20180300";
inline constexpr char kPlatform[] = "LINUX";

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
inline constexpr char kPairingIdMember[] = "pid";
inline constexpr char kServerNameMember[] = "servername";
inline constexpr char kUserNameMember[] = "username";
inline constexpr char kLoginNameMember[] = "loginname";
inline constexpr char kChallengePrefix[] = "QRXCHAL:";
inline constexpr char kWaitingReply[] = "WAITING";
inline constexpr char kAcceptedReply[] = "OK";
inline constexpr char kRefusedReply[] = "KO";

}  // namespace wtc
