// Points the instance file at a fresh temporary folder for one test and
// helps read and write that file byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "service/instance.h"
#include "service/ports.h"
#include "support/files.h"
#include "support/temp_dir.h"

class InstanceFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = temp_.Path();
        wtcSetInstanceFolder(folder_);
        savedPort_ = g_port;
        savedSslPort_ = g_sslport;
    }
    void TearDown() override {
        wtcSetInstanceFolder("");
        g_port = savedPort_;
        g_sslport = savedSslPort_;
    }

    std::string FilePath() const { return folder_ + "/" + kInstanceFileName; }

    std::vector<INSTANCE> ReadRecords() const {
        const std::string bytes = ReadBytes();
        EXPECT_EQ(bytes.size() % sizeof(INSTANCE), 0u) << "the file holds whole records only";
        std::vector<INSTANCE> records(bytes.size() / sizeof(INSTANCE));
        std::memcpy(records.data(), bytes.data(), records.size() * sizeof(INSTANCE));
        return records;
    }
    std::string ReadBytes() const { return testing_support::ReadWholeFile(FilePath()); }
    void WriteBytes(const std::string& bytes) const {
        std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << bytes;
    }

    static INSTANCE Record(uint32_t pid, uint16_t sslport, uint16_t port = 1) {
        INSTANCE record{};
        record.pid = pid;
        record.sid = 7;
        record.port = port;
        record.sslport = sslport;
        std::memcpy(record.version, kInstanceVersion, sizeof record.version);
        return record;
    }
    static std::string Bytes(const INSTANCE& record) {
        return std::string(reinterpret_cast<const char*>(&record), sizeof record);
    }

    testing_support::TempDir temp_;
    std::string folder_;
    unsigned short savedPort_ = 0;
    unsigned short savedSslPort_ = 0;
};
