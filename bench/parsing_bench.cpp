// Throughput of the byte-level parsers every request and frame goes through:
// request framing and head parsing, WebSocket frame headers and unmasking,
// and the command-frame field reader.
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <string>

#include "http/frame.h"
#include "http/request.h"
#include "http/request_framing.h"
#include "util/buffer.h"

namespace {

const std::string kRequest =
    "GET /discovery?callback=cb HTTP/1.1\r\nHost: 127.0.0.1:8444\r\n"
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\nAccept: */*\r\n"
    "Accept-Language: it-IT,it;q=0.9\r\nAccept-Encoding: gzip, deflate, br\r\n"
    "Origin: https://erp.example.com\r\nConnection: keep-alive\r\n\r\n";

void RequestFramingAndParsing(benchmark::State& state) {
    for (auto _ : state) {
        const http::RequestScanResult scan =
            http::ScanRequest(kRequest.data(), kRequest.size(), 64 * 1024, 1 << 20);
        http::Request request(nullptr);
        request.Parse(kRequest.data(), static_cast<unsigned int>(scan.consumed));
        benchmark::DoNotOptimize(request.GetUri());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRequest.size()));
}
BENCHMARK(RequestFramingAndParsing);

void MaskedFrame(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    std::string frame = "\x82\xff";
    for (int shift = 56; shift >= 0; shift -= 8) {
        frame += static_cast<char>((static_cast<uint64_t>(size) >> shift) & 0xFF);
    }
    frame += std::string("\x11\x22\x33\x44", 4) + std::string(size, 'p');
    std::string work = frame;
    for (auto _ : state) {
        http::FrameHeader header;
        const auto* bytes = reinterpret_cast<const uint8_t*>(work.data());
        if (http::ParseFrameHeader(bytes, work.size(), 1ULL << 30, header) !=
            http::FrameParse::Complete) {
            state.SkipWithError("frame not complete");
            break;
        }
        http::UnmaskPayload(reinterpret_cast<uint8_t*>(work.data()) + header.headerLength,
                            static_cast<size_t>(header.payloadLength), header.mask);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(MaskedFrame)->Arg(125)->Arg(64 * 1024)->Arg(4 << 20);

void CommandFields(benchmark::State& state) {
    wxMemoryBuffer frame;
    const unsigned char header[] = {0x00, 0x07, 0x00, 0x01, 0x00, 0x03};
    frame.AppendData(header, sizeof header);
    util::BufferWriter writer(frame);
    for (int i = 0; i < 8; ++i) {
        writer.SetString(wxString::FromUTF8("Riga di stampa con qualche carattere: àèìòù"), 65001);
    }
    for (auto _ : state) {
        util::BufferReader reader(frame);
        unsigned short word = 0;
        reader.GetInteger(&word);
        reader.GetInteger(&word);
        reader.GetInteger(&word);
        wxString text;
        int fields = 0;
        while (reader.GetString(&text, 65001)) {
            benchmark::DoNotOptimize(text);
            ++fields;
        }
        if (fields != 8) {
            state.SkipWithError("the frame did not hold eight strings");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.GetDataLen()));
}
BENCHMARK(CommandFields);

}  // namespace

int main(int argc, char** argv) {
    wxInitializer initializer;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
