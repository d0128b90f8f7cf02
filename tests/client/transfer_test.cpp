// Downloads and uploads against a local server, with the progress reports an
// observer receives meanwhile.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <random>
#include <sstream>

#include "client/progress_recorder.h"
#include "client/transfer_server.h"
#include "http/client.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace client_tests {
namespace {

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

std::string Text(const wxMemoryBuffer& buffer) {
    return std::string(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen());
}

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

class TransferTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.Started()); }
    std::string Url(const std::string& path) const { return server.Url(path); }
    // Requests the server has seen (this question not counted).
    int RequestsSeen() {
        wxMemoryBuffer body;
        EXPECT_TRUE(http::client::Get(Url("/count").c_str(), nullptr, {}, body, 1));
        return std::stoi(Text(body));
    }

    TransferServer server;
    ProgressRecorder progress;
    testing_support::TempDir dir;
};

TEST_F(TransferTest, DownloadsOfKnownSizeUpToOneMebibyteSendNoProgress) {
    for (unsigned int size : {512000u, 1048576u}) {
        wxMemoryBuffer body;
        const std::string url = Url("/data?size=" + std::to_string(size));
        ASSERT_TRUE(http::client::Get(url.c_str(), nullptr, progress.Options(), body, size));
        EXPECT_TRUE(Text(body) == Pattern(size)) << size;
        EXPECT_TRUE(progress.reports.empty()) << size;
    }
}

TEST_F(TransferTest, DownloadsOfUnknownOrLargeSizeReportStartStepsAndEnd) {
    struct Case {
        unsigned int size, expected;
    } cases[] = {{500000, 0}, {1200000, 1200000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ProgressRecorder recorder;
        wxMemoryBuffer body;
        const std::string url = Url("/data?size=" + std::to_string(c.size));
        ASSERT_TRUE(http::client::Get(url.c_str(), nullptr, recorder.Options(), body, c.expected));
        EXPECT_TRUE(Text(body) == Pattern(c.size));
        // Unknown size: every report's total is 0.
        recorder.ExpectTransfer(c.expected, c.size, c.expected);
    }
}

TEST_F(TransferTest, ErrorStatusWithBodyCountsAsCompletedDownload) {
    wxMemoryBuffer body;
    body.AppendData("old", 3);
    ASSERT_TRUE(http::client::Get(Url("/missing").c_str(), nullptr, {}, body, 0));
    EXPECT_EQ(Text(body), "pagina mancante");
}

TEST_F(TransferTest, RequestCarriesTheGivenUserAgentAndHeaderLine) {
    wxMemoryBuffer body;
    http::client::Options options;
    options.userAgent = "Prova/2.1";
    ASSERT_TRUE(http::client::Get(Url("/echo-head").c_str(), "X-KV-TOKEN: sessione:firma", options,
                                  body, 0));
    const std::string head = Text(body);
    EXPECT_NE(head.find("User-Agent: Prova/2.1\n"), std::string::npos) << head;
    EXPECT_NE(head.find("X-KV-TOKEN: sessione:firma\n"), std::string::npos) << head;
}

TEST_F(TransferTest, WithoutUserAgentTheRequestNamesNone) {
    wxMemoryBuffer body;
    ASSERT_TRUE(http::client::Get(Url("/echo-head").c_str(), nullptr, {}, body, 0));
    const std::string head = Text(body);
    EXPECT_EQ(head.find("User-Agent:"), std::string::npos) << head;
}

TEST_F(TransferTest, FileDownloadReplacesTheFileWithTheBody) {
    const std::string path = dir.Write("target.bin", std::string(700000, 'x'));
    ASSERT_TRUE(http::client::Get(Url("/data?size=512000").c_str(), nullptr, path.c_str(),
                                  progress.Options(), 512000));
    EXPECT_TRUE(testing_support::ReadWholeFile(path) == Pattern(512000));
}

TEST_F(TransferTest, FileDownloadIntoMissingFolderFailsBeforeAnyRequest) {
    const std::string path = dir.File("missing/folder/target.bin");
    EXPECT_FALSE(http::client::Get(Url("/data?size=10").c_str(), nullptr, path.c_str(),
                                   progress.Options(), 0));
    EXPECT_TRUE(progress.reports.empty());
    EXPECT_EQ(RequestsSeen(), 0);
}

TEST_F(TransferTest, FailedFileDownloadStillTruncatesTheFile) {
    const std::string path = dir.Write("target.bin", "contenuto precedente");
    const std::string refused = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/x";
    EXPECT_FALSE(http::client::Get(refused.c_str(), nullptr, path.c_str(), {}, 0));
    EXPECT_EQ(testing_support::ReadWholeFile(path), "");
}

TEST_F(TransferTest, LargeUploadSendsTheFileAsMultipartWithProgress) {
    std::string contents(2 * 1024 * 1024, '\0');
    std::mt19937 random(42);
    for (char& c : contents) {
        c = static_cast<char>(random());
    }
    const std::string path = dir.Write("upload.bin", contents);
    wxString response = "risposta:";
    ASSERT_TRUE(http::client::Post(Url("/upload").c_str(), nullptr, path.c_str(),
                                   progress.Options(), response));
    EXPECT_EQ(response.ToStdString(), "risposta:file|" + path + "|application/octet-stream|" +
                                          std::to_string(contents.size()) + "|" +
                                          Sha256Hex(contents));
    const auto size = static_cast<unsigned int>(contents.size());
    progress.ExpectTransfer(size, size, size);
}

TEST_F(TransferTest, UploadOfOneMebibyteSendsNoProgress) {
    const std::string contents = Pattern(1048576);
    const std::string path = dir.Write("upload.bin", contents);
    wxString response;
    ASSERT_TRUE(http::client::Post(Url("/upload").c_str(), nullptr, path.c_str(),
                                   progress.Options(), response));
    EXPECT_EQ(response.ToStdString(),
              "file|" + path + "|application/octet-stream|1048576|" + Sha256Hex(contents));
    EXPECT_TRUE(progress.reports.empty());
}

TEST_F(TransferTest, UploadOfMissingFileFailsBeforeAnyRequest) {
    wxString response;
    EXPECT_FALSE(http::client::Post(Url("/upload").c_str(), nullptr, dir.File("absent.bin").c_str(),
                                    progress.Options(), response));
    EXPECT_TRUE(response.empty());
    EXPECT_TRUE(progress.reports.empty());
    EXPECT_EQ(RequestsSeen(), 0);
}

TEST_F(TransferTest, FailedLargeDownloadStillEndsItsReport) {
    const std::string refused = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/x";
    wxMemoryBuffer body;
    EXPECT_FALSE(http::client::Get(refused.c_str(), nullptr, progress.Options(), body, 0));
    ASSERT_EQ(progress.reports.size(), 2u);
    EXPECT_EQ(progress.reports.front().kind, http::client::kProgressStart);
    EXPECT_EQ(progress.reports.back().kind, http::client::kProgressEnd);
}

}  // namespace
}  // namespace client_tests
