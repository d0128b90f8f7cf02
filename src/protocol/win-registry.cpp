// The registry family (3) of the Windows program: one command, one system
// call on the page's fields (wide calls, text in the session's encoding on
// the wire), answered as JSON or, for the queries, as a binary block.
// winsock2.h brings windows.h, after itself as the worker's socket headers
// need it.
#include <winsock2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "json/json.h"
#include "logging/relay.h"
#include "protocol/answer_block.h"
#include "protocol/registry-private.h"
#include "protocol/registry.h"
#include "wtc/worker.h"

namespace {

using registry::KeyFromWire;

// The answer of a command whose fields did not all come, or whose key path
// names no root.
constexpr LONG kBadRequest = -1;

const char* const kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The fields of a command, read in order; ok stays false from the first
// field that is missing.
class Fields {
  public:
    Fields(Worker* worker, util::BufferReader& reader) : worker_(worker), reader_(reader) {}

    std::uint32_t Number() {
        std::uint32_t value = 0;
        ok_ = ok_ && reader_.GetInteger(&value);
        return value;
    }
    wxString Text() {
        wxString value;
        ok_ = ok_ && reader_.GetString(&value, worker_->GetCodePage());
        return value;
    }
    std::string Data() {
        wxMemoryBuffer value;
        ok_ = ok_ && reader_.GetLargeBuffer(&value);
        return ok_ ? std::string(static_cast<const char*>(value.GetData()), value.GetDataLen())
                   : std::string();
    }
    bool Ok() const { return ok_; }

  private:
    Worker* worker_;
    util::BufferReader& reader_;
    bool ok_ = true;
};

const char* const kNames[] = {nullptr,      "CLOSE KEY",    "CREATE KEY",        "CREATE KEY EX",
                              "DELETE KEY", "DELETE VALUE", "ENUM KEY",          "ENUM VALUE",
                              "OPEN KEY",   "OPEN KEY EX",  "QUERY VALUE",       "QUERY VALUE EX",
                              "SET VALUE",  "SET VALUE EX", "GET SYSTEM FOLDER", "READ VALUE",
                              "WRITE VALUE"};

void LogTitle(Worker* worker, unsigned short command) {
    const void* connection = nullptr;
    worker->WithSession([&](http::Connection& c, wtc::Session&) { connection = &c; });
    QX_LOG_MESSAGE(wxString::FromUTF8("«b2 REG - %s» «5 [wrk:%p - id:%hu - con:%p]»"),
                   kNames[command], static_cast<void*>(worker), worker->GetId(), connection);
}

template <typename... Args>
void LogParameters(const char* format, Args... args) {
    QX_LOG_MESSAGE(wxString::FromUTF8(format), args...);
}

std::wstring Wide(const wxString& text) {
    return text.ToStdWstring();
}

// The text's characters, or null for the empty text (an absent class).
const wchar_t* OrNull(const std::wstring& text) {
    return text.empty() ? nullptr : text.c_str();
}

const char* Response(LONG result, unsigned int* length) {
    util::JsonValue answer = util::JsonValue::Object();
    answer.Member("response") = static_cast<int>(result);
    return answer_block::Json(answer, length);
}

// {"key": handle} or {"key": 0, "errCode": result}.
const char* KeyAnswer(LONG result, HKEY key, unsigned int* length) {
    util::JsonValue answer = util::JsonValue::Object();
    if (result == ERROR_SUCCESS) {
        const auto wire = registry::KeyToWire(key);
        if (wire) {
            registry::NoteOpenedKey(*wire);
            answer.Member("key") = *wire;
            return answer_block::Json(answer, length);
        }
        RegCloseKey(key);
        result = ERROR_NO_SYSTEM_RESOURCES;
    }
    answer.Member("key") = 0;
    answer.Member("errCode") = static_cast<int>(result);
    return answer_block::Json(answer, length);
}

const char* EnumFailure(LONG result, unsigned int* length) {
    util::JsonValue answer = util::JsonValue::Object();
    answer.Member("response") = false;
    answer.Member("errCode") = static_cast<int>(result);
    return answer_block::Json(answer, length);
}

// The binary answer of the queries: result, then (on success) the type
// when asked for, the data length and the data with one zero byte more.
const char* QueryAnswer(LONG result, bool withType, DWORD type, const std::string& data,
                        unsigned int* length) {
    char* block = nullptr;
    unsigned int size = 0;
    bool ok = util::buffer::setInt(block, size, static_cast<unsigned int>(result)) != nullptr;
    if (ok && result == ERROR_SUCCESS) {
        ok = (!withType || util::buffer::setInt(block, size, type) != nullptr) &&
             util::buffer::setInt(block, size, static_cast<unsigned int>(data.size() + 1)) &&
             util::buffer::resize(block, size, static_cast<unsigned int>(data.size() + 1));
        if (ok) {
            std::memcpy(block + size, data.data(), data.size());
            block[size + data.size()] = '\0';
            size += static_cast<unsigned int>(data.size() + 1);
        }
    }
    if (!ok) {
        std::free(block);
        *length = 0;
        return nullptr;
    }
    *length = size;
    return block;
}

// Reads a value of an open key and answers it, the way commands 11 and 15 do.
const char* AnswerValue(Worker* worker, HKEY key, const std::wstring& name, unsigned int* length) {
    DWORD type = REG_NONE;
    std::vector<BYTE> stored;
    const LONG result = registry::QueryValue(key, name, &type, &stored);
    return QueryAnswer(result, true, type,
                       registry::StoredToPage(type, stored, worker->GetCodePage()), length);
}

LONG SetValue(Worker* worker, HKEY key, const std::wstring& name, DWORD type,
              const std::string& data) {
    const std::vector<BYTE> stored = registry::PageToStored(type, data, worker->GetCodePage());
    return RegSetValueExW(key, name.c_str(), 0, type, stored.empty() ? nullptr : stored.data(),
                          static_cast<DWORD>(stored.size()));
}

const char* CloseKey(Fields& in, unsigned int* length) {
    const std::uint32_t key = in.Number();
    LogParameters("parametri - hKey: «9 %u»", key);
    return Response(in.Ok() ? registry::CloseOpenedKey(key) : kBadRequest, length);
}

// CREATE KEY and OPEN KEY: one handle from a key and a sub-key.
const char* CreateOrOpenKey(Fields& in, bool create, unsigned int* length) {
    const std::uint32_t key = in.Number();
    const wxString subKey = in.Text();
    LogParameters("parametri - hKey: «9 %u», strSubKey: «4 '%s'»", key, subKey);
    if (!in.Ok()) {
        return KeyAnswer(kBadRequest, nullptr, length);
    }
    HKEY opened = nullptr;
    const LONG result = create ? RegCreateKeyW(KeyFromWire(key), Wide(subKey).c_str(), &opened)
                               : RegOpenKeyW(KeyFromWire(key), Wide(subKey).c_str(), &opened);
    return KeyAnswer(result, opened, length);
}

const char* CreateKeyEx(Fields& in, unsigned int* length) {
    const std::uint32_t key = in.Number();
    const wxString subKey = in.Text();
    const wxString keyClass = in.Text();
    const std::uint32_t options = in.Number();
    const std::uint32_t samDesired = in.Number();
    LogParameters(
        "parametri - hKey: «9 %u», strSubKey: «4 '%s'», strClass: «4 '%s'», dwOptions: «9 %u», "
        "samDesired: «9 %u»",
        key, subKey, keyClass, options, samDesired);
    if (!in.Ok()) {
        return KeyAnswer(kBadRequest, nullptr, length);
    }
    HKEY created = nullptr;
    DWORD disposition = 0;
    const std::wstring wideClass = Wide(keyClass);
    const LONG result = RegCreateKeyExW(KeyFromWire(key), Wide(subKey).c_str(), 0,
                                        const_cast<wchar_t*>(OrNull(wideClass)), options,
                                        samDesired, nullptr, &created, &disposition);
    if (result != ERROR_SUCCESS) {
        return KeyAnswer(result, nullptr, length);
    }
    const auto wire = registry::KeyToWire(created);
    if (!wire) {
        return KeyAnswer(result, created, length);  // answers the failure, closes the key
    }
    registry::NoteOpenedKey(*wire);
    util::JsonValue answer = util::JsonValue::Object();
    answer.Member("key") = *wire;
    answer.Member("disposition") = static_cast<unsigned int>(disposition);
    return answer_block::Json(answer, length);
}

const char* OpenKeyEx(Fields& in, unsigned int* length) {
    const std::uint32_t key = in.Number();
    const wxString subKey = in.Text();
    const std::uint32_t options = in.Number();
    const std::uint32_t samDesired = in.Number();
    LogParameters(
        "parametri - hKey: «9 %u», strSubKey: «4 '%s'», dwOptions: «9 %u», samDesired: «9 %u»", key,
        subKey, options, samDesired);
    if (!in.Ok()) {
        return KeyAnswer(kBadRequest, nullptr, length);
    }
    HKEY opened = nullptr;
    const LONG result =
        RegOpenKeyExW(KeyFromWire(key), Wide(subKey).c_str(), options, samDesired, &opened);
    return KeyAnswer(result, opened, length);
}

const char* DeleteKey(Fields& in, unsigned int* length) {
    const std::uint32_t key = in.Number();
    const wxString subKey = in.Text();
    LogParameters("parametri - hKey: «9 %u», strSubKey: «4 '%s'»", key, subKey);
    return Response(in.Ok() ? RegDeleteKeyW(KeyFromWire(key), Wide(subKey).c_str()) : kBadRequest,
                    length);
}

const char* DeleteValue(Fields& in, unsigned int* length) {
    const std::uint32_t key = in.Number();
    const wxString name = in.Text();
    LogParameters("parametri - hKey: «9 %u», strValueName: «4 '%s'»", key, name);
    return Response(in.Ok() ? RegDeleteValueW(KeyFromWire(key), Wide(name).c_str()) : kBadRequest,
                    length);
}

// The page's buffer lengths are only its first guess: the sizes come from
// the system, so a short guess costs no failure and a huge one no memory.
const char* EnumKey(Fields& in, unsigned int* length) {
    const std::uint32_t key = in.Number();
    const std::uint32_t index = in.Number();
    const std::uint32_t nameLength = in.Number();
    LogParameters("parametri - hKey: «9 %u», dwIndex: «9 %u», dwSubKeyLength: «9 %u»", key, index,
                  nameLength);
    if (!in.Ok()) {
        return EnumFailure(kBadRequest, length);
    }
    // Key names have at most 255 characters, whatever the key's own figure
    // says (a key opened for enumerating only cannot even be asked).
    std::wstring name(256, L'\0');
    DWORD size = static_cast<DWORD>(name.size());
    const LONG result = RegEnumKeyExW(KeyFromWire(key), index, name.data(), &size, nullptr, nullptr,
                                      nullptr, nullptr);
    name.resize(size);
    if (result != ERROR_SUCCESS) {
        return EnumFailure(result, length);
    }
    util::JsonValue answer = util::JsonValue::Object();
    answer.Member("response").Member("name") = wxString(name);
    return answer_block::Json(answer, length);
}

const char* EnumValue(Fields& in, unsigned int* length) {
    const std::uint32_t key = in.Number();
    const std::uint32_t index = in.Number();
    const std::uint32_t nameLength = in.Number();
    const std::uint32_t dataLength = in.Number();
    LogParameters(
        "parametri - hKey: «9 %u», dwIndex: «9 %u», dwNameLength: «9 %u», dwValueLength: «9 %u»",
        key, index, nameLength, dataLength);
    if (!in.Ok()) {
        return EnumFailure(kBadRequest, length);
    }
    const HKEY hKey = KeyFromWire(key);
    // The longest data as the key tells it, when it can (the key may be
    // open for enumerating only); a value that outgrows it is read again.
    DWORD longestData = 0;
    RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     &longestData, nullptr, nullptr);
    std::wstring name;
    std::vector<BYTE> data;
    DWORD type = REG_NONE;
    LONG result = ERROR_MORE_DATA;
    // Values may grow between the query and the read: ask again then. The
    // data buffer is never null, which would ask for the size alone.
    for (int attempt = 0; attempt < 4 && result == ERROR_MORE_DATA; ++attempt) {
        name.assign(16384, L'\0');  // value names have at most 16383 characters
        data.resize(std::max<DWORD>(longestData, 1));
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        result = RegEnumValueW(hKey, index, name.data(), &nameSize, nullptr, &type, data.data(),
                               &dataSize);
        if (result == ERROR_SUCCESS) {
            name.resize(nameSize);
            data.resize(dataSize);
        } else if (result == ERROR_MORE_DATA) {
            longestData = std::max<DWORD>(dataSize, longestData * 2 + 1);
        }
    }
    if (result != ERROR_SUCCESS) {
        return EnumFailure(result, length);
    }
    util::JsonValue answer = util::JsonValue::Object();
    util::JsonValue& value = answer.Member("response");
    value.Member("name") = wxString(name);
    value.Member("type") = static_cast<unsigned int>(type);
    value.Member("value") = registry::StoredToText(type, data);
    return answer_block::Json(answer, length);
}

// QUERY VALUE: the default value of a sub-key, always text.
const char* QueryDefaultValue(Worker* worker, Fields& in, unsigned int* length) {
    const std::uint32_t key = in.Number();
    const wxString subKey = in.Text();
    const std::uint32_t dataLength = in.Number();
    LogParameters("parametri - hKey: «9 %u», strSubKey: «4 '%s'», dwValueLength: «9 %u»", key,
                  subKey, dataLength);
    if (!in.Ok()) {
        return QueryAnswer(kBadRequest, false, 0, std::string(), length);
    }
    const std::wstring wideSubKey = Wide(subKey);
    LONG size = 0;
    LONG result = RegQueryValueW(KeyFromWire(key), OrNull(wideSubKey), nullptr, &size);
    std::wstring text;
    for (int attempt = 0; attempt < 4 && (result == ERROR_SUCCESS || result == ERROR_MORE_DATA);
         ++attempt) {
        text.assign(static_cast<size_t>(size) / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<LONG>(text.size() * sizeof(wchar_t));
        result = RegQueryValueW(KeyFromWire(key), OrNull(wideSubKey), text.data(), &size);
        if (result == ERROR_SUCCESS) {
            text.resize(static_cast<size_t>(size) / sizeof(wchar_t));
            break;
        }
    }
    const auto* raw = reinterpret_cast<const BYTE*>(text.data());
    const std::vector<BYTE> stored(raw, raw + text.size() * sizeof(wchar_t));
    return QueryAnswer(result, false, REG_SZ,
                       registry::StoredToPage(REG_SZ, stored, worker->GetCodePage()), length);
}

const char* QueryValueEx(Worker* worker, Fields& in, unsigned int* length) {
    const std::uint32_t key = in.Number();
    const wxString name = in.Text();
    const std::uint32_t dataLength = in.Number();
    LogParameters("parametri - hKey: «9 %u», strValueName: «4 '%s'», dwValueLength: «9 %u»", key,
                  name, dataLength);
    if (!in.Ok()) {
        return QueryAnswer(kBadRequest, true, 0, std::string(), length);
    }
    return AnswerValue(worker, KeyFromWire(key), Wide(name), length);
}

// SET VALUE: the default value of a sub-key (the system takes text only).
const char* SetDefaultValue(Worker* worker, Fields& in, unsigned int* length) {
    const std::uint32_t key = in.Number();
    const wxString subKey = in.Text();
    const std::uint32_t type = in.Number();
    const std::string data = in.Data();
    LogParameters("parametri - hKey: «9 %u», strSubKey: «4 '%s'», dwValueType: «9 %u»", key, subKey,
                  type);
    if (!in.Ok()) {
        return Response(kBadRequest, length);
    }
    std::vector<BYTE> stored = registry::PageToStored(type, data, worker->GetCodePage());
    // The call reads a terminated text whatever the type.
    stored.resize(stored.size() + sizeof(wchar_t), 0);
    const std::wstring wideSubKey = Wide(subKey);
    return Response(RegSetValueW(KeyFromWire(key), OrNull(wideSubKey), type,
                                 reinterpret_cast<const wchar_t*>(stored.data()),
                                 static_cast<DWORD>(stored.size() - sizeof(wchar_t))),
                    length);
}

const char* SetValueEx(Worker* worker, Fields& in, unsigned int* length) {
    const std::uint32_t key = in.Number();
    const wxString name = in.Text();
    const std::uint32_t type = in.Number();
    const std::string data = in.Data();
    LogParameters("parametri - hKey: «9 %u», strValueName: «4 '%s'», dwValueType: «9 %u»", key,
                  name, type);
    if (!in.Ok()) {
        return Response(kBadRequest, length);
    }
    return Response(SetValue(worker, KeyFromWire(key), Wide(name), type, data), length);
}

const char* GetSystemFolder(Fields& in, unsigned int* length) {
    const wxString folder = in.Text();
    LogParameters("parametri - strFolderName: «4 '%s'»", folder);
    HKEY key = nullptr;
    DWORD type = REG_NONE;
    std::vector<BYTE> stored;
    LONG result = in.Ok() ? RegOpenKeyExW(HKEY_CURRENT_USER, wxString(kShellFolders).wc_str(), 0,
                                          KEY_QUERY_VALUE, &key)
                          : kBadRequest;
    if (result == ERROR_SUCCESS) {
        result = registry::QueryValue(key, Wide(folder), &type, &stored);
        RegCloseKey(key);
    }
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return answer_block::Response(false, length);
    }
    util::JsonValue answer = util::JsonValue::Object();
    answer.Member("response").Member("path") = registry::StoredToText(type, stored);
    return answer_block::Json(answer, length);
}

std::optional<registry::KeyPath> KeyPathOf(const wxString& path) {
    auto parsed = registry::ParseKeyPath(path);
    if (!parsed) {
        QX_LOG_ERROR(wxString::FromUTF8(
                         "«C È stato passato un percorso non valido per la chiave «4 '%s'».»"),
                     path);
    }
    return parsed;
}

const char* ReadValue(Worker* worker, Fields& in, unsigned int* length) {
    const wxString path = in.Text();
    const wxString name = in.Text();
    LogParameters("parametri - strKeyPath: «4 '%s'», strValueName: «4 '%s'»", path, name);
    if (!in.Ok()) {
        return QueryAnswer(kBadRequest, true, 0, std::string(), length);
    }
    const auto keyPath = KeyPathOf(path);
    if (!keyPath) {
        return QueryAnswer(kBadRequest, true, 0, std::string(), length);
    }
    HKEY key = nullptr;
    const LONG result =
        RegOpenKeyExW(keyPath->root, keyPath->subKey.c_str(), 0, KEY_QUERY_VALUE, &key);
    if (result != ERROR_SUCCESS) {
        return QueryAnswer(result, true, 0, std::string(), length);
    }
    // The empty name is the key's default value, read with its real type.
    const char* answer = AnswerValue(worker, key, Wide(name), length);
    RegCloseKey(key);
    return answer;
}

const char* WriteValue(Worker* worker, Fields& in, unsigned int* length) {
    const wxString path = in.Text();
    const wxString name = in.Text();
    const std::uint32_t type = in.Number();
    const std::string data = in.Data();
    LogParameters("parametri - strKeyPath: «4 '%s'», strValueName: «4 '%s'», dwValueType: «9 %u»",
                  path, name, type);
    if (!in.Ok()) {
        return Response(kBadRequest, length);
    }
    const auto keyPath = KeyPathOf(path);
    if (!keyPath) {
        return Response(kBadRequest, length);
    }
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(keyPath->root, keyPath->subKey.c_str(), 0, KEY_SET_VALUE, &key);
    if (result != ERROR_SUCCESS) {
        result = RegCreateKeyExW(keyPath->root, keyPath->subKey.c_str(), 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                                 nullptr, &key, nullptr);
    }
    if (result == ERROR_SUCCESS) {
        result = SetValue(worker, key, Wide(name), type, data);
        RegCloseKey(key);
    }
    return Response(result, length);
}

}  // namespace

const char* wtcRegistryHandler(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    *length = 0;
    unsigned short command = 0;
    if (!reader.GetInteger(&command) || command < 1 || command > 16) {
        return nullptr;
    }
    LogTitle(worker, command);
    Fields in(worker, reader);
    switch (command) {
        case 1:
            return CloseKey(in, length);
        case 2:
            return CreateOrOpenKey(in, true, length);
        case 3:
            return CreateKeyEx(in, length);
        case 4:
            return DeleteKey(in, length);
        case 5:
            return DeleteValue(in, length);
        case 6:
            return EnumKey(in, length);
        case 7:
            return EnumValue(in, length);
        case 8:
            return CreateOrOpenKey(in, false, length);
        case 9:
            return OpenKeyEx(in, length);
        case 10:
            return QueryDefaultValue(worker, in, length);
        case 11:
            return QueryValueEx(worker, in, length);
        case 12:
            return SetDefaultValue(worker, in, length);
        case 13:
            return SetValueEx(worker, in, length);
        case 14:
            return GetSystemFolder(in, length);
        case 15:
            return ReadValue(worker, in, length);
        default:
            return WriteValue(worker, in, length);
    }
}
