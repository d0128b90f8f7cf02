#include "protocol/fs_fixture.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>

namespace protocol_tests {

const std::string kTrueText = Text("{\"response\": true}");
const std::string kFalseText = Text("{\"response\": false}");

util::JsonValue FsSession::Parsed(const std::string& answer) {
    util::JsonValue value;
    const std::string text =
        !answer.empty() && answer.back() == '\0' ? answer.substr(0, answer.size() - 1) : answer;
    if (util::JsonReader::Parse(wxString::FromUTF8(text.c_str()), value, false) != 0) {
        ADD_FAILURE() << "not JSON: " << text;
    }
    return value;
}

std::string FsSession::Put(const std::string& name, const std::string& bytes) const {
    const std::string path = Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::vector<std::string> FsSession::Download(const std::string& target, const std::string& bytes,
                                             size_t blockSize) {
    const size_t blocks = (bytes.size() + blockSize - 1) / blockSize;
    std::vector<std::string> answers = {StartDownload(
        target, static_cast<unsigned int>(bytes.size()), static_cast<unsigned int>(blocks))};
    for (size_t offset = 0; offset < bytes.size(); offset += blockSize) {
        answers.push_back(Block(bytes.substr(offset, blockSize)));
    }
    return answers;
}

std::string FsSession::Upload(const std::string& path, unsigned short blockSize) {
    const util::JsonValue start = Parsed(Fs(2, Str(path) + U16(blockSize)));
    const int fileId = start["fileId"].AsInt();
    const int blocks = start["block_num"].AsInt();
    if (fileId == 0) {
        return "";
    }
    std::string bytes;
    for (int block = 1; block <= blocks; ++block) {
        const std::string data =
            Fs(3, U16(static_cast<unsigned int>(fileId)) + U16(static_cast<unsigned int>(block)));
        if (data.empty()) {
            return "";
        }
        bytes += data;
    }
    return bytes;
}

std::string Sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0F];
    }
    return text;
}

std::string UploadAnswer(int fileId, unsigned int size, unsigned int blocks) {
    return Text("{\"fileId\": " + std::to_string(fileId) + ", \"file_size\": " +
                std::to_string(size) + ", \"block_num\": " + std::to_string(blocks) + "}");
}

std::string PatternBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

}  // namespace protocol_tests
