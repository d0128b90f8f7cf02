#include "http/status.h"

namespace http {

wxString Status::GetDescription() const {
    switch (code_) {
        case Continue:
            return "Continue";
        case SwitchingProtocols:
            return "Switching Protocols";
        case OK:
            return "OK";
        case Created:
            return "Created";
        case Accepted:
            return "Accepted";
        case NonAuthoritativeInformation:
            return "Non-Authoritative Information";
        case NoContent:
            return "No Content";
        case ResetContent:
            return "Reset Content";
        case PartialContent:
            return "Partial Content";
        case MultiStatus:
            return "Multi-Status";
        case MultipleChoices:
            return "Multiple Choices";
        case MovedPermanently:
            return "Moved Permanently";
        case Found:
            return "Found";
        case SeeOther:
            return "See Other";
        case NotModified:
            return "Not Modified";
        case UseProxy:
            return "Use Proxy";
        case SwitchProxy:
            return "Switch Proxy";
        case TemporaryRedirect:
            return "Temporary Redirect";
        case PermanentRedirect:
            return "Permanent Redirect";
        case BadRequest:
            return "Bad Request";
        case Unauthorized:
            return "Unauthorized";
        case PaymentRequired:
            return "Payment Required";
        case Forbidden:
            return "Forbidden";
        case NotFound:
            return "Not Found";
        case MethodNotAllowed:
            return "Method Not Allowed";
        case NotAcceptable:
            return "Not Acceptable";
        case ProxyAuthenticationRequired:
            return "Proxy Authentication Required";
        case RequestTimeout:
            return "Request Timeout";
        case Conflict:
            return "Conflict";
        case Gone:
            return "Gone";
        case LengthRequired:
            return "Length Required";
        case PreconditionFailed:
            return "Precondition Failed";
        case RequestEntityTooLarge:
            return "Request Entity Too Large";
        case RequestURITooLong:
            return "Request-URI Too Long";
        case UnsupportedMediaType:
            return "Unsupported Media Type";
        case RequestedRangeNotSatisfiable:
            return "Requested Range Not Satisfiable";
        case ExpectationFailed:
            return "Expectation Failed";
        case UpgradeRequired:
            return "Upgrade Required";
        case RetryWith:
            return "Retry With";
        case UnavailableForLegalReasons:
            return "Unavailable For Legal Reasons";
        case InternalServerError:
            return "Internal Server Error";
        case NotImplemented:
            return "Not Implemented";
        case BadGateway:
            return "Bad Gateway";
        case ServiceUnavailable:
            return "Service Unavailable";
        case GatewayTimeout:
            return "Gateway Timeout";
        case HTTPVersionNotSupported:
            return "HTTP Version Not Supported";
        case BandwidthLimitExceeded:
            return "Bandwidth Limit Exceeded";
    }
    wxFAIL_MSG("status code without a reason phrase");
    return wxString();
}

}  // namespace http
