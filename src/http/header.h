// Header fields of requests and responses, and the standard header names.
#pragma once

#include <vector>

#include "http/keyed_values.h"

namespace http {

using Header = NameValue;
using HeaderArray = std::vector<Header>;

class Headers : public KeyedValues {};

// The standard header field names; each constant is its text without hyphens.
namespace StandardHeaders {
inline constexpr const wchar_t* SecWebSocketVersionClient = L"Sec-WebSocket-Version-Client";
inline constexpr const wchar_t* SecWebSocketProtocolClient = L"Sec-WebSocket-Protocol-Client";
inline constexpr const wchar_t* SecWebSocketExtensions = L"Sec-WebSocket-Extensions";
inline constexpr const wchar_t* SecWebSocketProtocol = L"Sec-WebSocket-Protocol";
inline constexpr const wchar_t* SecWebSocketVersion = L"Sec-WebSocket-Version";
inline constexpr const wchar_t* SecWebSocketAccept = L"Sec-WebSocket-Accept";
inline constexpr const wchar_t* SecWebSocketKey = L"Sec-WebSocket-Key";
inline constexpr const wchar_t* LastModified = L"Last-Modified";
inline constexpr const wchar_t* Expires = L"Expires";
inline constexpr const wchar_t* ContentType = L"Content-Type";
inline constexpr const wchar_t* ContentRange = L"Content-Range";
inline constexpr const wchar_t* ContentMD5 = L"Content-MD5";
inline constexpr const wchar_t* ContentLocation = L"Content-Location";
inline constexpr const wchar_t* ContentLength = L"Content-Length";
inline constexpr const wchar_t* ContentLanguage = L"Content-Language";
inline constexpr const wchar_t* ContentEncoding = L"Content-Encoding";
inline constexpr const wchar_t* Allow = L"Allow";
inline constexpr const wchar_t* WWWAuthenticate = L"WWW-Authenticate";
inline constexpr const wchar_t* Vary = L"Vary";
inline constexpr const wchar_t* Server = L"Server";
inline constexpr const wchar_t* RetryAfter = L"Retry-After";
inline constexpr const wchar_t* ProxyAuthenticate = L"Proxy-Authenticate";
inline constexpr const wchar_t* Location = L"Location";
inline constexpr const wchar_t* ETag = L"ETag";
inline constexpr const wchar_t* Age = L"Age";
inline constexpr const wchar_t* AcceptRanges = L"Accept-Ranges";
inline constexpr const wchar_t* UserAgent = L"User-Agent";
inline constexpr const wchar_t* TE = L"TE";
inline constexpr const wchar_t* Referer = L"Referer";
inline constexpr const wchar_t* Range = L"Range";
inline constexpr const wchar_t* ProxyAuthorization = L"Proxy-Authorization";
inline constexpr const wchar_t* MaxForwards = L"Max-Forwards";
inline constexpr const wchar_t* IfUnmodifiedSince = L"If-Unmodified-Since";
inline constexpr const wchar_t* IfRange = L"If-Range";
inline constexpr const wchar_t* IfNoneMatch = L"If-None-Match";
inline constexpr const wchar_t* IfModifiedSince = L"If-Modified-Since";
inline constexpr const wchar_t* IfMatch = L"If-Match";
inline constexpr const wchar_t* Host = L"Host";
inline constexpr const wchar_t* From = L"From";
inline constexpr const wchar_t* Expect = L"Expect";
inline constexpr const wchar_t* Authorization = L"Authorization";
inline constexpr const wchar_t* AcceptLanguage = L"Accept-Language";
inline constexpr const wchar_t* AcceptEncoding = L"Accept-Encoding";
inline constexpr const wchar_t* AcceptCharset = L"Accept-Charset";
inline constexpr const wchar_t* Accept = L"Accept";
inline constexpr const wchar_t* Warning = L"Warning";
inline constexpr const wchar_t* Via = L"Via";
inline constexpr const wchar_t* Upgrade = L"Upgrade";
inline constexpr const wchar_t* TransferEncoding = L"Transfer-Encoding";
inline constexpr const wchar_t* Trailer = L"Trailer";
inline constexpr const wchar_t* Pragma = L"Pragma";
inline constexpr const wchar_t* Date = L"Date";
inline constexpr const wchar_t* Connection = L"Connection";
inline constexpr const wchar_t* CacheControl = L"Cache-Control";
}  // namespace StandardHeaders

}  // namespace http
