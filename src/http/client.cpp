// Downloads and uploads over libcurl's easy interface. Each transfer has its
// own handle from creation to cleanup and runs on the calling thread.
#include "http/client.h"

#include <curl/curl.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "http/client-private.h"
#include "logging/relay.h"

namespace http::client {
namespace {

// What the libcurl callbacks of one transfer work on.
struct Transfer {
    ProgressObserver* progress = nullptr;  // null when no progress applies
    wxOutputStream* out = nullptr;
    FILE* in = nullptr;
    std::string* response = nullptr;
    uint64_t done = 0;
    uint64_t total = 0;
};

unsigned int Clamp(uint64_t value) {
    return value > UINT32_MAX ? UINT32_MAX : static_cast<unsigned int>(value);
}

void Report(const Transfer& transfer, unsigned short kind, unsigned int current,
            unsigned int total) {
    if (transfer.progress != nullptr) {
        transfer.progress->OnProgress(kind, current, total);
    }
}

size_t WriteDownload(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // A short write (disk full) ends the transfer as a failure.
    if (transfer->out->Write(data, bytes).LastWrite() != bytes) {
        return 0;
    }
    transfer->done += bytes;
    Report(*transfer, kProgressStep, Clamp(transfer->done), Clamp(transfer->total));
    return bytes;
}

size_t WriteResponse(char* data, size_t size, size_t count, void* user) {
    const size_t bytes = size * count;
    static_cast<Transfer*>(user)->response->append(data, bytes);
    return bytes;
}

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = std::fread(buffer, 1, size * count, transfer->in);
    if (std::ferror(transfer->in)) {
        return CURL_READFUNC_ABORT;
    }
    transfer->done += bytes;
    Report(*transfer, kProgressStep, Clamp(transfer->done), Clamp(transfer->total));
    return bytes;
}

// libcurl rewinds the form when it has to send it again (a redirection that
// keeps the method).
int SeekUpload(void* user, curl_off_t offset, int origin) {
    auto* transfer = static_cast<Transfer*>(user);
    if (origin != SEEK_SET || fseeko(transfer->in, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    transfer->done = static_cast<uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

}  // namespace

bool _httpGet(const char* url, const char* header, const Options& options, wxOutputStream& out,
              unsigned int expectedSize) {
    const bool progress = expectedSize == 0 || expectedSize > kProgressThreshold;
    Transfer transfer;
    transfer.progress = progress ? options.progress : nullptr;
    transfer.out = &out;
    transfer.total = expectedSize;
    Report(transfer, kProgressStart, expectedSize, 0);

    bool ok = false;
    if (CURL* curl = curl_easy_init()) {
        curl_slist* headers = _httpPrepareHandle(curl, url, header, options.userAgent);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteDownload);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        const CURLcode result = curl_easy_perform(curl);
        if (result != CURLE_OK) {
            QX_LOG_ERROR("Download fallito - url: %s, errore: %s", url, curl_easy_strerror(result));
        }
        ok = result == CURLE_OK;
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
    Report(transfer, kProgressEnd, 0, 0);
    return ok;
}

bool Get(const char* url, const char* header, const Options& options, wxMemoryBuffer& body,
         unsigned int expectedSize) {
    wxMemoryOutputStream out;
    if (!_httpGet(url, header, options, out, expectedSize)) {
        return false;
    }
    // The buffer grows once, to the body's size and a little room.
    const size_t length = out.GetLength();
    body.SetDataLen(0);
    void* target = body.GetWriteBuf(length + 1024);
    out.CopyTo(target, length);
    body.UngetWriteBuf(length);
    return true;
}

bool Get(const char* url, const char* header, const char* path, const Options& options,
         unsigned int expectedSize) {
    wxFileOutputStream out(wxString(path, *wxConvFileName));
    if (!out.IsOk()) {
        return false;
    }
    return _httpGet(url, header, options, out, expectedSize);
}

bool Post(const char* url, const char* header, const char* path, const Options& options,
          wxString& response) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        QX_LOG_ERROR("Impossibile aprire il file da inviare: %s", path);
        return false;
    }
    Transfer transfer;
    transfer.in = file;
    if (fseeko(file, 0, SEEK_END) == 0) {
        const off_t size = ftello(file);
        transfer.total = size > 0 ? static_cast<uint64_t>(size) : 0;
    }
    std::rewind(file);
    std::string body;
    transfer.response = &body;
    transfer.progress = transfer.total > kProgressThreshold ? options.progress : nullptr;
    Report(transfer, kProgressStart, Clamp(transfer.total), 0);

    bool ok = false;
    if (CURL* curl = curl_easy_init()) {
        curl_slist* headers = _httpPrepareHandle(curl, url, header, options.userAgent);
        curl_mime* form = curl_mime_init(curl);
        curl_mimepart* part = form != nullptr ? curl_mime_addpart(form) : nullptr;
        CURLcode result = CURLE_OUT_OF_MEMORY;
        if (part != nullptr && curl_mime_name(part, "file") == CURLE_OK &&
            curl_mime_type(part, "application/octet-stream") == CURLE_OK &&
            curl_mime_filename(part, path) == CURLE_OK &&
            curl_mime_data_cb(part, static_cast<curl_off_t>(transfer.total), ReadUpload, SeekUpload,
                              nullptr, &transfer) == CURLE_OK) {
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteResponse);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
            result = curl_easy_perform(curl);
        }
        if (result != CURLE_OK) {
            QX_LOG_ERROR("Upload fallito - url: %s, errore: %s", url, curl_easy_strerror(result));
        }
        ok = result == CURLE_OK;
        curl_mime_free(form);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
    std::fclose(file);
    // The body is converted as a whole, so that no character is split.
    response += wxString(body.data(), wxConvLibc, body.size());
    Report(transfer, kProgressEnd, 0, 0);
    return ok;
}

}  // namespace http::client
